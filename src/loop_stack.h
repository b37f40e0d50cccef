// The stack of open loops of the default conversion: pushed at each DO,
// taken off at its END DO or labelled terminal statement, kept and put
// back around the branches of preprocessor groups.
#pragma once

#include <array>
#include <cstdint>

namespace looplab {

// How many loops can be open at once with a place on the stack.
constexpr int max_open = 10000;

// What an entry of the stack stands for.
enum Loop : uint8_t {
	converted, // a block loop given a new label, its number holds it
	kept,      // a block loop left as it is
	labelled,  // a loop "DO L", its number holds L
};

// Preprocessor groups nested this deep keep the loops of their branches;
// deeper ones are passed over.
constexpr int max_groups = 32;
// A group keeps, in fixed room, this many entries of the #if's stack that
// its branches took off, and as many that its first branch left.
constexpr int max_kept = 64;

struct LoopEntry {
	int32_t number;
	Loop kind;
	long line; // its DO statement's line
};

// Each branch of an #if group starts from the loops open at the #if, and
// the first branch's loops stand after the #endif.
struct LoopGroup {
	int base;      // index at the #if
	int low;       // the lowest index any branch came down to
	int16_t label_at_if, label_max;
	int branches;  // branches begun
	int first_top; // the index the first branch left, and its low then
	int first_low;
	bool differ; // branches left different numbers of loops open
	int n_saved, n_first;
	// The entries of the #if's stack that its branches took off (from the
	// top down), and those the first branch left above its low.
	std::array<LoopEntry, max_kept> saved, first;
};

struct LoopStack {
	std::array<LoopEntry, max_open> entries; // innermost at index
	int index = -1;     // the innermost open loop, -1 when none is
	long uncounted = 0; // loops opened while the stack was full
	std::array<LoopGroup, max_groups> groups;
	int n_groups = 0;
	int deeper = 0; // groups nested deeper than max_groups, passed over
};

void clear_stack(LoopStack &s);
inline bool stack_full(const LoopStack &s) { return s.index + 1 >= max_open; }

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
// different numbers of loops open.
void preprocessor_line(LoopStack &s, const char *p, int n, long line_no, int16_t &label);

} // namespace looplab
