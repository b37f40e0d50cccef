// The loops open as the survey of --f77 sees them, as pass 2 will hold
// them. Of a loop with a label behind its DO, or a DO WHILE or DO with no
// control, what is known of it; of the others only their line and the
// labels defined inside them, as they cannot end at a label and an EXIT or
// CYCLE aimed at one changes nothing here. A statement with label that
// ends labelled loops decides which of them get a fresh terminal.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "f77/findings77.h"
#include "f77/jumps77.h"
#include "f77/statement77.h"
#include "open_loops.h"

namespace looplab {

struct SurveyLoop {
	long line;  // its DO's line
	bool block; // no label behind its DO, and a control: a block loop
	// A block loop: how many labels had been noted inside block loops by
	// its DO.
	std::size_t labels;
	// The others:
	long label;   // the label that ends it (0 for END DO)
	bool counted; // with a control variable
	bool special; // a DO WHILE or DO with no control, which --f77 ends
	              // with lines of its own behind its terminal
	bool targeted; // an EXIT or CYCLE aims at it
	long branch;   // the preprocessor branch its DO stands in
	bool body;     // a DO WHILE or DO with no control: a body that --f77
	               // turns into IF and GO TO, which no jump may enter
};

// What the groups keep beside the loops: those opened with no room left,
// and how many of the loops open are bodies and block loops.
struct SurveyCounts {
	long uncounted;
	int bodies_open, blocks_open;
};
struct NoData {};
using SurveyGroup = BranchGroup<SurveyLoop, SurveyCounts, NoData>;

struct SurveyLoops {
	Jumps *jumps;
	Findings *findings;
	OpenLoops<SurveyLoop> stack; // all loops open, as pass 2 holds them
	int bodies_open;             // of them, those that are bodies
	int blocks_open;             // and those with no label behind DO
	BranchGroups<SurveyGroup> groups;
	// A loop that a later branch leaves open where the first branch left
	// another, with that one's DO line, in the order found.
	std::vector<std::pair<long, long>> stand_ins;
};

// Starts with no loop open.
void start_survey_loops(SurveyLoops &sl, Jumps &jumps, Findings &findings);

// Whether the survey only counts DO and END DO (and notes the labels
// defined inside bodies): while the innermost loop open has no label
// behind its DO. (Loops opened with no room left end at the latest with
// the innermost one held: its label is read.)
inline bool counting_only(const SurveyLoops &sl)
{
	return sl.stack.depth == 0 || sl.stack.top().block || sl.stack.top().label == 0;
}

// Whether a loop with no label behind DO is open inside all others, where
// only DO and END DO change anything.
inline bool block_open(const SurveyLoops &sl) { return sl.stack.depth > 0 && sl.stack.top().block; }

// A loop with no label behind DO opened, and a loop's END DO, on line line.
void open_block(SurveyLoops &sl, long line);
void end_loop(SurveyLoops &sl, long line);

// A statement read as lk on line line.
void step(SurveyLoops &sl, const Look77 &lk, long line);

// A preprocessor directive: each branch starts from the loops open at the
// #if, and after the #endif those of the first branch stand; an EXIT or
// CYCLE aimed in one branch at a loop open at the #if counts in the others
// too.
void loops_at_branch(SurveyLoops &sl, Branch directive);

// At the end of the input: the loops that a later branch left open in the
// place of another take what is decided for that one.
void settle_stand_ins(SurveyLoops &sl);

} // namespace looplab
