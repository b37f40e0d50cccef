// The --f77 mode on what is not a loop of its own: the names of IF and
// SELECT CASE constructs and the EXITs that leave them, DO CONCURRENT, and
// lines of several statements parted by ";", in tables of cases by behaviour
// (case_table.h), byte for byte, through the built program and in memory;
// a second conversion changes nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_table.h"

namespace {

void check77(const std::vector<Case> &cases) { check(Mode::f77, cases); }

} // namespace

// The names of IF and SELECT CASE constructs go as those of loops go; an
// EXIT that names such a construct goes to a CONTINUE behind its end.
TEST(F77Constructs, Names)
{
	check77({
	    {"if_construct",
	     "      CHK: IF (N .EQ. 1) THEN\n"
	     "         OUTER: IF (M .GT. 0) THEN\n"
	     "            IF (M .GT. 5) THEN\n"
	     "               X = 1\n"
	     "            ELSE\n"
	     "               X = 2\n"
	     "            END IF\n"
	     "            DO I = 1, M\n"
	     "               IF (A(I) .LT. 0) EXIT CHK\n"
	     "               IF (A(I) .EQ. 0) EXIT OUTER\n"
	     "            END DO\n"
	     "         ELSE OUTER\n"
	     "            X = 3\n"
	     "         END IF OUTER\n"
	     "      ELSEIF (N .EQ. 2) THENCHK\n"
	     "         X = 4\n"
	     "      ENDIFCHK\n",
	     "      IF (N .EQ. 1) THEN\n"
	     "         IF (M .GT. 0) THEN\n"
	     "            IF (M .GT. 5) THEN\n"
	     "               X = 1\n"
	     "            ELSE\n"
	     "               X = 2\n"
	     "            END IF\n"
	     "            DO 1 I = 1, M\n"
	     "               IF (A(I) .LT. 0) GO TO 2\n"
	     "               IF (A(I) .EQ. 0) GO TO 3\n"
	     "    1       CONTINUE\n"
	     "         ELSE\n"
	     "            X = 3\n"
	     "         END IF\n"
	     "    3    CONTINUE\n"
	     "      ELSEIF (N .EQ. 2) THEN\n"
	     "         X = 4\n"
	     "      ENDIF\n"
	     "    2 CONTINUE\n"},
	    {"select_case",
	     "      sel: select case (n)\r\n"
	     "      case (1:3) sel\r\n"
	     "         if (m .eq. 0) exit sel\r\n"
	     "         x = 5\r\n"
	     "      case default sel\r\n"
	     "         x = 6\r\n"
	     "      end select sel\r\n",
	     "      select case (n)\r\n"
	     "      case (1:3)\r\n"
	     "         if (m .eq. 0) GO TO 1\r\n"
	     "         x = 5\r\n"
	     "      case default\r\n"
	     "         x = 6\r\n"
	     "      end select\r\n"
	     "    1 CONTINUE\r\n"},
	    // An unnamed IF inside a named one: its END IF ends that one alone.
	    {"unnamed_inside",
	     "      X: IF (Y) THEN\n"
	     "         IF (Z) THEN\n"
	     "            EXIT X\n"
	     "         ELSE\n"
	     "            W = 1\n"
	     "         END IF\n"
	     "      ELSE X\n"
	     "         W = 2\n"
	     "      END IF X\n",
	     "      IF (Y) THEN\n"
	     "         IF (Z) THEN\n"
	     "            GO TO 1\n"
	     "         ELSE\n"
	     "            W = 1\n"
	     "         END IF\n"
	     "      ELSE\n"
	     "         W = 2\n"
	     "      END IF\n"
	     "    1 CONTINUE\n"},
	    // A name on a continuation line, on a line longer than a piece (the
	    // CONTINUE behind it waits for the rest of the line), split over two
	    // lines.
	    {"names_on_odd_lines",
	     "      CHK: IF (N .EQ. 1) THEN\n"
	     "         IF (M .EQ. 0) EXIT CHK\n"
	     "      ELSE\n"
	     "     &CHK\n"
	     "      END IF CHK                                                            ! "
	     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
	     "      A\n"
	     "     &B: IF (N .EQ. 1) THEN\n"
	     "      END\n"
	     "     & IF AB\n",
	     "      IF (N .EQ. 1) THEN\n"
	     "         IF (M .EQ. 0) GO TO 1\n"
	     "      ELSE\n"
	     "C    &CHK\n"
	     "      END IF                                                            ! "
	     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
	     "    1 CONTINUE\n"
	     "C     A\n"
	     "       IF (N .EQ. 1) THEN\n"
	     "      END\n"
	     "     & IF\n"},
	    // A name whose ":" stands on a continuation line behind a comment
	    // line: the statements of the construct behind it are read.
	    {"opened_behind_a_comment_line",
	     "      X = 1\n"
	     "      CHK\n"
	     "C     a comment between\n"
	     "     &: IF (N .EQ. 1) THEN\n"
	     "         Y = 2\n"
	     "      ELSE CHK\n"
	     "         Y = 3\n"
	     "      END IF CHK\n",
	     "      X = 1\n"
	     "C     CHK\n"
	     "C     a comment between\n"
	     "       IF (N .EQ. 1) THEN\n"
	     "         Y = 2\n"
	     "      ELSE\n"
	     "         Y = 3\n"
	     "      END IF\n"},
	    // Each branch starts from the constructs open at the #if.
	    {"preprocessor_branches",
	     "      DO I = 1, N\n"
	     "#ifdef A\n"
	     "      CHK: IF (X .GT. 1) THEN\n"
	     "         IF (I .EQ. 2) EXIT CHK\n"
	     "#else\n"
	     "      CHK: IF (X .GT. 2) THEN\n"
	     "         IF (I .EQ. 3) EXIT CHK\n"
	     "#endif\n"
	     "         X = X + 1\n"
	     "      END IF CHK\n"
	     "      END DO\n"
	     "      CHK2: IF (X .GT. 1) THEN\n"
	     "#ifdef A\n"
	     "         IF (I .EQ. 2) EXIT CHK2\n"
	     "#else\n"
	     "         IF (I .EQ. 3) EXIT CHK2\n"
	     "#endif\n"
	     "      END IF CHK2\n",
	     "      DO 1 I = 1, N\n"
	     "#ifdef A\n"
	     "      IF (X .GT. 1) THEN\n"
	     "         IF (I .EQ. 2) GO TO 2\n"
	     "#else\n"
	     "      IF (X .GT. 2) THEN\n"
	     "         IF (I .EQ. 3) GO TO 2\n"
	     "#endif\n"
	     "         X = X + 1\n"
	     "      END IF\n"
	     "    2 CONTINUE\n"
	     "    1 CONTINUE\n"
	     "      IF (X .GT. 1) THEN\n"
	     "#ifdef A\n"
	     "         IF (I .EQ. 2) GO TO 3\n"
	     "#else\n"
	     "         IF (I .EQ. 3) GO TO 3\n"
	     "#endif\n"
	     "      END IF\n"
	     "    3 CONTINUE\n"},
	});
}

// A DO CONCURRENT is written as the default conversion writes it, with a
// label behind DO and a CONTINUE for its END DO (a counted loop would
// change the variable of its index's name outside it), and said; a CYCLE
// of one goes to that CONTINUE, an EXIT stays. In the branches of a
// preprocessor group beside a DO, the two share their end.
TEST(F77Constructs, DoConcurrent)
{
	check77({
	    {"block",
	     "      DO CONCURRENT (I = 1:N)\n"
	     "         IF (A(I) .LT. 0) CYCLE\n"
	     "         IF (A(I) .EQ. 0) EXIT\n"
	     "         A(I) = 1\n"
	     "      END DO\n"
	     "      LP: DO CONCURRENT (I = 1:N, J = 1:M, A(I) .GT. 0)\n"
	     "         DO K = 1, 3\n"
	     "            IF (K .EQ. 2) CYCLE LP\n"
	     "         END DO\n"
	     "      END DO LP\n",
	     "      DO 1 CONCURRENT (I = 1:N)\n"
	     "         IF (A(I) .LT. 0) GO TO 1\n"
	     "         IF (A(I) .EQ. 0) EXIT\n"
	     "         A(I) = 1\n"
	     "    1 CONTINUE\n"
	     "      DO 2 CONCURRENT (I = 1:N, J = 1:M, A(I) .GT. 0)\n"
	     "         DO 3 K = 1, 3\n"
	     "            IF (K .EQ. 2) GO TO 2\n"
	     "    3    CONTINUE\n"
	     "    2 CONTINUE\n",
	     "Cannot restructure loop at line 1\n"
	     "Cannot restructure EXIT at line 3\n"
	     "Cannot restructure loop at line 6\n"},
	    {"labelled_and_commented",
	     "      DO 10 CONCURRENT (I = 1:N)\n"
	     "         A(I) = 2\n"
	     "   10 CONTINUE\n"
	     "   20 DO CONCURRENT (I = 1:N)\n"
	     "         A(I) = 2\n"
	     "      END DO\n"
	     "      do concurrent (i = 1:n) ! each\n"
	     "         a(i) = 3\n"
	     "      enddo\n",
	     "      DO 10 CONCURRENT (I = 1:N)\n"
	     "         A(I) = 2\n"
	     "   10 CONTINUE\n"
	     "   20 DO 1 CONCURRENT (I = 1:N)\n"
	     "         A(I) = 2\n"
	     "    1 CONTINUE\n"
	     "C                             ! each\n"
	     "      do 2 concurrent (i = 1:n)\n"
	     "         a(i) = 3\n"
	     "    2 CONTINUE\n",
	     "Cannot restructure loop at line 1\n"
	     "Cannot restructure loop at line 4\n"
	     "Cannot restructure loop at line 7\n"},
	    {"beside_a_do",
	     "#ifdef A\n"
	     "      DO CONCURRENT (I = 1:N)\n"
	     "#else\n"
	     "      DO I = 1, N\n"
	     "#endif\n"
	     "         S = S + I\n"
	     "      END DO\n",
	     "#ifdef A\n"
	     "      DO 1 CONCURRENT (I = 1:N)\n"
	     "#else\n"
	     "      DO 1 I = 1, N\n"
	     "#endif\n"
	     "         S = S + I\n"
	     "    1 CONTINUE\n",
	     "Cannot restructure loop at line 2\n"},
	});
}

// Fortran 77 has no ";": each statement of a line goes on a line of its
// own, the label with the first, and is restructured as any other; the
// first pass reads them so too. A further statement begins in the column
// of the first, or keeps its own where it goes on onto continuation lines
// or past column 72.
TEST(F77Semicolons, EachOnALineOfItsOwn)
{
	check77({
	    {"loops_on_one_line",
	     "      DO I = 1, 5\n"
	     "         IF (I .EQ. 2) EXIT; N = N + 1\n"
	     "      END DO\n"
	     "      DO WHILE (I .LT. 4); I = I + 1; END DO\n"
	     "      DO; I = I + 1; IF (I .GT. 9) EXIT; END DO\n"
	     "      DO I = 1, 3; S = S + I; END DO\n",
	     "      DO 1 I = 1, 5\n"
	     "         IF (I .EQ. 2) GO TO 2\n"
	     "         N = N + 1\n"
	     "    1 CONTINUE\n"
	     "    2 CONTINUE\n"
	     "    3 IF (.NOT.(I .LT. 4)) GO TO 4\n"
	     "      I = I + 1\n"
	     "      GO TO 3\n"
	     "    4 CONTINUE\n"
	     "    5 CONTINUE\n"
	     "      I = I + 1\n"
	     "      IF (I .GT. 9) GO TO 6\n"
	     "      GO TO 5\n"
	     "    6 CONTINUE\n"
	     "      DO 7 I = 1, 3\n"
	     "      S = S + I\n"
	     "    7 CONTINUE\n"},
	    {"constructs_and_routines",
	     "      CHK: IF (X .GT. 0) THEN; IF (Y .GT. 0) EXIT CHK; Y = 1; END IF CHK\n"
	     "      DO CONCURRENT (I = 1:2); A(I) = 0; END DO\n"
	     "      SUBROUTINE S(A);\n"
	     "      DO I = 1, 2; END DO\n"
	     "      END\n",
	     "      IF (X .GT. 0) THEN\n"
	     "      IF (Y .GT. 0) GO TO 1\n"
	     "      Y = 1\n"
	     "      END IF\n"
	     "    1 CONTINUE\n"
	     "      DO 2 CONCURRENT (I = 1:2)\n"
	     "      A(I) = 0\n"
	     "    2 CONTINUE\n"
	     "      SUBROUTINE S(A)\n"
	     "      DO 1 I = 1, 2\n"
	     "    1 CONTINUE\n"
	     "      END\n",
	     "Cannot restructure loop at line 2\n"},
	    // The label is the first statement's: its loop ends before the second.
	    {"labelled_first_statement",
	     "      DO 10 I = 1, 5\n"
	     "         X = X + 1; IF (I .EQ. 3) CYCLE\n"
	     "   10 N = N + 1; S = S + N\n"
	     "      DO 20 I = 1, 5\n"
	     "   20 N = N + 1; S = S + N\n",
	     "      DO 1 I = 1, 5\n"
	     "         X = X + 1\n"
	     "         IF (I .EQ. 3) GO TO 1\n"
	     "   10 N = N + 1\n"
	     "    1 CONTINUE\n"
	     "      S = S + N\n"
	     "      DO 20 I = 1, 5\n"
	     "   20 N = N + 1\n"
	     "      S = S + N\n"},
	    // In a constant, a Hollerith constant, a "!" comment or a remark, a ";" parts
	    // nothing.
	    {"no_separator_inside",
	     "      C = 'A;B'; D = \"X;Y\"; CALL F(3HA;B); CALL G(1) ! a; b\n"
	     "      X = 1 { c; d\n"
	     "      DO I = 1, 2; K = 1 { DO J = 1, 2; END DO\n"
	     "      END DO\n",
	     "      C = 'A;B'\n"
	     "      D = \"X;Y\"\n"
	     "      CALL F(3HA;B)\n"
	     "C               ! a; b\n"
	     "      CALL G(1)\n"
	     "      X = 1 \n"
	     "      DO 1 I = 1, 2\n"
	     "      K = 1 \n"
	     "    1 CONTINUE\n"},
	    // A ";" on a continuation line; a statement behind one that goes on,
	    // in its column, a constant it continues keeping its blanks.
	    {"continuation_lines",
	     "      X = 1; CALL F(A,\n"
	     "     &              B); DO I = 1, 2\n"
	     "         CALL G(I,\n"
	     "     &          ieled);\n"
	     "      END DO\n"
	     "      Y = 2; Z = 'AB\n"
	     "     +CD'; DO WHILE (Y .LT. 3); Y = Y + 1\n"
	     "      ENDDO\n",
	     "      X = 1\n"
	     "             CALL F(A,\n"
	     "     &              B)\n"
	     "      DO 1 I = 1, 2\n"
	     "         CALL G(I,\n"
	     "     &          ieled)\n"
	     "    1 CONTINUE\n"
	     "      Y = 2\n"
	     "             Z = 'AB\n"
	     "     +CD'\n"
	     "    2 IF (.NOT.(Y .LT. 3)) GO TO 3\n"
	     "      Y = Y + 1\n"
	     "      GO TO 2\n"
	     "    3 CONTINUE\n"},
	    {"tab_and_cr_lf",
	     "\tDO I = 1, 2; X = X + I\r\n"
	     "\tEND DO; Y = 1\r\n",
	     "\tDO 1 I = 1, 2\r\n"
	     "      X = X + I\r\n"
	     "    1 CONTINUE\r\n"
	     "      Y = 1\r\n"},
	    {"sequence_field",
	     "      DO I = 1, 2; X = X + I                                            SEQ00010\n"
	     "      END DO; Y = 1                                                     SEQ00020\n",
	     "      DO 1 I = 1, 2\n"
	     "                   X = X + I                                            SEQ00010\n"
	     "    1 CONTINUE\n"
	     "              Y = 1                                                     SEQ00020\n"},
	    // Statements of nothing but blanks go; a line of no statement
	    // becomes a comment line.
	    {"empty_statements",
	     "      ; X = 1;; Y = 2 ;\n"
	     "   30 ; Z = 3\n"
	     "      ;                         ! no statement\n"
	     "      ;;\n",
	     "        X = 1\n"
	     "        Y = 2\n"
	     "   30   Z = 3\n"
	     "C                               ! no statement\n"
	     "\n"},
	    // A jump behind a ";" that enters a DO WHILE from outside, an EXIT
	    // behind one that leaves a loop whose terminal it must not run: the
	    // first pass sees them.
	    {"jumps_behind_a_separator",
	     "      X = 1; GO TO 20\n"
	     "      DO WHILE (I .LT. 3)\n"
	     "   20    I = I + 1\n"
	     "      END DO\n"
	     "      DO 10 I = 1, 5\n"
	     "         X = X + 1; IF (I .EQ. 3) EXIT\n"
	     "   10 Y = Y + 1\n"
	     "      END\n",
	     "      X = 1\n"
	     "      GO TO 20\n"
	     "      DO WHILE (I .LT. 3)\n"
	     "   20    I = I + 1\n"
	     "      END DO\n"
	     "      DO 1 I = 1, 5\n"
	     "         X = X + 1\n"
	     "         IF (I .EQ. 3) GO TO 2\n"
	     "   10 Y = Y + 1\n"
	     "    1 CONTINUE\n"
	     "    2 CONTINUE\n"
	     "      END\n",
	     "Cannot restructure loop at line 2\n"},
	    // A statement behind a ";" that ends a line begins on the
	    // continuation line right behind: it is parted off with that line.
	    {"behind_a_semicolon_that_ends_a_line",
	     "      X = 1;\n"
	     "     & Y = 2\n"
	     "      DO I = 1, 2; X = 1;\n"
	     "     & DO J = 1, 2\n"
	     "      END DO\n"
	     "        Y = Y +\n"
	     "     1 I;\n"
	     "     2END DO\n",
	     "      X = 1\n"
	     "      Y = 2\n"
	     "      DO 1 I = 1, 2\n"
	     "      X = 1\n"
	     "      DO 2 J = 1, 2\n"
	     "    2 CONTINUE\n"
	     "        Y = Y +\n"
	     "     1 I\n"
	     "    1   CONTINUE\n"},
	    // What cannot be parted safely is written as the default conversion
	    // writes it: a statement that begins behind comment lines behind
	    // its ";", a ";" in the label field, a label on no statement, a
	    // line longer than a piece.
	    {"cannot_split",
	     "      X = 1;\n"
	     "C     between\n"
	     "     & Y = 2\n"
	     "   ;0 N = N * 2\n"
	     " 900  ;\n"
	     "      DO I = 1, 2; X = X + 1                                                  ! "
	     "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\n"
	     "      END DO\n",
	     "      X = 1;\n"
	     "C     between\n"
	     "     & Y = 2\n"
	     "   ;0 N = N * 2\n"
	     " 900  ;\n"
	     "      DO 1 I = 1, 2; X = X + 1                                                ! "
	     "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\n"
	     "    1 CONTINUE\n",
	     "Cannot split statements at line 1\n"
	     "Cannot split statements at line 4\n"
	     "Cannot split statements at line 5\n"
	     "Cannot split statements at line 6\n"},
	});
}
