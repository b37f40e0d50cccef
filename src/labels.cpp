#include "labels.h"

#include <cstring>

#include "includes.h"
#include "line_rules.h"
#include "output.h"

namespace looplab {

std::array<int8_t, max_label + 1> used;

namespace {

constexpr int8_t is_free = 1, taken = 2;

// next_free[n]: the smallest free number from n on, or max_label + 1 when
// every one is taken. Built once after pass 1, so a request costs one look-up
// however densely the source uses the numbers.
std::array<int16_t, max_label + 2> next_free;

void build_next_free()
{
	next_free[max_label + 1] = max_label + 1;
	for (int n = max_label; n >= 1; n--)
		next_free[n] = used[n] == taken ? next_free[n + 1] : int16_t(n);
}

// The numbers above max_label that label fields hold, for --f77, whose
// extra labels may go on up to 99999 once the others are taken.
constexpr int wide_label = 99999;
std::array<uint64_t, (wide_label - max_label) / 64 + 1> used_wide;

bool wide_used(int v)
{
	int k = v - max_label - 1;
	return used_wide[std::size_t(k / 64)] >> (k % 64) & 1;
}

void mark_value(long v)
{
	if (v >= 1 && v <= max_label)
		used[v] = taken;
	else if (v > max_label && v <= wide_label) {
		int k = int(v) - max_label - 1;
		used_wide[std::size_t(k / 64)] |= uint64_t(1) << (k % 64);
	}
}

void mark(const char *text, int n) { mark_value(label_value(text, n)); }

// The labels of the file that the line at p, the n characters of its first
// piece, includes, when it is an INCLUDE line.
void mark_included(const Input &fp, const char *p, int n)
{
	for_included_labels(fp.dir, p, n, mark_value);
}

// The label fields found in one run of blocks, and where an INCLUDE may
// stand.
std::array<uint16_t, max_fields> fields, hints;

} // namespace

// Marks the label fields of the lines that start in whole 64-byte blocks
// from fp.pos, a line start, and leaves fp.pos at the start of the first
// line not wholly passed over.
void mark_label_blocks(Input &fp, Target t, std::size_t end)
{
	FieldScan fs;
	fs.b = fs.line_start = fp.pos;
	while (fs.more) {
		std::size_t run;
		int n_hints;
		int n = find_label_fields(t, fp.data, end, fs, fields.data(), &run, hints.data(),
		                          &n_hints);
		// A line of fewer than five characters ends in a newline, where
		// label_value stops, or at the end of the input, which lies
		// further on.
		for (int k = 0; k < n; k++)
			mark(fp.data + run + fields[k], 5);
		// The keyword stands in the statement field: its line begins
		// within a column 72 before, in this run.
		for (int k = 0; k < n_hints; k++) {
			const char *at = fp.data + run + hints[k], *start = at;
			while (start > fp.data + run && start[-1] != '\n' && at - start < last_column)
				start--;
			if (start == fp.data + run || start[-1] == '\n') {
				const char *nl = static_cast<const char *>(
				    std::memchr(start, '\n', std::size_t(fp.data + fp.end - start)));
				std::size_t len = nl ? std::size_t(nl - start) + 1 : std::size_t(fp.data + fp.end - start);
				mark_included(fp, start, len > std::size_t(max_piece) ? max_piece : int(len));
			}
		}
	}
	fp.pos = fs.line_start;
}

void start_labels()
{
	for (int n = 1; n <= max_label; n++)
		used[n] = is_free;
	used_wide.fill(0);
}

void mark_label_line(const Input &fp, const char *text, int raw)
{
	mark(text, before_zero(text, raw < 5 ? raw : 5));
	int i = skip_blanks(text, raw);
	if (i < raw && (text[i] | 0x20) == 'i')
		mark_included(fp, text, raw);
}

void finish_labels() { build_next_free(); }

void pick_labels(Input &fp, Target t, bool by_blocks)
{
	start_labels();
	bool more = true;
	while (more) {
		if (by_blocks)
			mark_label_blocks(fp, t, fp.end);
		// Only a line's first piece has a label field: the others lie past
		// column 72 or inside a comment.
		bool line_start = true;
		more = take_pieces(
		    fp, block_room,
		    [&](const char *text, int raw, long) {
			    if (line_start)
				    mark_label_line(fp, text, raw);
			    line_start = text[raw - 1] == '\n';
			    return true;
		    },
		    [] {});
	}
	finish_labels();
}

int16_t new_label(int16_t old)
{
	int candidate = old < 0 ? 1 : old + 1;
	if (candidate <= max_label && next_free[candidate] <= max_label)
		return next_free[candidate];
	say("Insufficient label numbers.\n");
	return 0;
}

} // namespace looplab

namespace looplab {

int32_t free_wide_label(int32_t old)
{
	int candidate = old < 0 ? 1 : old + 1;
	if (candidate <= max_label && next_free[candidate] <= max_label)
		return next_free[candidate];
	if (candidate <= max_label)
		candidate = max_label + 1;
	for (; candidate <= wide_label; candidate++)
		if (!wide_used(candidate))
			return candidate;
	return 0;
}

int32_t new_wide_label(int32_t old)
{
	int32_t n = free_wide_label(old);
	if (n == 0)
		say("Insufficient label numbers.\n");
	return n;
}

} // namespace looplab
