#include "labels.h"

#include <cstring>

#include "includes.h"
#include "line_rules.h"
#include "output.h"

namespace looplab {

namespace {

constexpr int8_t is_free = 1, taken = 2;

void build_next_free(Labels &labels)
{
	labels.next_free[max_label + 1] = max_label + 1;
	for (int n = max_label; n >= 1; n--)
		labels.next_free[n] =
		    labels.used[n] == taken ? labels.next_free[n + 1] : int16_t(n);
}

bool wide_used(const Labels &labels, int v)
{
	int k = v - max_label - 1;
	return labels.used_wide[std::size_t(k / 64)] >> (k % 64) & 1;
}

void mark_value(Labels &labels, long v)
{
	if (v >= 1 && v <= max_label) {
		labels.used[v] = taken;
	} else if (v > max_label && v <= wide_label) {
		int k = int(v) - max_label - 1;
		labels.used_wide[std::size_t(k / 64)] |= uint64_t(1) << (k % 64);
	}
}

void mark(Labels &labels, const char *text, int n) { mark_value(labels, label_value(text, n)); }

// The labels of the file that the line at p, the n characters of its first
// piece, includes, when it is an INCLUDE line.
void mark_included(Labels &labels, const Input &fp, const char *p, int n)
{
	for_included_labels(
	    {fp.dir, fp.include_dirs, fp.n_include_dirs}, p, n,
	    [](void *ctx, long value) { mark_value(*static_cast<Labels *>(ctx), value); }, &labels);
}

} // namespace

// Marks the label fields of the lines that start in whole 64-byte blocks
// from fp.pos, a line start, and leaves fp.pos at the start of the first
// line not wholly passed over.
void mark_label_blocks(Labels &labels, Input &fp, Target t, std::size_t end)
{
	// The label fields found in one run of blocks, and where an INCLUDE
	// may stand.
	std::array<uint16_t, max_fields> fields, hints;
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
			mark(labels, fp.data + run + fields[k], 5);
		// The keyword stands in the statement field: its line begins
		// within a column 72 before, in this run.
		for (int k = 0; k < n_hints; k++) {
			const char *at = fp.data + run + hints[k], *start = at;
			while (start > fp.data + run && start[-1] != '\n' && at - start < last_column)
				start--;
			if (start == fp.data + run || start[-1] == '\n') {
				const char *nl = static_cast<const char *>(
				    std::memchr(start, '\n', std::size_t(fp.data + fp.end - start)));
				std::size_t len = nl ? std::size_t(nl - start) + 1
				                     : std::size_t(fp.data + fp.end - start);
				mark_included(labels, fp, start,
				              len > std::size_t(max_piece) ? max_piece : int(len));
			}
		}
	}
	fp.pos = fs.line_start;
}

void start_labels(Labels &labels)
{
	for (int n = 1; n <= max_label; n++)
		labels.used[n] = is_free;
	labels.used_wide.fill(0);
}

void mark_label_line(Labels &labels, const Input &fp, const char *text, int raw)
{
	mark(labels, text, before_zero(text, raw < 5 ? raw : 5));
	int i = skip_blanks(text, raw);
	if (i < raw && (text[i] | 0x20) == 'i')
		mark_included(labels, fp, text, raw);
}

void finish_labels(Labels &labels) { build_next_free(labels); }

void pick_labels(Labels &labels, Input &fp, Target t, bool by_blocks)
{
	start_labels(labels);
	bool more = true;
	while (more) {
		if (by_blocks)
			mark_label_blocks(labels, fp, t, fp.end);
		// Only a line's first piece has a label field: the others lie past
		// column 72 or inside a comment.
		bool line_start = true;
		more = take_pieces(
		    fp, block_room,
		    [&](const char *text, int raw, long) {
			    if (line_start)
				    mark_label_line(labels, fp, text, raw);
			    line_start = text[raw - 1] == '\n';
			    return true;
		    },
		    [] {});
	}
	finish_labels(labels);
}

int16_t new_label(const Labels &labels, int16_t old)
{
	int candidate = old < 0 ? 1 : old + 1;
	if (candidate <= max_label && labels.next_free[candidate] <= max_label)
		return labels.next_free[candidate];
	say("Insufficient label numbers.\n");
	return 0;
}

int32_t free_wide_label(const Labels &labels, int32_t old)
{
	int candidate = old < 0 ? 1 : old + 1;
	if (candidate <= max_label && labels.next_free[candidate] <= max_label)
		return labels.next_free[candidate];
	if (candidate <= max_label)
		candidate = max_label + 1;
	for (; candidate <= wide_label; candidate++)
		if (!wide_used(labels, candidate))
			return candidate;
	return 0;
}

int32_t new_wide_label(const Labels &labels, int32_t old)
{
	int32_t n = free_wide_label(labels, old);
	if (n == 0)
		say("Insufficient label numbers.\n");
	return n;
}

} // namespace looplab
