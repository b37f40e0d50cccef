#include "rewrite.h"

#include <array>
#include <cstring>

#include "labels.h"
#include "layout.h"
#include "output.h"
#include "statements.h"

namespace looplab {

namespace {

// The numbers 0 to 9999 as "%5d" gives them: label_field[n] is
// right-aligned in five columns, and its digits begin at 5 - width.
constexpr std::array<std::array<char, 5>, max_label + 1> make_fields()
{
	std::array<std::array<char, 5>, max_label + 1> t{};
	for (int n = 0; n <= max_label; n++) {
		std::array<char, 5> &f = t[std::size_t(n)];
		for (char &c : f)
			c = ' ';
		int k = 4;
		for (int v = n;; v /= 10) {
			f[std::size_t(k--)] = char('0' + v % 10);
			if (v < 10)
				break;
		}
	}
	return t;
}
constexpr std::array<std::array<char, 5>, max_label + 1> label_field = make_fields();

// Label n, 1 to wide_label, as "%5d" gives it: its five characters, in
// the table or written into room; *digits gets how many digits it has.
// Five digits fill the field.
const char *label_field_of(int32_t n, char *room, int *digits)
{
	if (n <= max_label) {
		*digits = n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1;
		return label_field[std::size_t(n)].data();
	}
	for (int k = 4; k >= 0; k--, n /= 10)
		room[k] = char('0' + n % 10);
	*digits = 5;
	return room;
}

// A rewritten line is at most this many characters longer than its piece.
constexpr int max_growth = 16;
// Short parts of a line are copied as one block of this many characters,
// the characters behind them included, where they may be read: the room
// behind the line in the output buffer takes what is not the line's.
constexpr int part_block = 32;

// The position of the first character of the n at p that stands past
// column 72, or n.
int past_field(const char *p, int n)
{
	int col = 0;
	for (int j = 0; j < n; j++) {
		col = p[j] == '\t' && col < 6 ? 6 : col + 1;
		if (col > last_column)
			return j;
	}
	return n;
}

// The position behind the statement's last character that counts for
// column 72 in the n characters at p.
int statement_end(const char *p, int n) { return text_end(p, 0, past_field(p, n), Constant()); }

// An output line put together from parts straight in the output buffer,
// then written in one go.
struct Line {
	char *const start = reserve(max_piece + max_growth + part_block + last_column);
	char *end = start;
	// Where the rest of the input line began in the input and in the output,
	// and where what stood past column 72 begins in both, -1 when nothing.
	int tail_in = -1, tail_out = -1;
	int beyond_in = -1, beyond_out = -1;

	void add(const char *p, int n)
	{
		copy_small(end, p, n);
		end += n;
	}
	// The width digits of a label (label_field_of): four bytes copied at
	// once, which lie in its table or its room, then the fifth.
	void add_digits(const char *digits, int width)
	{
		std::memcpy(end, digits, 4);
		if (width > 4)
			end[4] = digits[4];
		end += width;
	}
	// The n characters of src from position k.
	void add_part(const Source &src, int k, int n)
	{
		if (n <= part_block && src.p + k + part_block <= src.limit)
			std::memcpy(end, src.p + k, part_block);
		else
			std::memcpy(end, src.p + k, std::size_t(n));
		end += n;
	}
	// What copy_to_brace(k) writes: the rest of the text with the brace
	// cut; where what stood past column 72 (a sequence field) begins.
	void add_tail(const Source &src, int k)
	{
		tail_in = k;
		tail_out = chars();
		int cut = src.cut(k);
		if (cut > last_column - 8 || src.p[0] == '\t') {
			// (Blanks alone there are none.)
			int beyond = past_field(src.p, cut), last = cut;
			while (last > beyond && is_blank(src.p[last - 1]))
				last--;
			if (beyond < last && beyond >= k) {
				// It keeps its columns where blanks before it give room, or
				// blanks go in where the line moved left (by columns: a TAB
				// in columns 1 to 6 may have become blanks).
				int d = (tail_out > 0 ? column_at(start, tail_out - 1) : 0) + 1 -
				        column_at(src.p, k);
				// (The blanks of a constant are part of it.)
				int room = beyond, stmt = statement_end(src.p, cut);
				while (room > k && room > stmt && room > beyond - d && src.p[room - 1] == ' ')
					room--;
				add_part(src, k, room - k);
				for (int pad = (beyond - room) - d; pad > 0; pad--)
					add(" ", 1);
				beyond_in = beyond;
				beyond_out = chars();
				k = beyond;
			}
		}
		add_part(src, k, cut - k);
		if (cut < src.len)
			add(src.end(), int(std::strlen(src.end())));
	}
	// The position in the line of position k of src, in its tail.
	int out_of(int k) const
	{
		return beyond_in >= 0 && k >= beyond_in ? beyond_out + (k - beyond_in)
		                                       : tail_out + (k - tail_in);
	}
	int chars() const { return int(end - start); }
	bool ends_line() const { return end > start && end[-1] == '\n'; }
	void write() const { commit(std::size_t(chars())); }

	// Parts are mostly a few characters long: copy those without a call.
	static void copy_small(char *to, const char *from, int n)
	{
		if (n > 16) {
			std::memcpy(to, from, std::size_t(n));
		} else if (n >= 8) {
			std::memcpy(to, from, 8);
			std::memcpy(to + n - 8, from + n - 8, 8);
		} else if (n >= 4) {
			std::memcpy(to, from, 4);
			std::memcpy(to + n - 4, from + n - 4, 4);
		} else if (n >= 2) {
			std::memcpy(to, from, 2);
			std::memcpy(to + n - 2, from + n - 2, 2);
		} else if (n == 1) {
			*to = *from;
		}
	}

	// Whether a character of src's statement that stood by column 72
	// stands past it in the rewrite: its last one, or the last of what the
	// rewrite put before the rest of the line.
	bool pushed_past(const Source &src) const
	{
		// A line reaches at most 5 columns further than it has characters.
		if (chars() + 5 <= last_column)
			return false;
		int e = statement_end(src.p, src.cut(0));
		if (e == 0)
			return false;
		int at = e - 1 >= tail_in ? tail_out + (e - 1 - tail_in) : tail_out - 1;
		return at >= 0 && column_at(start, at) > last_column;
	}
};

[[gnu::noinline, gnu::cold]] void report_past(long line_no)
{
	say_line("Line ", line_no, " extends past column 72\n");
}

// Where a "!" comment begins on the line of src, reading from position
// from outside constants, -1 when none does.
[[gnu::noinline]] int comment_in(const Source &src, int from)
{
	int cut = src.cut(from);
	if (!std::memchr(src.p + from, '!', std::size_t(cut - from)))
		return -1;
	Constant st;
	for (int j = from; j < cut; j++) {
		if (src.p[j] == '!' && !in_constant(st))
			return j;
		step_constant(st, src.p, j);
	}
	return -1;
}

// Where a constant that the line of src leaves open begins on it, when a
// continuation line goes on with it: the blanks up to column 72 are part
// of it, so its columns are kept. -1 when there is none.
[[gnu::noinline]] int open_at_end(const Source &src, int from)
{
	int cut = src.cut(from);
	Field f = field_of(src.p, src.len);
	int to = f.to < cut ? f.to : cut;
	if (from < f.from)
		from = f.from;
	bool marks = false;
	for (int j = from; j < to && !marks; j++)
		marks = is_constant_mark(src.p[j]);
	if (!marks)
		return -1;
	int a = open_constant_start(src.p, from, to, Constant());
	return a >= 0 && goes_on(src) ? a : -1;
}

// The rewrite of the line in src, put together in l, written again laid
// out: a statement pushed past column 72 goes on onto a continuation line,
// a sequence field stays in column 73 on, a constant open at the line's end
// at anchor (in l; its column in src anchor_col) keeps its columns. Where
// the statement would take more continuation lines than it may, l is
// written as it stands, with the report of a line past column 72.
[[gnu::noinline, gnu::cold]] void lay_out_again(const Line &l, const Source &src, bool past,
                                                int comment, int anchor, int anchor_col)
{
	char text[max_laid_out];
	int n = l.chars() < max_laid_out ? l.chars() : max_laid_out;
	std::memcpy(text, l.start, std::size_t(n));
	const char *eol = "";
	if (n > 0 && text[n - 1] == '\n') {
		eol = n > 1 && text[n - 2] == '\r' ? "\r\n" : "\n";
		n -= int(std::strlen(eol));
	}
	// A "!" comment goes behind the first line's text as it stood; else
	// what stood past column 72 is written from column 73 again, the
	// blanks behind the statement but those of a constant open there
	// going.
	int rest = comment >= 0 && comment < n                 ? comment
	           : l.beyond_out >= 0 && l.beyond_out < n ? l.beyond_out
	                                                     : n;
	int from = field_of(text, rest).from;
	int stmt = anchor < 0 ? text_end(text, from, rest, Constant()) : rest;
	if (comment >= 0 && comment < n)
		rest = stmt; // the blanks before the comment go with it
	LaidOut line{text, stmt, from, Constant()};
	line.eol = eol;
	if (rest < n) {
		line.seq = text + rest;
		line.seq_n = n - rest;
		line.seq_at_73 = comment < 0;
	}
	line.anchor = anchor;
	line.anchor_col = anchor_col;
	if (past && src.continuations + continuations_for(line) > max_continuations) {
		l.write();
		report_past(src.line_no);
		return;
	}
	write_laid_out(line);
}

// Writes a rewrite of the line in src: as it stands where nothing of the
// statement that stood by column 72 stands past it now, what stood past
// column 72 keeps its columns and no constant open at the line's end has
// moved; else laid out again.
[[gnu::always_inline]] inline void write_checked(const Line &rewritten, const Source &src)
{
	bool past = rewritten.pushed_past(src);
	bool moved = rewritten.beyond_out >= 0 &&
	             column_at(rewritten.start, rewritten.beyond_out) !=
	                 column_at(src.p, rewritten.beyond_in);
	// What stands behind a "!" comment is no sequence field: it stays
	// behind the statement as it stood.
	int comment = -1;
	if ((moved || past) && rewritten.tail_in >= 0) {
		int bang = comment_in(src, rewritten.tail_in);
		// (Past column 72 a "!" begins no comment: it is part of what
		// stands there.)
		if (bang >= 0 && rewritten.beyond_in >= 0 && bang >= rewritten.beyond_in)
			bang = -1;
		if (bang >= 0) {
			comment = rewritten.out_of(bang);
			if (rewritten.beyond_in >= bang)
				moved = false;
		}
	}
	int anchor = -1, anchor_col = 0;
	if (src.may_go_on && rewritten.tail_in >= 0) {
		int a = open_at_end(src, rewritten.tail_in);
		if (a >= 0) {
			anchor = rewritten.out_of(a);
			anchor_col = column_at(src.p, a);
			moved |= column_at(rewritten.start, anchor) != anchor_col;
		}
	}
	// (A line longer than a piece has its rest written behind this one,
	// as it stands.)
	if ((!past && !moved) || rest_follows(src)) {
		rewritten.write();
		if (past)
			report_past(src.line_no);
		return;
	}
	lay_out_again(rewritten, src, past, comment, anchor, anchor_col);
}

} // namespace

void write_continue(int32_t number, const Source &src, int i, int tail)
{
	char room[5];
	int digits;
	const char *field = number < 0 ? "     " : label_field_of(number, room, &digits);
	Line l;
	l.add(field, 5);
	if (i <= 5) {
		l.add(" ", 1); // CONTINUE must not start in column 6, a continuation mark
	} else if (src.p[5] == '0') {
		l.add(" ", 1); // the 0 that marked an initial line, next to a label
		l.add_part(src, 6, i - 6);
	} else {
		l.add_part(src, 5, i - 5);
	}
	l.add("CONTINUE", 8);
	l.add_tail(src, tail);
	write_checked(l, src);
}

int32_t write_labelled_end(const Source &src, int s, int tail, int32_t n, bool rest_follows)
{
	Line first;
	first.add_part(src, 0, s);
	first.add("CONTINUE", 8);
	first.add_tail(src, tail);
	write_checked(first, src);
	if (!first.ends_line() && rest_follows)
		return n;
	put_closing_line(n, src.end());
	return 0;
}

void put_closing_lines(Closing &c, const char *eol)
{
	if (c.end > 0)
		put_closing_line(c.end, eol);
	if (c.exit > 0)
		put_closing_line(c.exit, eol);
	c = Closing();
}

void put_closing_line(int32_t n, const char *eol)
{
	if (!at_line_start())
		put_char('\n');
	char room[5];
	int digits;
	put(label_field_of(n, room, &digits), 5);
	put(" CONTINUE", 9);
	put_text(eol);
}

void put_as_comment_line(const char *p, int n)
{
	put_char('C');
	if (p[0] == '\t')
		put(p, std::size_t(n));
	else if (n > 1)
		put(p + 1, std::size_t(n - 1));
}

void comment_out(const char *p, std::size_t extent, bool f77)
{
	std::size_t at = 0;
	while (at < extent) {
		const void *nl = std::memchr(p + at, '\n', extent - at);
		std::size_t end = nl ? std::size_t(static_cast<const char *>(nl) - p) + 1 : extent;
		int n = before_zero(p + at, int(end - at));
		const char *line = p + at;
		if (n > 0) {
			Field f = field_of(line, n);
			int first = skip_blanks(line, n);
			if (f.kind == LineKind::continuation ||
			    (f77 && line[0] != '#' && kept_as_is(line, n, first))) {
				put_as_comment_line(line, n);
			} else if (line[0] == '*') {
				put_char('C');
				put(line + 1, std::size_t(n - 1));
			} else if (is_comment_mark(line[0]) || kept_as_is(line, n, first)) {
				put(line, std::size_t(n));
			} else {
				// Blanks up to column 72 or up to a remark, which is cut as
				// on any line that is no comment line.
				// (CR LF where the line ends so, else LF.)
				int cut = brace_cut_in(line, n, 0);
				bool whole = std::size_t(n) == end - at;
				put(line, std::size_t(cut));
				if (cut < n)
					put_text(whole && n >= 2 && line[n - 2] == '\r' &&
					                 line[n - 1] == '\n'
					             ? "\r\n"
					             : "\n");
			}
		}
		at = end;
	}
}

void write_labelled_do(const Source &src, int k, int32_t label)
{
	Line l;
	char room[5];
	int width;
	const char *digits = label_field_of(label, room, &width) + 5;
	digits -= width;
	char behind = src.p[k];
	if (behind == ' ') {
		l.add_part(src, 0, k + 1);
		l.add_digits(digits, width);
	} else {
		l.add_part(src, 0, k);
		l.add(" ", 1);
		l.add_digits(digits, width);
		if (behind != '\n' && behind != '\r' && behind != 0 && k < src.len)
			l.add(" ", 1);
	}
	l.add_tail(src, k);
	write_checked(l, src);
}

int32_t write_split(const Source &src, const Part *parts, int n)
{
	int32_t closing = 0;
	// Each rewritten statement but the first begins a line of its own;
	// the statements between go with the one before them.
	int from = 0; // where the current output line's text begins in src
	int group = 0;
	for (int k = 1; k <= n; k++) {
		if (k < n && parts[k].act.what == Act::none)
			continue;
		// The line of parts group to k - 1: its text up to the ";" before
		// part k, or to the end of the line.
		int to = k < n ? parts[k].start - 1 : src.len;
		std::array<char, 2 * max_piece + 8> text;
		int lead = 0; // blanks written in place of what stood before from
		if (from > 0) {
			int first = from;
			while (first < to && (src.p[first] == ' ' || src.p[first] == '\t'))
				first++;
			lead = column_at(src.p, first) - 1;
			if (lead < 6)
				lead = 6;
			std::memset(text.data(), ' ', std::size_t(lead));
			from = first;
		}
		int length = to - from;
		std::memcpy(text.data() + lead, src.p + from, std::size_t(length));
		int len = lead + length;
		if (k < n) {
			const char *end = src.end();
			std::size_t e = std::strlen(end);
			std::memcpy(text.data() + len, end, e);
			len += int(e);
		}
		text[std::size_t(len)] = 0;
		Source line{text.data(), len, text.data() + text.size(), k == n && src.brace,
		            false, src.line_no};
		// Positions of src from `from` on stand shift further on in line.
		int shift = lead - from;
		const Part &head = parts[group];
		switch (head.act.what) {
		case Act::do_label:
			write_labelled_do(line, head.st.after_keyword + shift, head.act.n);
			break;
		case Act::end:
			write_continue(head.act.n, line, head.st.keyword + shift,
			               head.st.after_keyword + shift);
			break;
		case Act::labelled_end:
			closing = write_labelled_end(line, head.st.keyword + shift,
			                             head.st.after_keyword + shift, head.act.n,
			                             k == n && rest_follows(src));
			break;
		case Act::none:
			copy_to_brace(line, 0);
			break;
		}
		if (k < n) {
			from = parts[k].start;
			group = k;
		}
	}
	return closing;
}

std::size_t write_part(const Source &src, const Part &part, Closing &closing)
{
	switch (part.act.what) {
	case Act::do_label:
		write_labelled_do(src, part.st.after_keyword, part.act.n);
		return 0;
	case Act::end:
		write_continue(part.act.n, src, part.st.keyword, part.st.after_keyword);
		break;
	case Act::labelled_end:
		closing.end = write_labelled_end(src, part.st.keyword, part.st.after_keyword, part.act.n,
		                                 rest_follows(src));
		break;
	case Act::none:
		copy_to_brace(src, 0);
		return 0;
	}
	return part.st.kind == Kind::end_do && part.st.continuation_lines > 0 ? part.st.extent : 0;
}

namespace {

// The lines behind the initial line of the statement in src (read from
// at), from offset from of src.after on, written as they stand: comment
// lines as comment lines are, continuation lines up to their remark.
void put_lines_behind(const Source &src, int at, std::size_t from, Statement &w)
{
	read_statement(src, at, w);
	const char *p = src.after + from, *end = src.after + src.after_len;
	while (p < end) {
		const void *nl = std::memchr(p, '\n', std::size_t(end - p));
		const char *e = nl ? static_cast<const char *>(nl) + 1 : end;
		int n = int(e - p);
		int cut = n;
		for (int k = 1; k < w.count; k++) {
			const StatementLine &l = w.lines[std::size_t(k)];
			if (l.p == p && l.kind == LineKind::continuation && l.cut < l.n)
				cut = l.cut;
		}
		if (cut < n) {
			put(p, std::size_t(cut));
			put_text(line_end_of(p, n));
		} else if (p[0] == '*') {
			put_char('C');
			put(p + 1, std::size_t(n - 1));
		} else {
			put(p, std::size_t(n));
		}
		p = e;
	}
}

} // namespace

void write_parted(const Source &src, Split77 &sp, const Part *parts, Statement &w,
                  Closing &closing, std::size_t *taken)
{
	for (int k = 0; k < sp.n; k++) {
		Source ps = part_source(src, sp, k);
		const Part &part = parts[k];
		std::size_t extent = write_part(ps, part, closing);
		comment_out(ps.after, extent);
		put_lines_behind(ps, part.start, extent, w);
	}
	*taken = parted_extent(src, sp);
}

} // namespace looplab
