#!/bin/sh
# gfortran as an independent judge: every program under fortran/ is
# converted, and the converted program must compile and print exactly what
# the original prints. Remarks ("{ " to the end of a statement line) are
# stripped from the original first, since a compiler rejects them.
# Usage: gfortran_judge.sh LOOPLAB FORTRAN_DIR
set -u
looplab=$1
src=$2
command -v gfortran >/dev/null || { echo "gfortran is missing"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
for f in "$src"/*.f; do
	name=$(basename "$f" .f)
	sed '/^[Cc*]/!s/ { .*$//' "$f" > "$work/$name.orig.f"
	"$looplab" "$f" "$work/$name.conv.f" > "$work/$name.said"
	ok=yes
	for kind in orig conv; do
		if ! gfortran -Werror=line-truncation -o "$work/$name.$kind" \
			"$work/$name.$kind.f" > "$work/$name.$kind.log" 2>&1; then
			echo "$name: the $kind program does not compile:"
			cat "$work/$name.$kind.log"
			ok=no
		else
			"$work/$name.$kind" > "$work/$name.$kind.out" 2>&1
		fi
	done
	if [ $ok = yes ] && ! cmp -s "$work/$name.orig.out" "$work/$name.conv.out"; then
		echo "$name: the converted program prints something else:"
		diff "$work/$name.orig.out" "$work/$name.conv.out"
		ok=no
	fi
	if [ -s "$work/$name.said" ]; then
		echo "$name: looplab said:"
		cat "$work/$name.said"
		ok=no
	fi
	if [ $ok = yes ]; then
		passed=$((passed + 1))
	else
		failed=$((failed + 1))
	fi
done
echo "gfortran judge: $passed passed, $failed failed"
[ $failed -eq 0 ] && [ $passed -gt 0 ]
