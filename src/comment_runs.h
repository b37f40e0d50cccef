// The comment lines behind a line that the block scan picks, which may
// stand between a statement's initial line and its continuation line: what
// follows them, read once for a whole run of them. (Off the common path.)
#pragma once

#include "block_scan.h"
#include "input.h"

namespace looplab {

// The comment lines behind a pick that is one, as far as they were read:
// the first line behind them that is none, which is a continuation line
// (goes_on) or not. A run of comment lines is read once, whichever of
// them the scan picks.
struct CommentRun {
	const char *behind = nullptr;
	bool goes_on = false;
	// While the end of a run is not found within the window of one pick:
	// the lines from start to reached are comment lines.
	const char *start = nullptr, *reached = nullptr;
};

// Whether a continuation line follows the comment line of the pick pk,
// behind more comment lines, or that cannot be told.
bool comment_goes_on(CommentRun &run, const Input &in, const Pick &pk);

} // namespace looplab
