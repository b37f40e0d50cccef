#!/bin/sh
# gfortran judges generated programs of randomly nested loops of every form.
# Usage: generated_judge.sh GEN_PROGRAMS LOOPLAB COUNT SEED [f77]
#
# With f77, the programs are the ones written for looplab --f77, and every
# one is judged on its own: looplab must exit with 0 and say nothing, the
# original and the converted program must compile and print the same, byte
# for byte, and the converted file must hold no loop statement that Fortran
# 77 lacks (DO WHILE, a DO without a label, END DO, EXIT, CYCLE, a construct
# name) and no statement line with anything past column 72. A program that
# fails is kept, with the command that writes it again.
set -u
if [ "${5:-}" != f77 ]; then
	dir=$(mktemp -d)
	trap 'rm -rf "$dir"' EXIT
	"$1" "$dir" "$3" "$4" || { echo "cannot generate programs"; exit 1; }
	sh "$(dirname "$0")/gfortran_judge.sh" "$2" "$dir"
	exit
fi
gen=$1
looplab=$2
count=$3
seed=$4
command -v gfortran >/dev/null || { echo "gfortran is missing"; exit 1; }
dir=$(mktemp -d)
"$gen" "$dir" "$count" "$seed" f77 || { echo "cannot generate programs"; exit 1; }
fc="gfortran -ffixed-form -std=legacy -Werror=line-truncation"

# Reads fixed form as a compiler does: comment lines are passed over, a
# statement is its initial line and its continuation lines, its text the
# columns 7 to 72 up to a ! outside character constants, whose contents are
# dropped; blanks mean nothing and case neither. A TAB in the first six
# columns moves to column 7 (a digit behind it marks a continuation line),
# one further on to the next tab stop. Prints FILE:LINE: and what is wrong,
# for every statement of the loop forms that Fortran 77 lacks and every
# statement line with a character past column 72. The programs name no
# variable that begins with DO or holds EXIT or CYCLE, so that these words
# alone show the loop statements.
f77_check='
function report(at, what) {
	printf "%s:%d: %s\n", FILENAME, at, what
	bad = 1
}
function flush(   s) {
	if (!started)
		return
	s = toupper(stmt)
	gsub(/[ \t]/, "", s)
	if (s ~ /^[A-Z][A-Z0-9_]*:/)
		report(first, "a construct name: " s)
	if (s ~ /^DO([^0-9]|$)/ && s !~ /^DOUBLEPRECISION/)
		report(first, "a DO without a label: " s)
	if (s ~ /^DO[0-9]+,?WHILE/)
		report(first, "a DO WHILE: " s)
	if (s ~ /^ENDDO/)
		report(first, "an END DO: " s)
	if (s ~ /EXIT/)
		report(first, "an EXIT: " s)
	if (s ~ /CYCLE/)
		report(first, "a CYCLE: " s)
	started = 0
}
function expand(s, col,   i, ch, r) {
	r = ""
	for (i = 1; i <= length(s); i++) {
		ch = substr(s, i, 1)
		if (ch != "\t") {
			r = r ch
			col++
			continue
		}
		do {
			r = r " "
			col++
		} while (col % 8 != 0)
	}
	return r
}
{
	line = $0
	if (line ~ /^[Cc*!]/ || line ~ /^[ \t]*$/)
		next
	tab = index(line, "\t")
	if (tab >= 1 && tab <= 6) {
		rest = substr(line, tab + 1)
		cont = substr(rest, 1, 1) ~ /[1-9]/
		if (cont)
			rest = substr(rest, 2)
		wide = sprintf("%-6s", substr(line, 1, tab - 1)) expand(rest, 6)
	} else {
		wide = expand(line, 0)
		mark = substr(wide, 6, 1)
		cont = mark != "" && mark != " " && mark != "0"
	}
	lead = wide
	sub(/^ */, "", lead)
	if (substr(lead, 1, 1) == "!" && length(wide) - length(lead) != 5)
		next
	if (substr(wide, 73) ~ /[^ ]/)
		report(FNR, "a character past column 72")
	if (!cont) {
		flush()
		stmt = ""
		quote = ""
		started = 1
		first = FNR
	}
	field = substr(wide, 7, 66)
	for (i = 1; i <= length(field); i++) {
		ch = substr(field, i, 1)
		if (quote != "") {
			if (ch == quote)
				quote = ""
			continue
		}
		if (ch == "!")
			break
		if (ch == "\047" || ch == "\"")
			quote = ch
		stmt = stmt ch
	}
}
END {
	flush()
	exit bad
}'

passed=0
failed=0
p=0
while [ $p -lt "$count" ]; do
	name=gen$p
	work=$dir/$name.judged
	mkdir "$work"
	cp "$dir/$name.f" "$work/orig.f"
	ok=yes
	"$looplab" --f77 "$work/orig.f" "$work/conv.f" > "$work/said" 2>&1
	rc=$?
	if [ $rc -ne 0 ]; then
		echo "$name: looplab --f77 exits with $rc"
		ok=no
	fi
	if [ -s "$work/said" ]; then
		echo "$name: looplab --f77 said:"
		cat "$work/said"
		ok=no
	fi
	for kind in orig conv; do
		[ $ok = yes ] || break
		if ! $fc -o "$work/$kind" "$work/$kind.f" > "$work/$kind.log" 2>&1; then
			echo "$name: the $kind program does not compile:"
			head -20 "$work/$kind.log"
			ok=no
			break
		fi
		timeout 10 "$work/$kind" > "$work/$kind.out" 2>&1
		run=$?
		if [ $run -ne 0 ]; then
			echo "$name: the $kind program exits with $run"
			ok=no
		fi
	done
	if [ $ok = yes ] && ! cmp -s "$work/orig.out" "$work/conv.out"; then
		echo "$name: the converted program prints something else (diff, its first 20 lines):"
		diff "$work/orig.out" "$work/conv.out" | head -20
		ok=no
	fi
	if [ -f "$work/conv.f" ] && ! awk "$f77_check" "$work/conv.f" > "$work/check"; then
		echo "$name: the converted program is not Fortran 77 in its loops or its columns:"
		head -20 "$work/check"
		ok=no
	fi
	if [ $ok = yes ]; then
		passed=$((passed + 1))
		rm -rf "$work"
	else
		failed=$((failed + 1))
		echo "$name: program $p of seed $seed, kept in $work;" \
			"\"gen_programs DIR $((p + 1)) $seed f77\" writes it again as DIR/$name.f"
	fi
	p=$((p + 1))
done
echo "generated f77 judge: $passed passed, $failed failed (seed $seed)"
if [ $failed -eq 0 ]; then
	rm -rf "$dir"
else
	echo "failures kept in $dir"
fi
[ $failed -eq 0 ] && [ $passed -gt 0 ]
