// The named IF and SELECT CASE constructs in pass 2 of --f77: their names
// are taken off the statements that carry them, as those of loops are, and
// an EXIT that names one becomes a GO TO a CONTINUE written behind its end.
#pragma once

#include "f77/restructure77.h"
#include "f77/statement77.h"
#include "line_rules.h"

namespace looplab {

// The first statement of a named construct (name: IF (c) THEN, name:
// SELECT CASE (e)), read as lk in src: the construct opens, and the
// statement is written without its name. Returns true when it has written
// the statement; else the name stays, on the construct's other statements
// too.
bool open_construct(Loops77 &lp, const Source &src, const Look77 &lk);

// ELSE IF, ELSE, CASE, END IF or END SELECT read as lk in src: the name of
// the innermost named construct behind it is taken off, and at its END the
// construct closes, with the label that an EXIT goes to on a CONTINUE
// behind it. Returns true when it has written the statement.
bool construct_statement(Loops77 &lp, const Source &src, const Look77 &lk);

// The label that an EXIT naming the construct name goes to, given now if
// it has none yet; 0 when no construct of that name is open, -1 (with the
// message) when its name stays.
int32_t construct_exit(Loops77 &lp, const Name &name, long line_no);

} // namespace looplab
