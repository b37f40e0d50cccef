// The --f77 mode: every loop form to Fortran 77, in tables of cases by
// behaviour (case_table.h), byte for byte, through the built program and in
// memory; a second conversion changes nothing. The tests after the tables
// build inputs too long to write out, or read in every way one that the
// tables would read only as it stands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_table.h"

namespace {

void check77(const std::vector<Case> &cases) { check(Mode::f77, cases); }

} // namespace

// A counted loop gets a label of its own; its END DO, labelled or not,
// becomes a CONTINUE.
TEST(F77, CountedLoops)
{
	check77({
	    {"tab",
	     "      DO\tI = 1, 3\n"
	     "         X = X + I\n"
	     "      END DO\n",
	     "      DO 1 \tI = 1, 3\n"
	     "         X = X + I\n"
	     "    1 CONTINUE\n"},
	    {"labelled_end",
	     "      DO I = 1, N\n"
	     "         IF (I .EQ. 2) GO TO 50\n"
	     "   50 END DO\n"
	     "      DO 60 J = 1, N\n"
	     "         IF (J .EQ. 2) EXIT\n"
	     "   60 END DO\n",
	     "      DO 1 I = 1, N\n"
	     "         IF (I .EQ. 2) GO TO 50\n"
	     "   50 CONTINUE\n"
	     "    1 CONTINUE\n"
	     "      DO 60 J = 1, N\n"
	     "         IF (J .EQ. 2) GO TO 2\n"
	     "   60 CONTINUE\n"
	     "    2 CONTINUE\n"},
	    // The last line, with no line end, emptied by the rewrite of a
	    // labelled END DO: the loop's CONTINUE goes on a line of its own.
	    {"last_line_emptied",
	     "      DO I = 1, 5\n"
	     "   20 END\n"
	     "     1DO",
	     "      DO 1 I = 1, 5\n"
	     "   20 CONTINUE\n"
	     "C    1DO\n"
	     "    1 CONTINUE\n"},
	});
}

// A DO WHILE becomes an IF that leaves the loop, and a GO TO back to it.
TEST(F77, DoWhile)
{
	check77({
	    {"while1",
	     "      DO WHILE (I .LT. N)\n"
	     "         I = I + 1\n"
	     "      END DO\n",
	     "    1 IF (.NOT.(I .LT. N)) GO TO 2\n"
	     "         I = I + 1\n"
	     "      GO TO 1\n"
	     "    2 CONTINUE\n"},
	    {"while_label",
	     "   20 DO WHILE (I .LT. N)\n"
	     "         I = I + 1\n"
	     "         IF (I .EQ. 3) CYCLE\n"
	     "   30 END DO\n",
	     "   20 IF (.NOT.(I .LT. N)) GO TO 1\n"
	     "         I = I + 1\n"
	     "         IF (I .EQ. 3) GO TO 20\n"
	     "   30 CONTINUE\n"
	     "      GO TO 20\n"
	     "    1 CONTINUE\n"},
	    {"while_do10",
	     "      DO 10 WHILE (I .LT. N)\n"
	     "         I = I + 1\n"
	     "         IF (I .EQ. 3) CYCLE\n"
	     "   10 J = J + I\n"
	     "      DO 40, WHILE (I .GT. 0)\n"
	     "         I = I - 1\n"
	     "   40 END DO\n",
	     "    1 IF (.NOT.(I .LT. N)) GO TO 2\n"
	     "         I = I + 1\n"
	     "         IF (I .EQ. 3) GO TO 1\n"
	     "   10 J = J + I\n"
	     "      GO TO 1\n"
	     "    2 CONTINUE\n"
	     "    3 IF (.NOT.(I .GT. 0)) GO TO 4\n"
	     "         I = I - 1\n"
	     "   40 CONTINUE\n"
	     "      GO TO 3\n"
	     "    4 CONTINUE\n"},
	    {"continued",
	     "      DO WHILE (I .LT. N .AND.\n"
	     "     +          J .LT. M .AND.\n"
	     "     +          K .LT. L)\n"
	     "         I = I + 1\n"
	     "         IF (I .GT. 2 .OR.\n"
	     "     +       J .GT. 2) EXIT\n"
	     "      END DO\n",
	     "    1 IF (.NOT.(I .LT. N .AND.\n"
	     "     +          J .LT. M .AND.\n"
	     "     +          K .LT. L)) GO TO 2\n"
	     "         I = I + 1\n"
	     "         IF (I .GT. 2 .OR.\n"
	     "     +       J .GT. 2) GO TO 2\n"
	     "      GO TO 1\n"
	     "    2 CONTINUE\n"},
	});
}

// A DO with no control becomes a labelled CONTINUE and a GO TO back to it.
TEST(F77, BareDo)
{
	check77({
	    {"bare",
	     "      DO\n"
	     "         I = I + 1\n"
	     "         IF (I .GT. 9) EXIT\n"
	     "      END DO\n"
	     "      DO\n"
	     "         CALL WORK\n"
	     "      ENDDO\n",
	     "    1 CONTINUE\n"
	     "         I = I + 1\n"
	     "         IF (I .GT. 9) GO TO 2\n"
	     "      GO TO 1\n"
	     "    2 CONTINUE\n"
	     "    3 CONTINUE\n"
	     "         CALL WORK\n"
	     "      GO TO 3\n"},
	});
}

// EXIT and CYCLE become jumps to a label after the loop and to its end.
TEST(F77, ExitAndCycle)
{
	check77({
	    {"counted_exit",
	     "      DO I = 1, N\n"
	     "         IF (A(I) .LT. 0) CYCLE\n"
	     "         IF (A(I) .EQ. 0) EXIT\n"
	     "         S = S + A(I)\n"
	     "      END DO\n",
	     "      DO 1 I = 1, N\n"
	     "         IF (A(I) .LT. 0) GO TO 1\n"
	     "         IF (A(I) .EQ. 0) GO TO 2\n"
	     "         S = S + A(I)\n"
	     "    1 CONTINUE\n"
	     "    2 CONTINUE\n"},
	    // EXIT and CYCLE behind an IF, completed on a continuation line
	    // behind a comment line.
	    {"if_exit_behind_comment_lines",
	     "      DO I = 1, N\n"
	     "         IF (I .GT. 3) E\n"
	     "C        between\n"
	     "     +   XIT\n"
	     "         IF (I .EQ. 2) CY\n"
	     "*        between\n"
	     "     &   CLE\n"
	     "         X = X + 1\n"
	     "      END DO\n",
	     "      DO 1 I = 1, N\n"
	     "         IF (I .GT. 3) GO TO 2\n"
	     "C        between\n"
	     "C    +   XIT\n"
	     "         IF (I .EQ. 2) GO TO 1\n"
	     "C        between\n"
	     "C    &   CLE\n"
	     "         X = X + 1\n"
	     "    1 CONTINUE\n"
	     "    2 CONTINUE\n",
	     ""},
	    // ... and on one that a TAB behind other characters in columns 1
	    // to 6 and a digit mark as such, which every reading finds.
	    {"if_exit_behind_a_later_tab",
	     "      DO I = 1, N\n"
	     "         IF (I .GT. M) E\n"
	     "XY\t1  XIT\n"
	     "         X = X + 1\n"
	     "      END DO\n",
	     "      DO 1 I = 1, N\n"
	     "         IF (I .GT. M) GO TO 2\n"
	     "CY\t1  XIT\n"
	     "         X = X + 1\n"
	     "    1 CONTINUE\n"
	     "    2 CONTINUE\n",
	     ""},
	});
}

// A construct name is taken off, wherever its letters stand; EXIT and CYCLE
// that name a loop go to its labels.
TEST(F77, ConstructNames)
{
	check77({
	    {"named",
	     "      outer: DO I = 1, N\n"
	     "        inner: do while (j .lt. m)\n"
	     "          if (j .eq. i) cycle outer\n"
	     "          if (j .gt. i) exit outer\n"
	     "          j = j + 1\n"
	     "        end do inner\n"
	     "      END DO outer\n",
	     "      DO 1 I = 1, N\n"
	     "    2   IF (.NOT.(j .lt. m)) GO TO 3\n"
	     "          if (j .eq. i) GO TO 1\n"
	     "          if (j .gt. i) GO TO 4\n"
	     "          j = j + 1\n"
	     "        GO TO 2\n"
	     "    3   CONTINUE\n"
	     "    1 CONTINUE\n"
	     "    4 CONTINUE\n"},
	    // A construct name completed on a continuation line behind comment
	    // lines is seen; an initial line left blank by taking it off
	    // becomes a comment line, the continuation line the initial one.
	    {"name_behind_comment_lines",
	     "      PROGRAM P\n"
	     "      INTEGER K, G\n"
	     "      G = 0\n"
	     "      INNER5\n"
	     "c count it\n"
	     "\t1          7: DO WHILE (G .LT. 3)\n"
	     "         G = G + 1\n"
	     "      END DO INNER57\n"
	     "      OUTER\n"
	     "* between\n"
	     "     1 : DO K = 1, 2\n"
	     "         G = G + K\n"
	     "         IF (G .GT. 100) EXIT OUTER\n"
	     "      END DO OUTER\n"
	     "      PRINT *, G\n"
	     "      END\n",
	     "      PROGRAM P\n"
	     "      INTEGER K, G\n"
	     "      G = 0\n"
	     "    2 IF (.NOT.\n"
	     "c count it\n"
	     "\t1           (G .LT. 3)) GO TO 3\n"
	     "         G = G + 1\n"
	     "      GO TO 2\n"
	     "    3 CONTINUE\n"
	     "C     OUTER\n"
	     "C between\n"
	     "        DO 4 K = 1, 2\n"
	     "         G = G + K\n"
	     "         IF (G .GT. 100) GO TO 5\n"
	     "    4 CONTINUE\n"
	     "    5 CONTINUE\n"
	     "      PRINT *, G\n"
	     "      END\n",
	     ""},
	    // Several comment lines between, each of which the block scan
	    // picks: the name and the IF before them are read whole all the
	    // same.
	    {"name_behind_several_comment_lines",
	     "      PROGRAM P\n"
	     "      INTEGER J, M\n"
	     "      M = 1\n"
	     "      OUTER\n"
	     "*     first\n"
	     "!     second: one\n"
	     "     1 : DO J = 1, 3\n"
	     "         M = M * J\n"
	     "         IF (M .GT. 2)\n"
	     "*     a\n"
	     "*     b\n"
	     "     +      EXIT OUTER\n"
	     "      END DO OUTER\n"
	     "      WRITE (*, *) M\n"
	     "      END\n",
	     "      PROGRAM P\n"
	     "      INTEGER J, M\n"
	     "      M = 1\n"
	     "C     OUTER\n"
	     "C     first\n"
	     "C     second: one\n"
	     "        DO 1 J = 1, 3\n"
	     "         M = M * J\n"
	     "         IF (M .GT. 2)\n"
	     "C     a\n"
	     "C     b\n"
	     "     +      GO TO 2\n"
	     "    1 CONTINUE\n"
	     "    2 CONTINUE\n"
	     "      WRITE (*, *) M\n"
	     "      END\n",
	     ""},
	    // A construct name spelt over many lines: every line of it is
	    // edited.
	    {"name_over_many_lines",
	     "      PROGRAM P\n"
	     "      INTEGER K\n"
	     "      O\n"
	     "     +U\n"
	     "     +T\n"
	     "     +E\n"
	     "     +R\n"
	     "     +A\n"
	     "     +B\n"
	     "     +C\n"
	     "     +D\n"
	     "     +E\n"
	     "     +: DO K = 1, 2\n"
	     "      PRINT *, K\n"
	     "      END DO OUTERABCDE\n"
	     "      END\n",
	     "      PROGRAM P\n"
	     "      INTEGER K\n"
	     "C     O\n"
	     "C    +U\n"
	     "C    +T\n"
	     "C    +E\n"
	     "C    +R\n"
	     "C    +A\n"
	     "C    +B\n"
	     "C    +C\n"
	     "C    +D\n"
	     "C    +E\n"
	     "       DO 1 K = 1, 2\n"
	     "      PRINT *, K\n"
	     "    1 CONTINUE\n"
	     "      END\n",
	     ""},
	});
}

// Loops that end on a labelled statement of their own, some sharing it:
// EXIT and CYCLE in them, and in block loops among them.
TEST(F77, LabelledLoops)
{
	check77({
	    {"classic",
	     "      DO 10 I = 1, 4\n"
	     "         IF (I .EQ. 2) CYCLE\n"
	     "         N = N + 1\n"
	     "   10 N = N * 2\n"
	     "      DO 20 I = 1, 3\n"
	     "      DO 20 J = 1, 3\n"
	     "         IF (J .EQ. 2) EXIT\n"
	     "   20 CONTINUE\n"
	     "      DO 30 I = 1, 3\n"
	     "         IF (I .EQ. 2) CYCLE\n"
	     "         IF (I .EQ. 3) EXIT\n"
	     "   30 CONTINUE\n",
	     "      DO 1 I = 1, 4\n"
	     "         IF (I .EQ. 2) GO TO 1\n"
	     "         N = N + 1\n"
	     "   10 N = N * 2\n"
	     "    1 CONTINUE\n"
	     "      DO 2 I = 1, 3\n"
	     "      DO 3 J = 1, 3\n"
	     "         IF (J .EQ. 2) GO TO 4\n"
	     "   20 CONTINUE\n"
	     "    3 CONTINUE\n"
	     "    4 CONTINUE\n"
	     "    2 CONTINUE\n"
	     "      DO 30 I = 1, 3\n"
	     "         IF (I .EQ. 2) GO TO 30\n"
	     "         IF (I .EQ. 3) GO TO 5\n"
	     "   30 CONTINUE\n"
	     "    5 CONTINUE\n"},
	    // EXIT and CYCLE aimed at a loop inside a labelled one leave its
	    // terminal as it is; aimed at the labelled one, they do not.
	    {"classic_among_blocks",
	     "      DO K = 1, 2\n"
	     "      DO 10 I = 1, 4\n"
	     "         DO J = 1, 3\n"
	     "            IF (J .EQ. 2) CYCLE\n"
	     "            IF (J .EQ. 3) EXIT\n"
	     "         END DO\n"
	     "   10 N = N + I\n"
	     "      DO 20 I = 1, 4\n"
	     "         DO J = 1, 3\n"
	     "            IF (J .EQ. 2) EXIT\n"
	     "         END DO\n"
	     "         IF (I .EQ. 3) CYCLE\n"
	     "   20 N = N * 2\n"
	     "      END DO\n",
	     "      DO 1 K = 1, 2\n"
	     "      DO 10 I = 1, 4\n"
	     "         DO 2 J = 1, 3\n"
	     "            IF (J .EQ. 2) GO TO 2\n"
	     "            IF (J .EQ. 3) GO TO 3\n"
	     "    2    CONTINUE\n"
	     "    3    CONTINUE\n"
	     "   10 N = N + I\n"
	     "      DO 4 I = 1, 4\n"
	     "         DO 5 J = 1, 3\n"
	     "            IF (J .EQ. 2) GO TO 6\n"
	     "    5    CONTINUE\n"
	     "    6    CONTINUE\n"
	     "         IF (I .EQ. 3) GO TO 4\n"
	     "   20 N = N * 2\n"
	     "    4 CONTINUE\n"
	     "    1 CONTINUE\n"},
	});
}

// A jump into a loop's body from outside: a DO WHILE or a bare DO stays as
// it stands, a counted loop is converted; either is said.
TEST(F77, JumpsIntoBodies)
{
	check77({
	    // A DO WHILE or DO with no control that a jump from outside enters
	    // stays as it stands; jumps inside a body, or to the label of a
	    // DO WHILE itself, and labels of another routine do not count.
	    {"jump_into_body",
	     "      SUBROUTINE A(X)\n"
	     "      GO TO 20\n"
	     "      DO WHILE (X .GT. 0)\n"
	     "         X = X - 1\n"
	     "   20    X = X - 2\n"
	     "      END DO\n"
	     "      DO\n"
	     "         X = X + 1\n"
	     "   30    IF (X .GT. 9) EXIT\n"
	     "      END DO\n"
	     "      IF (X) 30, 40, 40\n"
	     "   40 DO WHILE (X .GT. 100)\n"
	     "   50    X = X - 1\n"
	     "         IF (X .GT. 200) GO TO 50\n"
	     "      END DO\n"
	     "      GO TO 40\n"
	     "      END\n"
	     "      SUBROUTINE B(X)\n"
	     "      GO TO 10\n"
	     "      DO WHILE (X .GT. 0)\n"
	     "   20    X = X - 1\n"
	     "      END DO\n"
	     "   10 CONTINUE\n"
	     "      END\n",
	     "      SUBROUTINE A(X)\n"
	     "      GO TO 20\n"
	     "      DO WHILE (X .GT. 0)\n"
	     "         X = X - 1\n"
	     "   20    X = X - 2\n"
	     "      END DO\n"
	     "      DO\n"
	     "         X = X + 1\n"
	     "   30    IF (X .GT. 9) EXIT\n"
	     "      END DO\n"
	     "      IF (X) 30, 40, 40\n"
	     "   40 IF (.NOT.(X .GT. 100)) GO TO 1\n"
	     "   50    X = X - 1\n"
	     "         IF (X .GT. 200) GO TO 50\n"
	     "      GO TO 40\n"
	     "    1 CONTINUE\n"
	     "      GO TO 40\n"
	     "      END\n"
	     "      SUBROUTINE B(X)\n"
	     "      GO TO 10\n"
	     "    1 IF (.NOT.(X .GT. 0)) GO TO 2\n"
	     "   20    X = X - 1\n"
	     "      GO TO 1\n"
	     "    2 CONTINUE\n"
	     "   10 CONTINUE\n"
	     "      END\n",
	     "Cannot restructure loop at line 3\n"
	     "Cannot restructure loop at line 7\n"
	     "Cannot restructure EXIT at line 9\n"},
	    // A counted loop that a jump from outside enters is written as
	    // ever, the EXIT in it rewritten too, but said: the jump into a
	    // loop's body from outside it, or from the body of the loop around.
	    {"jump_into_counted",
	     "      SUBROUTINE A(X, N)\n"
	     "      IF (X .GT. 0) GO TO 20\n"
	     "      DO I = 1, N\n"
	     "         DO J = 1, N\n"
	     "            IF (J .EQ. 2) GO TO 10\n"
	     "            IF (J .EQ. 3) EXIT\n"
	     "   10       X = X + 1\n"
	     "         END DO\n"
	     "         IF (X .GT. 5) GO TO 30\n"
	     "   20    X = X - 1\n"
	     "      END DO\n"
	     "      DO K = 1, N\n"
	     "         DO L = 1, N\n"
	     "   30       X = X + 2\n"
	     "         END DO\n"
	     "      END DO\n"
	     "      DO M = 1, N\n"
	     "   40    X = X * 2\n"
	     "      END DO\n"
	     "      END\n"
	     "      SUBROUTINE B(X)\n"
	     "      GO TO 40\n"
	     "   40 CONTINUE\n"
	     "      END\n",
	     "      SUBROUTINE A(X, N)\n"
	     "      IF (X .GT. 0) GO TO 20\n"
	     "      DO 1 I = 1, N\n"
	     "         DO 2 J = 1, N\n"
	     "            IF (J .EQ. 2) GO TO 10\n"
	     "            IF (J .EQ. 3) GO TO 3\n"
	     "   10       X = X + 1\n"
	     "    2    CONTINUE\n"
	     "    3    CONTINUE\n"
	     "         IF (X .GT. 5) GO TO 30\n"
	     "   20    X = X - 1\n"
	     "    1 CONTINUE\n"
	     "      DO 4 K = 1, N\n"
	     "         DO 5 L = 1, N\n"
	     "   30       X = X + 2\n"
	     "    5    CONTINUE\n"
	     "    4 CONTINUE\n"
	     "      DO 6 M = 1, N\n"
	     "   40    X = X * 2\n"
	     "    6 CONTINUE\n"
	     "      END\n"
	     "      SUBROUTINE B(X)\n"
	     "      GO TO 40\n"
	     "   40 CONTINUE\n"
	     "      END\n",
	     "Cannot restructure loop at line 3\n"
	     "Cannot restructure loop at line 12\n"
	     "Cannot restructure loop at line 13\n"},
	    // A jump names a label of its own unit, whose END blank lines may
	    // follow, and of its own preprocessor branch where the label
	    // stands in another one too: none of these loops is entered.
	    {"jumps_by_unit_and_branch",
	     "      SUBROUTINE A(X)\n"
	     "    2 X = X + 1\n"
	     "      IF (X .LT. 5) GO TO 2\n"
	     "      END\n"
	     "\n"
	     "\n"
	     "\n"
	     "\n"
	     "\n"
	     "*     next\n"
	     "      SUBROUTINE B(X, N)\n"
	     "      DO I = 1, N\n"
	     "    2    X = X + 1\n"
	     "      END DO\n"
	     "      END\n"
	     "      SUBROUTINE C(X, N)\n"
	     "      DO I = 1, N\n"
	     "         IF (X .GT. 3) GO TO 10\n"
	     "         X = X + 1\n"
	     "   10 CONTINUE\n"
	     "      END DO\n"
	     "#if 0\n"
	     "      DO WHILE (X .GT. 1)\n"
	     "         IF (X .GT. 3) GO TO 10\n"
	     "         X = X - 1\n"
	     "   10 CONTINUE\n"
	     "      END DO\n"
	     "#endif\n"
	     "      END\n",
	     "      SUBROUTINE A(X)\n"
	     "    2 X = X + 1\n"
	     "      IF (X .LT. 5) GO TO 2\n"
	     "      END\n"
	     "\n"
	     "\n"
	     "\n"
	     "\n"
	     "\n"
	     "C     next\n"
	     "      SUBROUTINE B(X, N)\n"
	     "      DO 1 I = 1, N\n"
	     "    2    X = X + 1\n"
	     "    1 CONTINUE\n"
	     "      END\n"
	     "      SUBROUTINE C(X, N)\n"
	     "      DO 1 I = 1, N\n"
	     "         IF (X .GT. 3) GO TO 10\n"
	     "         X = X + 1\n"
	     "   10 CONTINUE\n"
	     "    1 CONTINUE\n"
	     "#if 0\n"
	     "    3 IF (.NOT.(X .GT. 1)) GO TO 4\n"
	     "         IF (X .GT. 3) GO TO 10\n"
	     "         X = X - 1\n"
	     "   10 CONTINUE\n"
	     "      GO TO 3\n"
	     "    4 CONTINUE\n"
	     "#endif\n"
	     "      END\n",
	     ""},
	});
}

// A jump is read whole, over its continuation lines, and only where it is one.
TEST(F77, JumpsReadWhole)
{
	check77({
	    // A jump whose labels stand on continuation lines is read over all
	    // of them, comment lines among them too.
	    {"jump_continued",
	     "      IF (I .EQ. 0)\n"
	     "     1   GO TO 20\n"
	     "      GO TO (10,\n"
	     "C     between\n"
	     "     1       30) I\n"
	     "      IF (I)\n"
	     "     1  10, 40, 10\n"
	     "      DO WHILE (I .LT. 3)\n"
	     "   20    I = I + 1\n"
	     "      END DO\n"
	     "      DO WHILE (I .LT. 5)\n"
	     "   30    I = I + 1\n"
	     "      END DO\n"
	     "      DO WHILE (I .LT. 7)\n"
	     "   40    I = I + 1\n"
	     "      END DO\n"
	     "      DO WHILE (I .LT. 9)\n"
	     "   50    I = I + 1\n"
	     "      END DO\n"
	     "   10 IF (I .LT.\n"
	     "     1    9) GO TO 10\n",
	     "      IF (I .EQ. 0)\n"
	     "     1   GO TO 20\n"
	     "      GO TO (10,\n"
	     "C     between\n"
	     "     1       30) I\n"
	     "      IF (I)\n"
	     "     1  10, 40, 10\n"
	     "      DO WHILE (I .LT. 3)\n"
	     "   20    I = I + 1\n"
	     "      END DO\n"
	     "      DO WHILE (I .LT. 5)\n"
	     "   30    I = I + 1\n"
	     "      END DO\n"
	     "      DO WHILE (I .LT. 7)\n"
	     "   40    I = I + 1\n"
	     "      END DO\n"
	     "    1 IF (.NOT.(I .LT. 9)) GO TO 2\n"
	     "   50    I = I + 1\n"
	     "      GO TO 1\n"
	     "    2 CONTINUE\n"
	     "   10 IF (I .LT.\n"
	     "     1    9) GO TO 10\n",
	     "Cannot restructure loop at line 8\n"
	     "Cannot restructure loop at line 11\n"
	     "Cannot restructure loop at line 14\n"},
	    // Only an IF is read for the jump behind it: a statement that merely
	    // begins with I is none, in every reading alike.
	    {"not_an_if",
	     "      DO WHILE (X .GT. 0)\n"
	     "   30    X = X - 1\n"
	     "      END DO\n"
	     "      I, 2) GO TO 30\n",
	     "    1 IF (.NOT.(X .GT. 0)) GO TO 2\n"
	     "   30    X = X - 1\n"
	     "      GO TO 1\n"
	     "    2 CONTINUE\n"
	     "      I, 2) GO TO 30\n"},
	});
}

// Loops opened and closed in the branches of a preprocessor group.
TEST(F77, PreprocessorBranches)
{
	check77({
	    // Each branch of a preprocessor group takes the label numbers from
	    // where the #if stood, so that the ends behind the #endif fit the
	    // loops of whichever branch is compiled; but not those given in a
	    // branch to a loop open at the #if (the bare DO's exit label).
	    {"preprocessor_branches",
	     "#if 0\n"
	     "      DO I = 1, N\n"
	     "      DO J = 1, N\n"
	     "#else\n"
	     "      DO K = 1, N\n"
	     "      DO L = 1, N\n"
	     "#endif\n"
	     "         X = X + 1\n"
	     "      END DO\n"
	     "      END DO\n"
	     "      DO\n"
	     "#ifdef A\n"
	     "         IF (X .GT. 5) EXIT\n"
	     "         DO I = 1, 2\n"
	     "            X = X - 1\n"
	     "         END DO\n"
	     "#else\n"
	     "         DO I = 1, 3\n"
	     "            X = X - 1\n"
	     "         END DO\n"
	     "#endif\n"
	     "         X = X - 1\n"
	     "      END DO\n",
	     "#if 0\n"
	     "      DO 1 I = 1, N\n"
	     "      DO 2 J = 1, N\n"
	     "#else\n"
	     "      DO 1 K = 1, N\n"
	     "      DO 2 L = 1, N\n"
	     "#endif\n"
	     "         X = X + 1\n"
	     "    2 CONTINUE\n"
	     "    1 CONTINUE\n"
	     "    3 CONTINUE\n"
	     "#ifdef A\n"
	     "         IF (X .GT. 5) GO TO 4\n"
	     "         DO 5 I = 1, 2\n"
	     "            X = X - 1\n"
	     "    5    CONTINUE\n"
	     "#else\n"
	     "         DO 6 I = 1, 3\n"
	     "            X = X - 1\n"
	     "    6    CONTINUE\n"
	     "#endif\n"
	     "         X = X - 1\n"
	     "      GO TO 3\n"
	     "    4 CONTINUE\n",
	     ""},
	    // The first pass, too, starts each branch from the loops open at
	    // the #if: the CYCLE behind the #endif is aimed at the labelled
	    // loop, whose terminal it must not run.
	    {"preprocessor_cycle",
	     "      DO 10 I = 1, N\n"
	     "#ifdef A\n"
	     "      DO J = 1, 2\n"
	     "#else\n"
	     "      DO J = 1, 3\n"
	     "#endif\n"
	     "         IF (J .EQ. 2) EXIT\n"
	     "      END DO\n"
	     "         IF (I .EQ. 2) CYCLE\n"
	     "   10 X = X + 1\n"
	     "      END\n",
	     "      DO 1 I = 1, N\n"
	     "#ifdef A\n"
	     "      DO 2 J = 1, 2\n"
	     "#else\n"
	     "      DO 2 J = 1, 3\n"
	     "#endif\n"
	     "         IF (J .EQ. 2) GO TO 3\n"
	     "    2 CONTINUE\n"
	     "    3 CONTINUE\n"
	     "         IF (I .EQ. 2) GO TO 1\n"
	     "   10 X = X + 1\n"
	     "    1 CONTINUE\n"
	     "      END\n",
	     ""},
	    {"pp",
	     "#ifdef A\n"
	     "      DO 10 I = 1, N\n"
	     "#else\n"
	     "      DO 10 I = 1, M\n"
	     "#endif\n"
	     "         IF (I .EQ. 3) EXIT\n"
	     "   10 X = X + 1\n",
	     "#ifdef A\n"
	     "      DO 10 I = 1, N\n"
	     "#else\n"
	     "      DO 10 I = 1, M\n"
	     "#endif\n"
	     "         IF (I .EQ. 3) EXIT\n"
	     "   10 X = X + 1\n",
	     "Cannot restructure EXIT at line 6\n"},
	});
}

// A "!" comment becomes a comment line; one behind a statement goes on a
// line of its own before it.
TEST(F77, CommentsAndBangs)
{
	check77({
	    {"bang",
	     "! a comment in column 1\n"
	     "      ! an indented comment\n"
	     "      X = 1 ! set x\n"
	     "      S = 'a ! b' ! not the first\n"
	     "      DO I = 1, N ! each i\n"
	     "         X = X + 1\n"
	     "      END DO ! done\n",
	     "C a comment in column 1\n"
	     "C     ! an indented comment\n"
	     "C           ! set x\n"
	     "      X = 1\n"
	     "C                 ! not the first\n"
	     "      S = 'a ! b'\n"
	     "C                 ! each i\n"
	     "      DO 1 I = 1, N\n"
	     "         X = X + 1\n"
	     "C            ! done\n"
	     "    1 CONTINUE\n"},
	    // (The last line keeps its missing line end.)
	    {"bang on a continuation line that ends the input with no line end",
	     "      X = 1\n    abel  ! an  ",
	     "      X = 1\n"
	     "C         ! an  \n"
	     "    abel"},
	    // A statement that goes on behind a comment line is read whole,
	    // whatever its first line begins: its comments go before it.
	    {"bang on a continuation line behind a comment line",
	     "      E and\n"
	     "C     between\n"
	     "     1 are    ! on\n",
	     "C             ! on\n"
	     "      E and\n"
	     "C     between\n"
	     "     1 are\n"},
	    // An END DO not read whole (a label field of letters) is rewritten
	    // as the default conversion rewrites it: its continuation lines
	    // become comment lines, and so does a "!" comment line among them.
	    {"bang line among the lines of an END DO not read whole",
	     "      DO I = 1, 5\n"
	     "  END DO\n"
	     "      ! c\n"
	     "     1\n",
	     "      DO 1 I = 1, 5\n"
	     "    1 CONTINUE\n"
	     "C     ! c\n"
	     "C    1\n"},
	    {"omp",
	     "!$OMP PARALLEL DO\n"
	     "      DO I = 1, N\n"
	     "         A(I) = 0 ! clear\n"
	     "      END DO\n"
	     "!$OMP END PARALLEL DO\n",
	     "C$OMP PARALLEL DO\n"
	     "      DO 1 I = 1, N\n"
	     "C                 ! clear\n"
	     "         A(I) = 0\n"
	     "    1 CONTINUE\n"
	     "C$OMP END PARALLEL DO\n"},
	});
}

// What the rewrite pushes past column 72 goes on a continuation line; a
// sequence field stays where it stands.
TEST(F77, Column72)
{
	check77({
	    {"col72",
	     "                  DO WHILE (ALPHA .LT. BETA .AND. GAMMA .LT. DELTAX)\n"
	     "                     ALPHA = ALPHA + 1\n"
	     "                  END DO\n",
	     "    1             IF (.NOT.(ALPHA .LT. BETA .AND. GAMMA .LT. DELTAX)) \n"
	     "     +GO TO 2\n"
	     "                     ALPHA = ALPHA + 1\n"
	     "                  GO TO 1\n"
	     "    2             CONTINUE\n"},
	    // An END DO that begins in column 72: what takes its place moves
	    // left so far that it ends there, never leaving a line of blanks
	    // that would make its continuation line part of the statement before.
	    {"far_right",
	     "      DO\n"
	     "         IF (I .GT. 3) EXIT\n"
	     "                                                                       E\n"
	     "     1ND DO\n"
	     "      DO WHILE (I .LT. 9)\n"
	     "   20                                                                  E\n"
	     "     1ND DO\n",
	     "    1 CONTINUE\n"
	     "         IF (I .GT. 3) GO TO 2\n"
	     "                                                                 GO TO 1\n"
	     "C    1ND DO\n"
	     "    2                                                           CONTINUE\n"
	     "    3 IF (.NOT.(I .LT. 9)) GO TO 4\n"
	     "   20                                                           CONTINUE\n"
	     "C    1ND DO\n"
	     "                                                                 GO TO 3\n"
	     "    4                                                           CONTINUE\n"},
	    {"str72",
	     "      DO I = 1, INDEX(S,'A LONG CHARACTER CONSTANT THAT ENDS AT COL 72')\n"
	     "         X = 1\n"
	     "      END DO\n",
	     "      DO 1 I = 1, INDEX(S,'A LONG CHARACTER CONSTANT THAT ENDS AT COL 72\n"
	     "     +')\n"
	     "         X = 1\n"
	     "    1 CONTINUE\n"},
	    {"seq",
	     "      DO WHILE (I .LT. N)                                               SEQ00010\n"
	     "         I = I + 1                                                      SEQ00020\n"
	     "      END DO                                                            SEQ00030\n",
	     "    1 IF (.NOT.(I .LT. N)) GO TO 2                                      SEQ00010\n"
	     "         I = I + 1                                                      SEQ00020\n"
	     "      GO TO 1                                                           SEQ00030\n"
	     "    2 CONTINUE\n"},
	    // A constant that goes on onto the next line keeps its columns, as
	    // the blanks up to column 72 are part of it.
	    {"constant moved right", "      LP: DO WHILE (I .LT. LEN('AB\n     +CD'))\n      END DO LP\n",
	     "    1 IF (.NOT.(I .LT. LEN(    'AB\n     +CD'))) GO TO 2\n      GO TO 1\n"
	     "    2 CONTINUE\n"},
	    {"constant moved left", "      DO WHILE(J.LT.LEN('AB\n     +CD'))\n      END DO\n",
	     "    1 IF(.NOT.(J.LT.LEN('AB\n     +CD'))) GO TO 2\n      GO TO 1\n    2 CONTINUE\n"},
	    {"constant up to column 72",
	     "      DO WHILE (I .LT. LEN('" + std::string(44, 'X') + "\n     +YZ'))\n      END DO\n",
	     "    1 IF (.NOT.(I .LT. LEN('" + std::string(44, 'X') +
	         "\n     +YZ'))) GO TO 2\n      GO TO 1\n    2 CONTINUE\n"},
	    // (Its last blanks go on the next line: the sequence field stays.)
	    {"Hollerith blanks up to column 72",
	     "      DO I = 1, IFN(1,47HAB" + std::string(45, ' ') + "SEQ00010\n     +)\n      END DO\n",
	     "      DO 1 I = 1, IFN(1,47HAB" + std::string(43, ' ') +
	         "SEQ00010\n     +  \n     +)\n    1 CONTINUE\n"},
	    // A TAB-format line given a label: the TAB would put the statement
	    // in column 9 and no compiler reads a TAB behind a label alike.
	    {"TAB-format line labelled", "\tDO WHILE (I .LT. 3)\n\t  I = I + 1\n\tEND DO\n",
	     "    1 IF (.NOT.(I .LT. 3)) GO TO 2\n\t  I = I + 1\n\tGO TO 1\n    2 CONTINUE\n"},
	});
}

// A DO label that names no statement: the loop stays as it stands, and
// that is said.
TEST(F77, LabelsThatNameNothing)
{
	check77({
	    // DO 0 names no statement: a label put in before the 0 would make
	    // a label of it.
	    {"zero_label",
	     "      DO 0 I = 1, N\n"
	     "      END DO\n",
	     "      DO 0 I = 1, N\n"
	     "      END DO\n",
	     "Cannot restructure loop at line 1\n"},
	    // A label of more digits than any number holds: read without
	    // overflow, and no label at all.
	    {"long_do_label",
	     "      DO 1066666666666666666666 J = 1, N\n"
	     "      END DO\n",
	     "      DO 1066666666666666666666 J = 1, N\n"
	     "      END DO\n",
	     "Cannot restructure loop at line 2\n"},
	});
}

// What cannot be converted, or stands where nothing fits it, is said.
TEST(F77, Messages)
{
	const std::string conditions =
	    "     +   A01 .GT. 0 .AND. A02 .GT. 0 .AND. A03 .GT. 0 .AND.\n"
	    "     +   A04 .GT. 0 .AND. A05 .GT. 0 .AND. A06 .GT. 0 .AND.\n"
	    "     +   A07 .GT. 0 .AND. A08 .GT. 0 .AND. A09 .GT. 0 .AND.\n"
	    "     +   A10 .GT. 0 .AND. A11 .GT. 0 .AND. A12 .GT. 0 .AND.\n"
	    "     +   A13 .GT. 0 .AND. A14 .GT. 0 .AND. A15 .GT. 0 .AND.\n"
	    "     +   A16 .GT. 0 .AND. A17 .GT. 0 .AND. A18 .GT. 0 .AND.\n"
	    "     +   A19 .GT. 0 .AND. A20 .GT. 0 .AND. A21 .GT. 0 .AND.\n"
	    "     +   A22 .GT. 0 .AND. A23 .GT. 0 .AND. A24 .GT. 0 .AND.\n"
	    "     +   A25 .GT. 0 .AND. A26 .GT. 0 .AND. A27 .GT. 0 .AND.\n"
	    "     +   A28 .GT. 0 .AND. A29 .GT. 0 .AND. A30 .GT. 0 .AND.\n"
	    "     +   A31 .GT. 0 .AND. A32 .GT. 0 .AND. A33 .GT. 0 .AND.\n"
	    "     +   A34 .GT. 0 .AND. A35 .GT. 0 .AND. A36 .GT. 0 .AND.\n"
	    "     +   A37 .GT. 0 .AND. A38 .GT. 0 .AND. A39 .GT. 0 .AND.\n"
	    "     +   A40 .GT. 0 .AND. A41 .GT. 0 .AND. A42 .GT. 0 .AND.\n"
	    "     +   A43 .GT. 0 .AND. A44 .GT. 0 .AND. A45 .GT. 0 .AND.\n"
	    "     +   A46 .GT. 0 .AND. A47 .GT. 0 .AND. A48 .GT. 0 .AND.\n"
	    "     +   A49 .GT. 0 .AND. A50 .GT. 0 .AND. A51 .GT. 0 .AND.\n"
	    "     +   A52 .GT. 0 .AND. A53 .GT. 0 .AND. A54 .GT. 0 .AND.\n"
	    "     +   A55 .GT. 0 .AND. A56 .GT. 0 .AND. A57 .GT. 0 .AND.\n"
	    "     +   A58 .GT. 0 .AND. A59 .GT. 0)\n";
	check77({
	    {"messages",
	     "      EXIT\n"
	     "      DO CONCURRENT (I = 1:N)\n"
	     "         A(I) = 0\n"
	     "      END DO\n"
	     "      DO I = 1, N\n"
	     "         CYCLE nowhere\n"
	     "      END DO\n",
	     "      EXIT\n"
	     "      DO 1 CONCURRENT (I = 1:N)\n"
	     "         A(I) = 0\n"
	     "    1 CONTINUE\n"
	     "      DO 2 I = 1, N\n"
	     "         CYCLE nowhere\n"
	     "    2 CONTINUE\n",
	     "No loop for EXIT at line 1\n"
	     "Cannot restructure loop at line 2\n"
	     "No loop for CYCLE at line 6\n"},
	    // A DO whose control closes a parenthesis before it opens one is
	    // left to the whole reading by every quick look (it is no loop).
	    {"do_closing_before_opening",
	     "      DO J = 2) (A(K,J), J = 1, N)\n"
	     "         L = L + 1\n"
	     "      END DO\n",
	     "      DO J = 2) (A(K,J), J = 1, N)\n"
	     "         L = L + 1\n"
	     "      CONTINUE\n",
	     "Unmatched END DO at line 3\n"},
	    {"long",
	     "      DO WHILE (A00 .GT. 0 .AND.\n" + conditions + "         X = 1\n      END DO\n",
	     "      DO 1 WHILE (A00 .GT. 0 .AND.\n" + conditions +
	         "         X = 1\n    1 CONTINUE\n",
	     "Too many continuation lines at line 1\n"},
	});
}

// A statement that would need more than 19 continuation lines once
// rewritten is written as the default conversion writes it, every line
// kept, and so again when its output is converted once more.
TEST(F77, TooManyContinuationLines)
{
	std::string ors;
	for (int k = 0; k < 20; k++)
		ors += "     +  .OR. I .GT. " + std::to_string(30 + k) + "\n";
	const std::string exit_in =
	    "      DO I = 1, 10\n        IF (I .EQ. 3\n" + ors + "     +  ) EXIT\n      END DO\n";
	const std::string exit_out = "      DO 1 I = 1, 10\n        IF (I .EQ. 3\n" + ors +
	                             "     +  ) EXIT\n    1 CONTINUE\n";
	check77({
	    {"EXIT left with no label taken for it", exit_in, exit_out,
	     "Too many continuation lines at line 2\n"},
	    {"DO WHILE",
	     "      DO WHILE (I .EQ. 3\n" + ors + "     +  )\n        I = I + 1\n      END DO\n",
	     "      DO 1 WHILE (I .EQ. 3\n" + ors +
	         "     +  )\n        I = I + 1\n    1 CONTINUE\n",
	     "Too many continuation lines at line 1\n"},
	});
	Converted again = convert_in_memory(exit_out, program_reading(Mode::f77));
	EXPECT_TRUE(again.out == exit_out) << got_and_want(again.out, exit_out);
}

// An END DO on a line longer than a piece is written as the default
// conversion writes it: a labelled one has its loop's end behind the rest
// of the line, the continuation lines of one become comment lines.
TEST(F77, EndDoLongerThanAPiece)
{
	const std::string x = std::string(60, ' ') + std::string(80, 'X');
	const std::string cx = std::string(58, ' ') + std::string(80, 'X');
	const std::string end = std::string(63, ' ') + std::string(80, 'X');
	check77({
	    {"DO on a continuation line",
	     "      DO I=1,N\n      END" + end + "\n     &DO\nC after\n",
	     "      DO 1 I=1,N\n    1 CONTINUE" + cx + "\nC    &DO\nC after\n"},
	    {"the exit label of an EXIT behind the line",
	     "      DO I=1,N\n        IF (I .EQ. 3) EXIT\n      END DO" + x + "\n",
	     "      DO 1 I=1,N\n        IF (I .EQ. 3) GO TO 2\n    1 CONTINUE" + cx +
	         "\n    2 CONTINUE\n"},
	    {"labelled, with an EXIT",
	     "      DO I=1,N\n        IF (I .EQ. 3) EXIT\n   20 END DO" + x + "\r\n",
	     "      DO 1 I=1,N\n        IF (I .EQ. 3) GO TO 2\n   20 CONTINUE" + cx +
	         "\r\n    1 CONTINUE\r\n    2 CONTINUE\r\n"},
	    {"labelled, DO on a continuation line",
	     "      DO I=1,N\n   20 END" + end + "\n     &DO\nC after\n",
	     "      DO 1 I=1,N\n   20 CONTINUE" + cx + "\n    1 CONTINUE\nC    &DO\nC after\n"},
	    {"LF", "      DO I=1,N\n   20 END DO" + x + "\n      X = 1\n",
	     "      DO 1 I=1,N\n   20 CONTINUE" + cx + "\n    1 CONTINUE\n      X = 1\n"},
	    {"CR LF", "      DO I=1,N\r\n   20 END DO" + x + "\r\n",
	     "      DO 1 I=1,N\r\n   20 CONTINUE" + cx + "\r\n    1 CONTINUE\r\n"},
	});
}

// A counted DO whose statement cannot be read whole, a continuation line
// longer than a piece, is written as the default conversion writes it:
// a label behind DO, its lines as they stand.
TEST(F77, CountedLoopNotReadWhole)
{
	const std::string tail =
	    "     +  3" + std::string(70, ' ') + "SEQ" + std::string(80, 'X') + "\n";
	check77({
	    {"long continuation line",
	     "      DO I = 1,\n" + tail + "        N = N + I\n      END DO\n",
	     "      DO 1 I = 1,\n" + tail + "        N = N + I\n    1 CONTINUE\n"},
	});
}

// Once every number up to 9999 is taken, new labels go on above it.
TEST(F77, LabelsAbove9999)
{
	std::string in;
	for (int n = 1; n <= 9999; n++)
		in += std::string(n < 10 ? "    " : n < 100 ? "   " : n < 1000 ? "  " : " ") +
		      std::to_string(n) + " CONTINUE\n";
	std::string out = in;
	in += "      DO WHILE (X)\n      END DO\n      DO I = 1, N\n      END DO\n" + comment_lines;
	out += "10000 IF (.NOT.(X)) GO TO 10001\n      GO TO 10000\n10001 CONTINUE\n"
	       "      DO 10002 I = 1, N\n10002 CONTINUE\n" + comment_lines;
	expect_every_reading(Mode::f77, in, out, "");
}

// When no label is left, a loop stays as it stands and the message comes
// once for it, in every reading.
TEST(F77, NoLabelLeft)
{
	std::string in;
	for (int n = 1; n <= 99999; n++)
		in += std::string(5 - std::to_string(n).size(), ' ') + std::to_string(n) +
		      " CONTINUE\n";
	std::string out = in;
	in += "      DO I = 1, N\n      END DO\n" + comment_lines;
	out += "      DO I = 1, N\n      END DO\n" + comment_lines;
	expect_every_reading(Mode::f77, in, out, "Insufficient label numbers.\n");
}

namespace {

// Label fields of "%5d X = 1" lines from 1 to to, but skip.
std::string labels_up_to(int to, int skip = 0)
{
	std::string s;
	char line[24];
	for (int n = 1; n <= to; n++)
		if (n != skip) {
			std::snprintf(line, sizeof line, "%5d X = 1\n", n);
			s += line;
		}
	return s;
}

} // namespace

// Where the labels a rewrite needs run out, the loop, or the EXIT or CYCLE,
// stays as it stands: no GO TO without a label, no label behind DO lost.
TEST(F77, LastLabels)
{
	const std::string last_free = labels_up_to(99998), four = labels_up_to(9999);
	const std::string pad = std::string(60, ' ') + std::string(80, 'X');
	check77({
	    {"a DO WHILE needs two",
	     last_free + "      DO WHILE (X .LT. 1)\n      X = 2\n      END DO\n",
	     last_free + "      DO WHILE (X .LT. 1)\n      X = 2\n      END DO\n",
	     "Insufficient label numbers.\n"},
	    {"a labelled DO WHILE needs one",
	     labels_up_to(99997) + "99998 DO WHILE (X .LT. 1)\n      X = 2\n      END DO\n",
	     labels_up_to(99997) +
	         "99998 IF (.NOT.(X .LT. 1)) GO TO 99999\n      X = 2\n      GO TO 99998\n"
	         "99999 CONTINUE\n"},
	    {"a fresh terminal",
	     labels_up_to(99999, 10) +
	         "      DO 10 I = 1, 2\n      IF (X .GT. 1) CYCLE\n   10 X = X + 1\n",
	     labels_up_to(99999, 10) +
	         "      DO 10 I = 1, 2\n      IF (X .GT. 1) CYCLE\n   10 X = X + 1\n",
	     "Insufficient label numbers.\nCannot restructure CYCLE at line 100000\n"},
	    {"the target of an EXIT",
	     last_free + "      DO I = 1, 2\n      IF (X .GT. 1) EXIT\n      END DO\n",
	     last_free + "      DO 99999 I = 1, 2\n      IF (X .GT. 1) EXIT\n99999 CONTINUE\n",
	     "Insufficient label numbers.\nCannot restructure EXIT at line 100000\n"},
	    {"a statement not read whole past 9999",
	     four + "      DO I=1,2" + pad + "\n      X = 1\n      END DO" + pad + "\n",
	     // (What stood past column 72 stays there.)
	     four + "      DO 10000 I=1,2" + pad.substr(6) + "\n      X = 1\n10000 CONTINUE" +
	         pad.substr(2) + "\n"},
	});
}

// A "{" in column 6 is cut as a remark in this mode too, and said, the
// lines a rewrite writes with its statement too.
TEST(F77, BraceInColumnSix)
{
	check77({
	    {"a continuation mark", "      N = N + I\n     {      * 10\n",
	     "      N = N + I\n     \n", "Remark in column 6 cut at line 2\n"},
	    {"the continuation line of a DO WHILE",
	     "      DO WHILE (X .LT. 1)\n     { remark\n      X = 2\n      END DO\n",
	     "    1 IF (.NOT.(X .LT. 1)) GO TO 2\n     \n      X = 2\n"
	     "      GO TO 1\n    2 CONTINUE\n",
	     "Remark in column 6 cut at line 2\n"},
	    {"the continuation line of an END DO",
	     "      DO I=1,2\n      END DO\n     { note\n      X = 1\n",
	     "      DO 1 I=1,2\n    1 CONTINUE\n     \n      X = 1\n",
	     "Remark in column 6 cut at line 3\n"},
	    {"with a bang", "      X = 1\n     {a ! b\n", "      X = 1\n     \n",
	     "Remark in column 6 cut at line 2\n"},
	    {"a TAB in columns 1 to 5", "    \t{ab\n", "    \t\n"},
	    {"a bang comment line", "    !{z\n", "C   !{z\n"},
	});
}

// Comment lines behind a statement are no part of it unless a continuation
// line follows them: however many there are, the loop is converted, in
// every reading alike.
TEST(F77, ManyCommentLinesBehindEndDo)
{
	std::string comments;
	for (int k = 0; k < 60; k++)
		comments += "C     NOTE " + std::to_string(k) + "\n";
	std::string in = "      DO WHILE (X)\n      END DO\n" + comments + "      END\n";
	std::string out = "    1 IF (.NOT.(X)) GO TO 2\n      GO TO 1\n    2 CONTINUE\n" +
	                  comments + "      END\n";
	expect_every_reading(Mode::f77, in, out, "");
}

// A loop opened while 10,000 are open stays as it stands, DO WHILE too,
// and so does its END DO: nothing is begun that nothing would end.
TEST(F77, NoRoomForALoop)
{
	std::string in = "      SUBROUTINE S\n";
	for (int k = 0; k < 10000; k++)
		in += "      DO 10 K = 1, 2\n";
	in += "      DO I = 1, N\n"
	      "         X = 1\n"
	      "      END DO\n"
	      "      DO WHILE (X .GT. 1)\n"
	      "         X = X - 1\n"
	      "      END DO\n"
	      "   10 CONTINUE\n"
	      "      END\n" +
	      comment_lines;
	expect_every_reading(Mode::f77, in, in,
	                     "Too many nested loops at line 10002\n"
	                     "Too many nested loops at line 10005\n");
}

// Loops opened with no room left end with the loop around them that
// shares their terminal: an EXIT from the outermost still gets its exit
// label written.
TEST(F77, FullStackEndsAtTheSharedTerminal)
{
	std::string loops;
	for (int k = 0; k < 10000; k++)
		loops += "      DO 10 K = 1, 2\n";
	std::string in = "      SUBROUTINE S\n"
	                 "      DO 10 J = 1, 2\n"
	                 "         IF (J .EQ. 2) EXIT\n" +
	                 loops + "   10 CONTINUE\n      END\n" + comment_lines;
	std::string out = "      SUBROUTINE S\n"
	                  "      DO 1 J = 1, 2\n"
	                  "         IF (J .EQ. 2) GO TO 2\n" +
	                  loops +
	                  "   10 CONTINUE\n"
	                  "    1 CONTINUE\n"
	                  "    2 CONTINUE\n"
	                  "      END\n" +
	                  comment_lines;
	expect_every_reading(Mode::f77, in, out, "Too many nested loops at line 10003\n");
}

// Jumps are read within column 72 and the line: a statement that begins
// past column 72, or an E at the very end of the input, is read no
// further than its line.
TEST(F77, JumpsReadWithinTheLine)
{
	std::string in =
	    "   10" + std::string(70, ' ') + "GO TO 20\n      IF (X) GO TO 10\n      E";
	expect_every_reading(Mode::f77, in, in, "");
}

// A statement of nothing but a name, whose continuation line behind a
// comment line makes a construct name of it, is seen wherever it stands
// among the blocks the scan reads and the end it leaves to the pieces.
TEST(F77, NameBehindCommentLinesAnywhere)
{
	const std::string loop = "      NA\n"
	                         "C     between\n"
	                         "     1ME: DO K = 1, 2\n"
	                         "         X = X + 1\n"
	                         "      END DO NAME\n";
	const std::string converted = "C     NA\n"
	                              "C     between\n"
	                              "       DO 1 K = 1, 2\n"
	                              "         X = X + 1\n"
	                              "    1 CONTINUE\n";
	for (int pad = 0; pad < 200; pad++) {
		SCOPED_TRACE(pad);
		std::string before = "C" + std::string(std::size_t(pad), '-') + "\n";
		for (const std::string &after : {std::string(), comment_lines})
			expect_every_reading(Mode::f77, before + loop + after,
			                     before + converted + after, "");
	}
}

// Blanks up to column 72, or up to a remark, make a comment line, which
// the statement goes on behind; its remark is cut as on any line that is
// not marked a comment line.
TEST(F77, BlankLinesWithinAStatement)
{
	const std::string loop = "        I = I + 1\n      END DO\n";
	const std::string converted = "        I = I + 1\n      GO TO 1\n    2 CONTINUE\n";
	check77({
	    {"blanks up to column 72",
	     "      DO WHILE (I\n" + std::string(80, ' ') + "X {r}\n     + .LT. 3)\n" + loop,
	     "    1 IF (.NOT.(I\n" + std::string(80, ' ') + "X \n     + .LT. 3)) GO TO 2\n" +
	         converted},
	    {"blanks up to a remark", "      DO WHILE (I\n      { goes on\n     + .LT. 3)\n" + loop,
	     "    1 IF (.NOT.(I\n      \n     + .LT. 3)) GO TO 2\n" + converted},
	    {"an END DO continued behind blanks up to a remark",
	     "      DO I=1,2\n      END\n      { r\n     &DO\n",
	     "      DO 1 I=1,2\n    1 CONTINUE\n      \nC    &DO\n"},
	    {"a statement that blanks up to a remark part",
	     "      DO I = 1, 2\n      END DO\n      { not yet\n     +X = 2\n      END DO\n",
	     "      DO 1 I = 1, 2\n      END DO\n      \n     +X = 2\n    1 CONTINUE\n"},
	});
}

// A continuation line is read as the output holds it, up to its remark:
// a brace in column 1 leaves nothing of it to its statement, and nothing
// of it is written.
TEST(F77, RemarksOnContinuationLines)
{
	check77({
	    {"brace in column 1 of a continuation line",
	     "      DO I = 1, 2\n         X = 1\n      END DO\n{    + was (a remark\n",
	     "      DO 1 I = 1, 2\n         X = 1\n    1 CONTINUE\n\n"},
	});
}
