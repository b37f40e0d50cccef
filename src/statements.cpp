#include "statements.h"

#include <cstring>

namespace looplab {

namespace {

// Characters of the line at p, n at most, before its line end and any
// zero byte.
int text_length(const char *p, int n)
{
	n = before_zero(p, n);
	while (n > 0 && (p[n - 1] == '\n' || p[n - 1] == '\r'))
		n--;
	return n;
}

} // namespace

Field field_of(const char *p, int n)
{
	n = text_length(p, n);
	Field f{LineKind::comment, 0, 0, 6, 0};
	if (n == 0 || is_comment_mark(p[0]) || p[0] == '#')
		return f;
	int first = skip_blanks(p, n);
	if (first == n)
		return f;
	int tab = -1;
	for (int q = 0; q < n && q < 6; q++)
		if (p[q] == '\t') {
			tab = q;
			break;
		}
	if (p[first] == '!' && (first != 5 || tab >= 0))
		return f;
	// Columns 1 to 5, up to a TAB.
	int field_end = tab >= 0 ? tab : (n < 5 ? n : 5);
	long label = 0;
	for (int q = 0; q < field_end; q++) {
		if (is_digit(p[q])) {
			if (label >= 0 && label < 100000)
				label = label * 10 + (p[q] - '0');
		} else if (p[q] != ' ') {
			label = -1;
		}
	}
	f.label = label;
	if (tab >= 0) {
		// TAB format: a digit from 1 to 9 behind the TAB marks a
		// continuation line, and the TAB stands for columns 1 to 6.
		f.from = tab + 1;
		if (f.from < n && p[f.from] >= '1' && p[f.from] <= '9') {
			f.kind = LineKind::continuation;
			f.from++;
		} else {
			f.kind = LineKind::initial;
		}
		// The field runs from column 7, behind the continuation digit
		// where there is one, to column 72.
		int last = f.from + (last_column - 6);
		f.to = n < last ? n : last;
		f.cols_at_to = 6 + (f.to - f.from);
		return f;
	}
	// Anything but a blank or a zero in column 6 marks a continuation.
	f.kind = n > 5 && !is_blank(p[5]) && p[5] != '0' ? LineKind::continuation
	                                                  : LineKind::initial;
	f.from = n < 6 ? n : 6;
	f.to = n < last_column ? n : last_column;
	f.cols_at_to = f.to > 6 ? f.to : 6;
	return f;
}

namespace {

// The start of the line that ends right before the line start at, behind
// low.
std::size_t line_before(const char *data, std::size_t low, std::size_t at)
{
	std::size_t start = at - 1;
	while (start > low && data[start - 1] != '\n')
		start--;
	return start;
}

Field field_between(const char *data, std::size_t start, std::size_t end)
{
	std::size_t n = end - start;
	return field_of(data + start, n > std::size_t(max_piece) ? max_piece : int(n));
}

} // namespace

Behind initial_behind(const char *data, std::size_t low, std::size_t from, int raw)
{
	Behind b;
	if (field_of(data + from, raw).kind != LineKind::comment)
		return b;
	std::size_t at = from;
	for (int k = 0; k < 48 && at > low; k++) {
		std::size_t start = line_before(data, low, at);
		if (field_between(data, start, at).kind == LineKind::initial) {
			const char *p = data + start;
			b.at = long(start);
			const void *nl = std::memchr(p, '\n', from - start);
			b.raw = int(static_cast<const char *>(nl) - p) + 1;
			b.lines = count_newlines(p, from - start);
			return b;
		}
		at = start;
	}
	return b;
}

[[gnu::noinline]] bool goes_on_behind(const char *p, int raw, const char *end)
{
	return !next_is_initial(after_line(p, raw, end));
}

std::size_t before_trailing_comments(const char *data, std::size_t low, std::size_t at,
                                     std::size_t end)
{
	// A comment line at at counts too.
	bool comments = false;
	if (at < end) {
		const void *nl = std::memchr(data + at, '\n', end - at);
		std::size_t line_end =
		    nl ? std::size_t(static_cast<const char *>(nl) - data) + 1 : end;
		comments = field_between(data, at, line_end).kind == LineKind::comment;
	}
	std::size_t to = at;
	for (int k = 0; k < 48 && to > low; k++) {
		std::size_t start = line_before(data, low, to);
		LineKind kind = field_between(data, start, to).kind;
		if (kind != LineKind::comment)
			return comments && kind == LineKind::initial ? start : at;
		comments = true;
		to = start;
	}
	return at;
}

[[gnu::noinline]] bool open_at(const Input &in, const char *p, int raw, Constant &st, int *from,
                               bool *known)
{
	if (known)
		*known = false;
	Field f = field_of(p, raw);
	if (f.kind != LineKind::continuation)
		return false;
	const char *low = std::size_t(p - in.data) > look_back ? p - look_back : in.data;
	bool first_byte = low == in.data && from_first_byte(in);
	// Back over continuation and comment lines to the initial line.
	const char *q = p;
	for (;;) {
		if (q == low)
			return false;
		const char *s = q - 1;
		while (s > low && s[-1] != '\n')
			s--;
		if (s == low && !first_byte)
			return false; // where it begins lies farther back
		int n = q - s > max_piece ? max_piece : int(q - s);
		q = s;
		if (field_of(s, n).kind == LineKind::initial)
			break;
	}
	st = open_constant(q, std::size_t(p - q));
	*from = f.from;
	if (known)
		*known = true;
	return st.quote != 0 || st.hollerith > 0;
}

Constant open_constant(const char *p, std::size_t n)
{
	Constant st;
	std::size_t at = 0;
	while (at < n) {
		const void *nl = std::memchr(p + at, '\n', n - at);
		std::size_t end = nl ? std::size_t(static_cast<const char *>(nl) - p) + 1 : n;
		const char *line = p + at;
		int length = end - at > std::size_t(max_piece) ? max_piece : int(end - at);
		at = end;
		Field f = field_of(line, length);
		if (f.kind == LineKind::comment)
			continue;
		if (f.kind == LineKind::initial)
			st = Constant();
		int j = f.from;
		for (; j < f.to; j++) {
			if (st.quote == 0 && st.hollerith == 0 && (line[j] == '{' || line[j] == '!'))
				break;
			step_constant(st, line, j);
		}
		// A Hollerith constant goes on over the blanks up to column 72.
		if (j == f.to && st.hollerith > 0) {
			long pad = last_column - f.cols_at_to;
			st.hollerith = st.hollerith > pad ? st.hollerith - pad : 0;
		}
	}
	return st;
}

namespace {

// The significant characters kept of a statement for the keyword tests.
constexpr int kept = 80;

// The reading of one statement over its lines.
struct Reading {
	const Source &src;
	// The line being read: its text and field.
	const char *lp;
	int j, to, cols_at_to;
	int line = 0; // 0 for the initial line, then each continuation line
	// Where the next line starts in src.after.
	std::size_t next = 0;

	// The significant characters: blanks outside constants dropped,
	// letters folded; each character of a constant counts as a quote.
	char sig[kept];
	int sig_line[kept], sig_at[kept];
	int count = 0;

	// What the statement holds outside constants and parentheses.
	int eq = -1, comma_after_eq = -1, colon = -1;
	int first_open = -1, first_close = -1, depth = 0;
	int end = -1;

	// Constants being read: a quote, or the characters left of a
	// Hollerith constant.
	char quote = 0;
	long hollerith = 0;
	// For telling a Hollerith constant: the value of the digits just read
	// (-1 when the last significant character was no digit), what stood
	// before them, and whether a "*" was a repeat count.
	long digits = -1;
	char before_digits = 0, last = 0;
	bool last_was_letter = false, letter_before_dot = false;
	bool repeat_star = false, digits_after_repeat = false;
	bool digits_after_dot_op = false;

	explicit Reading(const Source &s) : src(s) {}

	void add(char c, int at)
	{
		if (count < kept) {
			sig[count] = c;
			sig_line[count] = line;
			sig_at[count] = at;
		}
		count++;
	}

	bool hollerith_here() const
	{
		if (digits <= 0)
			return false;
		switch (before_digits) {
		case '(':
		case ',':
		case '/':
		case '=':
			return true;
		case '*':
			return digits_after_repeat;
		case '.':
			return digits_after_dot_op;
		default:
			return false;
		}
	}

	// A significant character outside constants.
	void take(char c, int at)
	{
		char u = uppercase(c);
		if (is_digit(u)) {
			if (digits < 0) {
				before_digits = last;
				digits_after_repeat = last == '*' && repeat_star;
				digits_after_dot_op = last == '.' && letter_before_dot;
				digits = 0;
			}
			if (digits < 100000)
				digits = digits * 10 + (u - '0');
		} else {
			if (u == 'H' && hollerith_here()) {
				hollerith = digits;
				digits = -1;
				add(u, at);
				last = u;
				return;
			}
			if (u == '*')
				repeat_star = digits > 0 && (before_digits == '/' || before_digits == ',');
			if (u == '.')
				letter_before_dot = last_was_letter;
			digits = -1;
		}
		last_was_letter = is_letter(u);
		last = u;
		if (u == '(') {
			if (depth++ == 0 && first_open < 0)
				first_open = count;
		} else if (u == ')') {
			if (depth > 0 && --depth == 0 && first_close < 0)
				first_close = count;
		} else if (depth == 0) {
			if (u == '=' && eq < 0)
				eq = count;
			else if (u == ',' && eq >= 0 && comma_after_eq < 0)
				comma_after_eq = count;
			else if (u == ':' && colon < 0)
				colon = count;
		}
		add(u, at);
	}

	// Reads the field of the current line from j; returns false when a
	// ";" ended the statement.
	bool read_field()
	{
		for (; j < to; j++) {
			char c = lp[j];
			if (quote) {
				if (c == quote)
					quote = 0;
				add('\'', j);
				continue;
			}
			if (hollerith > 0) {
				hollerith--;
				add('\'', j);
				continue;
			}
			if (is_blank(c))
				continue;
			if (c == '!' || c == '{')
				break; // a comment or a remark to the end of the line
			if (c == '\'' || c == '"') {
				quote = c;
				digits = -1;
				last = '\'';
				last_was_letter = false;
				add('\'', j);
				continue;
			}
			if (c == ';') {
				end = j;
				return false;
			}
			take(c, j);
		}
		// A Hollerith constant goes on over the blanks up to column 72.
		if (hollerith > 0) {
			long pad = last_column - cols_at_to;
			hollerith = hollerith > pad ? hollerith - pad : 0;
		}
		return true;
	}

	// Moves on to the statement's next continuation line; false when
	// there is none. Comment lines between are passed over.
	bool next_line(Judged &out)
	{
		const char *a = src.after;
		std::size_t n = src.after_len;
		while (next < n) {
			const void *nl = std::memchr(a + next, '\n', n - next);
			std::size_t end = nl ? std::size_t(static_cast<const char *>(nl) - a) + 1 : n;
			if (!nl && !src.complete) {
				out.known = false;
				return false;
			}
			std::size_t length = end - next;
			int head = length > std::size_t(max_piece) ? max_piece : int(length);
			Field f = field_of(a + next, head);
			if (f.kind == LineKind::initial)
				return false;
			std::size_t start = next;
			next = end;
			if (f.kind == LineKind::comment)
				continue;
			line++;
			lp = a + start;
			j = f.from;
			to = f.to;
			cols_at_to = f.cols_at_to;
			out.continuation_lines = line;
			out.extent = end;
			return true;
		}
		if (!src.complete)
			out.known = false;
		return false;
	}

	bool is(int k, const char *word) const
	{
		for (; *word; word++, k++)
			if (k >= count || k >= kept || sig[k] != *word)
				return false;
		return true;
	}
};

} // namespace

Judged judge(const Source &src, int from)
{
	Judged out;
	Reading r(src);
	Field f = field_of(src.p, src.len);
	r.lp = src.p;
	r.j = from;
	r.to = f.to > from ? f.to : from;
	r.cols_at_to = f.cols_at_to;
	// A first line longer than a piece goes on in src.after up to its
	// newline; what lies there is past column 72.
	if (src.after_len > 0 && src.after[-1] != '\n') {
		const void *nl = std::memchr(src.after, '\n', src.after_len);
		if (nl)
			r.next = std::size_t(static_cast<const char *>(nl) - src.after) + 1;
		else
			r.next = src.after_len;
	}
	out.line_rest = r.next;
	while (r.read_field() && r.next_line(out)) {
	}
	out.end = r.end >= 0 && r.line == 0 ? r.end : -1;

	// A construct name: a name and ":" at the start.
	int s = 0;
	if (r.colon > 0 && r.colon < kept && is_letter(r.sig[0])) {
		int k = 1;
		while (k < r.colon && is_name_char(r.sig[k]))
			k++;
		if (k == r.colon) {
			out.named = true;
			s = k + 1;
		}
	}
	auto on_first_line = [&](int k) { return k < kept && k < r.count && r.sig_line[k] == 0; };

	if (r.is(s, "DO")) {
		int k = s + 2;
		long label = 0;
		while (k < r.count && k < kept && is_digit(r.sig[k])) {
			if (label < 100000)
				label = label * 10 + (r.sig[k] - '0');
			k++;
		}
		out.zero_label = k > s + 2 && label == 0;
		if (k < r.count && k < kept && r.sig[k] == ',')
			k++;
		bool loop = false;
		// The loop variable: a name right before the "=".
		int v = k;
		if (v < kept && v < r.count && is_letter(r.sig[v]))
			while (v < r.eq && v < kept && is_name_char(r.sig[v]))
				v++;
		if (r.eq > k && v == r.eq && r.comma_after_eq > r.eq) {
			out.form = DoForm::counted;
			loop = true;
		} else if (r.count == k && r.eq < 0) {
			out.form = DoForm::bare;
			loop = true;
		} else if (r.is(k, "WHILE(") && r.first_open == k + 5 && r.first_close == r.count - 1 &&
		           r.eq < 0) {
			out.form = DoForm::cond;
			loop = true;
		} else if (r.is(k, "CONCURRENT(") && r.first_open == k + 10 &&
		           r.first_close == r.count - 1) {
			out.form = DoForm::concurrent;
			loop = true;
		}
		if (loop) {
			out.kind = Kind::do_loop;
			out.do_label = label;
			out.keyword = on_first_line(s) ? r.sig_at[s] : -1;
			out.after_keyword = on_first_line(s + 1) ? r.sig_at[s + 1] + 1 : -1;
		}
		return out;
	}
	if (r.is(s, "ENDDO")) {
		int k = s + 5;
		while (k < r.count && k < kept && is_name_char(r.sig[k]))
			k++;
		if (k == r.count && !out.named) {
			out.kind = Kind::end_do;
			out.named = k > s + 5;
			out.keyword = on_first_line(s) ? r.sig_at[s] : -1;
			// When the keyword runs on onto a continuation line, the
			// initial line's part of it ends at its last letter there.
			int last = s + 4;
			while (last > s && !on_first_line(last))
				last--;
			out.after_keyword = on_first_line(last) ? r.sig_at[last] + 1 : -1;
			out.runs_on = last < s + 4;
		}
		return out;
	}
	if (s == 0 && !out.named && r.eq < 0 && (r.is(0, "SUBROUTINE") || r.is(0, "FUNCTION")))
		out.kind = Kind::routine;
	return out;
}

} // namespace looplab
