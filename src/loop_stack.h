// The stack of open loops of the default conversion: pushed at each DO,
// taken off at its END DO or labelled terminal statement, kept and put
// back around the branches of preprocessor groups.
#pragma once

#include <cstdint>

#include "open_loops.h"

namespace looplab {

// What an entry of the stack stands for.
enum Loop : uint8_t {
	converted, // a block loop given a new label, its number holds it
	kept,      // a block loop left as it is
	labelled,  // a loop "DO L", its number holds L
};

// Preprocessor groups nested this deep keep the loops of their branches;
// deeper ones are passed over.
constexpr int max_groups = 32;

struct LoopEntry {
	int32_t number;
	Loop kind;
	long line; // its DO statement's line
};

// Of a group: the highest label counter any branch reached.
struct LabelsReached {
	int32_t label_max;
};
using LoopGroup = BranchGroup<LoopEntry, int32_t, LabelsReached>;

struct LoopStack {
	OpenLoops<LoopEntry> open;
	BranchGroups<LoopGroup> groups;
};

void clear_stack(LoopStack &s);
inline bool stack_full(const LoopStack &s) { return s.open.full(); }

// Opens a loop on line line_no. When the stack is full, says so and counts
// a block loop as open without a place.
void push_loop(LoopStack &s, Loop kind, int32_t n, long line_no);

// What an END DO closed: a loop counted without a place, none, or the
// innermost loop of a kind, whose number goes to *number.
enum class Close : uint8_t { uncounted, none, converted, kept, labelled };
Close pop_loop(LoopStack &s, int32_t *number);

// A statement with label ends the labelled loops that name it.
void end_labelled(LoopStack &s, long label);

// At the end of the input: reports every loop still open, outermost first.
void report_unclosed(LoopStack &s);

// A preprocessor line (its n characters at p, "#" first) on line line_no.
// Each branch of an #if, #ifdef or #ifndef group (#elif, #else) starts
// from the loops and the label counter as they stood at the #if; after the
// #endif the loops are those the first branch left, the counter the
// highest any branch reached, and a message tells when the branches left
// different loops open.
void preprocessor_line(LoopStack &s, const char *p, int n, long line_no, int32_t &label);

} // namespace looplab
