// Input meant to hurt: each run must finish with the output and messages
// the rules give, and resident memory must not grow with the input.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "in_memory.h"
#include "plain_reference.h"
#include "run_program.h"

namespace {

std::string numbered(const char *form, int from, int to)
{
	std::string s;
	char line[64];
	for (int n = from; n <= to; n++) {
		std::snprintf(line, sizeof line, form, n);
		s += line;
	}
	return s;
}

std::string times(const std::string &s, int n)
{
	std::string r;
	r.reserve(s.size() * std::size_t(n));
	for (int k = 0; k < n; k++)
		r += s;
	return r;
}

// Peak memory of a run on a tiny input, to compare the large runs with.
long baseline_kb()
{
	static long kb = convert("      X = 1\n").max_rss_kb;
	return kb;
}

void expect_flat_memory(const Outcome &r)
{
	EXPECT_LE(r.max_rss_kb, baseline_kb() + 4096) << "resident memory grew with the input";
}

// The in-memory run gives the same bytes and messages on every target of
// the block scan (AVX2 where the processor has it, SSE2, plain C++) and
// with every piece read on its own; returns the run on the best target.
Converted expect_same_every_way(const std::string &in)
{
	Converted whole = convert_in_memory(in), other = convert_in_memory_plainly(in),
	          scalar = convert_in_memory_scalar(in), pieces = convert_in_memory_by_pieces(in);
	EXPECT_TRUE(whole.read_ok && whole.written);
	EXPECT_TRUE(other.out == whole.out);
	EXPECT_TRUE(other.said == whole.said);
	EXPECT_TRUE(scalar.out == whole.out);
	EXPECT_TRUE(scalar.said == whole.said);
	EXPECT_TRUE(pieces.out == whole.out);
	EXPECT_TRUE(pieces.said == whole.said);
	return whole;
}

} // namespace

TEST(Hostile, RandomBytesWithoutDo)
{
	std::mt19937 rng(20261222);
	std::string in(4 << 20, 0);
	for (char &c : in) {
		c = char(rng());
		if (c == 'D' || c == 'd')
			c = 'X';
	}
	Outcome r = convert(in);
	EXPECT_EQ(r.status, 0);
	std::string said;
	EXPECT_TRUE(r.output == plain_reference(in, &said));
	EXPECT_FALSE(said.empty());
	EXPECT_TRUE(r.said == said);
	expect_flat_memory(r);
}

TEST(Hostile, RandomBytesAndFortranWords)
{
	// Random lines built from the words the conversion reacts to.
	const std::string words[] = {
	    "      ", "DO ",         "do\t",     "END DO",   "ENDDO",  "  10 ",
	    "10\t",   "SUBROUTINE ", "FUNCTION", "x: ",      "{",      "'",
	    "\"",     "!",           "\r\n",     "\n",       "\t",     std::string(1, '\0'),
	    "*",      "C",           "00",       "I = 1, N", "99999 ", "\x01",
	    "\x1f",   "\x7f"};
	const std::size_t count = sizeof words / sizeof *words;
	std::mt19937 rng(7);
	std::string in;
	while (in.size() < (2u << 20))
		in += words[rng() % count];
	Outcome a = convert(in), b = convert(in);
	EXPECT_EQ(a.status, 0);
	EXPECT_TRUE(a.output == b.output);
	EXPECT_EQ(a.said, b.said);
	EXPECT_EQ(a.output.find('\0'), std::string::npos);
	expect_flat_memory(a);
	// Pieces that straddle the read buffer's refills come out as they do
	// from bytes held whole in memory, read any way.
	Converted whole = expect_same_every_way(in);
	EXPECT_TRUE(a.output == whole.out);
	EXPECT_TRUE(a.said == whole.said);
}

TEST(Hostile, LinesAroundAPieceLong)
{
	// Lines of 120 to 160 characters, some cut into pieces, of the words
	// that draw a closer look, with every blank the rules know; the file
	// crosses several refills of the read buffer.
	const std::string words[] = {"DO ",   "do\t", "END DO", "ENDDO", "en", "su", "FU",
	                             "  10 ", "{",    ":",      " ",     "\t", "\r", "\v",
	                             "\f",    "*",    "C",      "X = 1", "'",  "!",  "D",
	                             "O",     "7",    "\x01",   "\x1f"};
	const std::size_t count = sizeof words / sizeof *words;
	std::mt19937 rng(11);
	std::string in;
	while (in.size() < (1u << 20)) {
		std::string line;
		std::size_t want = 120 + rng() % 41;
		while (line.size() < want)
			line += words[rng() % count];
		line.resize(want);
		in += line + (rng() % 8 ? "\n" : "\r\n");
	}
	Outcome a = convert(in);
	EXPECT_EQ(a.status, 0);
	Converted whole = expect_same_every_way(in);
	EXPECT_TRUE(a.output == whole.out);
	EXPECT_TRUE(a.said == whole.said);
}

TEST(Hostile, EveryPairOfBytesAtALineStart)
{
	// Each line starts with blanks or a label field, then two bytes of
	// every value, then what completes a keyword begun by some of them;
	// a loop behind each shows in its label whether a routine started.
	// What picks a line out for a closer look must agree with the
	// line-by-line reading on all of them.
	const std::string fronts[] = {"", "      ", "  \t ", "   10 ", "\t", " \r\v\f "};
	const std::string tails[] = {" I = 1, N\n",  "D DO\n",         "DDO\n", "BROUTINE A\n",
	                             "NCTION F()\n", " 10 I = 1, N\n", "\n"};
	std::string in;
	int k = 0;
	for (int x = 0; x < 256; x++)
		for (int y = 0; y < 256; y++)
			for (const std::string &tail : tails)
				in += fronts[k++ % 6] + char(x) + char(y) + tail +
				      "      DO I = 1, N\n      END DO\n";
	expect_same_every_way(in);
}

TEST(Hostile, DoAndEndDoFormsReadEveryWay)
{
	// The DO and END DO lines a file of loops is made of are rewritten
	// from where they stand in the input when read by blocks: every way of
	// writing them, near misses, lines pushed past column 72, CR LF ends,
	// END DO with no loop open and more loops than the stack holds must
	// come out as the line-by-line reading writes them.
	const std::string fronts[] = {"", " ", "     ", "      ", "         ", "\t", " \t", "    5"};
	const std::string heads[] = {"DO",     "do",    "dO",   "END DO", "enddo", "EnD dO",
	                             "END  DO", "END D", "ENDD", "DOUBLE", "E",     "D"};
	const std::string tails[] = {"",        " ",      " I = 1, N", "\tI = 1, N", " 10 I = 1, N",
	                             " -",      " +3",    " - 5 I",    " 0 I",       " 99999 I",
	                             " 100000", "X",      "  WHILE (X) ! c",
	                             " I = 1," + std::string(60, ' ') + "N"};
	std::string in;
	int k = 0;
	for (const std::string &front : fronts)
		for (const std::string &head : heads)
			for (const std::string &tail : tails)
				in += front + head + tail + (k++ % 5 ? "\n" : "\r\n");
	std::string deep = times("      DO I = 1, N\n", 10003) + times("      END DO\n", 10006);
	for (const std::string &s : {in, in + deep + in}) {
		Converted r = expect_same_every_way(s);
		EXPECT_NE(r.said, "");
	}
}

TEST(Hostile, StopCharactersAtTheEdgeOfALine)
{
	// A line that holds a zero byte, "{" or ":" is looked at 64 bytes at a
	// time where it is short enough: what lies behind its newline must not
	// count for it, nor what lies before its own start. Lines of 60 to 70
	// characters with the character last before the newline or first on
	// the next line, read every way, against the rule written out plainly.
	const char stops[] = {'\0', '{', ':'};
	std::string in;
	for (int length = 60; length <= 70; length++)
		for (char stop : stops) {
			std::string line =
			    "      X = " + std::string(std::size_t(length - 12), 'Y');
			in += line + stop + "\n";
			in += line + "Y\n";
			in += std::string(1, stop) + " REMARK\n";
		}
	EXPECT_TRUE(expect_same_every_way(in).out == plain_reference(in));

	// A construct name whose ":" stands at either side of the 64th byte:
	// the named loop, whose loop control is on a continuation line so that
	// the statement ends by column 72, is kept and closed by the second
	// END DO, so nothing is unmatched.
	for (int length = 55; length <= 68; length++) {
		std::string name = "      OUTER" + std::string(std::size_t(length - 11), 'A');
		Converted r = expect_same_every_way(name + ": DO\n     & I = 1, N\n      DO J = 1, N\n"
		                                           "      END DO\n      END DO\n");
		EXPECT_EQ(r.said, "") << "name of " << length << " characters";
	}
}

TEST(Hostile, ContinuedConstantsAcrossRefills)
{
	// A character constant continued over lines keeps its braces, and the
	// remark behind it goes, wherever the read buffer's refills fall:
	// statements of two to four lines after filler lines of every length,
	// through the program (which refills its buffer) and every way in
	// memory, against the rule written out plainly.
	std::string in, want;
	for (int k = 0; in.size() < (3u << 20); k++) {
		std::string filler = "      X = " + std::string(std::size_t(k % 61), 'Y') + "\n";
		std::string lines = "      C = 'a{b\n";
		for (int c = 0; c < k % 3; c++)
			lines += "     &c{d\n";
		in += filler + lines + "     &e{f' {r\n";
		want += filler + lines + "     &e{f' \n";
	}
	Outcome r = convert(in);
	EXPECT_TRUE(r.output == want);
	EXPECT_TRUE(r.output == plain_reference(in));
	EXPECT_TRUE(expect_same_every_way(in).out == want);
	expect_flat_memory(r);
}

TEST(Hostile, ZeroBytes)
{
	Outcome r = convert(std::string(1 << 20, '\0'));
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.output, "");
	EXPECT_EQ(r.said, "");
}

TEST(Hostile, LineOf64MiBWithoutNewline)
{
	std::string in = "      X = " + std::string((64 << 20) - 10, 'A');
	Outcome r = convert(in);
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(r.output == in);
	EXPECT_EQ(r.said, "");
	expect_flat_memory(r);
}

TEST(Hostile, BracesOnly)
{
	// One line of braces: its remark is all of it.
	std::size_t n = 1 << 20;
	Outcome r = convert(std::string(n, '{'));
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(r.output == "\n");
	EXPECT_EQ(r.said, "");
	r = convert(std::string(n, '{') + "\n      X = 1 {y\n");
	EXPECT_TRUE(r.output == "\n      X = 1 \n");
}

TEST(Hostile, EndDoWithoutDo)
{
	Outcome r = convert(times("      END DO\n", 100000));
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(r.output == times("      CONTINUE\n", 100000));
	EXPECT_TRUE(r.said == numbered("Unmatched END DO at line %d\n", 1, 100000));
	expect_flat_memory(r);
}

TEST(Hostile, NestedThirtyThousandDeep)
{
	Outcome r = convert(times("      DO I = 1, N\n", 30000) + times("      END DO\n", 30000));
	std::string out = numbered("      DO %d I = 1, N\n", 1, 10000) +
	                  times("      DO I = 1, N\n", 20000) + times("      END DO\n", 20000);
	for (int n = 10000; n >= 1; n--) {
		char line[32];
		std::snprintf(line, sizeof line, "%5d CONTINUE\n", n);
		out += line;
	}
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(r.output == out);
	EXPECT_TRUE(r.said == numbered("Too many nested loops at line %d\n", 10001, 30000));
	expect_flat_memory(r);
}

TEST(Hostile, LabelsExhaustedWithManyLoops)
{
	// Five-digit labels follow the four-digit ones; once those run out, the
	// loops stay as they stand.
	std::string labels = numbered("%5d CONTINUE\n", 1, 9999);
	std::string loop = "      DO I = 1, N\n      END DO\n";
	Outcome r = convert(labels + times(loop, 100000));
	EXPECT_EQ(r.status, 0);
	std::string out = labels;
	char lines[64];
	for (int n = 10000; n <= 99999; n++) {
		std::snprintf(lines, sizeof lines, "      DO %d I = 1, N\n%5d CONTINUE\n", n, n);
		out += lines;
	}
	EXPECT_TRUE(r.output == out + times(loop, 10000));
	EXPECT_TRUE(r.said == times("Insufficient label numbers.\n", 10000));
	expect_flat_memory(r);
}

TEST(Hostile, LabelsFillTheTableRoutineAfterRoutine)
{
	// Every label but the last is taken: each routine's loop gets 99999,
	// and a second loop in it none.
	std::string labels = numbered("%5d CONTINUE\n", 1, 99998);
	std::string routine = "      SUBROUTINE S\n      DO I = 1, N\n      END DO\n      END\n";
	std::string second = "      SUBROUTINE T\n      DO I = 1, N\n      END DO\n"
	                     "      DO J = 1, N\n      END DO\n      END\n";
	Outcome r = convert(labels + times(routine, 20000) + second);
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(
	    r.output ==
	    labels +
	        times("      SUBROUTINE S\n      DO 99999 I = 1, N\n99999 CONTINUE\n      END\n",
	              20000) +
	        "      SUBROUTINE T\n      DO 99999 I = 1, N\n99999 CONTINUE\n"
	        "      DO J = 1, N\n      END DO\n      END\n");
	EXPECT_EQ(r.said, "Insufficient label numbers.\n");
	expect_flat_memory(r);
}

TEST(Hostile, LabelOfAHundredThousandDigits)
{
	std::string ones = "      DO " + std::string(100000, '1') + " I = 1, N\n";
	Outcome r = convert(ones + "      END DO\n");
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(r.output == ones + "      CONTINUE\n");
	EXPECT_EQ(r.said, "Unmatched END DO at line 2\n");

	// Up to column 72 the statement is a DO 0 with no loop control, which
	// names no statement: it stays as it stands, and so does its END DO.
	std::string zeros = "      DO " + std::string(99999, '0') + "1 I = 1, N\n";
	r = convert(zeros + "      END DO\n");
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(r.output == zeros + "      END DO\n");
	EXPECT_EQ(r.said, "Cannot restructure loop at line 1\n");
}
