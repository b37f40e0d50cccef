#include "whole_statement.h"

#include <cstring>

#include "block_scan.h"
#include "loop_control.h"

namespace looplab {

namespace {

// The characters of the line at p, n of them with its line end, before
// that line end; and the line end itself.
int text_of(const char *p, int n, const char **eol)
{
	if (n > 0 && p[n - 1] == '\n') {
		if (n > 1 && p[n - 2] == '\r') {
			*eol = "\r\n";
			return n - 2;
		}
		*eol = "\n";
		return n - 1;
	}
	*eol = "";
	return n;
}

// The line end of the line whose last byte stands before at.
const char *line_end_before(const char *at, std::size_t length)
{
	if (at[-1] != '\n')
		return "";
	return length >= 2 && at[-2] == '\r' ? "\r\n" : "\n";
}

// Whether one of the whole lines from p to end is longer than a piece or
// holds a zero byte: it cannot be written as part of a statement.
bool odd_lines(const char *p, const char *end)
{
	if (std::memchr(p, 0, std::size_t(end - p)))
		return true;
	while (p < end) {
		const char *nl = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
		if (nl - p + 1 > max_piece)
			return true;
		p = nl + 1;
	}
	return false;
}

// The reading of one statement, line by line, into s.
struct Reader {
	const Source &src;
	Statement &s;
	Constant st;       // the constant open, carried from line to line
	int depth = 0;     // parentheses open outside constants
	bool ended = false; // a ";" ended the statement

	void add(char c, int line, int at)
	{
		if (s.count_sig < max_significant) {
			std::size_t k = std::size_t(s.count_sig++);
			s.sig[k] = c;
			s.sig_line[k] = uint8_t(line);
			s.sig_at[k] = int16_t(at);
		} else {
			s.whole = false;
		}
		s.total_sig++;
	}

	// A significant character outside constants, folded.
	void take(char u, int line, int at)
	{
		int k = s.total_sig;
		if (u == '(') {
			if (depth++ == 0 && s.first_open < 0)
				s.first_open = k;
		} else if (u == ')') {
			if (depth > 0 && --depth == 0 && s.first_close < 0)
				s.first_close = k;
		} else if (depth == 0) {
			if (u == '=' && s.eq < 0)
				s.eq = k;
			else if (u == ':' && s.colon < 0)
				s.colon = k;
		}
		add(u, line, at);
	}

	// Reads line number line of the statement, its text at p, from j up
	// to its field's end to (its cut where a remark begins first): its
	// significant characters. Returns where a "!" comment begins on it, -1
	// when none does.
	int read_field(const char *p, int line, int j, int to, int cut, int cols_at_to)
	{
		int stop = cut < to ? cut : to;
		for (; j < stop; j++) {
			char c = p[j];
			if (!in_constant(st) && c == '!') {
				st = Constant(); // nothing goes on behind a comment
				return j;
			}
			// Each character of a constant, its quotes too, counts as a
			// quote.
			bool opens = !in_constant(st) && (c == '\'' || c == '"');
			if (!step_constant(st, p, j) || opens) {
				add('\'', line, j);
				continue;
			}
			if (is_blank(c))
				continue;
			if (c == ';') {
				// Several statements: each is read on its own.
				if (line == 0)
					s.end = j;
				s.whole = false;
				ended = true;
				return -1;
			}
			take(uppercase(c), line, j);
		}
		if (stop < to) {
			st = Constant(); // nor behind a remark
		} else if (st.hollerith > 0) {
			// A Hollerith constant goes on over the blanks up to column 72.
			long pad = last_column - cols_at_to;
			st.hollerith = st.hollerith > pad ? st.hollerith - pad : 0;
		}
		return -1;
	}

	// Keeps the line of raw characters at p (a comment line, or line
	// number line of the statement, whose field is f, to be read from j)
	// among the statement's lines, and reads it.
	void line_of(const char *p, int raw, int line, const Field &f, int j)
	{
		StatementLine *l = nullptr;
		if (s.whole) {
			if (s.count == max_statement_lines) {
				s.whole = false;
			} else {
				l = &s.lines[std::size_t(s.count++)];
				l->p = p;
				l->n = text_of(p, raw, &l->eol);
				l->kind = f.kind;
				l->from = f.from;
				l->to = f.to;
				l->cut = l->n;
				l->bang = -1;
				l->at_from = Constant();
			}
		}
		if (f.kind == LineKind::comment)
			return;
		// The significant characters tell their line by its place among
		// the lines kept; any but 0 for a continuation line not kept.
		if (l)
			line = int(l - s.lines.data());
		else if (line > 255)
			line = 255;
		int n = l ? l->n : raw;
		// A remark begins at the first brace outside constants, read from
		// the line's start unless a constant goes on into its field.
		Constant at_field = st, at = st;
		int cut = in_constant(at) ? cut_from(p, n, f.from, at) : brace_cut_in(p, n, 0);
		int to = line == 0 && f.to < j ? j : f.to;
		int bang = read_field(p, line, j, to, cut, f.cols_at_to);
		if (l) {
			l->at_from = at_field;
			l->cut = cut;
			l->bang = bang;
			s.any_bang |= bang >= 0;
		}
	}
};

} // namespace

int bang_in(const char *p, int from, int to, Constant &st)
{
	for (int j = from; j < to; j++) {
		if (!in_constant(st) && (p[j] == '{' || p[j] == '!'))
			return p[j] == '!' ? j : -1;
		step_constant(st, p, j);
	}
	return -1;
}

bool Statement::is(int k, const char *word) const
{
	for (; *word; word++, k++)
		if (k >= count_sig || sig[std::size_t(k)] != *word)
			return false;
	return true;
}

int Statement::name_colon() const
{
	if (count_sig < 2 || !is_letter(sig[0]))
		return -1;
	int k = 1;
	while (k < count_sig && is_name_char(sig[std::size_t(k)]))
		k++;
	return k < count_sig && sig[std::size_t(k)] == ':' ? k : -1;
}

void read_statement(const Source &src, int from, Statement &s)
{
	s.count = 0;
	s.continuation_lines = 0;
	s.extent = s.rest = s.written = 0;
	s.whole = true;
	s.any_bang = false;
	s.known = true;
	s.count_sig = s.total_sig = 0;
	s.eq = s.colon = s.first_open = s.first_close = -1;
	s.end = -1;
	Reader r{src, s, Constant(), 0, false};
	// The initial line is rewritten whole only when it ends with its
	// newline or the input, holds no zero byte, and is followed in memory
	// by the bytes behind it.
	if (src.len <= 0 || before_zero(src.p, src.len) < src.len || src.p + src.len != src.after)
		s.whole = false;
	// A first line longer than a piece goes on in src.after up to its
	// newline; what lies there is past column 72. Such a line is written
	// whole only when its remark cuts it short within the piece: the rest
	// of it is not written.
	const char *a = src.after;
	std::size_t n = src.after_len, at = 0;
	if (n > 0 && a[-1] != '\n') {
		const void *nl = std::memchr(a, '\n', n);
		at = nl ? std::size_t(static_cast<const char *>(nl) - a) + 1 : n;
		s.rest = at;
		if (brace_cut_in(src.p, src.len, 0) >= src.len || (!nl && !src.complete) ||
		    std::memchr(a, 0, at))
			s.whole = false;
		else if (s.whole)
			s.written = at;
	}
	Field f = field_of(src.p, src.len);
	r.line_of(src.p, src.len, 0, f, from);
	if (s.count > 0 && s.rest > 0)
		s.lines[0].eol = line_end_before(a + s.rest, s.rest);
	// Continuation lines, and the comment lines between them, which belong
	// to the statement only when a continuation line follows them.
	bool pending = false; // comment lines read since the last continuation line
	std::size_t pending_from = 0;
	bool pending_odd = false;
	while (at < n && !r.ended) {
		const void *nl = std::memchr(a + at, '\n', n - at);
		std::size_t end = nl ? std::size_t(static_cast<const char *>(nl) - a) + 1 : n;
		if (!nl && !src.complete) {
			s.known = s.whole = false; // where it ends is not at hand
			return;
		}
		std::size_t raw = end - at;
		int head = raw > std::size_t(max_piece) ? max_piece : int(raw);
		Field lf = field_of(a + at, head);
		if (lf.kind == LineKind::initial)
			return;
		if (lf.kind == LineKind::comment) {
			if (!pending)
				pending_from = at;
			pending = true;
			// The lines behind it that a comment mark begins are comment
			// lines too, whatever follows it on them.
			at = std::size_t(past_marked_lines(a + end, a + n) - a);
			continue;
		}
		// A line longer than a piece, or with a zero byte, cannot be
		// written as part of the statement, but is read as one; nor can
		// the comment lines before it be.
		bool is_long = raw > std::size_t(max_piece);
		bool zero = std::memchr(a + at, 0, raw) != nullptr;
		if (pending)
			pending_odd = odd_lines(a + pending_from, a + at);
		if (zero || pending_odd)
			s.whole = false;
		// The comment lines before it belong to the statement.
		for (std::size_t q = pending_from; pending && q < at && s.whole;) {
			const void *cl = std::memchr(a + q, '\n', end - q);
			std::size_t ce = std::size_t(static_cast<const char *>(cl) - a) + 1;
			r.line_of(a + q, int(ce - q), 0, Field{LineKind::comment, 0, 0, 6, 0}, 0);
			q = ce;
		}
		pending = false;
		int line = ++s.continuation_lines;
		int kept = s.count;
		r.line_of(a + at, head, line, lf, lf.from);
		// A continuation line longer than a piece is written whole when
		// its remark cuts it short within the piece: the rest is not.
		if (is_long && s.whole && s.count > kept) {
			StatementLine &l = s.lines[std::size_t(s.count - 1)];
			if (l.cut >= l.n)
				s.whole = false;
			else
				l.eol = line_end_before(a + end, raw);
		}
		at = end;
		s.extent = end;
		if (s.whole)
			s.written = end;
	}
	if (at >= n && !src.complete)
		s.known = s.whole = false;
}

Judged judged(const Statement &s)
{
	Judged out;
	out.end = s.end >= 0 && s.continuation_lines == 0 ? s.end : -1;
	out.continuation_lines = s.continuation_lines;
	out.extent = s.extent;
	out.line_rest = s.rest;
	int count = s.total_sig;
	// A construct name: a name and ":" at the start.
	int start = 0;
	if (s.colon > 0 && s.colon < s.count_sig && is_letter(s.sig[0])) {
		int k = 1;
		while (k < s.colon && is_name_char(s.sig[std::size_t(k)]))
			k++;
		if (k == s.colon) {
			out.named = true;
			start = k + 1;
		}
	}
	auto kept = [&](int k) { return k < s.count_sig; };
	auto on_first_line = [&](int k) { return kept(k) && s.sig_line[std::size_t(k)] == 0; };

	if (s.is(start, "DO")) {
		int k = start + 2;
		long label = 0;
		while (kept(k) && is_digit(s.sig[std::size_t(k)])) {
			if (label < 100000)
				label = label * 10 + (s.sig[std::size_t(k)] - '0');
			k++;
		}
		out.zero_label = k > start + 2 && label == 0;
		if (kept(k) && s.sig[std::size_t(k)] == ',')
			k++;
		bool loop = false;
		if (counted_control(s.sig.data(), k, s.count_sig, true)) {
			out.form = DoForm::counted;
			loop = true;
		} else if (count == k && s.eq < 0) {
			out.form = DoForm::bare;
			loop = true;
		} else if (s.is(k, "WHILE(") && s.first_open == k + 5 && s.first_close == count - 1 &&
		           s.eq < 0) {
			out.form = DoForm::cond;
			loop = true;
		} else if (s.is(k, "CONCURRENT(") && s.first_open == k + 10 &&
		           s.first_close == count - 1) {
			out.form = DoForm::concurrent;
			loop = true;
		}
		if (loop) {
			out.kind = Kind::do_loop;
			out.do_label = label;
			out.keyword = on_first_line(start) ? s.sig_at[std::size_t(start)] : -1;
			out.after_keyword =
			    on_first_line(start + 1) ? s.sig_at[std::size_t(start + 1)] + 1 : -1;
		}
		return out;
	}
	if (s.is(start, "ENDDO")) {
		int k = start + 5;
		while (kept(k) && is_name_char(s.sig[std::size_t(k)]))
			k++;
		if (k == count && !out.named) {
			out.kind = Kind::end_do;
			out.named = k > start + 5;
			out.keyword = on_first_line(start) ? s.sig_at[std::size_t(start)] : -1;
			// When the keyword runs on onto a continuation line, the
			// initial line's part of it ends at its last letter there.
			int last = start + 4;
			while (last > start && !on_first_line(last))
				last--;
			out.after_keyword = on_first_line(last) ? s.sig_at[std::size_t(last)] + 1 : -1;
		}
		return out;
	}
	if (start == 0 && !out.named && s.eq < 0 && (s.is(0, "SUBROUTINE") || s.is(0, "FUNCTION")))
		out.kind = Kind::routine;
	return out;
}

} // namespace looplab
