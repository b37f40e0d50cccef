// Writes Fortran programs of randomly nested loops in every form the
// converter meets (block DO, DO WHILE, ENDDO, a labelled END DO that is
// jumped to, a bare DO left by EXIT, DO and a TAB, a block DO with a label of
// its own, named constructs with CYCLE, classic labelled loops, some sharing
// a terminal statement, TAB-format lines, lower case, comments and remarks),
// for gfortran to judge against their converted copies.
//
//   gen_programs DIR COUNT SEED

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

std::mt19937 rng;
std::string text;
int next_label;

int pick(int n) { return int(rng() % unsigned(n)); }

std::string var(int depth) { return "I" + std::to_string(depth); }

// A statement line: six blanks (or a TAB), then the statement, sometimes a
// remark after it.
void stmt(const std::string &s, bool tab = false)
{
	text += (tab ? "\t" : "      ") + s;
	if (pick(8) == 0)
		text += " { remark";
	text += "\n";
}

void labelled(int label, const std::string &s)
{
	char field[8];
	std::snprintf(field, sizeof field, "%5d ", label);
	text += field + s + "\n";
}

void body(int depth);

void loop(int depth)
{
	std::string v = var(depth);
	bool tab = pick(5) == 0;
	bool lower = pick(4) == 0;
	auto c = [&](std::string s) {
		if (lower)
			for (char &ch : s)
				ch = char(std::tolower(static_cast<unsigned char>(ch)));
		return s;
	};
	switch (pick(10)) {
	case 0: // block DO, END DO or ENDDO
		stmt(c("DO " + v + " = 1, 3"), tab);
		body(depth + 1);
		stmt(c(pick(2) ? "END DO" : "ENDDO"), tab);
		break;
	case 1: // DO WHILE
		stmt(v + " = 0", tab);
		stmt(c("DO WHILE (" + v + " .LT. 2)"), tab);
		stmt(v + " = " + v + " + 1", tab);
		body(depth + 1);
		stmt(c("END DO"), tab);
		break;
	case 2: { // a labelled END DO, the target of a jump
		int l = next_label++;
		stmt(c("DO " + v + " = 1, 3"), tab);
		stmt("IF (MOD(S, 3) .EQ. 1) GO TO " + std::to_string(l), tab);
		body(depth + 1);
		labelled(l, c(pick(2) ? "END DO" : "ENDDO"));
		break;
	}
	case 3: // a bare DO left by EXIT
		stmt(v + " = 0", tab);
		stmt(c("DO"), tab);
		stmt(v + " = " + v + " + 1", tab);
		stmt("IF (" + v + " .GT. 2) EXIT", tab);
		body(depth + 1);
		stmt(c("END DO"), tab);
		break;
	case 4: // DO and a TAB
		text += "      " + c("DO") + "\t" + v + " = 1, 2\n";
		body(depth + 1);
		stmt(c("END DO"), tab);
		break;
	case 5: // a block DO with a label of its own
		labelled(next_label++, c("DO " + v + " = 1, 2"));
		body(depth + 1);
		stmt(c("END DO"), tab);
		break;
	case 6: { // a named construct, with CYCLE
		std::string name = "n" + std::to_string(next_label++);
		stmt(name + ": " + c("do " + v + " = 1, 3"), tab);
		stmt("if (" + v + " .eq. 2) cycle " + name, tab);
		body(depth + 1);
		stmt(c("end do ") + name, tab);
		break;
	}
	case 7: { // classic labelled loops sharing a terminal statement
		int l = next_label++;
		stmt(c("DO " + std::to_string(l) + " " + v + " = 1, 2"), tab);
		stmt(c("DO " + std::to_string(l) + ", " + var(depth + 10) + " = 1, 2"), tab);
		stmt("S = S + " + v + " * " + var(depth + 10), tab);
		labelled(l, "CONTINUE");
		break;
	}
	case 8: { // a classic labelled loop ended by a labelled END DO
		int l = next_label++;
		stmt(c("DO " + std::to_string(l) + " " + v + " = 1, 2"), tab);
		body(depth + 1);
		labelled(l, c("END DO"));
		break;
	}
	default: { // a classic labelled loop around block loops
		int l = next_label++;
		stmt(c("DO " + std::to_string(l) + " " + v + " = 1, 2"), tab);
		body(depth + 1);
		labelled(l, "CONTINUE");
	}
	}
}

void body(int depth)
{
	int items = 1 + pick(3);
	for (int k = 0; k < items; k++) {
		if (depth < 5 && pick(3) != 0) {
			if (pick(6) == 0)
				text += "* a loop follows\n";
			loop(depth);
		} else {
			stmt("S = S + " + std::to_string(1 + pick(9)) +
			     (depth > 1 ? " * " + var(depth - 1) : ""));
			if (pick(4) == 0)
				stmt("WRITE(*,*) S");
		}
	}
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 4) {
		std::fputs("usage: gen_programs DIR COUNT SEED\n", stderr);
		return 2;
	}
	int count = std::atoi(argv[2]);
	rng.seed(unsigned(std::atoi(argv[3])));
	for (int p = 0; p < count; p++) {
		text.clear();
		next_label = 100;
		text += "C Generated program " + std::to_string(p) + ".\n";
		text += "      PROGRAM GEN\n";
		text += "      INTEGER S, I1, I2, I3, I4, I5, I6\n";
		text += "      INTEGER I11, I12, I13, I14, I15, I16\n";
		text += "      S = 0\n";
		body(1);
		text += "      WRITE(*,*) 'TOTAL', S\n      END\n";
		std::string path = std::string(argv[1]) + "/gen" + std::to_string(p) + ".f";
		std::FILE *f = std::fopen(path.c_str(), "wb");
		if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
		    std::fclose(f))
			return 1;
	}
	return 0;
}
