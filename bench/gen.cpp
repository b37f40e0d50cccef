// Writes the benchmark's input files: a realistic fixed-form source and the
// shapes that are worst for a line-by-line converter.
//
//   gen SHAPE MIB FILE
//
// SHAPE is one of realistic, newlines, long, deep, labels, loops, oneline,
// blanks, comments.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Shared by the whole generator: main() sets out and target before the first line() or more(), and
// written counts the bytes handed to fwrite.
std::FILE *out;
unsigned long long written, target;
// A fixed start value, so runs with the same SHAPE and MIB draw the same sequence and their
// timings can be compared.
unsigned long rng = 12345;

// A linear congruential step; the shift drops the low 33 bits, as the lowest bits of such a
// generator repeat soonest.
unsigned next_random()
{
	rng = rng * 6364136223846793005ULL + 1442695040888963407ULL;
	return unsigned(rng >> 33);
}

// s must bring its own newline: the text may hold thousands of lines ("newlines") or no line end
// at all ("oneline").
void line(const std::string &s)
{
	std::fwrite(s.data(), 1, s.size(), out);
	written += s.size();
}

// Tested between whole units of output, so a file may run past target by part of a unit but never
// cuts one short.
bool more() { return written < target; }

std::string num(long n) { return std::to_string(n); }

// Right-aligns a label in columns 1 to 5, so 42 becomes three blanks and "42". b has room for
// seven digits; the caller stops at 9999.
std::string pad5(long n)
{
	char b[8];
	std::snprintf(b, sizeof b, "%5ld", n);
	return b;
}

// Drawn one by one at random, so IF and END IF need not pair up, and the continuation line may
// follow any other. None opens or closes a DO, which keeps the loops of routine() balanced.
const char *statements[] = {
    "      X(I) = Y(I) * 2.0 + Z(I-1)\n",
    "      IF (A .GT. B) THEN\n",
    "         T = SQRT(A*A + B*B)\n",
    "      ELSE\n",
    "         T = ABS(A) + EPS\n",
    "      END IF\n",
    "      CALL UPDATE(A, B, N, IERR)\n",
    "      RESULT = ALPHA*RESULT +\n",
    "     &         BETA*WORK(K)\n",
    "      S = S + W(J)*V(J)         { weighted\n",
    "C     KEEP THE RUNNING TOTAL IN S\n",
    "C\n",
    "C        UPDATE THE RESIDUAL AND CHECK FOR CONVERGENCE\n",
    "      CALL DSCAL(N, ALPHA, WORK, 1)\n",
    "      IF (IERR .NE. 0) GO TO 900\n",
    "      WORK(2*N+1) = DBLE(M)\n",
};

// One routine: a comment header, declarations, plain statements, nested
// block loops closed by END DO and ENDDO, a labelled loop, FORMAT labels
// and a few remarks.
void routine(long r)
{
	line("C ----------------------------------------------------------\n");
	line("C     ROUTINE " + num(r) + ": ONE OF MANY, CALLED FROM THE DRIVER\n");
	line("C\n");
	line("C     ON ENTRY, N IS THE ORDER OF THE MATRIX A AND W HOLDS\n");
	line("C     THE WEIGHTS; ON EXIT, A IS UPDATED IN PLACE.\n");
	line("*     ARGUMENTS ARE CHECKED BY THE CALLER\n");
	line("C\n");
	line("C     IERR IS SET TO A NONZERO VALUE WHEN THE ITERATION FAILS\n");
	line("C ----------------------------------------------------------\n");
	line(r % 3 == 0 ? "      FUNCTION F" + num(r) + "(N, A, W)\n"
	                : "      SUBROUTINE S" + num(r) + "(N, A, W, IERR)\n");
	line("      INTEGER N, I, J, K, IERR\n");
	line("      DOUBLE PRECISION A(N,N), W(N), S, T\n");
	line("      PARAMETER (EPS = 1.0D-12)\n");
	line("      S = 0.0D0\n");
	// 3 to 6 blocks, each of 10 to 29 drawn statements followed by one loop.
	int blocks = 3 + int(next_random() % 4);
	for (int b = 0; b < blocks; b++) {
		int plain = 10 + int(next_random() % 20);
		for (int k = 0; k < plain; k++)
			line(statements[next_random() % (sizeof statements / sizeof *statements)]);
		switch (next_random() % 3) {
		case 0:
			line("      DO I = 1, N\n");
			line("        DO J = 1, N\n");
			line("          A(I,J) = A(I,J) + S*W(J)\n");
			line("        END DO\n");
			line("      ENDDO\n");
			break;
		case 1:
			line("      DO 10 K = 1, N\n");
			line("         A(K,K) = A(K,K) + EPS\n");
			line("   10 CONTINUE\n");
			break;
		default:
			line("      do while (t .gt. eps)\n");
			line("         t = t * 0.5d0\n");
			line("      end do\n");
		}
	}
	line("      WRITE(*,20) S, K\n");
	line("   20 FORMAT(1X, F10.4, I6)\n");
	// The target of the GO TO 900 among the drawn statements.
	line("  900 RETURN\n");
	line("      END\n");
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 4) {
		std::fputs("usage: gen SHAPE MIB FILE\n", stderr);
		return 2;
	}
	std::string shape = argv[1];
	target = std::strtoull(argv[2], nullptr, 10) << 20;
	out = std::fopen(argv[3], "wb");
	if (!out)
		return 1;
	static char obuf[1 << 16];
	std::setvbuf(out, obuf, _IOFBF, sizeof obuf);

	if (shape == "realistic") {
		for (long r = 1; more(); r++)
			routine(r);
	} else if (shape == "newlines") {
		while (more())
			line(std::string(4096, '\n'));
	} else if (shape == "long") {
		std::string l = "      X = " + std::string(289, 'A') + "\n";
		while (more())
			line(l);
	} else if (shape == "deep") {
		while (more()) {
			for (int d = 0; d < 10000; d++)
				line("      DO I = 1, N\n");
			for (int d = 0; d < 10000; d++)
				line("      END DO\n");
		}
	} else if (shape == "labels" || shape == "loops") {
		// The same loops, with every label from 1 to 9999 taken or none.
		if (shape == "labels")
			for (long n = 1; n <= 9999; n++)
				line(pad5(n) + " CONTINUE\n");
		while (more()) {
			line("      DO I = 1, N\n");
			line("      END DO\n");
		}
	} else if (shape == "loopdense") {
		// Nests of 1 to 4 counted loops, their bodies a statement each, in
		// routines of 500 nests, so that the labels never run out.
		for (long r = 1; more(); r++) {
			line("      SUBROUTINE L" + num(r) + "(N, A)\n");
			for (int k = 0; k < 500; k++) {
				int depth = 1 + int(next_random() % 4);
				static const char *const vars[] = {"I", "J", "K", "L"};
				for (int d = 0; d < depth; d++)
					line(std::string(6 + 2 * std::size_t(d), ' ') + "DO " + vars[d] + " = 1, N\n");
				line(std::string(6 + 2 * std::size_t(depth), ' ') + "A(I) = A(I) + 1\n");
				for (int d = depth - 1; d >= 0; d--)
					line(std::string(6 + 2 * std::size_t(d), ' ') + "END DO\n");
			}
			line("      END\n");
		}
	} else if (shape == "comments") {
		// Routines behind long headers of "*" comment lines, as whole
		// libraries are written.
		for (long r = 1; more(); r++) {
			for (int k = 0; k < 150; k++)
				line("*     WHAT THE ARGUMENTS HOLD ON ENTRY AND ON EXIT, LINE " + num(k) + "\n");
			routine(r);
		}
	} else if (shape == "oneline") {
		std::string chunk(1 << 16, 'X');
		for (std::size_t k = 0; k < chunk.size(); k += 61)
			chunk[k] = ' ';
		while (more())
			line(chunk);
	} else if (shape == "blanks") {
		while (more())
			line("   \t    \t  \t      \t\n");
	} else {
		std::fprintf(stderr, "gen: no shape %s\n", shape.c_str());
		return 2;
	}
	return std::fclose(out) == 0 ? 0 : 1;
}
