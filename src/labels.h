// The labels the source already uses (pass 1), and free label numbers for
// new loops.
#pragma once

#include <array>
#include <cstdint>

#include "block_scan.h"
#include "input.h"

namespace looplab {

// Label numbers run from 1 to max_label; 0 stands for no label.
constexpr int max_label = 9999;
// Fixed form allows labels of five digits: up to this.
constexpr int wide_label = 99999;

// The table of labels in use, filled once by pass 1 and only read after.
struct Labels {
	// used[n] is 2 when a label field of the file holds n, 1 when n is free.
	std::array<int8_t, max_label + 1> used;
	// next_free[n]: the smallest free number from n on, or max_label + 1
	// when every one is taken; so a request costs one look-up however
	// densely the source uses the numbers.
	std::array<int16_t, max_label + 2> next_free;
	// The numbers above max_label that label fields hold, one bit each.
	std::array<uint64_t, (wide_label - max_label) / 64 + 1> used_wide;
};

// Pass 1: reads the whole input and marks every label field's number,
// looking at it block by block on target t unless by_blocks is false.
void pick_labels(Labels &labels, Input &fp, Target t, bool by_blocks);

// Pass 1 in parts, for a pass that reads the input for more than its
// labels: start_labels first, then mark_label_blocks for lines in whole
// blocks from fp.pos (it leaves fp.pos at the first line it has not wholly
// passed over; the blocks it reads end by end) and mark_label_line for the
// first piece of every other line, finish_labels last.
void start_labels(Labels &labels);
void mark_label_blocks(Labels &labels, Input &fp, Target t, std::size_t end);
void mark_label_line(Labels &labels, const Input &fp, const char *text, int raw);
void finish_labels(Labels &labels);

// The smallest free number above old, or 0 with a message when none is left.
int16_t new_label(const Labels &labels, int16_t old);

// The same up to wide_label, once the numbers up to max_label are taken.
int32_t new_wide_label(const Labels &labels, int32_t old);

// What new_wide_label would give, 0 when none is left, with no message.
int32_t free_wide_label(const Labels &labels, int32_t old);

} // namespace looplab
