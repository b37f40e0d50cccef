#!/bin/sh
# The README's build recipes, as they stand there, on fresh folders: the two
# Makefiles and the CMake project.
# Usage: recipes.sh README LOOPLAB
set -u
readme=$1
looplab=$2
passed=0
failed=0
check() {
	if "$@"; then
		passed=$((passed + 1))
	else
		echo "FAILED: $what"
		failed=$((failed + 1))
	fi
}
for tool in make gfortran cmake; do
	command -v $tool > /dev/null || { echo "$tool is missing"; exit 1; }
done

# The Nth block of the given kind in the README.
block() {
	awk -v kind="$1" -v n="$2" '
		/^```/ { if (inside) { inside = 0; next } if ($0 == "```" kind) { k++; inside = (k == n); next } }
		inside { print }' "$readme"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$looplab" "$work/bin/looplab"
PATH=$work/bin:$PATH
export PATH

good='      SUBROUTINE SOLVE(A, N)
      INTEGER N, I, J
      REAL A(N, N)
      DO I = 1, N
        DO J = 1, N
          A(I, J) = 0.0
        END DO
      END DO
      END
'
warns='      SUBROUTINE WARNS(N)
      INTEGER N, I
      DO I = 1, N
        CALL F(I)
      END DO
      END DO
      END
'

for n in 1 2; do
	dir=$work/make$n
	mkdir -p "$dir/src"
	block make $n > "$dir/Makefile"
	printf '%s' "$good" > "$dir/src/solver.f"
	printf '%s' "$good" | sed 's/SOLVE/SOLVE2/' > "$dir/src/io.f"

	what="Makefile $n builds on a fresh tree"
	check make -s -C "$dir" F77=gfortran > "$dir/log" 2>&1
	what="Makefile $n: the objects and the converted sources"
	check test -f "$dir/build/solver.o" -a -f "$dir/build/io.o" -a -f "$dir/build/solver.f"
	what="Makefile $n: the converted source is labelled"
	check grep -q '^    1 CONTINUE' "$dir/build/solver.f"
	what="Makefile $n: up to date after it"
	check make -q -C "$dir" F77=gfortran

	# A source with a warning: the first Makefile goes on, the second
	# stops, shows the message behind the source's name, and leaves no
	# target, so the next make tries again.
	printf '%s' "$warns" > "$dir/src/warns.f"
	make -s -C "$dir" F77=gfortran > "$dir/log" 2>&1
	status=$?
	if [ $n = 1 ]; then
		what="Makefile 1: a warning does not stop the build"
		check test $status = 0 -a -f "$dir/build/warns.o"
		what="Makefile 1: the warning is shown"
		check grep -q '^Unmatched END DO at line 6$' "$dir/log"
	else
		what="Makefile 2: a warning stops the build"
		check test $status != 0 -a ! -e "$dir/build/warns.f" -a ! -e "$dir/build/warns.o"
		what="Makefile 2: the warning is shown behind the source's name"
		check grep -q '^src/warns.f: Unmatched END DO at line 6$' "$dir/log"
		what="Makefile 2: the next make tries again"
		check test "$(make -s -C "$dir" F77=gfortran 2>&1 | grep -c 'Unmatched END DO')" = 1
	fi
	# A source that cannot be converted stops both.
	rm "$dir/src/warns.f"
	mkdir "$dir/src/folder.f"
	what="Makefile $n: a failed conversion stops the build and leaves nothing"
	check sh -c "! make -s -C '$dir' F77=gfortran > '$dir/log' 2>&1 && test ! -e '$dir/build/folder.f'"
	what="Makefile $n: the failure is shown"
	check grep -q "Cannot open \"src/folder.f\"$" "$dir/log"
done

dir=$work/cmake
mkdir -p "$dir"
block cmake 1 > "$dir/CMakeLists.txt"
printf '%s' "$good" > "$dir/solver.f"
printf '%s' "$good" | sed 's/SOLVE/SOLVE2/' > "$dir/io.f"
what="the CMake project configures and builds"
check sh -c "cmake -S '$dir' -B '$dir/build' > '$dir/log' 2>&1 && cmake --build '$dir/build' >> '$dir/log' 2>&1"
what="the CMake project: the library of the converted sources"
check test -f "$dir/build/libsolver.a"
what="the CMake project: the converted source is labelled"
check grep -q '^    1 CONTINUE' "$dir/build/solver.f"

if [ $failed -gt 0 ]; then
	for log in "$work"/*/log; do
		echo "== $log"
		cat "$log"
	done
fi
echo "recipes: $passed passed, $failed failed"
[ $failed -eq 0 ]
