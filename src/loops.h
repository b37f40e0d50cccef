// Block DO loops to labelled loops: the keyword tests, the rewriting of DO
// and END DO lines, the per-routine label counter and the stack of open
// loops.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "labels.h"
#include "line_rules.h"
#include "loop_stack.h"
#include "rewrite.h"
#include "whole_statement.h"
#include "f77/split77.h"

namespace looplab {

// The loop state of the default conversion over one input.
struct Loops {
	const Labels *labels;
	int32_t label; // the label handed out last in the current routine, 0 when none
	LoopStack stack;
	Statement statement; // the statement being judged
	// A line whose statements go on behind a ";" on a continuation line,
	// parted; and the statements behind such a ";", as a line of their own.
	Split77 split;
	std::array<char, split_room> continued;
	std::array<Part, max_parts77> parted; // its statements, decided
	long decided_to;                      // the last line they take up
	// The lines that wait for the rest of an END DO's line, longer than a
	// piece.
	Closing closing;
};

// Empties the stack and sets the label counter to 0; new labels are taken
// from labels, which pass 1 has filled.
void start_loops(Loops &lp, const Labels &labels);

// At the end of the input: reports every loop still open, outermost first.
void end_loops(Loops &lp);

// A preprocessor line, its n characters at p with "#" first, on line
// line_no: the branches of #if groups begin and end there.
void preprocessor(Loops &lp, const char *p, int n, long line_no);

// The keyword tests on the text of src from position i, which they never
// read past its terminating zero or newline.
// 1 when it begins with "SUBROUTINE" or "FUNCTION".
int new_routine(const Source &src, int i);
// 6 when it begins with "END DO", 5 with "ENDDO", else 0.
int found_end(const Source &src, int i);
// Value of the number at position n behind spaces, tabs and one sign, 0
// when no digit stands there. Values beyond 99999 come back as 100000 (or
// its negative), so nothing overflows.
long next_is_num(const Source &src, int n);

// The line entry for the statement line in src, whose first significant
// position is i; its statement's continuation lines are read from
// src.after. Returns true when it has written the line; otherwise the
// caller copies it. *taken is what it wrote of src.after besides: the
// continuation lines of a rewritten END DO, turned into comment lines.
// When the line is longer than a piece, the rest of it comes first in
// src.after: then it writes nothing of src.after, and *line_rest tells the
// caller how many of the *taken bytes are the line's rest, which the caller
// writes as it writes any line's rest before it turns the lines behind it
// into comment lines.
bool convert_line(Loops &lp, const Source &src, int i, std::size_t *taken,
                  std::size_t *line_rest);

// The continuation line in src, whose statement field begins at field with
// the constant st of its statement open there: where a ";" parts it, the
// statements behind it (on the continuation line right behind, where only
// blanks follow the ";") are decided as lines of their own, and where one
// of them is rewritten, the line ends before that ";" and they are written
// parted, each on a line of its own (*taken: the bytes behind the line
// that they take up). False, having written nothing, otherwise: the lines
// then stand as they are.
bool convert_continuation(Loops &lp, const Source &src, int field, Constant st,
                          std::size_t *taken);

// What convert_direct did with a line.
enum class Direct : uint8_t { not_done, written, unchanged };

// convert_line for the lines a file of loops is made of, a plain DO that
// gets a label and a plain END DO, taken straight from the input's bytes.
// The text of src ends with a newline and holds no zero byte, "{" or ":",
// and its first significant character, at i, is D or E in either case.
// Returns not_done, having changed nothing, when the line is another one:
// convert_line is then to look at it. unchanged means the line is to be
// copied as it is.
Direct convert_direct(Loops &lp, const Source &src, int i);

} // namespace looplab
