// The remark cut of a continuation line, whose statement may leave a
// constant open at its start, and the message for a remark cut in column 6,
// which a compiler reads as a continuation mark. (Off the common path.)
#pragma once

#include <cstddef>

#include "input.h"

namespace looplab {

// Where the remark of the line at p, raw characters, begins when a
// constant of its statement stands open at its start, else -1.
int continued_cut(const Input &in, const char *p, int raw);

// Says "Remark in column 6 cut at line N" for the line at p, raw
// characters, line line, where the remark rule cuts it at a "{" in column 6.
[[gnu::cold]] void say_mark_cut(const Input &in, const char *p, int raw, long line);

// say_mark_cut for the lines behind the piece at p, raw characters of line
// line, that a rewrite has written with it (taken bytes).
[[gnu::cold]] void say_mark_cuts_behind(const Input &in, const char *p, int raw, std::size_t taken,
                                        long line);

} // namespace looplab
