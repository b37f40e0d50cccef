// The character rules, the label table and the keyword tests, called
// directly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "in_memory.h"
#include "labels.h"
#include "line_rules.h"
#include "loops.h"
#include "output.h"

using namespace looplab;

namespace {

// A line as pass 2 hands it on: its text followed by a zero byte.
struct Loaded {
	std::string text;
	explicit Loaded(const std::string &t) : text(t + '\0') {}
	// The count leaves out the added zero, and the third value points just past it. The pointers
	// lead into text, so the Loaded has to outlive the Source; the loops below keep it in a local
	// for that reason.
	Source source() const
	{
		int n = int(text.size()) - 1;
		return {text.data(), n, text.data() + n + 1, true, true, 1};
	}
};

// The table pass 1 fills.
Labels labels;

// Runs pass 1 over text.
void take_stock(const std::string &text)
{
	Input in = memory_input(text.data(), text.size());
	// All tests share the one table, so each expects this call to drop the marks of an earlier
	// run. EmptyInputLeavesAllFree would fail after another test if old marks stayed.
	pick_labels(labels, in, best_target(), true);
}

// Captures the messages of one call.
struct Said {
	// text and size must stand before to: members are initialised in this order, and their own
	// initialisers would otherwise overwrite what open_memstream stored.
	char *text = nullptr;
	std::size_t size = 0;
	std::FILE *to = open_memstream(&text, &size);
	Said() { start_messages(to); }
	std::string get()
	{
		// The stream brings text and size up to date only on a flush or close, so the messages
		// must be finished before the string is built.
		finish_messages();
		return std::string(text, size);
	}
	~Said()
	{
		finish_messages();
		// The buffer is the caller's to free, but only after fclose, which may still write to it.
		// Messages then go back to stdout, so that none reach the closed stream.
		std::fclose(to);
		std::free(text);
		start_messages(stdout);
	}
};

} // namespace

TEST(CharacterRules, BlanksAreExactlySix)
{
	// An int counter covers all 256 char values and can reach 128 to end the loop.
	for (int c = -128; c < 128; c++) {
		bool want = c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32;
		EXPECT_EQ(is_blank(char(c)), want) << c;
	}
}

TEST(CharacterRules, UppercaseFoldsOnlyAtoZ)
{
	for (int c = -128; c < 128; c++) {
		char want = c >= 'a' && c <= 'z' ? char(c - 32) : char(c);
		EXPECT_EQ(uppercase(char(c)), want) << c;
	}
}

// Only the first five characters count, so five blanks before 12345 give 0. Blanks between digits
// are passed over ("1 2" gives 12), but a tab after a digit ends the number ("1\t2" gives 1). A
// field without a number gives 0.
TEST(LabelField, Values)
{
	struct {
		const char *field;
		long value;
	} cases[] = {
	    {"  100 X\n", 100},   {"100   X\n", 100},  {"9999  X\n", 9999},
	    {"10000 X\n", 10000}, {"99999X\n", 99999}, {"00100 X\n", 100},
	    {"  -5  X\n", -5},    {" +12  X\n", 12},   {"12\n", 12},
	    {"     12345\n", 0},  {"C   1\n", 0},      {"\t 7\n", 7},
	    {"1 2  X\n", 12},      {"   \v9\n", 0},     {"", 0},
	    {"+-1\n", 0},       {"  1 0X\n", 10},  {"1\t2  X\n", 1},
	};
	for (const auto &c : cases)
		EXPECT_EQ(label_value(c.field, int(std::strlen(c.field))), c.value) << c.field;
	// A zero byte ends the field.
	EXPECT_EQ(label_value("12\0"
	                      "34",
	                      2),
	          12);
}

TEST(LabelTable, WhatPassOneMarks)
{
	take_stock("  100 X\n100   X\n9999  X\n10000 X\n  -5  X\n +12  X\n12\n     9876\nC 33\n"
	           "\0"
	           "44\n"
	           "*55\n");
	for (int n : {100, 9999, 10000, 12})
		EXPECT_TRUE(label_taken(labels, n)) << n;
	// 5 stays free because "-5" has a negative value, 9876 begins past the field, and 33 stands in
	// a comment line.
	for (int n : {5, 9876, 1000, 33, 44, 55, 1})
		EXPECT_FALSE(label_taken(labels, n)) << n;
}

TEST(LabelTable, OnlyALinesFirstPieceHasAField)
{
	// The text before "  321 Y" is 10 + 129 = 139 characters long. What follows looks like a label
	// field, but only 654 really starts a line.
	std::string line = "      X = " + std::string(129, 'A') + "  321 Y\n  654 Z\n";
	take_stock(line);
	EXPECT_FALSE(label_taken(labels, 321));
	EXPECT_TRUE(label_taken(labels, 654));
}

TEST(LabelTable, EmptyInputLeavesAllFree)
{
	take_stock("");
	for (int n = 1; n <= wide_label; n++)
		ASSERT_FALSE(label_taken(labels, n)) << n;
	Said said;
	EXPECT_EQ(new_label(labels, 0), 1);
	EXPECT_EQ(said.get(), "");
}

TEST(NewLabel, SkipsTakenNumbers)
{
	// The second argument is the number to search above. With 1, 2 and 4 taken, 0 leads to 3, 3 to
	// 5 and 5 to 6.
	take_stock("    1 X\n    2 X\n    4 X\n");
	Said said;
	EXPECT_EQ(new_label(labels, 0), 3);
	EXPECT_EQ(new_label(labels, 3), 5);
	EXPECT_EQ(new_label(labels, 5), 6);
	EXPECT_EQ(said.get(), "");
}

TEST(NewLabel, FiveDigitsOnceFourAreTaken)
{
	take_stock(" 9998 X\n 9999 X\n10000 X\n");
	Said said;
	EXPECT_EQ(new_label(labels, 9996), 9997);
	EXPECT_EQ(new_label(labels, 9997), 10001);
	EXPECT_EQ(new_label(labels, 10001), 10002);
	EXPECT_EQ(said.get(), "");
}

TEST(NewLabel, Exhausted)
{
	take_stock("99998 X\n99999 X\n");
	Said said;
	EXPECT_EQ(new_label(labels, 99996), 99997);
	// Nothing is free above 99997, so both new_label calls return 0 with a message each, while
	// free_label returns 0 silently. The search does not wrap round, and a later call from 0 still
	// finds 1.
	EXPECT_EQ(new_label(labels, 99997), 0);
	EXPECT_EQ(new_label(labels, 99999), 0);
	EXPECT_EQ(free_label(labels, 99997), 0);
	EXPECT_EQ(said.get(), "Insufficient label numbers.\nInsufficient label numbers.\n");
	EXPECT_EQ(new_label(labels, 0), 1);
	EXPECT_EQ(new_label(labels, -1), 1);
}

TEST(NewLabel, SameAsAWalkOverTheTable)
{
	// Every other number, and solid blocks of many words, of one word on
	// its bounds, across 9999 and at the end.
	auto taken = [](int n) {
		return (n < 50000 && n % 2 == 0) || (n > 5000 && n < 6000) ||
		       (n >= 9990 && n < 10100) || (n >= 64 * 900 && n < 64 * 901) ||
		       (n > 70000 && n < 90000) || n > 99990;
	};
	std::string src;
	for (int n = 1; n <= wide_label; n++)
		if (taken(n)) {
			char line[16];
			// Padding to five columns puts every number up to 99999 wholly inside the label field.
			std::snprintf(line, sizeof line, "%5d X\n", n);
			src += line;
		}
	take_stock(src);
	for (int n = 1; n <= wide_label; n++)
		ASSERT_EQ(label_taken(labels, n), taken(n)) << n;
	Said said;
	int walk = 0;
	for (int old = 0; old <= wide_label; old++) {
		// walk is the lowest free number above old, and is moved only once old reaches it. From
		// old = 4999 it is 6001 and stays so up to old = 6000. new_label must repeat that answer
		// too, so it may not mark the numbers it returns.
		if (walk <= old) {
			walk = old + 1;
			while (walk <= wide_label && taken(walk))
				walk++;
		}
		ASSERT_EQ(new_label(labels, old), walk <= wide_label ? walk : 0) << old;
	}
}

TEST(Keywords, Tests)
{
	struct {
		const char *line;
		// end is the length of the matched keyword, 6 for "END DO" and 5 for "ENDDO", or 0. Both
		// tests look at the start only, so "SUBROUTINES = 3" and "ENDDOX = 1" match as well.
		int routine, end;
	} cases[] = {
	    {"SUBROUTINE A", 1, 0}, {"subroutine a", 1, 0},
	    {"SubRoutine", 1, 0},   {"SUBROUTINES = 3", 1, 0},
	    {"SUBROUTIN", 0, 0},    {"FUNCTION F(X)", 1, 0},
	    {"function", 1, 0},     {"FUNCTIO", 0, 0},
	    {"END DO", 0, 6},       {"end do", 0, 6},
	    {"ENDDO", 0, 5},        {"enddo", 0, 5},
	    {"END  DO", 0, 0},      {"END\tDO", 0, 0},
	    {"ENDDOX = 1", 0, 5},   {"END", 0, 0},
	    {"END IF", 0, 0},       {"E", 0, 0},
	};
	for (const auto &c : cases) {
		Loaded l(c.line);
		EXPECT_EQ(new_routine(l.source(), 0), c.routine) << c.line;
		EXPECT_EQ(found_end(l.source(), 0), c.end) << c.line;
	}
}

TEST(Keywords, NextIsNum)
{
	struct {
		const char *text;
		// Values stop at 100000, so thirty digits cannot overflow, and leading zeros do not count
		// towards that limit. 0 stands both for a zero and for no number.
		long value;
	} cases[] = {
	    {"10 I", 10},
	    {"  \t 10", 10},
	    {"+7", 7},
	    {"-7", -7},
	    {"I = 1", 0},
	    {"0 I", 0},
	    {"000", 0},
	    {"0010", 10},
	    {"", 0},
	    {"\v5", 0},
	    {"99999", 99999},
	    {"100000", 100000},
	    {"123456789012345678901234567890", 100000},
	    {"00000000000000000000000000000000000001", 1},
	};
	for (const auto &c : cases) {
		Loaded l(c.text);
		EXPECT_EQ(next_is_num(l.source(), 0), c.value) << c.text;
	}
}

TEST(BraceCut, Positions)
{
	struct {
		const char *line;
		// cut is the index of the first brace outside a quoted constant, or the line's length if
		// there is none. An unclosed quote hides the brace up to the end ("'abc {" gives 7), and a
		// quote before from is not seen.
		int from, cut;
	} cases[] = {
	    {"X = 1 { r\n", 0, 6}, {"X = 1\n", 0, 6}, {"'{' {\n", 0, 4},  {"\"{\" {\n", 0, 4},
	    {"'a''{' {\n", 0, 7},  {"! ' {\n", 0, 4}, {"'!{' {\n", 0, 5}, {"'abc {\n", 0, 7},
	    {"a'b { c\n", 4, 4},   {"{", 0, 0},
	    // A continuation mark in column 6 begins no constant or comment.
	    {"     '{B'\n", 0, 6}, {"     !'{' x\n", 0, 12}, {"   10h'{' {\n", 0, 10},
	    // Quotes and bangs past the first sixteen characters.
	    {"      X = 12345678901234 + 'a{' { r\n", 0, 32},
	    {"      X = 1234567890123456789 ! it's {c\n", 0, 37},
	    {"      X = 12345678901234567890123456789 {c\n", 0, 40},
	};
	for (const auto &c : cases) {
		Loaded l(c.line);
		EXPECT_EQ(l.source().cut(c.from), c.cut) << c.line;
	}
}

// Each target's look at the comment lines from a line start on.
namespace looplab {
namespace scalar {
const char *marked_lines_end(const char *q, const char *end);
}
#if defined(__SSE2__)
namespace sse2 {
const char *marked_lines_end(const char *q, const char *end);
}
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
namespace avx2 {
const char *marked_lines_end(const char *q, const char *end);
}
#endif
} // namespace looplab

// Where the comment lines that a comment mark begins end, on every target:
// the lines passed over are such lines, and the one it stops at is none,
// or goes on past the whole blocks from the start.
TEST(BlockScan, PastMarkedLines)
{
	std::string text;
	// The fixed seed gives the same text on every run. The shift drops the low bits, which repeat
	// soonest in such a generator.
	unsigned long r = 7;
	auto next = [&] { return unsigned((r = r * 6364136223846793005ULL + 1442695040888963407ULL) >> 33); };
	const char firsts[] = "Cc*#Cc* !X\t";
	while (text.size() < 20000) {
		std::size_t n = next() % 5 == 0 ? next() % 200 : next() % 80;
		std::string line(n, ' ');
		// Index 9 picks the literal's closing zero, so the lines hold zero bytes too.
		for (char &c : line)
			c = "ABC c*#!\t"[next() % 10];
		if (n > 0)
			line[0] = firsts[next() % (sizeof firsts - 1)];
		text += line + "\n";
	}
	std::vector<std::size_t> starts{0};
	for (std::size_t k = 0; k + 1 < text.size(); k++)
		if (text[k] == '\n')
			starts.push_back(k + 1);
	auto marked = [](char c) { return c == 'C' || c == 'c' || c == '*' || c == '#'; };
	for (std::size_t s = 0; s < starts.size(); s += 3) {
		const char *q = text.data() + starts[s];
		// The end may fall inside a line or on q itself, which tries cut-off lines and empty
		// ranges.
		const char *end = q + std::min<std::size_t>(text.size() - starts[s], next() % 3000);
		const char *got = looplab::scalar::marked_lines_end(q, end);
		const char *blocks_end = q + (end - q) / 64 * 64;
		ASSERT_TRUE(got >= q && got <= end);
		ASSERT_TRUE(got == q || got[-1] == '\n') << "not a line start";
		for (const char *l = q; l < got; l = static_cast<const char *>(std::memchr(l, '\n', end - l)) + 1)
			ASSERT_TRUE(marked(*l)) << "passed over a line no mark begins";
		// Stopping at a marked line is right only if its newline lies outside the whole 64-byte
		// blocks. With 200 bytes, those blocks cover the first 192.
		if (got < end && marked(*got)) {
			EXPECT_EQ(std::memchr(got, '\n', std::size_t(blocks_end > got ? blocks_end - got : 0)),
			          nullptr);
		}
#if defined(__SSE2__)
		EXPECT_EQ(looplab::sse2::marked_lines_end(q, end), got);
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
		// The compiler decides whether the AVX2 function is built, but the processor running the
		// test may lack those instructions.
		if (__builtin_cpu_supports("avx2")) {
			EXPECT_EQ(looplab::avx2::marked_lines_end(q, end), got);
		}
#endif
	}
}

TEST(Passes, InMemoryMatchesTheRules)
{
	// The star becomes C, the brace comment is cut but the blank before it stays, and END DO turns
	// into a CONTINUE with label 1, the first free number.
	Converted r = convert_in_memory("*c\n      DO I = 1, N { x\n      END DO\n");
	EXPECT_TRUE(r.read_ok && r.written);
	EXPECT_EQ(r.out, "Cc\n      DO 1 I = 1, N \n    1 CONTINUE\n");
	EXPECT_EQ(r.said, "");
}
