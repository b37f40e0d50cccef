// The two passes over the input: pass 1 takes stock of the labels in use,
// pass 2 converts, line by line, into the output.
#pragma once

#include <cstdint>

#include "block_scan.h"
#include "input.h"

namespace looplab {

// How the passes read the input: by blocks on a target, or piece by piece
// throughout (the tests compare the ways).
struct Reading {
	Target target = best_target();
	bool by_blocks = true;
	bool f77 = false; // every loop in Fortran 77 form
};

enum class Result : uint8_t {
	done,         // both passes read the whole input
	read_failed,  // a read failed
	input_changed // pass 2 did not see what pass 1 saw
};

// Pass 1, the rewind and pass 2 over in, to the output started before.
// When a write fails, pass 2 stops early and the result is done: the
// output tells.
Result run_passes(Input &in, Reading how = Reading());

} // namespace looplab
