// What the survey of --f77 finds for pass 2: the short list of the
// labelled loops whose DO must change before its loop is written, because
// an EXIT or CYCLE aims at a loop whose terminal statement it must not run,
// or a loop sharing its terminal with one rewritten so ends later; and the
// loops that are not to be restructured.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace looplab {

// What becomes of a loop's terminal: it stays, the loop gets a fresh one
// (a CONTINUE right behind it), or the loop is not to be restructured
// (its DO and its end stand in different preprocessor branches, or a jump
// from outside enters its body).
enum class Terminal : uint8_t { as_is, fresh, unsafe };

struct Findings {
	// By the line of the loop's DO, sorted; a line may come more than once,
	// and the most that is decided for it holds.
	std::vector<std::pair<long, Terminal>> by_line;
};

// What the survey decided for the loop whose DO stands on line do_line.
Terminal terminal_of(const Findings &f, long do_line);

} // namespace looplab
