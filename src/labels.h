// The labels the source already uses (pass 1), and free label numbers for
// new loops.
#pragma once

#include <array>
#include <cstdint>

#include "block_scan.h"
#include "input.h"

namespace looplab {

// New labels run from 1 to wide_label, the most that fixed form's columns
// 1 to 5 hold; 0 stands for no label. Those up to max_label (four digits
// at most) were the original program's only ones.
constexpr int max_label = 9999;
constexpr int wide_label = 99999;

// The words of 64 labels each that 0 to wide_label take.
constexpr int label_words = wide_label / 64 + 1;

// The table of labels in use, filled once by pass 1 and only read after.
struct Labels {
	// Bit n % 64 of taken[n / 64] is set when a label field of the file
	// holds n; 0, and the numbers past wide_label in the last word, are
	// taken from the start.
	std::array<uint64_t, label_words> taken;
	// open_from[w]: the first word from w on with a free number, label_words
	// when none; so a request costs two looks however densely the file uses
	// the numbers (a file whose labels fill the table, routine after
	// routine, must not turn quadratic).
	std::array<uint16_t, label_words + 1> open_from;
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

// What new_label gives, 0 when none is left, with no message.
inline int32_t free_label(const Labels &labels, int32_t old)
{
	int32_t n = old < 0 ? 0 : old + 1;
	if (n > wide_label)
		return 0;
	// The free numbers from n on in its word, else those of the first word
	// behind it that has any.
	std::size_t w = std::size_t(n / 64);
	uint64_t open = ~labels.taken[w] & ~uint64_t(0) << (n % 64);
	if (open == 0) {
		w = labels.open_from[w + 1];
		if (w == std::size_t(label_words))
			return 0;
		open = ~labels.taken[w];
	}
	return int32_t(w * 64) + __builtin_ctzll(open);
}

// The message when no label is left.
void say_no_labels_left();

// The smallest free number above old, or 0 with a message when none is
// left up to wide_label. (Inline: every block loop asks it.)
inline int32_t new_label(const Labels &labels, int32_t old)
{
	int32_t n = free_label(labels, old);
	if (n == 0)
		say_no_labels_left();
	return n;
}

// Whether a label field of the file holds n, 1 <= n <= wide_label.
inline bool label_taken(const Labels &labels, int32_t n)
{
	return labels.taken[std::size_t(n / 64)] >> (n % 64) & 1;
}

} // namespace looplab
