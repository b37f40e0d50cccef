#include "layout.h"

#include <cstring>

#include "output.h"

namespace looplab {

namespace {

// A break is looked for after a blank or a comma in at most this many
// columns before column 72; farther back, the line is cut at column 72.
constexpr int near = 24;

// The mark that begins each continuation line this program writes: one
// of the Fortran 77 character set.
constexpr char mark_line[] = "     +";

// The next column after a character c at column col (0 before the first).
inline int next_column(int col, char c) { return c == '\t' && col < 6 ? 6 : col + 1; }

// The column of the last non-blank character of text[0..n), 0 if none.
int last_sig_column(const char *text, int n)
{
	int col = 0, last_sig = 0;
	for (int j = 0; j < n; j++) {
		col = next_column(col, text[j]);
		if (!is_blank(text[j]))
			last_sig = col;
	}
	return last_sig;
}

// Whether n characters end by column 72 whatever they are: a TAB before
// column 6 takes at most five columns more than another character, and
// only one can.
inline bool short_enough(int n) { return n + 5 <= last_column; }

// Where the first line of text[0..n) is to end: n when its last non-blank
// character stands by column 72, else the position behind the break. st
// is the constant state at from and is carried on up to the break.
int break_at(const char *text, int n, int from, Constant &st)
{
	if (short_enough(n) || last_sig_column(text, n) <= last_column)
		return n;
	int col = 0;
	int cut72 = -1, best = -1;
	Constant at_best, here = st;
	for (int j = 0; j < n; j++) {
		col = next_column(col, text[j]);
		if (col > last_column)
			break;
		cut72 = j + 1;
		if (j < from)
			continue;
		char c = text[j];
		if (step_constant(here, text, j) && (c == ' ' || c == ',') && col > last_column - near) {
			best = j + 1;
			at_best = here;
		}
	}
	if (best > from) {
		st = at_best;
		return best;
	}
	// At column 72: the state there, read on from the field's start.
	for (int j = from; j < cut72; j++)
		step_constant(st, text, j);
	return cut72 > from ? cut72 : n;
}

// Lays the line out, writing it when write is set; returns the
// continuation lines it takes.
int lay_out(const char *text, int n, int from, Constant st, const char *seq, int seq_n,
            const char *eol, bool write)
{
	int lines = 0;
	bool first = true;
	char room[max_laid_out + 8];
	for (;;) {
		Constant at_from = st;
		int b = break_at(text, n, from, st);
		int sig = from;
		while (sig < b && is_blank(text[sig]))
			sig++;
		if (sig == b && b < n && sig > from && at_from.quote == 0 && at_from.hollerith == 0) {
			// The break would leave the line with no statement text, and
			// an initial line of blanks is no line: the text moves left,
			// so far that it ends by column 72 if it can.
			int keep = (sig - from) - (last_sig_column(text, n) - last_column);
			int to = from + (keep > 0 ? keep : 0), rest = n - sig;
			if (to + rest > max_laid_out)
				rest = max_laid_out - to;
			std::memmove(room, text, std::size_t(to));
			std::memmove(room + to, text + sig, std::size_t(rest));
			text = room;
			n = to + rest;
			st = at_from;
			b = break_at(text, n, from, st);
		}
		if (write) {
			put(text, std::size_t(b));
			if (first && seq_n > 0) {
				int col = 0;
				for (int j = 0; j < b; j++)
					col = next_column(col, text[j]);
				for (; col < last_column; col++)
					put_char(' ');
				put(seq, std::size_t(seq_n));
			}
			put_text(eol);
		}
		first = false;
		if (b >= n)
			return lines;
		lines++;
		// The rest goes on in column 7 of a continuation line, put
		// together in room of its own (text may be that room already:
		// the rest lies behind where it moves to).
		int rest = n - b;
		if (rest > max_laid_out)
			rest = max_laid_out;
		std::memmove(room + 6, text + b, std::size_t(rest));
		std::memcpy(room, mark_line, 6);
		text = room;
		n = 6 + rest;
		from = 6;
		if (lines > 1000)
			return lines;
	}
}

} // namespace

bool ends_by_72(const char *text, int n)
{
	return short_enough(n) || last_sig_column(text, n) <= last_column;
}

int continuations_for(const char *text, int n, int from, Constant st)
{
	return lay_out(text, n, from, st, nullptr, 0, "", false);
}

void write_laid_out(const char *text, int n, int from, Constant st, const char *seq, int seq_n,
                    const char *eol)
{
	lay_out(text, n, from, st, seq, seq_n, eol, true);
}

} // namespace looplab
