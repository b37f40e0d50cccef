// The quick look of the default conversion: the common lines, DO and END
// DO lines among them, settled from their text alone, without reading
// the statement whole.
#pragma once

#include <cstdint>

#include "line_rules.h"

namespace looplab {

// What a quick look at a common line decides: nothing (it is to be
// judged whole), the line unchanged, the rewrite of a plain DO or END DO,
// or a routine start. It decides only where judging the statement would
// come to the same.
enum class Quick : uint8_t { judge, unchanged, block_do, end_do, routine };

// The quick look at the line in src: *stmt_label gets its statement label
// (0 when none), and for a plain DO or END DO *at where the rewrite goes
// in (behind DO, or behind the END DO's keyword).
Quick quick_look(const Source &src, int *at, long *stmt_label);

} // namespace looplab
