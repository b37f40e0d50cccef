// The loops open as the survey of --f77 sees them, as pass 2 will hold
// them: a loop with a label behind its DO, or a DO WHILE or DO with no
// control, with what is known of it; the loops with no label behind DO
// only counted, by the loop they are opened in, as they cannot end at a
// label and an EXIT or CYCLE aimed at one changes nothing here. A
// statement with label that ends labelled loops decides which of them get
// a fresh terminal.
#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "f77/findings77.h"
#include "f77/jumps77.h"
#include "f77/statement77.h"

namespace looplab {

// An open loop with a label behind its DO, or a DO WHILE or DO with no
// control, as the survey sees it. The other loops cannot end at a label,
// and an EXIT or CYCLE aimed at one changes nothing here: they are only
// counted, by the loop they are opened in.
struct Seen {
	long label;   // the label that ends it
	long line;    // its DO's line
	bool counted; // with a control variable
	bool special; // a DO WHILE or DO with no control, which --f77 ends
	              // with lines of its own behind its terminal
	bool targeted;
	long branch; // the preprocessor branch its DO stands in
	long blocks; // loops with no label behind DO open inside it
	bool body;   // a DO WHILE or DO with no control: a body that --f77
	             // turns into IF and GO TO, which no jump may enter
};

// The loops with no label behind DO open, in the order opened: the DO's
// line, and how many labels had been noted inside such loops by then.
struct Block {
	long line;
	std::size_t labels;
};
// The loops open, as pass 2 holds them in preprocessor groups: each branch
// starts from those open at the #if, and after the #endif those of the
// first branch stand. An EXIT or CYCLE aimed in one branch at a loop open
// at the #if counts in the others too.
struct State {
	int depth;
	long bottom, open_loops, uncounted;
	int bodies_open, n_blocks;
};
struct SurveyGroup {
	State at_if, at_first;
	int branches;
	std::array<Seen, max_open77> saved, first;
	std::array<Block, max_open77> saved_blocks, first_blocks;
};
struct SurveyLoops {
	Jumps *jumps;
	Findings *findings;
	std::array<Seen, max_open77> seen;
	int depth;
	long bottom;     // loops with no label behind DO open outside all in seen
	long open_loops; // all loops open, as pass 2 holds them
	long uncounted;  // loops opened while that many were, as pass 2 counts them
	int bodies_open; // of the loops in seen, those that are bodies
	// The loops with no label behind DO open, in the order opened.
	std::array<Block, max_open77> blocks_open;
	int n_blocks;
	std::array<SurveyGroup, max_groups77> groups;
	int n_groups, deeper;
	// A loop that a later branch leaves open where the first branch left
	// another, with that one's DO line, in the order found.
	std::vector<std::pair<long, long>> twins;
};

// Starts with no loop open.
void start_survey_loops(SurveyLoops &sl, Jumps &jumps, Findings &findings);

// Whether the survey only counts DO and END DO (and notes the labels
// defined inside bodies): while the innermost loop open has no label
// behind its DO. (Loops opened with no room left end at the latest with
// the innermost one held: its label is read.)
bool counting_only(const SurveyLoops &sl);

// A loop with no label behind DO opened, and a loop's END DO, on line line.
void open_block(SurveyLoops &sl, long line);
void end_loop(SurveyLoops &sl, long line);

// A statement read as lk on line line.
void step(SurveyLoops &sl, const Look77 &lk, long line);

// A preprocessor directive: each branch starts from the loops open at the
// #if, and after the #endif those of the first branch stand.
void loops_at_branch(SurveyLoops &sl, Branch directive);

// At the end of the input: the loops that a later branch left open in the
// place of another take what is decided for that one.
void settle_twins(SurveyLoops &sl);

} // namespace looplab
