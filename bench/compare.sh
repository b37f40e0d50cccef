#!/usr/bin/env bash
# Compares two builds of looplab byte for byte before a change lands: runs
# OLD and NEW on every regular file under the DIRs, once for each mode, and
# checks that both write the same output file, print the same messages on
# standard output and standard error, and exit with the same status.
#
# Usage: bench/compare.sh OLD_BINARY NEW_BINARY DIR...
#
# Environment:
#   MODES    the modes to compare, of "default" and "f77" (default "default f77")
#   LIMIT    how many differences to print before the summary (default 50)
#   TIMEOUT  seconds a single run may take before it counts as exit status
#            124 (default 60)
#   JOBS     runs in parallel (default: the number of cores)
#
# Prints one line per difference (mode, file, what differs), then for each
# mode the number of files compared and of differences. Exits 0 when nothing
# differs, 1 when anything does, 2 on a usage error.

# The helpers run in the shells that xargs starts, which shellcheck cannot see.
# shellcheck disable=SC2317
set -euo pipefail

if [ $# -lt 3 ]; then
	echo "usage: $0 OLD_BINARY NEW_BINARY DIR..." >&2
	exit 2
fi

# A binary as an absolute path, since every run starts in a folder of its own.
absolute_binary() {
	local path=$1
	case $path in
	*/*) ;;
	*) path=$(command -v -- "$path") || { echo "$0: no program $1" >&2; exit 2; } ;;
	esac
	if ! [ -f "$path" ] || ! [ -x "$path" ]; then
		echo "$0: $1 is not an executable file" >&2
		exit 2
	fi
	echo "$(cd "$(dirname -- "$path")" && pwd)/$(basename -- "$path")"
}
OLD=$(absolute_binary "$1")
NEW=$(absolute_binary "$2")
shift 2
dirs=()
for dir in "$@"; do
	[ -d "$dir" ] || { echo "$0: $dir is not a folder" >&2; exit 2; }
	dirs+=("$(cd "$dir" && pwd)")
done

MODES=${MODES:-default f77}
LIMIT=${LIMIT:-50}
TIMEOUT=${TIMEOUT:-60}
JOBS=${JOBS:-$(nproc)}
for mode in $MODES; do
	case $mode in
	default | f77) ;;
	*) echo "$0: unknown mode $mode (modes are default and f77)" >&2; exit 2 ;;
	esac
done

SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
export OLD NEW MODES TIMEOUT SCRATCH

# Runs BINARY in folder DIR on FILE with the mode's flag: DIR/out is the
# output file, DIR/stdout and DIR/stderr what it printed, DIR/status how it
# exited. The output file has the same name in both folders, so that
# messages naming it do not differ for that.
run_one() {
	local binary=$1 dir=$2 mode=$3 file=$4 status=0
	local flags=()
	[ "$mode" = f77 ] && flags=(--f77)
	rm -f "$dir/out"
	(cd "$dir" && exec timeout "$TIMEOUT" "$binary" "${flags[@]}" "$file" out \
		>stdout 2>stderr </dev/null) || status=$?
	echo "$status" >"$dir/status"
}

# Where two files differ, for a report line ("byte 12, line 3").
where() {
	local said
	said=$(cmp -- "$1" "$2" 2>&1 || true)
	case $said in
	*"differ: "*) echo "${said##*differ: }" ;;
	*"EOF on $1"*) echo "old ends first (${said##*EOF on "$1" })" ;;
	*"EOF on $2"*) echo "new ends first (${said##*EOF on "$2" })" ;;
	*) echo "$said" ;;
	esac
}

# Compares the files given as arguments in every mode and writes one record
# a line to a results file of its own: "D<TAB>mode<TAB>file<TAB>what" for a
# difference and "C<TAB>mode<TAB>count" for the number compared.
compare_batch() {
	local results work file mode a b count
	results=$(mktemp "$SCRATCH/results.XXXXXX")
	work=$(mktemp -d "$SCRATCH/work.XXXXXX")
	mkdir "$work/old" "$work/new"
	a=$work/old
	b=$work/new
	for mode in $MODES; do
		count=0
		for file in "$@"; do
			run_one "$OLD" "$a" "$mode" "$file"
			run_one "$NEW" "$b" "$mode" "$file"
			count=$((count + 1))
			local sa sb
			sa=$(<"$a/status")
			sb=$(<"$b/status")
			[ "$sa" = "$sb" ] ||
				printf 'D\t%s\t%s\texit status %s (old) vs %s (new)\n' "$mode" "$file" "$sa" "$sb" >>"$results"
			if [ -e "$a/out" ] && [ -e "$b/out" ]; then
				cmp -s -- "$a/out" "$b/out" ||
					printf 'D\t%s\t%s\toutput file differs: %s\n' "$mode" "$file" "$(where "$a/out" "$b/out")" >>"$results"
			elif [ -e "$a/out" ]; then
				printf 'D\t%s\t%s\toutput file written by old only\n' "$mode" "$file" >>"$results"
			elif [ -e "$b/out" ]; then
				printf 'D\t%s\t%s\toutput file written by new only\n' "$mode" "$file" >>"$results"
			fi
			cmp -s -- "$a/stdout" "$b/stdout" ||
				printf 'D\t%s\t%s\tstandard output differs: %s\n' "$mode" "$file" "$(where "$a/stdout" "$b/stdout")" >>"$results"
			cmp -s -- "$a/stderr" "$b/stderr" ||
				printf 'D\t%s\t%s\tstandard error differs: %s\n' "$mode" "$file" "$(where "$a/stderr" "$b/stderr")" >>"$results"
		done
		printf 'C\t%s\t%s\n' "$mode" "$count" >>"$results"
	done
	rm -rf "$work"
}
export -f run_one where compare_batch

start=$SECONDS
find "${dirs[@]}" -type f -print0 |
	xargs -0 -r -P "$JOBS" -n 32 bash -c 'compare_batch "$@"' compare_batch

# One line per difference, in the order of the files, then the summary.
shopt -s nullglob
results=("$SCRATCH"/results.*)
[ ${#results[@]} -gt 0 ] || { echo "$0: no file to compare" >&2; exit 2; }
awk -F'\t' '$1 == "D" { print $3 "\t" $2 "\t" $4 }' "${results[@]}" |
	LC_ALL=C sort >"$SCRATCH/differences"
status=0
differences=$(wc -l <"$SCRATCH/differences")
if [ "$differences" -gt 0 ]; then
	awk -F'\t' -v limit="$LIMIT" 'NR <= limit { print $2 ": " $1 ": " $3 }' "$SCRATCH/differences"
	[ "$differences" -gt "$LIMIT" ] && echo "... and $((differences - LIMIT)) more"
	status=1
fi
for mode in $MODES; do
	compared=$(awk -F'\t' -v m="$mode" '$1 == "C" && $2 == m { n += $3 } END { print n + 0 }' "${results[@]}")
	found=$(awk -F'\t' -v m="$mode" '$2 == m { n++ } END { print n + 0 }' "$SCRATCH/differences")
	echo "$mode: $compared files compared, $found differences"
done
echo "$((SECONDS - start)) s; $([ $status -eq 0 ] && echo identical || echo DIFFERENT)"
exit $status
