#!/bin/sh
# gfortran judges generated programs that are read in every way a compiler
# reads fixed form. For each program the generator writes two copies:
# stmt<N>.f, which looplab converts, and stmt<N>.ref.f, the same program
# without its remarks, which is compiled as the original. The converted
# program must compile and print exactly what the original prints, and
# looplab must exit with 0 and say nothing but "Line N extends past column
# 72" or that preprocessor branches open different loops. A second
# compilation with -Werror=line-truncation checks that the conversion pushed
# no code past column 72 (no more lines are truncated than in the original)
# unless looplab said so; only when it said one of the two may the converted
# program fail to compile. Programs named .F go through the preprocessor
# with BRANCH_X and BRANCH_Y defined and not.
# Usage: statements_judge.sh GEN LOOPLAB COUNT SEED [FEATURES]
set -u
if [ $# -lt 4 ]; then
	echo "usage: statements_judge.sh GEN LOOPLAB COUNT SEED [FEATURES]"
	exit 2
fi
gen=$1
looplab=$2
count=$3
seed=$4
features=${5:-basic}
command -v gfortran >/dev/null || { echo "gfortran is missing"; exit 1; }
dir=$(mktemp -d)
"$gen" "$dir" "$count" "$seed" "$features" || { echo "cannot generate programs"; exit 1; }
fc="gfortran -ffixed-form -std=legacy"
passed=0
failed=0
pushed=0
# Every program is judged in a folder of its own, kept when it fails.
for prog in "$dir"/stmt*; do
	case $prog in
	*.ref.f | *.ref.F) continue ;;
	*.f) ext=f ;;
	*.F) ext=F ;;
	*) continue ;;
	esac
	name=$(basename "$prog" ".$ext")
	work=$dir/$name.judged
	mkdir "$work"
	cp "$prog" "$work/$name.$ext"
	cp "$dir/$name.ref.$ext" "$work/orig.$ext"
	ok=yes
	"$looplab" "$work/$name.$ext" "$work/conv.$ext" > "$work/said" 2>&1
	rc=$?
	if [ $rc -ne 0 ]; then
		echo "$name: looplab exits with $rc"
		ok=no
	fi
	warned=no
	grep -q "extends past column 72" "$work/said" && warned=yes
	# Branches of a preprocessor group that leave different loops open
	# may keep one configuration from compiling; looplab says so.
	branches=no
	grep -q "^Preprocessor branches open different loops" "$work/said" && branches=yes
	if grep -v "extends past column 72" "$work/said" |
		grep -v "^Preprocessor branches open different loops" | grep -q .; then
		echo "$name: looplab said:"
		cat "$work/said"
		ok=no
	fi
	if [ $ext = F ]; then
		variants="none X Y XY"
	else
		variants=plain
	fi
	for v in $variants; do
		[ $ok = yes ] || break
		case $v in
		plain) flags= ;;
		none) flags=-cpp ;;
		X) flags="-cpp -DBRANCH_X" ;;
		Y) flags="-cpp -DBRANCH_Y" ;;
		XY) flags="-cpp -DBRANCH_X -DBRANCH_Y" ;;
		esac
		for kind in orig conv; do
			if ! $fc -w $flags -o "$work/$kind.$v" "$work/$kind.$ext" \
				> "$work/$kind.$v.log" 2>&1; then
				if [ $kind = orig ]; then
					echo "$name ($v): the original does not compile:"
					ok=no
				elif [ $warned = yes ] || [ $branches = yes ]; then
					# looplab said that it pushed code past column 72,
					# or that the branches differ.
					continue 2
				else
					echo "$name ($v): the converted program does not compile:"
					ok=no
				fi
				head -20 "$work/$kind.$v.log"
				continue 2
			fi
			timeout 5 "$work/$kind.$v" > "$work/$kind.$v.out" 2>&1
			run=$?
			if [ $run -ne 0 ]; then
				echo "$name ($v): the $kind program exits with $run"
				ok=no
				continue 2
			fi
		done
		if ! cmp -s "$work/orig.$v.out" "$work/conv.$v.out"; then
			echo "$name ($v): the converted program prints something else:"
			diff "$work/orig.$v.out" "$work/conv.$v.out" | head -20
			ok=no
			continue
		fi
		if [ $warned = no ]; then
			for kind in orig conv; do
				$fc -Werror=line-truncation -fsyntax-only $flags "$work/$kind.$ext" \
					> "$work/$kind.$v.trunc" 2>&1
			done
			o=$(grep -c "Line truncated" "$work/orig.$v.trunc")
			c=$(grep -c "Line truncated" "$work/conv.$v.trunc")
			if [ "$c" -gt "$o" ]; then
				echo "$name ($v): the conversion truncates $c lines, the original $o:"
				grep -B4 "Line truncated" "$work/conv.$v.trunc" | head -20
				ok=no
			fi
		fi
	done
	if [ $ok = yes ]; then
		passed=$((passed + 1))
		[ $warned = yes ] && pushed=$((pushed + 1))
		rm -rf "$work"
	else
		failed=$((failed + 1))
		echo "$name: kept in $work"
	fi
done
[ $pushed -gt 0 ] && echo "statements judge: $pushed passed with code pushed past column 72, as looplab said"
echo "statements judge: $passed passed, $failed failed"
if [ $failed -eq 0 ]; then
	rm -rf "$dir"
else
	echo "failures kept in $dir"
fi
[ $failed -eq 0 ] && [ $passed -gt 0 ]
