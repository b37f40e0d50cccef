#!/bin/sh
# gfortran as an independent judge: every program under fortran/ is
# converted, and the converted program must compile and print exactly what
# the original prints. Remarks ("{ " to the end of a statement line) are
# stripped from the original first, since a compiler rejects them.
# With --f77 the programs are converted in that mode, and no DO WHILE,
# EXIT, CYCLE, END DO, DO with no control or construct name may be left in
# a statement line of the conversion.
# Usage: gfortran_judge.sh LOOPLAB FORTRAN_DIR [--f77]
set -u
looplab=$1
src=$2
mode=${3:-}
command -v gfortran >/dev/null || { echo "gfortran is missing"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
for f in "$src"/*.f; do
	name=$(basename "$f" .f)
	sed '/^[Cc*]/!s/ { .*$//' "$f" > "$work/$name.orig.f"
	"$looplab" $mode "$f" "$work/$name.conv.f" > "$work/$name.said"
	ok=yes
	if [ -n "$mode" ]; then
		# Statements with their continuation lines joined, blanks dropped.
		awk '/^[Cc*!#]/ { next }
			{ f = substr($0, 7, 66); c = substr($0, 6, 1) }
			/^\t/ { f = substr($0, 2); c = (f ~ /^[1-9]/) ? "1" : " "; if (c == "1") f = substr(f, 2) }
			c != " " && c != "0" && c != "" { s = s f; next }
			{ if (s != "") print s; s = f }
			END { if (s != "") print s }' "$work/$name.conv.f" | tr -d ' \t' |
			grep -Ei '^([0-9]*DO[0-9]*,?WHILE\([^=]*\)$|[0-9]*EXIT[A-Z0-9_]*$|[0-9]*CYCLE[A-Z0-9_]*$|[0-9]*ENDDO[A-Z0-9_]*$|[0-9]*DO$|[A-Z][A-Z0-9_]*:DO)|^IF\(.*\)(EXIT|CYCLE)[A-Z0-9_]*$' \
			> "$work/$name.f90" && {
			echo "$name: Fortran 90 loop statements are left:"
			cat "$work/$name.f90"
			ok=no
		}
	fi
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
