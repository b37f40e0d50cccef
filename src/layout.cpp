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

// The column text_end ends in.
int last_sig_column(const char *text, int n, int from, Constant st)
{
	int e = text_end(text, from, n, st), col = 0;
	for (int j = 0; j < e; j++)
		col = next_column(col, text[j]);
	return col;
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
	if (short_enough(n) || last_sig_column(text, n, from, st) <= last_column)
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

// Writes the first n characters of text as a line, with the sequence
// field from column 73 when with_seq; a line behind which another follows
// ends with a line end even where the input's last line had none.
void put_line(const char *text, int n, const LaidOut &in, bool with_seq, bool last)
{
	put(text, std::size_t(n));
	if (with_seq && in.seq_n > 0) {
		int col = 0;
		for (int j = 0; j < n; j++)
			col = next_column(col, text[j]);
		for (; in.seq_at_73 && col < last_column; col++)
			put_char(' ');
		put(in.seq, std::size_t(in.seq_n));
	}
	put_text(*in.eol || last ? in.eol : "\n");
}

// Where lay_out writes the sequence field.
enum class SeqOn { none, first_line, last_line };

// Lays text[0..n) out from its field at from in the state st, writing it
// when write is set and the sequence field where seq says; returns the
// continuation lines it takes.
int lay_out(const char *text, int n, int from, Constant st, const LaidOut &in, SeqOn seq,
            bool last, bool write)
{
	bool first = true;
	int lines = 0;
	char room[max_laid_out + 8];
	for (;;) {
		Constant at_from = st;
		int b = break_at(text, n, from, st);
		int sig = from;
		while (sig < b && is_blank(text[sig]))
			sig++;
		if (sig == b && b < n && sig > from && !in_constant(at_from)) {
			// The break would leave the line with no statement text, and
			// an initial line of blanks is no line: the text moves left,
			// so far that it ends by column 72 if it can.
			int keep = (sig - from) - (last_sig_column(text, n, from, at_from) - last_column);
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
		if (write)
			put_line(text, b, in,
			         (seq == SeqOn::first_line && first) ||
			             (seq == SeqOn::last_line && b >= n),
			         last && b >= n);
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

// Lays the line out, its constant open at the end kept in its columns:
// blanks go in before it where it moved left; blanks outside constants
// before it go out where it moved right, and where too few stand there
// the line breaks before it, which goes on a continuation line of its
// own in its columns. Returns the continuation lines it takes.
int lay_out(const LaidOut &in, bool write)
{
	if (in.anchor < 0) {
		// Behind a constant the line leaves open the sequence field stands
		// in it: on the line that ends in it, the last.
		bool open = in.seq_n > 0 && open_constant_start(in.text, in.from, in.n, in.st) >= 0;
		return lay_out(in.text, in.n, in.from, in.st, in,
		               open ? SeqOn::last_line : SeqOn::first_line, true, write);
	}
	char text[max_laid_out + 80];
	int n = in.n < max_laid_out ? in.n : max_laid_out, anchor = in.anchor;
	std::memcpy(text, in.text, std::size_t(n));
	int now = column_at(text, anchor);
	if (now < in.anchor_col) {
		int d = in.anchor_col - now;
		std::memmove(text + anchor + d, text + anchor, std::size_t(n - anchor));
		std::memset(text + anchor, ' ', std::size_t(d));
		n += d;
		anchor += d;
		now += d;
	} else if (now > in.anchor_col) {
		// The blanks outside constants before it, which mean nothing; the
		// nearest go first.
		bool outside[max_laid_out + 80];
		Constant st = in.st;
		for (int j = in.from; j < anchor; j++) {
			bool opening = !in_constant(st);
			outside[j] = step_constant(st, text, j) && opening;
		}
		for (int j = anchor - 1; j >= in.from && now > in.anchor_col; j--) {
			if (text[j] != ' ' || !outside[j])
				continue;
			std::memmove(text + j, text + j + 1, std::size_t(n - j - 1));
			n--;
			anchor--;
			now--;
		}
	}
	if (now == in.anchor_col)
		return lay_out(text, n, in.from, in.st, in, SeqOn::first_line, true, write);
	// Broken before it: what stands before it, then the constant's line,
	// which takes the sequence field: behind column 72 it stands in the
	// constant as it did in the input.
	int lines = lay_out(text, anchor, in.from, in.st, in, SeqOn::none, false, write) + 1;
	if (write) {
		char line[max_laid_out + 80];
		std::memcpy(line, mark_line, 6);
		int k = 6;
		while (k < in.anchor_col - 1)
			line[k++] = ' ';
		std::memcpy(line + k, text + anchor, std::size_t(n - anchor));
		put_line(line, k + n - anchor, in, true, true);
	}
	return lines;
}

} // namespace

int text_end(const char *p, int from, int to, Constant st)
{
	int last = 0;
	for (int j = 0; j < to; j++) {
		bool outside = j < from || step_constant(st, p, j);
		if (st.comment)
			break;
		if (!is_blank(p[j]) || !outside || in_constant(st))
			last = j + 1;
	}
	return last;
}

bool ends_by_72(const char *text, int n, int from, Constant st)
{
	return short_enough(n) || last_sig_column(text, n, from, st) <= last_column;
}

int continuations_for(const LaidOut &line) { return lay_out(line, false); }

void write_laid_out(const LaidOut &line) { lay_out(line, true); }

int open_constant_start(const char *p, int from, int n, Constant st)
{
	int start = in_constant(st) ? from : -1;
	for (int j = from; j < n; j++) {
		if (!in_constant(st)) {
			if (p[j] == '!')
				return -1; // a comment: nothing goes on behind it
			start = -1;
		}
		bool was = in_constant(st);
		step_constant(st, p, j);
		if (!was && in_constant(st)) {
			start = j;
			// A Hollerith constant begins with its count.
			if (st.hollerith > 0)
				while (start > from && (is_digit(p[start - 1]) || p[start - 1] == ' '))
					start--;
		}
	}
	return in_constant(st) ? start : -1;
}

} // namespace looplab
