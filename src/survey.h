// The first pass's look at the loops for --f77: the short list of the
// labelled loops whose DO must change before its loop is written, because
// an EXIT or CYCLE aims at a loop whose terminal statement it must not
// run, or a loop sharing its terminal with one rewritten so ends later.
#pragma once

#include <cstdint>

#include "block_scan.h"
#include "input.h"
#include "labels.h"

namespace looplab {

// Reads the whole input for the list, by blocks of target t when by_blocks
// is set, else piece by piece, and marks the label fields it reads in
// labels too when that is not null; the input is then to be rewound.
void survey_loops(Input &in, Target t, bool by_blocks, Labels *labels);

// What becomes of a labelled loop's terminal: it stays, the loop gets a
// fresh one (a CONTINUE right behind it), or the loop is not to be
// restructured (its DO and its end stand in different preprocessor
// branches).
enum class Terminal : uint8_t { as_is, fresh, unsafe };

// The answer for the labelled DO on line do_line; asked in the order of
// the lines.
Terminal terminal_of(long do_line);

// Whether the statement line of raw characters at p, whose first
// significant position is i, may be one the survey (and pass 2 of --f77)
// reads: a labelled line, a DO, END DO, EXIT, CYCLE, routine start, IF
// that may hold EXIT or CYCLE, a construct name, several statements, or a
// statement that goes on (goes_on) and may complete a keyword there.
// separator: whether the line holds a ":" or ";", -1 when not known.
// end: where the bytes at hand end, for a look at the lines behind.
bool survey_candidate(const char *p, int raw, const char *end, int i, bool goes_on,
                      int separator);

} // namespace looplab
