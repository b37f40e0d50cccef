// Block DO loops to labelled loops: the keyword tests, the rewriting of DO and
// END DO lines, and the stack of open loops.
#pragma once

#include "looplab.h"

namespace looplab {

// How many loops can be open at once with a place on the stack.
constexpr int max_open = 10000;

// What an entry of the open-loop stack stands for.
enum Loop : uint8_t {
	converted, // a block loop given a new label, numbers[] holds it
	kept,      // a block loop left as it is
	labelled,  // a loop "DO L", numbers[] holds L
};

// Label of each open loop (converted or labelled), innermost at index.
extern std::array<int32_t, max_open> numbers;
extern std::array<Loop, max_open> kinds;
// Position of the innermost open loop on the stack, -1 when none is.
extern int index;
// The label handed out last in the current routine, 0 when none.
extern int16_t label;

// Empties the stack and sets the label counter to 0.
void start_loops();

// 1 when buf at i begins with "SUBROUTINE" or "FUNCTION".
int new_routine(int i);

// 6 when buf at i begins with "END DO", 5 with "ENDDO", else 0.
int found_end(int i);

// Value of the number at position n of buf behind spaces, tabs and one
// sign, 0 when no digit stands there. Values beyond 99999 come back as
// 100000 (or its negative), so nothing overflows.
long next_is_num(int n);

// The line entry for a statement line whose first significant position is
// i. Returns true when it has written the line.
bool convert_line(int i);

// What convert_direct did with a line.
enum class Direct : uint8_t { not_done, written, unchanged };

// convert_line for the lines a file of loops is made of, the block DO
// that gets a label and the END DO, taken straight from the input's bytes
// without the copy into buf. The raw characters at p end with a newline
// and hold no zero byte, "{" or ":", the characters up to limit may be
// read, and the line's first significant character, at i, is D or E in
// either case. Returns not_done, having changed nothing, when the line is
// a DO of another kind: convert_line is then to look at it. unchanged
// means the line is to be copied as it is.
Direct convert_direct(const char *p, int raw, const char *limit, int i);

} // namespace looplab
