// The writers of rewritten lines: a DO given a label, an END DO become a
// CONTINUE, and the continuation lines of such an END DO become comment
// lines. Each rewritten line goes out in one piece, with the report of a
// statement pushed past column 72.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "line_rules.h"
#include "statements.h"
#include "whole_statement.h"
#include "f77/split77.h"

namespace looplab {

// What a statement's rewrite is: none, a DO given label n, an END DO become
// the CONTINUE of label n (a blank label field when n is negative), or a
// labelled END DO become its own CONTINUE and that of n.
struct Act {
	enum What : uint8_t { none, do_label, end, labelled_end } what = none;
	int32_t n = 0;
};

// One statement of a line: where it starts, what it is, its rewrite.
struct Part {
	int start;
	Judged st;
	Act act;
};

// The statements a line holds at most, the rest judged with the last.
constexpr int max_parts = 16;

// The statements of the line in src parted by ";", from position from,
// each judged (into s) and then handed to decide(part, first), which sets
// its rewrite; returns how many there are, and *rewritten whether any of
// them is rewritten.
template <class Decide>
int split_statements(const Source &src, int from, Statement &s, std::array<Part, max_parts> &parts,
                     bool *rewritten, Decide &&decide)
{
	int n = 0;
	*rewritten = false;
	for (int start = from; n < max_parts;) {
		Part &part = parts[std::size_t(n++)];
		part.start = start;
		part.st = judge(src, start, s);
		part.act = Act();
		decide(part, n == 1);
		*rewritten |= part.act.what != Act::none;
		if (part.st.end < 0)
			break;
		start = part.st.end + 1;
	}
	return n;
}

// The line in src with label written right behind the keyword DO, which
// ends at k: with a SPACE before it, and one behind it where none follows
// already.
void write_labelled_do(const Source &src, int k, int32_t label);

// The END DO in src whose keyword starts at i and is followed by the rest
// of the line from tail, as a CONTINUE with number in columns 1 to 5
// (blank when number is negative).
void write_continue(int32_t number, const Source &src, int i, int tail);

// A labelled END DO (keyword at s, the rest of the line from tail) that
// closes the converted loop n: the line keeps its label on a CONTINUE, and
// a second line ends the loop. Where the rest of a line longer than a piece
// follows (rest_follows), that line must come behind it: then it returns n,
// for the pass to write with put_closing_line once the line has ended;
// else 0.
int32_t write_labelled_end(const Source &src, int s, int tail, int32_t n, bool rest_follows);

// The line "n CONTINUE" that ends the converted loop n behind its labelled
// END DO, with the line end eol; on a line of its own.
void put_closing_line(int32_t n, const char *eol);

// The lines that go behind a line longer than a piece once it has ended:
// the end of a loop behind its labelled END DO, then the loop's exit
// label; 0 where there is none.
struct Closing {
	int32_t end = 0, exit = 0;
};

// Writes them, each with the line end eol, and empties c.
void put_closing_lines(Closing &c, const char *eol);

// Whether the rest of the line in src, longer than a piece, follows it in
// src.after.
inline bool rest_follows(const Source &src)
{
	return src.len > 0 && src.p[src.len - 1] != '\n' && src.after_len > 0;
}

// A line of n statements parted by ";", some of them rewritten: a line
// break before each rewritten statement but the first, which goes on in
// the columns where it stood.
// Returns what write_labelled_end returns for its last statement, else 0.
int32_t write_split(const Source &src, const Part *parts, int n);

// The statement part, which the line in src holds alone, written as
// part.act says (Act::none: up to its remark), closing as write_labelled_end
// sets it; returns the bytes of src.after that the continuation lines of a
// rewritten END DO take up, which the caller turns into comment lines.
std::size_t write_part(const Source &src, const Part &part, Closing &closing);

// A line parted into sp, its statements decided into parts (each read from
// parts[k].start, with w), written: each statement as a line of its own,
// with the lines it goes on onto. *taken: the bytes behind the line that
// its statements take up.
void write_parted(const Source &src, Split77 &sp, const Part *parts, Statement &w,
                  Closing &closing, std::size_t *taken);

// The line of n characters at p, its line end included, made a comment
// line: C in column 1, in place of its first character (in front of a
// TAB that begins it).
void put_as_comment_line(const char *p, int n);

// The extent bytes at p, the lines behind a rewritten END DO: its
// continuation lines become comment lines, and the comment lines among them
// are written as comment lines are; in --f77 (f77) one whose first
// non-blank is "!" with C in column 1, as Fortran 77 knows no "!".
void comment_out(const char *p, std::size_t extent, bool f77 = false);

} // namespace looplab
