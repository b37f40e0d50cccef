// The writers of rewritten lines: a DO given a label, an END DO become a
// CONTINUE, and the continuation lines of such an END DO become comment
// lines. Each rewritten line goes out in one piece, with the report of a
// statement pushed past column 72.
#pragma once

#include <cstddef>
#include <cstdint>

#include "line_rules.h"
#include "statements.h"
#include "whole_statement.h"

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

// Makes the table of label fields, once.
void start_rewrites();

// The line in src with label written right behind the keyword DO, which
// ends at k: with a SPACE before it, and one behind it where none follows
// already.
void write_labelled_do(const Source &src, int k, int16_t label);

// The END DO in src whose keyword starts at i and is followed by the rest
// of the line from tail, as a CONTINUE with number in columns 1 to 5
// (blank when number is negative).
void write_continue(int32_t number, const Source &src, int i, int tail);

// A labelled END DO (keyword at s, the rest of the line from tail) that
// closes the converted loop n: the line keeps its label on a CONTINUE, and
// a second line ends the loop.
void write_labelled_end(const Source &src, int s, int tail, int32_t n);

// A line of n statements parted by ";", some of them rewritten: a line
// break before each rewritten statement but the first, which goes on in
// the columns where it stood.
void write_split(const Source &src, const Part *parts, int n);

// The extent bytes at p, the lines behind a rewritten END DO: its
// continuation lines become comment lines, and the comment lines among them
// are written as comment lines are.
void comment_out(const char *p, std::size_t extent);

} // namespace looplab
