// The --f77 mode on what is not a loop of its own: the names of IF and
// SELECT CASE constructs and the EXITs that leave them, DO CONCURRENT, and
// lines of several statements, in tables of cases by behaviour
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
