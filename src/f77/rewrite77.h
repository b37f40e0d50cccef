// The rewrite engine of --f77: a statement gathered whole is written
// again with edits of its significant characters, a label for its initial
// line and lines behind it, laid out at column 72, its "!" comments moved
// onto comment lines of their own; and the lines this mode adds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "line_rules.h"
#include "whole_statement.h"

namespace looplab {

// The number n as "%5d" writes it, into out[0..5).
void label_field5(int32_t n, char *out);

// The digits of n at out; returns how many.
int digits_of(int32_t n, char *out);

// How many digits digits_of writes for n.
inline int digits_in(int32_t n)
{
	int d = 1;
	for (; n >= 10; n /= 10)
		d++;
	return d;
}

// A line this mode adds: label (none when 0) in columns 1 to 5, the
// statement stmt, and the label target behind it when not 0, from column
// indent on, or further left where it would pass column 72.
void put_new_line(int32_t label, int indent, const char *stmt, int32_t target, bool crlf);

// A rewrite of the statement in w: edits of its lines, a label for its
// initial line, lines to write behind it.
struct Edit {
	int line, from, to;
	char text[32];
	int n;
};

struct After {
	int32_t label;
	const char *stmt;
	int32_t target;
};

struct Rewrite {
	const Statement *w; // the statement rewritten
	// The edits of one statement replace ranges of its significant
	// characters that do not overlap, one edit for each line a range runs
	// over, and insert at a few places: no more than one edit a line and a
	// few more.
	std::array<Edit, max_statement_lines + 8> edits;
	int n_edits = 0;
	int32_t set_label = 0;
	std::array<After, 4> after;
	int n_after = 0;
	int indent = 7;

	explicit Rewrite(const Statement &statement) : w(&statement) {}

	void edit(int line, int from, int to, const char *text, int32_t number = 0,
	          const char *suffix = "")
	{
		Edit &e = edits[std::size_t(n_edits++)];
		e.line = line;
		e.from = from;
		e.to = to;
		e.n = int(std::strlen(text));
		std::memcpy(e.text, text, std::size_t(e.n));
		if (number > 0)
			e.n += digits_of(number, e.text + e.n);
		std::size_t x = std::strlen(suffix);
		std::memcpy(e.text + e.n, suffix, x);
		e.n += int(x);
	}
	// Replaces the significant characters a to b - 1 of w, with the
	// blanks between them, by text and number.
	void replace(int a, int b, const char *text, int32_t number = 0)
	{
		int line = w->sig_line[std::size_t(a)];
		int k = a;
		while (k + 1 < b && w->sig_line[std::size_t(k + 1)] == line)
			k++;
		edit(line, w->sig_at[std::size_t(a)], w->sig_at[std::size_t(k)] + 1, text, number);
		// The rest of them, on the lines behind.
		while (++k < b) {
			int l = w->sig_line[std::size_t(k)], j = k;
			while (j + 1 < b && w->sig_line[std::size_t(j + 1)] == l)
				j++;
			edit(l, w->sig_at[std::size_t(k)], w->sig_at[std::size_t(j)] + 1, "");
			k = j;
		}
	}
	// Puts the edits in the order of their places, those at one place in
	// the order they were made.
	void sort()
	{
		for (int k = 1; k < n_edits; k++)
			for (int j = k; j > 0; j--) {
				Edit &a = edits[std::size_t(j - 1)], &b = edits[std::size_t(j)];
				if (a.line < b.line || (a.line == b.line && a.from <= b.from))
					break;
				std::swap(a, b);
			}
	}
	void add_after(int32_t label, const char *stmt, int32_t target = 0)
	{
		after[std::size_t(n_after++)] = {label, stmt, target};
	}
};

// Writes the statement as rw says (putting its edits in order); false,
// having written nothing, when it would take more than 19 continuation
// lines.
bool write_rewrite(Rewrite &rw, long line_no);

// Whether the statement, rewritten as rw says (its edits put in order),
// stays on one line.
bool fits(Rewrite &rw);

// A comment line whose first non-blank character is "!", its n
// characters at p with the line end: written with C in column 1.
void write_bang_line(const char *p, int n);

// A continuation line whose statement went out unchanged, its n
// characters at p with the line end, where st is the constant open at its
// statement field (from): a "!" comment on it moves onto a comment line
// before it. last: the line ends the input, with no line end. Returns
// false, having written nothing, when it has none.
bool continuation_bang77(const char *p, int n, int from, Constant st, bool last);

} // namespace looplab
