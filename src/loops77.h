// --f77: every loop in Fortran 77 form. DO WHILE and DO with no control
// become IF and GO TO, EXIT and CYCLE become GO TO, construct names go,
// END DO becomes a labelled CONTINUE, "!" comments move onto comment
// lines. This file owns the stack of open loops of the mode and its label
// counter; the lines it writes go through the layout at column 72.
#pragma once

#include <cstddef>

#include "labels.h"
#include "line_rules.h"

namespace looplab {

// Empties the stack and sets the label counter to 0; new labels are taken
// from taken, which the survey has filled.
void start_loops77(const Labels &taken);

// Before the piece of line line_no: writes the lines that end loops
// behind the statement before, once that statement is over.
void before_line77(long line_no);

// Where in the input's bytes the statement ends behind which such lines
// wait, nullptr when none do. Valid while the bytes at hand stay.
const char *closers_at();
// Writes them now.
void put_closers_now();

// At the end of the input: those lines, then a report of every loop
// still open.
void end_loops77();

// A preprocessor line (its n characters at p, "#" first) on line line_no.
void preprocessor77(const char *p, int n, long line_no);

// The line entry for the initial line in src, whose first significant
// position is i, with its continuation lines in src.after. Returns true
// when it has written the statement; *taken is then what it wrote of
// src.after: the statement's continuation lines and the comment lines
// among them.
// plain: the block scan found no zero byte, "{", ":", ";" or "!" in the
// line; such a line with no continuation line behind it is taken without
// asking may_convert77 first.
bool convert_line77(const Source &src, int i, std::size_t *taken, bool plain);

// Whether convert_line77 could do anything with the statement line of raw
// characters at p, whose first significant position is i; goes_on tells
// whether a continuation line may follow, separator whether the line may
// hold a ":" or ";"; end is where the bytes at hand end; plain: the block
// scan found no zero byte, "{", ":", ";" or "!" in it.
bool may_convert77(const char *p, int raw, const char *end, int i, bool goes_on, bool separator,
                   bool plain);

// A comment line whose first non-blank character is "!", its n
// characters at p with the line end: written with C in column 1.
void write_bang_line(const char *p, int n);

// A continuation line whose statement went out unchanged, its n
// characters at p with the line end, where st is the constant open at its
// statement field (from): a "!" comment on it moves onto a comment line
// before it. Returns false, having written nothing, when it has none.
bool continuation_bang77(const char *p, int n, int from, Constant st);

} // namespace looplab
