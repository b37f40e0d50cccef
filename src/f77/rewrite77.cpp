#include "f77/rewrite77.h"

#include <cstring>
#include <utility>

#include "layout.h"
#include "output.h"
#include "rewrite.h"
#include "statements.h"

namespace looplab {

void label_field5(int32_t n, char *out)
{
	std::memset(out, ' ', 5);
	for (int k = 4; n > 0 && k >= 0; k--, n /= 10)
		out[k] = char('0' + n % 10);
}

int digits_of(int32_t n, char *out)
{
	char t[12];
	int k = 0;
	do {
		t[k++] = char('0' + n % 10);
		n /= 10;
	} while (n > 0);
	for (int j = 0; j < k; j++)
		out[j] = t[k - 1 - j];
	return k;
}

void put_new_line(int32_t label, int indent, const char *stmt, int32_t target, bool crlf)
{
	char text[32];
	int s = int(std::strlen(stmt));
	std::memcpy(text, stmt, std::size_t(s));
	if (target > 0)
		s += digits_of(target, text + s);
	// It ends by column 72: the statement it closes may stand far right.
	if (indent + s - 1 > last_column)
		indent = last_column + 1 - s;
	if (indent < 7)
		indent = 7;
	char line[max_laid_out];
	label_field5(label, line);
	int n = 5;
	while (n < indent - 1)
		line[n++] = ' ';
	std::memcpy(line + n, text, std::size_t(s));
	n += s;
	write_laid_out(new_line(line, n, crlf ? "\r\n" : "\n"));
}

namespace {

// Line k of w as rewritten, before its sequence field, put together in
// out: its length, where its statement field begins there, whether it is
// a continuation line with no statement text left (emptied), and where a
// constant open at its end, which goes on on the next line (continues),
// begins there and stood (its anchor).
struct Built {
	int n, from;
	bool emptied;
	int anchor, anchor_col;
};

Built build_line(const Rewrite &rw, int k, bool continues, char *out)
{
	const StatementLine &l = rw.w->lines[std::size_t(k)];
	int stop = l.bang >= 0 ? l.bang : l.cut;
	int fe = l.to < stop ? l.to : stop;
	Built b{0, 0, false, -1, 0};
	int a = continues ? open_constant_start(l.p, l.from, fe, l.at_from) : -1;
	if (a >= 0)
		b.anchor_col = column_at(l.p, a);
	int n = 0;
	if (k == 0 && rw.set_label > 0) {
		// The label in columns 1 to 5; a TAB there goes, column 6 is blank
		// and the statement begins in column 7 as it did.
		label_field5(rw.set_label, out);
		n = 5;
		int head = l.from < 6 ? l.from : 6;
		if (head > 0 && std::memchr(l.p, '\t', std::size_t(head))) {
			out[n++] = ' ';
		} else if (5 < l.from) {
			std::memcpy(out + n, l.p + 5, std::size_t(l.from - 5));
			n += l.from - 5;
		}
	} else {
		// A remark may begin before the statement field.
		n = l.from < stop ? l.from : stop;
		std::memcpy(out, l.p, std::size_t(n));
	}
	b.from = n;
	int j = l.from;
	bool had = false, has = false;
	auto copy = [&](int to) {
		for (; j < to; j++) {
			if (j == a)
				b.anchor = n;
			has |= !is_blank(l.p[j]);
			out[n++] = l.p[j];
		}
	};
	for (int e = 0; e < rw.n_edits; e++) {
		const Edit &ed = rw.edits[std::size_t(e)];
		if (ed.line != k)
			continue;
		copy(ed.from < fe ? ed.from : fe);
		for (int q = j; q < ed.to; q++)
			had |= !is_blank(l.p[q]);
		std::memcpy(out + n, ed.text, std::size_t(ed.n));
		n += ed.n;
		has |= ed.n > 0;
		j = ed.to;
	}
	copy(fe);
	// Blanks behind the statement go where a comment was taken off, and
	// before a sequence field, which is written from column 73 again.
	if (l.bang >= 0 || l.cut > l.to) {
		int e = text_end(out, b.from, n, l.at_from);
		n = e > b.from ? e : b.from;
	}
	b.n = n;
	b.emptied = l.kind == LineKind::continuation && had && !has;
	return b;
}

// Where line k of w has its sequence field: characters that stood past
// column 72 before a remark or comment.
int sequence_of(const Statement &w, int k, const char **seq)
{
	const StatementLine &l = w.lines[std::size_t(k)];
	int stop = l.bang >= 0 ? l.bang : l.cut;
	*seq = l.p + l.to;
	return stop > l.to ? stop - l.to : 0;
}

// A comment line of a statement rewritten whole.
void put_comment_line(const StatementLine &l)
{
	if (l.p[0] == '*') {
		put_char('C');
		put(l.p + 1, std::size_t(l.n - 1));
	} else {
		int i = skip_blanks(l.p, l.n);
		bool marked = is_comment_mark(l.p[0]) || l.p[0] == '#';
		if (i < l.n && l.p[i] == '!' && !marked) {
			write_bang_line(l.p, l.n);
			put_text(l.eol);
			return;
		}
		// A line of blanks up to column 72 or up to a remark loses the
		// remark, as any line but a comment line does.
		put(l.p, std::size_t(marked ? l.n : brace_cut_in(l.p, l.n, 0)));
	}
	put_text(l.eol);
}

// The comment of line l, from its "!", on a comment line of its own with
// C in column 1 and the comment in the columns where it stood.
void put_moved_comment(const StatementLine &l)
{
	put_char('C');
	for (int j = l.p[0] == '\t' ? 0 : 1; j < l.bang; j++)
		put_char(l.p[j] == '\t' ? '\t' : ' ');
	put(l.p + l.bang, std::size_t(l.cut - l.bang));
	// Its statement follows on a line of its own, even at the input's end.
	put_text(*l.eol ? l.eol : "\n");
}

} // namespace

bool write_rewrite(Rewrite &rw, long line_no)
{
	const Statement &w = *rw.w;
	rw.sort();
	char out[max_laid_out];
	// The last line of the statement: a constant open at the end of any
	// before it goes on.
	int last = w.count - 1;
	while (last > 0 && w.lines[std::size_t(last)].kind == LineKind::comment)
		last--;
	auto laid_out = [&](int k, const Built &b, const char *eol) {
		const StatementLine &l = w.lines[std::size_t(k)];
		LaidOut line{out, b.n, b.from, l.at_from};
		line.eol = eol;
		line.seq_n = sequence_of(w, k, &line.seq);
		line.anchor = b.anchor;
		line.anchor_col = b.anchor_col;
		return line;
	};
	int total = 0;
	for (int k = 0; k < w.count; k++) {
		const StatementLine &l = w.lines[std::size_t(k)];
		if (l.kind == LineKind::comment)
			continue;
		Built b = build_line(rw, k, k < last, out);
		if (b.emptied)
			continue;
		total += (k > 0) + continuations_for(laid_out(k, b, ""));
	}
	if (total > 19) {
		say_line("Too many continuation lines at line ", line_no, "\n");
		return false;
	}
	for (int k = 0; k < w.count; k++) {
		const StatementLine &l = w.lines[std::size_t(k)];
		if (l.kind != LineKind::comment && l.bang >= 0)
			put_moved_comment(l);
	}
	// An initial line left with blanks alone (a construct name taken off)
	// would be a comment line, and the line behind it would go on the
	// statement before: it is written as a comment line, and the first
	// continuation line with text left as the initial line.
	int initial = 0;
	if (w.count > 1) {
		Built b = build_line(rw, 0, 0 < last, out);
		bool blank = true;
		for (int j = 0; j < b.n && blank; j++)
			blank = is_blank(out[j]);
		for (int k = 1; blank && k < w.count && initial == 0; k++) {
			if (w.lines[std::size_t(k)].kind == LineKind::comment)
				continue;
			if (!build_line(rw, k, k < last, out).emptied)
				initial = k;
		}
	}
	for (int k = 0; k < w.count; k++) {
		const StatementLine &l = w.lines[std::size_t(k)];
		if (l.kind == LineKind::comment) {
			put_comment_line(l);
			continue;
		}
		Built b = build_line(rw, k, k < last, out);
		const char *eol = l.eol;
		// The last line of the input may end with no line end; a line
		// written behind it needs one.
		if (*eol == 0 && (k + 1 < w.count || rw.n_after > 0))
			eol = "\n";
		if (k == initial && k > 0) {
			// Its continuation mark goes: a blank in column 6, or the
			// digit behind a TAB taken off.
			const void *tab = std::memchr(out, '\t', std::size_t(b.from < 6 ? b.from : 6));
			if (tab) {
				int at = int(static_cast<const char *>(tab) - out) + 1;
				std::memmove(out + at, out + at + 1, std::size_t(b.n - at - 1));
				b.n--;
				b.from--;
				if (b.anchor > at)
					b.anchor--;
			} else {
				out[5] = ' ';
			}
		}
		if (b.emptied || (k == 0 && initial > 0)) {
			// As the continuation lines of a rewritten END DO: a comment.
			put_char('C');
			if (l.p[0] == '\t')
				put(l.p, std::size_t(l.cut));
			else
				put(l.p + 1, std::size_t(l.cut - 1));
			put_text(eol);
			continue;
		}
		write_laid_out(laid_out(k, b, eol));
	}
	bool crlf = std::strcmp(w.lines[0].eol, "\r\n") == 0;
	for (int k = 0; k < rw.n_after; k++) {
		const After &a = rw.after[std::size_t(k)];
		put_new_line(a.label, rw.indent, a.stmt, a.target, crlf);
	}
	return true;
}

bool fits(Rewrite &rw)
{
	const Statement &w = *rw.w;
	rw.sort();
	if (w.count != 1 || w.any_bang)
		return false;
	char out[max_laid_out];
	Built b = build_line(rw, 0, false, out);
	return ends_by_72(out, b.n, b.from, w.lines[0].at_from);
}

[[gnu::noinline]] void write_bang_line(const char *p, int n) { put_as_comment_line(p, n); }

[[gnu::noinline]] bool continuation_bang77(const char *p, int n, int from, Constant st, bool last)
{
	StatementLine l;
	l.p = p;
	l.n = n;
	while (l.n > 0 && (p[l.n - 1] == '\n' || p[l.n - 1] == '\r'))
		l.n--;
	l.eol = l.n + 2 == n ? "\r\n" : l.n + 1 == n ? "\n" : "";
	Field f = field_of(p, n);
	Constant at = st;
	l.cut = st.quote != 0 || st.hollerith > 0 ? cut_from(p, l.n, from, at) : brace_cut_in(p, l.n, 0);
	at = st;
	int to = l.cut < f.to ? l.cut : f.to;
	l.bang = bang_in(p, from, to, at);
	// A piece of a longer line is taken only when its remark cuts the
	// rest off: then nothing of the rest is written. A line whose remark is
	// cut gets a line end; else the last line of the input keeps its
	// missing one (its comment line gets one).
	bool ends = n > 0 && p[n - 1] == '\n';
	if (l.bang < 0 || (!ends && !last && l.cut >= l.n))
		return false;
	if (!ends)
		l.eol = "\n";
	const char *eol = !ends && last && l.cut >= l.n ? "" : l.eol;
	put_moved_comment(l);
	int e = l.bang;
	while (e > from && is_blank(p[e - 1]))
		e--;
	put(p, std::size_t(e));
	put_text(eol);
	return true;
}

} // namespace looplab
