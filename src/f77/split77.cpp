#include "f77/split77.h"

#include <cstring>

#include "statements.h"

namespace looplab {

namespace {

// Where the line that begins at at ends, behind its newline, before limit.
const char *line_end(const char *at, const char *limit)
{
	const void *nl = std::memchr(at, '\n', std::size_t(limit - at));
	return nl ? static_cast<const char *>(nl) + 1 : limit;
}

// Where the ";" at which the reading of line l stopped stands, -1 when
// none does.
int semicolon_in(const StatementLine &l)
{
	return first_semicolon(l.p, l.from, l.cut < l.to ? l.cut : l.to, l.at_from);
}

// A reading of the bytes from seg on, which stand on the line from line to
// line_end, as a statement of its own: where it is read (in src itself on
// the line's initial line, else in the room, behind blanks up to its
// column, with the lines behind copied behind it) and the way back from
// the room to the input's bytes.
struct Reading {
	Source src;
	int from;
	bool in_room;
	const char *room, *room_after; // the room's line and the lines behind
	const char *seg, *line_end;
	int lead;

	const char *original(const char *q) const
	{
		if (!in_room)
			return q;
		if (q < room_after)
			return seg + (q - room - lead);
		return line_end + (q - room_after);
	}
};

bool read_at(const Source &src, const char *line, const char *seg, const char *tail, Split77 &sp,
             Reading &r)
{
	const char *le = line_end(line, tail);
	r.seg = seg;
	r.line_end = le;
	r.in_room = line != src.p;
	if (!r.in_room) {
		r.src = src;
		r.from = int(seg - src.p);
		return true;
	}
	r.lead = column_at(line, int(seg - line)) - 1;
	std::size_t n = std::size_t(r.lead) + std::size_t(le - seg),
	            behind = std::size_t(tail - le);
	if (n + behind > sp.room.size())
		return false;
	char *out = sp.room.data();
	std::memset(out, ' ', std::size_t(r.lead));
	std::memcpy(out + r.lead, seg, std::size_t(le - seg));
	std::memcpy(out + n, le, behind);
	r.room = out;
	r.room_after = out + n;
	r.src = Source{out, int(n), out + sp.room.size(), true, true, src.line_no};
	r.src.after = out + n;
	r.src.after_len = behind;
	r.src.complete = true;
	r.from = r.lead;
	return true;
}

// The line of the parted statements that holds q: where it begins.
const char *line_of(const Source &src, const char *q)
{
	if (q < src.p + src.len)
		return src.p;
	const char *at = src.after;
	for (;;) {
		const char *e = line_end(at, q + 1);
		if (e > q || e[-1] != '\n')
			return at;
		at = e;
	}
}

// Statement k written as a line of its own into sp's room: its first
// line, then the lines it goes on onto. False when there is no room.
bool build_part(const Source &src, Split77 &sp, int k, Source *out_src)
{
	const Part77 &pt = sp.parts[std::size_t(k)];
	char *out = sp.room.data();
	std::size_t n = 0, room = sp.room.size();
	int first_len = -1;
	const char *at = line_of(src, pt.begin);
	// Where the first line's text comes from, and the column it begins in.
	const char *text = k == 0 ? at : pt.first;
	int column = 0;
	if (k > 0) {
		column = column_at(at, int(pt.first - at));
		// Where it goes on nowhere and ends by column 72, it begins where the
		// line's first statement does.
		const char *le = line_end(at, sp.end);
		const char *b = le < pt.end ? le : pt.end;
		int last = 0;
		for (const char *q = pt.first; q < b; q++) {
			bool separator = false;
			for (int s = 0; s < sp.n_separators; s++)
				separator |= sp.separators[std::size_t(s)] == q;
			if (!is_blank(*q) && !separator)
				last = column_at(at, int(q - at));
		}
		if (pt.one_line && last <= last_column && last - column + sp.indent <= last_column)
			column = sp.indent;
	}
	while (at < pt.end) {
		const char *le = line_end(at, sp.end);
		const char *from = first_len < 0 ? text : at;
		const char *b = le < pt.end ? le : pt.end;
		std::size_t line_start = n;
		int lead = first_len < 0 && k > 0 ? column - 1 : 0;
		if (n + std::size_t(lead) + std::size_t(b - from) + 2 > room)
			return false;
		std::memset(out + n, ' ', std::size_t(lead));
		n += std::size_t(lead);
		std::memcpy(out + n, from, std::size_t(b - from));
		bool blanked = false;
		for (int s = 0; s < sp.n_separators; s++) {
			const char *q = sp.separators[std::size_t(s)];
			if (q >= from && q < b) {
				out[n + std::size_t(q - from)] = ' ';
				blanked = true;
			}
		}
		n += std::size_t(b - from);
		// The statement behind begins here, or a ";" behind the last one is
		// taken off: the line ends behind its last non-blank. (Nothing goes
		// on from such a line, so no constant loses blanks.)
		bool crlf = le[-1] == '\n' && le - at >= 2 && le[-2] == '\r';
		if (b < le || (blanked && b == pt.end)) {
			if (b == le)
				n -= std::size_t(le[-1] == '\n') + std::size_t(crlf);
			bool ended = b < le || le[-1] == '\n';
			while (n > line_start && (out[n - 1] == ' ' || out[n - 1] == '\t'))
				n--;
			if (crlf)
				out[n++] = '\r';
			if (ended)
				out[n++] = '\n';
		}
		if (first_len < 0)
			first_len = int(n);
		at = le;
	}
	Source s{out, first_len, out + room, true, true, src.line_no};
	s.after = out + first_len;
	s.after_len = n - std::size_t(first_len);
	s.complete = true;
	s.may_go_on = s.after_len > 0;
	*out_src = s;
	return true;
}

} // namespace

int first_semicolon(const char *p, int from, int stop, Constant st)
{
	for (int j = from; j < stop; j++) {
		char c = p[j];
		if (!in_constant(st) && c == '!')
			return -1;
		bool opens = !in_constant(st) && (c == '\'' || c == '"');
		if (!step_constant(st, p, j) || opens)
			continue;
		if (c == ';')
			return j;
	}
	return -1;
}

bool ends_at_semicolon(const Statement &w)
{
	if (w.end >= 0)
		return true;
	if (w.whole || w.count == 0)
		return false;
	const StatementLine &l = w.lines[std::size_t(w.count - 1)];
	return l.kind == LineKind::continuation && semicolon_in(l) >= 0;
}

bool part_line(const Source &src, int from, Statement &w, Split77 &sp)
{
	sp.n = sp.n_separators = 0;
	// The line whole, with its line end or at the input's end, and the bytes
	// behind it right behind it.
	if (src.len <= 0 || src.p + src.len != src.after || before_zero(src.p, src.len) < src.len ||
	    (src.p[src.len - 1] != '\n' && !(src.complete && src.after_len == 0)))
		return false;
	// The lines its statements may go on onto: up to the next initial line.
	const char *bytes_end = src.after + src.after_len, *tail = src.after;
	while (tail < bytes_end) {
		const char *e = line_end(tail, bytes_end);
		int n = int(e - tail);
		if (field_of(tail, n > max_piece ? max_piece : n).kind == LineKind::initial)
			break;
		if ((e[-1] != '\n' && !src.complete) || std::size_t(e - src.after) > lookahead)
			return false;
		tail = e;
	}
	if (tail == bytes_end && !src.complete)
		return false;
	// The statements, each up to the ";" behind it; those of nothing but
	// blanks go with the statement before them (or the first behind them).
	const char *seg = src.p + from, *line = src.p;
	for (;;) {
		Reading r;
		if (!read_at(src, line, seg, tail, sp, r))
			return false;
		read_statement(r.src, r.from, w);
		const char *sep = nullptr;
		if (w.end >= 0) {
			sep = r.original(r.src.p + w.end);
		} else if (!w.whole && w.count > 0) {
			const StatementLine &l = w.lines[std::size_t(w.count - 1)];
			int j = l.kind == LineKind::continuation ? semicolon_in(l) : -1;
			if (j >= 0)
				sep = r.original(l.p + j);
		}
		if (!sep && !w.whole)
			return false;
		// (A ";" in columns 1 to 6 stands in no statement field.)
		if (sep && column_at(line_of(src, sep), int(sep - line_of(src, sep))) <= 6)
			return false;
		if (w.count_sig > 0) {
			// Its first significant character stands on the line it begins
			// on, or, behind a ";" that ends a line, on the continuation
			// line right behind: then the statement begins with that line.
			int first_line = w.sig_line[0];
			bool next_line = first_line == 1 && sp.n > 0 &&
			                 w.lines[1].kind == LineKind::continuation;
			if ((first_line != 0 && !next_line) || (sp.n == 0 && line != src.p) ||
			    sp.n == max_parts77)
				return false;
			const StatementLine &l = w.lines[std::size_t(first_line)];
			Part77 &pt = sp.parts[std::size_t(sp.n)];
			pt.begin = sp.n == 0 ? src.p : next_line ? r.original(l.p) : seg;
			pt.first = r.original(l.p + w.sig_at[0]);
			if (sp.n > 0)
				sp.parts[std::size_t(sp.n - 1)].end = pt.begin;
			sp.n++;
		}
		if (!sep) {
			sp.end = r.original(r.src.after + w.extent);
			break;
		}
		if (sp.n_separators == int(sp.separators.size()))
			return false;
		sp.separators[std::size_t(sp.n_separators++)] = sep;
		seg = sep + 1;
		line = line_of(src, sep);
	}
	// A line of nothing but ";"s (and a comment or remark) holds no
	// statement: it becomes a comment line, where no label stands on it.
	if (sp.n == 0)
		return sp.end == src.after && field_of(src.p, src.len).label == 0;
	sp.parts[std::size_t(sp.n - 1)].end = sp.end;
	sp.indent = column_at(src.p, int(sp.parts[0].first - src.p));
	for (int k = 0; k < sp.n; k++) {
		Part77 &pt = sp.parts[std::size_t(k)];
		const char *line_start = line_of(src, pt.begin);
		pt.one_line = line_start == line_of(src, pt.end - 1);
		// (A statement read from columns 1 to 6, behind what is no label,
		// stands in no statement field.)
		if (column_at(line_start, int(pt.first - line_start)) <= 6)
			return false;
	}
	// Each as the passes will read it: whole, on lines enough.
	for (int k = 0; k < sp.n; k++) {
		Source ps;
		if (!build_part(src, sp, k, &ps))
			return false;
		int at = k == 0 ? from : field_of(ps.p, ps.len).from;
		read_statement(ps, at, w);
		if (ps.len > max_piece || !w.whole || w.continuation_lines > 19 || w.count_sig == 0)
			return false;
	}
	return true;
}

Source blanked_line(const Source &src, Split77 &sp)
{
	char *out = sp.room.data();
	std::memcpy(out, src.p, std::size_t(src.len));
	for (int s = 0; s < sp.n_separators; s++)
		out[sp.separators[std::size_t(s)] - src.p] = ' ';
	Source b{out, src.len, out + sp.room.size(), true, true, src.line_no};
	b.after = out + src.len;
	return b;
}

Source part_source(const Source &src, Split77 &sp, int k)
{
	Source s{};
	build_part(src, sp, k, &s);
	return s;
}

Source own_line(std::array<char, split_room> &out, const Source &src, const char *head, int lead, const char *text,
                const char *text_end, std::size_t skipped, long line_no)
{
	std::size_t n = std::size_t(lead) + std::size_t(text_end - text);
	if (lead < 6 || n > out.size())
		return Source{nullptr, 0, nullptr, false, false, line_no};
	std::size_t behind = src.after_len - skipped < out.size() - n ? src.after_len - skipped : out.size() - n;
	std::memset(out.data(), ' ', std::size_t(lead));
	if (head)
		std::memcpy(out.data(), head, 5);
	std::memcpy(out.data() + lead, text, std::size_t(text_end - text));
	std::memcpy(out.data() + n, src.after + skipped, behind);
	Source line{out.data(), int(n), out.data() + out.size(), true, true, line_no};
	line.after = out.data() + n;
	line.after_len = behind;
	line.complete = src.complete && behind == src.after_len - skipped;
	return line;
}

} // namespace looplab
