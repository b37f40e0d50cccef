#include "rewrite.h"

#include <array>
#include <cstring>

#include "labels.h"
#include "output.h"
#include "statements.h"

namespace looplab {

namespace {

// The numbers 0 to 9999 as "%5d" gives them, made once: label_field[n]
// is right-aligned in five columns, and its digits begin at 5 - width.
std::array<std::array<char, 5>, max_label + 1> label_field;
bool fields_made = false;

void make_fields()
{
	for (int n = 0; n <= max_label; n++) {
		std::array<char, 5> &f = label_field[n];
		f.fill(' ');
		int k = 4;
		for (int v = n;; v /= 10) {
			f[k--] = char('0' + v % 10);
			if (v < 10)
				break;
		}
	}
	fields_made = true;
}

int digits_in(int n) { return n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1; }


// A rewritten line is at most this many characters longer than its piece.
constexpr int max_growth = 16;
// Short parts of a line are copied as one block of this many characters,
// the characters behind them included, where they may be read: the room
// behind the line in the output buffer takes what is not the line's.
constexpr int part_block = 32;

// An output line put together from parts straight in the output buffer,
// then written in one go and measured for where its last non-blank
// character stands.
struct Line {
	char *const start = reserve(max_piece + max_growth + part_block);
	char *end = start;

	void add(const char *p, int n)
	{
		copy_small(end, p, n);
		end += n;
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
	// What copy_to_brace(k) writes: the rest of the text with the brace cut.
	void add_tail(const Source &src, int k)
	{
		int cut = src.cut(k);
		add_part(src, k, cut - k);
		if (cut < src.len)
			add(src.end(), int(std::strlen(src.end())));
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

	// A line reaches at most 5 columns further than it has characters.
	bool past_last_column() const
	{
		return chars() + 5 > last_column && last_column_of(start, chars()) > last_column;
	}
};

// Reports a rewritten line that reaches past column 72 when the n
// characters at p, the line as it stood, did not.
[[gnu::noinline, gnu::cold]] void report_past(const char *p, int n, long line_no)
{
	if (last_column_of(p, n) <= last_column)
		say_line("Line ", line_no, " extends past column 72\n");
}

// Writes a rewrite of the line in src, and reports it when it reaches past
// column 72 while the line as it stood did not.
[[gnu::always_inline]] inline void write_checked(const Line &rewritten, const Source &src)
{
	bool past = rewritten.past_last_column();
	rewritten.write();
	if (past)
		report_past(src.p, src.cut(0), src.line_no);
}

} // namespace

void start_rewrites()
{
	if (!fields_made)
		make_fields();
}

void write_continue(int32_t number, const Source &src, int i, int tail)
{
	const char *field = number < 0 ? "     " : label_field[number].data();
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

void write_labelled_end(const Source &src, int s, int tail, int32_t n)
{
	Line first;
	first.add_part(src, 0, s);
	first.add("CONTINUE", 8);
	first.add_tail(src, tail);
	write_checked(first, src);
	if (!first.ends_line())
		put_char('\n');
	put(label_field[n].data(), 5);
	put(" CONTINUE", 9);
	put_text(src.end());
}

void comment_out(const char *p, std::size_t extent)
{
	std::size_t at = 0;
	while (at < extent) {
		const void *nl = std::memchr(p + at, '\n', extent - at);
		std::size_t end = nl ? std::size_t(static_cast<const char *>(nl) - p) + 1 : extent;
		int n = before_zero(p + at, int(end - at));
		const char *line = p + at;
		if (n > 0) {
			Field f = field_of(line, n);
			if (f.kind == LineKind::continuation) {
				put_char('C');
				if (line[0] == '\t')
					put(line, std::size_t(n));
				else
					put(line + 1, std::size_t(n - 1));
			} else if (line[0] == '*') {
				put_char('C');
				put(line + 1, std::size_t(n - 1));
			} else {
				put(line, std::size_t(n));
			}
		}
		at = end;
	}
}

void write_labelled_do(const Source &src, int k, int16_t label)
{
	Line l;
	const char *digits = label_field[label].data() + 5 - digits_in(label);
	char behind = src.p[k];
	if (behind == ' ') {
		l.add_part(src, 0, k + 1);
		l.add(digits, digits_in(label));
	} else {
		l.add_part(src, 0, k);
		l.add(" ", 1);
		l.add(digits, digits_in(label));
		if (behind != '\n' && behind != '\r' && behind != 0 && k < src.len)
			l.add(" ", 1);
	}
	l.add_tail(src, k);
	write_checked(l, src);
}

} // namespace looplab
