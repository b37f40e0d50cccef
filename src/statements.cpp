#include "statements.h"

#include <cstring>

#include "block_scan.h"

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
	Field f{LineKind::comment, 0, 0, 6, 0};
	// (A comment line by its first character is told before its length,
	// which looks for a zero byte.)
	if (n == 0 || is_comment_mark(p[0]) || p[0] == '#')
		return f;
	// Six SPACEs, the commonest start of a line: no label, no TAB before
	// the statement, an initial line unless nothing but a comment follows.
	if (n >= 8 && six_spaces(p)) {
		n = text_length(p, n);
		int first = 6 + skip_blanks(p + 6, n - 6);
		if (first == n || first + 1 > last_column || p[first] == '{' || p[first] == '!')
			return f;
		int to = n < last_column ? n : last_column;
		return Field{LineKind::initial, 6, to, to > 6 ? to : 6, 0};
	}
	n = text_length(p, n);
	if (n == 0)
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
	// Blanks alone up to column 72 make a comment line, whatever stands
	// past it, and so do blanks up to a remark in the statement field,
	// which is cut. (One in columns 1 to 6 leaves them as they mark it.)
	int col = tab >= 0 && tab < first ? 6 + (first - tab) : first + 1;
	if (col > last_column || (p[first] == '{' && col > 6))
		return f;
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
		if (plainly_initial(data + start, data + at) ||
		    field_between(data, start, at).kind == LineKind::initial) {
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

[[gnu::noinline]] bool goes_on(const char *p, int raw, const char *end)
{
	return goes_on(after_line(p, raw, end));
}

const char *behind_comment_lines(const char *q, const char *end, const char **reached)
{
	if (end - q > comment_window)
		end = q + comment_window;
	while (q < end) {
		// (Most comment lines are told by their first character.)
		q = past_marked_lines(q, end);
		if (q >= end)
			break;
		const char *nl = static_cast<const char *>(std::memchr(q, '\n', std::size_t(end - q)));
		if (!nl)
			break;
		if (!is_comment_mark(*q) && *q != '#') {
			int n = int(nl - q) + 1;
			if (plainly_initial(q, end) ||
			    field_of(q, n > max_piece ? max_piece : n).kind != LineKind::comment)
				return q;
		}
		q = nl + 1;
	}
	if (reached)
		*reached = q;
	return nullptr;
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
	// A blank or 0 in column 6 with no TAB before it: no continuation line.
	if (raw > 5 && (p[5] == ' ' || p[5] == '0') && p[0] != '\t' && p[1] != '\t' &&
	    p[2] != '\t' && p[3] != '\t' && p[4] != '\t')
		return false;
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

} // namespace looplab
