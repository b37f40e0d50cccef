// --f77: every loop in Fortran 77 form. DO WHILE and DO with no control
// become IF and GO TO, EXIT and CYCLE become GO TO, construct names go,
// END DO becomes a labelled CONTINUE, "!" comments move onto comment
// lines. The line entry of pass 2 in this mode: the quick settling of
// common lines, and the hand-over of the others, read whole, to the
// restructuring.
#pragma once

#include <cstddef>

#include "f77/restructure77.h"
#include "f77/rewrite77.h"
#include "labels.h"
#include "line_rules.h"
#include "f77/findings77.h"

namespace looplab {

// Empties the stack and sets the label counter to 0; new labels are taken
// from labels, and what becomes of labelled loops from findings, both of
// the survey.
void start_loops77(Loops77 &lp, const Labels &labels, const Findings &findings);

// Where in the input's bytes the statement ends behind which the lines
// that end loops wait, nullptr when none do. Valid while the bytes at hand
// stay.
const char *closers_at(const Loops77 &lp);
// Writes them now.
void put_closers_now(Loops77 &lp);

// Whether a named IF or SELECT CASE construct is open (in this branch of
// the preprocessor groups or a deeper one): only then do the statements of
// constructs matter.
inline bool named_constructs_open(const Loops77 &lp)
{
	return lp.open.constructs.depth > 0 || lp.open.constructs.deeper > 0;
}

// At the end of the input: those lines, then a report of every loop
// still open.
void end_loops77(Loops77 &lp);

// A preprocessor line (its n characters at p, "#" first) on line line_no.
void preprocessor77(Loops77 &lp, const char *p, int n, long line_no);

// The line entry for the initial line in src, whose first significant
// position is i, with its continuation lines in src.after. Returns true
// when it has written the statement; *taken is then what it wrote of
// src.after: the statement's continuation lines and the comment lines
// among them.
// plain: the block scan found no zero byte, "{", ":", ";" or "!" in the
// line; such a line with no continuation line behind it is taken without
// asking may_convert77 first.
bool convert_line77(Loops77 &lp, const Source &src, int i, std::size_t *taken, bool plain);

// Whether convert_line77 could do anything with the statement line of raw
// characters at p, whose first significant position is i; may_go_on tells
// whether a continuation line may follow, separator whether the line may
// hold a ":" or ";"; end is where the bytes at hand end; plain: the block
// scan found no zero byte, "{", ":", ";" or "!" in it.
bool may_convert77(const char *p, int raw, const char *end, int i, bool may_go_on, bool separator,
                   bool plain);

} // namespace looplab
