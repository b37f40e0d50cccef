#!/usr/bin/env bash
# The many-files form against a shell loop over the single-file form, on
# the same sources, in one run:
#
#   bash bench/many.sh path/to/lapack/SRC        its *.f files
#   LOOPLAB=path/to/looplab RUNS=5 bash bench/many.sh DIR
#
# Builds a release looplab in build-bench/ unless LOOPLAB names one, and
# prints the median wall time of each way over RUNS runs, alternating, with
# the outputs in a folder beside the sources' copy on the same disk. The
# outputs of the two ways are compared byte for byte.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
src=${1:?usage: bench/many.sh DIR}
runs=${RUNS:-5}
looplab=${LOOPLAB:-}
if [ -z "$looplab" ]; then
	build=${BUILD:-$root/build-bench}
	cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLOOPLAB_TESTS=OFF > /dev/null
	cmake --build "$build" --target looplab -j "$(nproc)" > /dev/null
	looplab=$build/looplab
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=("$src"/*.f)
bytes=$(cat "${files[@]}" | wc -c)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now() { date +%s.%N; }

: > "$work/many.times"
: > "$work/loop.times"
for ((r = 0; r < runs; r++)); do
	rm -rf "$work/many" "$work/loop"
	t0=$(now)
	"$looplab" -d "$work/many" "${files[@]}" > "$work/many.said" || true
	t1=$(now)
	mkdir "$work/loop"
	for f in "${files[@]}"; do
		"$looplab" "$f" "$work/loop/${f##*/}" || true
	done > "$work/loop.said"
	t2=$(now)
	awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }' >> "$work/many.times"
	awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }' >> "$work/loop.times"
done
diff -r "$work/many" "$work/loop" > /dev/null || { echo "the two ways wrote different files"; exit 1; }

many=$(median < "$work/many.times")
loop=$(median < "$work/loop.times")
echo "${#files[@]} files, $((bytes / 1048576)) MiB, $(nproc) cores, median of $runs runs:"
printf '  looplab -d DIR FILE...      %6.2f s\n' "$many"
printf '  for f in FILE...; looplab   %6.2f s  (%.1f times as long)\n' "$loop" \
	"$(awk -v a="$loop" -v b="$many" 'BEGIN { print a / b }')"
