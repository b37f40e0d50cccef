#!/bin/sh
# ftnchek as an independent judge of Fortran 77: on every program under
# fortran/, converted, no DO or CONTINUE line that looplab wrote may draw a
# "Nonstandard syntax" warning from ftnchek -f77. DO WHILE stays
# nonstandard, and lines looplab left alone are not its concern. ftnchek
# must find no syntax error that the original did not have.
# With --f77, the programs are converted in that mode and every line that
# looplab wrote counts, DO WHILE, EXIT and CYCLE rewritten included.
# Usage: ftnchek_judge.sh LOOPLAB FORTRAN_DIR [--f77]
set -u
looplab=$1
src=$2
mode=${3:-}
command -v ftnchek >/dev/null || { echo "ftnchek is missing"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
for f in "$src"/*.f; do
	name=$(basename "$f" .f)
	conv=$work/$name.f
	"$looplab" $mode "$f" "$conv" > /dev/null
	# Lines of the converted file that looplab wrote as loop lines (with
	# --f77, every line it wrote).
	if [ -n "$mode" ]; then
		diff --unchanged-line-format= --old-line-format= --new-line-format='%dn %L' "$f" "$conv" |
			cut -d' ' -f1 | sort -u > "$work/$name.loops"
	else
		diff --unchanged-line-format= --old-line-format= --new-line-format='%dn %L' "$f" "$conv" |
			grep -Ei '^[0-9]+ ( *[0-9]+ +CONTINUE|[[:space:]]*DO [0-9]+ )' |
			grep -vi 'WHILE' | cut -d' ' -f1 | sort -u > "$work/$name.loops"
	fi
	ftnchek -f77 "$conv" > "$work/$name.check" 2>&1
	sed -n 's/^Warning near line \([0-9]*\) col .*Nonstandard syntax.*/\1/p' "$work/$name.check" |
		sort -u > "$work/$name.warned"
	bad=$(comm -12 "$work/$name.loops" "$work/$name.warned")
	# No more syntax errors than in the original without its remarks (a
	# TAB-format continuation, which ftnchek does not know, is one).
	sed '/^[Cc*]/!s/ { .*$//' "$f" > "$work/$name.orig.f"
	errors_before=$(ftnchek -f77 "$work/$name.orig.f" 2>&1 | sed -n 's/^ *\([0-9]*\) syntax errors* detected.*/\1/p')
	errors_after=$(sed -n 's/^ *\([0-9]*\) syntax errors* detected.*/\1/p' "$work/$name.check")
	if [ "${errors_after:-999}" -gt "${errors_before:-0}" ]; then
		echo "$name: ftnchek -f77 finds more syntax errors ($errors_after) than in the original ($errors_before):"
		cat "$work/$name.check"
		failed=$((failed + 1))
	elif [ -n "$bad" ]; then
		echo "$name: ftnchek -f77 finds nonstandard syntax on converted lines: $bad"
		cat "$work/$name.check"
		failed=$((failed + 1))
	elif [ ! -s "$work/$name.loops" ]; then
		echo "$name: no converted loop lines found"
		failed=$((failed + 1))
	else
		passed=$((passed + 1))
	fi
done
echo "ftnchek judge: $passed passed, $failed failed"
[ $failed -eq 0 ] && [ $passed -gt 0 ]
