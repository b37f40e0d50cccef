#include "labels.h"

#include <cstring>

#include "includes.h"
#include "line_rules.h"
#include "output.h"

namespace looplab {

namespace {

void mark_value(Labels &labels, long v)
{
	if (v >= 1 && v <= wide_label)
		labels.taken[std::size_t(v / 64)] |= uint64_t(1) << (v % 64);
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
	labels.taken.fill(0);
	labels.taken[0] = 1; // 0 is no label
	labels.taken[label_words - 1] = ~uint64_t(0) << (wide_label % 64 + 1);
}

void mark_label_line(Labels &labels, const Input &fp, const char *text, int raw)
{
	mark(labels, text, before_zero(text, raw < 5 ? raw : 5));
	int i = skip_blanks(text, raw);
	if (i < raw && (text[i] | 0x20) == 'i')
		mark_included(labels, fp, text, raw);
}

void finish_labels(Labels &labels)
{
	labels.open_from[label_words] = label_words;
	for (int w = label_words - 1; w >= 0; w--)
		labels.open_from[std::size_t(w)] = ~labels.taken[std::size_t(w)] != 0
		                                       ? uint16_t(w)
		                                       : labels.open_from[std::size_t(w) + 1];
}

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

[[gnu::noinline]] void say_no_labels_left() { say("Insufficient label numbers.\n"); }

} // namespace looplab
