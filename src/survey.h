// The first pass's look at the loops for --f77: the short list of the
// labelled loops whose DO must change before its loop is written, because
// an EXIT or CYCLE aims at a loop whose terminal statement it must not
// run, or a loop sharing its terminal with one rewritten so ends later.
#pragma once

#include <cstdint>

#include "input.h"

namespace looplab {

// Reads the whole input for the list; the input is then to be rewound.
void survey_loops(Input &in);

// What becomes of a labelled loop's terminal: it stays, the loop gets a
// fresh one (a CONTINUE right behind it), or the loop is not to be
// restructured (a preprocessor line stands between its DO and its end).
enum class Terminal : uint8_t { as_is, fresh, unsafe };

// The answer for the labelled DO on line do_line; asked in the order of
// the lines.
Terminal terminal_of(long do_line);

// What one line of the survey hands over: the pieces of the input as the
// pass reads them. Exposed for pass 2, which reads statements alike.
bool survey_candidate(const char *p, int raw, int i, bool goes_on);

} // namespace looplab
