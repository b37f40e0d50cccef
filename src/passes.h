// The two passes over the input: pass 1 takes stock of the labels in use,
// pass 2 converts, line by line, into the output.
#pragma once

#include "block_scan.h"
#include "input.h"

namespace looplab {

// How the passes read the input: by blocks on a target, or piece by piece
// throughout (the tests compare the ways).
struct Reading {
	Target target = best_target();
	bool by_blocks = true;
};

// Pass 1, the rewind and pass 2 over in, to the output started before.
// Returns false when a read failed.
bool run_passes(Input &in, Reading how = Reading());

} // namespace looplab
