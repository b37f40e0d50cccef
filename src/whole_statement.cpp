#include "whole_statement.h"

#include <cstring>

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

// Reads the statement field of line k into the significant characters,
// in the constant state st, which it carries on.
void add_field(WholeStatement &w, int k, Constant &st)
{
	const StatementLine &l = w.lines[std::size_t(k)];
	int to = l.bang >= 0 ? l.bang : l.cut < l.to ? l.cut : l.to;
	auto add = [&](char c, int at) {
		if (w.count_sig >= max_significant) {
			w.sig_full = true;
			return;
		}
		std::size_t s = std::size_t(w.count_sig++);
		w.sig[s] = c;
		w.sig_line[s] = uint8_t(k);
		w.sig_at[s] = int16_t(at);
	};
	int j = l.from;
	for (; j < to; j++) {
		char c = l.p[j];
		// Each character of a constant, its quotes too, counts as a quote.
		bool opens = !in_constant(st) && (c == '\'' || c == '"');
		if (!step_constant(st, l.p, j) || opens) {
			add('\'', j);
		} else if (is_blank(c)) {
			continue;
		} else if (c == ';') {
			w.whole = false; // several statements
			return;
		} else {
			add(uppercase(c), j);
		}
	}
	// A Hollerith constant goes on over the blanks up to column 72.
	if (j == l.to && st.hollerith > 0) {
		int cols = last_column_of(l.p, l.to);
		long pad = last_column - (cols > 6 ? cols : 6);
		st.hollerith = st.hollerith > pad ? st.hollerith - pad : 0;
	}
	if (to < l.to)
		st = Constant(); // nothing goes on behind a comment or remark
}

} // namespace

int bang_in(const char *p, int from, int to, Constant &st)
{
	for (int j = from; j < to; j++) {
		if (st.quote == 0 && st.hollerith == 0 && (p[j] == '{' || p[j] == '!'))
			return p[j] == '!' ? j : -1;
		step_constant(st, p, j);
	}
	return -1;
}

bool WholeStatement::is(int k, const char *word) const
{
	for (; *word; word++, k++)
		if (k >= count_sig || sig[std::size_t(k)] != *word)
			return false;
	return true;
}

int WholeStatement::name_colon() const
{
	if (count_sig < 2 || !is_letter(sig[0]))
		return -1;
	int k = 1;
	while (k < count_sig && is_name_char(sig[std::size_t(k)]))
		k++;
	return k < count_sig && sig[std::size_t(k)] == ':' ? k : -1;
}

void gather(const Source &src, WholeStatement &w)
{
	w.count = 0;
	w.continuation_lines = 0;
	w.extent = 0;
	w.rest = 0;
	w.whole = true;
	w.any_bang = false;
	w.count_sig = 0;
	w.sig_full = false;
	// The initial line: whole, ending with its newline or the input, with
	// no zero byte, and followed in memory by the bytes behind it.
	bool ends = src.len > 0 && src.p[src.len - 1] == '\n';
	if (src.len <= 0 || before_zero(src.p, src.len) < src.len || src.p + src.len != src.after) {
		w.whole = false;
		return;
	}
	// A line longer than a piece is taken when its remark cuts it short
	// within the piece: the rest of it, up to its line end, is not written.
	const char *long_end = nullptr;
	if (!ends && src.after_len > 0) {
		const void *nl = std::memchr(src.after, '\n', src.after_len);
		if (brace_cut_in(src.p, src.len, 0) >= src.len || (!nl && !src.complete)) {
			w.whole = false;
			return;
		}
		w.rest = nl ? std::size_t(static_cast<const char *>(nl) - src.after) + 1 : src.after_len;
		if (std::memchr(src.after, 0, w.rest)) {
			w.whole = false;
			return;
		}
		long_end = src.after + w.rest;
		w.extent = w.rest;
	}
	const char *start = src.p;
	auto add_line = [&](const char *p, int raw) {
		if (raw <= 0)
			return;
		StatementLine &l = w.lines[std::size_t(w.count++)];
		l.p = p;
		l.n = text_of(p, raw, &l.eol);
		Field f = field_of(p, raw);
		l.kind = f.kind;
		l.from = f.from;
		l.to = f.to;
		l.cut = l.n;
		l.bang = -1;
		l.at_from = Constant();
		if (l.kind == LineKind::comment)
			return;
		// The constant open where the line begins, from the lines before.
		Constant st = p == start ? Constant() : open_constant(start, std::size_t(p - start));
		Constant at_field = st;
		l.at_from = st;
		// A remark begins at the first brace outside constants, read from
		// the line's start unless a constant goes on into its field.
		bool open = st.quote != 0 || st.hollerith > 0;
		l.cut = open ? cut_from(p, l.n, l.from, st) : brace_cut_in(p, l.n, 0);
		st = at_field;
		int to = l.cut < l.to ? l.cut : l.to;
		l.bang = bang_in(p, l.from, to, st);
		w.any_bang |= l.bang >= 0;
	};
	add_line(src.p, src.len);
	if (long_end) {
		StatementLine &l = w.lines[0];
		l.eol = long_end[-1] != '\n'                           ? ""
		        : w.rest >= 2 && long_end[-2] == '\r'          ? "\r\n"
		                                                       : "\n";
	}
	// Continuation lines, and the comment lines between them.
	const char *a = src.after;
	std::size_t n = src.after_len, at = w.rest;
	int pending = 0; // comment lines read since the last continuation line
	std::size_t pending_from = 0;
	// Whether one of them is longer than a piece or holds a zero byte: it
	// cannot be written as part of the statement. (Comment lines with no
	// continuation line behind them are no part of it.)
	bool pending_odd = false;
	while (at < n && w.whole) {
		const void *nl = std::memchr(a + at, '\n', n - at);
		std::size_t end = nl ? std::size_t(static_cast<const char *>(nl) - a) + 1 : n;
		if (!nl && !src.complete) {
			w.whole = false; // where it ends is not at hand
			break;
		}
		std::size_t raw = end - at;
		int head = raw > std::size_t(max_piece) ? max_piece : int(raw);
		Field f = field_of(a + at, head);
		if (f.kind == LineKind::initial)
			break;
		// A continuation line longer than a piece is taken when its remark
		// cuts it short within the piece: the rest is not written.
		bool is_long = raw > std::size_t(max_piece);
		bool zero = std::memchr(a + at, 0, raw) != nullptr;
		if (f.kind == LineKind::comment) {
			if (pending++ == 0)
				pending_from = at;
			pending_odd |= is_long || zero;
			at = end;
			continue;
		}
		if (zero || pending_odd || w.count + pending + 1 > max_statement_lines) {
			w.whole = false;
			break;
		}
		// The comment lines before it belong to the statement.
		std::size_t q = pending_from;
		for (; pending > 0; pending--) {
			const void *cl = std::memchr(a + q, '\n', end - q);
			std::size_t ce = std::size_t(static_cast<const char *>(cl) - a) + 1;
			add_line(a + q, int(ce - q));
			q = ce;
		}
		add_line(a + at, head);
		if (is_long) {
			StatementLine &l = w.lines[std::size_t(w.count - 1)];
			if (l.cut >= l.n) {
				w.whole = false;
				break;
			}
			l.eol = a[end - 1] != '\n' ? "" : end - at >= 2 && a[end - 2] == '\r' ? "\r\n" : "\n";
		}
		w.continuation_lines++;
		at = end;
		w.extent = end;
	}
	if (at >= n && !src.complete)
		w.whole = false;
	if (!w.whole)
		return;
	Constant st;
	for (int k = 0; k < w.count && w.whole; k++)
		if (w.lines[std::size_t(k)].kind != LineKind::comment)
			add_field(w, k, st);
	if (w.sig_full)
		w.whole = false;
}

} // namespace looplab
