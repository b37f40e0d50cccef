#include "long_lines.h"

#include <cstring>

#include "block_scan.h"
#include "output.h"
#include "rewrite.h"
#include "statements.h"

namespace looplab {

namespace {

// The line end of the line whose last piece is the raw characters at p:
// CR LF when it ends so, its CR at the end of the piece before too.
const char *line_end_of(const LongLine &rest, const char *p, int raw)
{
	bool crlf = raw >= 2 ? p[raw - 2] == '\r' : rest.cr;
	return crlf ? "\r\n" : "\n";
}

// The line end behind a remark cut, for the piece that ends the line, the
// raw characters at p.
void end_line(const LongLine &rest, const char *p, int raw) { put_text(line_end_of(rest, p, raw)); }

// A piece of a line whose remark was cut, the raw characters at p, n of
// them before any zero byte: the line end comes with the piece that ends
// the line, LF when a zero byte cut its text short.
void owe_line_end(LongLine &rest, const char *p, int raw, int n)
{
	if (n < raw) {
		put_char('\n');
		rest.way = LongLine::drop;
	} else if (p[raw - 1] == '\n') {
		end_line(rest, p, raw);
	}
	rest.cr = p[raw - 1] == '\r';
}

// A piece of the rest of a long line, as its way says.
void write_piece(LongLine &rest, const Input &in, const char *p, int raw)
{
	int n = before_zero(p, raw);
	// The line from its start where that is still at hand, so that the
	// cut can look back.
	int back = rest.start && rest.fills == in.fills ? int(p - rest.start) : 0;
	switch (rest.way) {
	case LongLine::none:
	case LongLine::drop:
		return;
	case LongLine::end:
		owe_line_end(rest, p, raw, n);
		return;
	case LongLine::copy:
		put_span(p, std::size_t(n));
		break;
	case LongLine::cut: {
		// Where no constant is open, only a quote, "!" or H, and a "{",
		// can change anything: the piece is passed over up to them.
		int from = 0;
		if (rest.state.quote == 0 && rest.state.hollerith == 0) {
			const void *brace = std::memchr(p, '{', std::size_t(n));
			int b = brace ? int(static_cast<const char *>(brace) - p) : n;
			from = rest.state.comment ? b : first_constant_mark(p, 0, b);
		}
		int cut = from < n ? cut_from(p - back, n + back, from + back, rest.state) - back : n;
		put_span(p, std::size_t(cut));
		if (cut < n) {
			rest.way = LongLine::end;
			owe_line_end(rest, p, raw, n);
			return;
		}
		break;
	}
	}
	if (n < raw)
		rest.way = LongLine::drop;
}

} // namespace

LongLine after_first_piece(const Input &in, const char *p, int raw)
{
	LongLine r;
	int n = before_zero(p, raw);
	if (n < raw) {
		r.way = LongLine::drop;
		return r;
	}
	int i = skip_blanks(p, raw);
	if (is_comment_mark(p[0]) || kept_as_is(p, raw, i)) {
		r.way = LongLine::copy;
		return r;
	}
	int field;
	if (open_at(in, p, raw, r.state, &field)) {
		r.way = cut_from(p, raw, field, r.state) < raw ? LongLine::drop : LongLine::cut;
		return r;
	}
	// Up to the first quote, "!" or H, only a "{" changes anything.
	const void *brace = std::memchr(p, '{', std::size_t(raw));
	int b = brace ? int(static_cast<const char *>(brace) - p) : raw;
	int at = constants_from(p, raw, 0);
	int from = b < at ? b : first_constant_mark(p, at, b);
	r.way =
	    from < raw && cut_from(p, raw, from, r.state) < raw ? LongLine::drop : LongLine::cut;
	return r;
}

void write_rest(LongLine &rest, const Input &in, const char *p, int raw)
{
	write_piece(rest, in, p, raw);
	if ((rest.closing.end > 0 || rest.closing.exit > 0) && p[raw - 1] == '\n')
		put_closing_lines(rest.closing, line_end_of(rest, p, raw));
	rest.cr = p[raw - 1] == '\r';
}

void finish_long_line(const Input &in, const char *p, int raw, std::size_t line_rest,
                      std::size_t taken, Closing closing, bool f77)
{
	LongLine rest = after_first_piece(in, p, raw);
	rest.start = p;
	rest.fills = in.fills;
	rest.closing = closing;
	const char *q = p + raw, *end = q + line_rest;
	while (q < end) {
		int n = end - q > max_piece ? max_piece : int(end - q);
		write_rest(rest, in, q, n);
		q += n;
	}
	if (rest.way == LongLine::end && end[-1] != '\n')
		put_char('\n');
	comment_out(end, taken - line_rest, f77);
}

} // namespace looplab
