#!/usr/bin/env bash
# Benchmark: looplab against `cat IN > OUT` on the same files.
#
#   bash bench/run.sh            realistic file of 256 MiB, 9 runs each
#   MIB=512 RUNS=15 bash bench/run.sh
#   BASELINE=path/to/looplab bash bench/run.sh
#                                also runs another build of looplab, each of
#                                its runs beside one of this build's, and
#                                prints its table below this build's, and
#                                this build's CPU time against its, row by row
#   ROWS="realistic loop-dense" bash bench/run.sh
#                                only the rows named (a baseline without
#                                --f77 needs this)
#
# Builds a release looplab in build-bench/, writes its inputs to a RAM-backed
# folder where there is one (/dev/shm), runs looplab and cat alternately, and
# prints for each input the median wall times, their median ratio, looplab's
# median CPU time (user + system), its throughput, its cost per byte (per line for newline-only input) against the
# realistic file, and its peak resident memory. The cost against the realistic
# file is measured in pairs: each run on another input is followed by one on
# the realistic file, and the median of the pairs' ratios is shown, so that a
# change in the machine's load between the rows does not show as one in the
# cost. "loop-dense" is nests of 1 to 4 counted loops in routines of 500
# nests, the file a user feeds it most. "loops" and "labels-taken" hold the
# same loops, with no label taken
# and with every label from 1 to 9999 taken: their times should be alike.
# "comment-headers" is routines behind headers of 150 "*" comment lines, as
# whole libraries are written.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
mib=${MIB:-256}
runs=${RUNS:-9}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLOOPLAB_TESTS=OFF > /dev/null
cmake --build "$build" --target looplab bench_gen bench_measure -j "$(nproc)" > /dev/null

if [ -d /dev/shm ] && [ -w /dev/shm ]; then
	data=$(mktemp -d /dev/shm/looplab-bench.XXXXXX)
	where="tmpfs (/dev/shm)"
else
	data=$(mktemp -d "$build/bench-data.XXXXXX")
	where="$build (no tmpfs found)"
fi
trap 'rm -rf "$data"' EXIT

gen=$build/bench_gen
measure=$build/bench_measure
looplab=$build/looplab
baseline=${BASELINE:-}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The realistic file, kept for the whole run: every run on another input is
# paired with one on it for the cost per byte.
ref=$data/reference.f
"$gen" realistic "$mib" "$ref"
ref_bytes=$(stat -c %s "$ref")
ref_lines=$(wc -l < "$ref")

# bench NAME SHAPE MIB: one row of the table, for this build and for the
# baseline when there is one.
bench() {
	local name=$1 shape=$2 size=$3 flags=${4:-}
	if [ -n "${ROWS:-}" ] && [[ " $ROWS " != *" $name "* ]]; then
		return
	fi
	local in=$data/$name.f out=$data/$name.out
	if [ "$shape" = reference ]; then
		in=$ref
	else
		"$gen" "$shape" "$size" "$in"
	fi
	local bytes lines
	bytes=$(stat -c %s "$in")
	lines=$(wc -l < "$in")
	# The cost is per line for newline-only input, else per byte.
	local units=$bytes ref_units=$ref_bytes
	if [ "$name" = newlines ]; then
		units=$lines ref_units=$ref_lines
	fi
	local bins=("$looplab") tags=(rows)
	if [ -n "$baseline" ]; then
		bins+=("$baseline")
		tags+=(baseline-rows)
	fi
	local k
	for k in "${!bins[@]}"; do
		: > "$data/cat.times.$k"; : > "$data/ll.times.$k"; : > "$data/ratios.$k"
		: > "$data/rss.$k"; : > "$data/costs.$k"; : > "$data/cpu.$k"
	done
	: > "$data/cpu-ratios"
	local r c l f bin
	for ((r = 0; r < runs; r++)); do
		for k in "${!bins[@]}"; do
			bin=${bins[$k]}
			c=$("$measure" -o "$out" cat "$in")
			l=$("$measure" "$bin" $flags "$in" "$out")
			[ "$(echo "$l" | cut -d' ' -f3)" = 0 ] || { echo "$bin failed on $name"; exit 1; }
			# The cost is against the default conversion of the realistic file.
			if [ "$in" = "$ref" ] && [ -z "$flags" ]; then
				f=$l
			else
				f=$("$measure" "$bin" "$ref" "$data/reference.out")
			fi
			echo "$c" | cut -d' ' -f1 >> "$data/cat.times.$k"
			echo "$l" | cut -d' ' -f1 >> "$data/ll.times.$k"
			echo "$l" | cut -d' ' -f2 >> "$data/rss.$k"
			echo "$l" | cut -d' ' -f4 >> "$data/cpu.$k"
			awk -v c="${c%% *}" -v l="${l%% *}" 'BEGIN { print l / c }' >> "$data/ratios.$k"
			awk -v l="${l%% *}" -v f="${f%% *}" -v n="$units" -v m="$ref_units" \
				'BEGIN { print (l / n) / (f / m) }' >> "$data/costs.$k"
		done
		# This build's CPU time against the baseline's, run by run.
		if [ -n "$baseline" ]; then
			paste -d' ' <(tail -1 "$data/cpu.0") <(tail -1 "$data/cpu.1") |
				awk '{ print ($2 > 0) ? $1 / $2 : 0 }' >> "$data/cpu-ratios"
		fi
	done
	for k in "${!bins[@]}"; do
		printf '%s %s %s %s %s %s %s %s %s\n' "$name" "$bytes" "$lines" \
			"$(median < "$data/cat.times.$k")" "$(median < "$data/ll.times.$k")" \
			"$(median < "$data/ratios.$k")" "$(sort -n "$data/rss.$k" | tail -1)" \
			"$(median < "$data/costs.$k")" "$(median < "$data/cpu.$k")" >> "$data/${tags[$k]}"
	done
	if [ -n "$baseline" ]; then
		printf '%s %s\n' "$name" "$(median < "$data/cpu-ratios")" >> "$data/cpu-vs-baseline"
	fi
	[ "$in" = "$ref" ] || rm -f "$in"
	rm -f "$out"
}

: > "$data/rows"
: > "$data/baseline-rows"
: > "$data/cpu-vs-baseline"
bench realistic reference "$mib"
bench loop-dense loopdense 128
bench newlines newlines 64
bench long-lines long 64
bench deep-nesting deep 64
bench loops loops 64
bench labels-taken labels 64
bench one-line oneline 48
bench blank-lines blanks 64
bench comment-headers comments 64
bench realistic-1MiB realistic 1
bench realistic-1GiB realistic 1024
bench realistic-f77 reference "$mib" --f77
bench loops-f77 loops 64 --f77
bench loop-dense-f77 loopdense 128 --f77

# table ROWS: the rows as a table.
table() {
	awk '
	function mib(b) { return b / 1048576 }
	{
		per_line = $1 == "newlines"
		rel = $8
		row[NR] = sprintf("| %-15s | %8.1f | %7.3f | %11.3f | %7.3f | %5.2f | %6.0f | %7.2f %-5s | %9.2f |",
			$1, mib($2), $4, $5, $9, $6, mib($2) / $5, rel, per_line ? "/line" : "", $7 / 1024)
	}
	END {
		printf "| %-15s | %8s | %7s | %11s | %7s | %5s | %6s | %13s | %9s |\n", "input", "MiB", "cat (s)", \
			"looplab (s)", "CPU (s)", "ratio", "MiB/s", "vs realistic", "RSS (MiB)"
		print "|-----------------|---------:|--------:|------------:|--------:|------:|-------:|--------------:|----------:|"
		for (i = 1; i <= NR; i++) print row[i]
	}' "$1"
}

echo "looplab benchmark: $(nproc) cores, $runs runs each, files in $where"
table "$data/rows"
if [ -n "$baseline" ]; then
	echo
	echo "baseline $baseline, each run beside one of the build above:"
	table "$data/baseline-rows"
	echo
	echo "CPU time (user + system) of this build against the baseline, median of the runs side by side:"
	echo "| input           | CPU ratio |"
	echo "|-----------------|----------:|"
	awk '{ printf "| %-15s | %9.2f |\n", $1, $2 }' "$data/cpu-vs-baseline"
fi
