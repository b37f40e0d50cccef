// The first pass of --f77, over the block scan's picks: it marks the label
// fields, and finds the short list of labelled loops that get a fresh
// terminal (or are not to be restructured), which pass 2 is handed. BlockLine
// loops with no label behind DO it only counts DO and END DO.
#pragma once

#include "block_scan.h"
#include "f77/findings77.h"
#include "input.h"
#include "labels.h"

namespace looplab {

// Reads the whole input for its findings, by blocks of target t when
// by_blocks is set, else piece by piece, and marks the label fields it
// reads in labels too when that is not null; the input is then to be
// rewound.
Findings survey_loops(Input &in, Target t, bool by_blocks, Labels *labels);

} // namespace looplab
