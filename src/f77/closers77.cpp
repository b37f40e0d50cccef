#include "f77/restructure77.h"

#include "output.h"

namespace looplab {

namespace {

// The lines that end a loop behind its last statement: a fresh terminal,
// the jump back of a DO WHILE or DO with no control, the exit label.
void put_closers(const Open &e, bool crlf)
{
	switch (e.kind) {
	case Kind77::classic:
		if (e.fresh > 0)
			put_new_line(e.fresh, e.indent, "CONTINUE", 0, crlf);
		break;
	case Kind77::cond:
	case Kind77::bare:
		put_new_line(0, e.indent, "GO TO ", e.top, crlf);
		break;
	default:
		break;
	}
	if (e.exit > 0 && e.kind != Kind77::kept)
		put_new_line(e.exit, e.indent, "CONTINUE", 0, crlf);
}

} // namespace

void close_labelled(Loops77 &lp, long label, long last_line, bool crlf, bool open_end,
                    const char *end_at)
{
	// Loops opened while the stack was full stand inside its top: when
	// that one ends here, they end here or before.
	if (lp.open.stack.uncounted > 0) {
		if (lp.open.stack.depth == 0 ||
		    lp.open.stack[lp.open.stack.depth - 1].ends_at != label)
			return;
		lp.open.stack.uncounted = 0;
	}
	while (lp.open.stack.depth > 0 && lp.open.stack[lp.open.stack.depth - 1].ends_at == label) {
		const Open &e = lp.open.stack[--lp.open.stack.depth];
		// Only loops with lines to end them wait: a labelled one with a
		// fresh terminal or exit label, a DO WHILE or DO with no control.
		bool lines = e.kind == Kind77::cond || e.kind == Kind77::bare ||
		             (e.kind == Kind77::classic && (e.fresh > 0 || e.exit > 0));
		if (lines)
			wait_behind(lp, e, last_line, crlf, open_end, end_at);
	}
}

void wait_behind(Loops77 &lp, const Open &e, long last_line, bool crlf, bool open_end,
                 const char *end_at)
{
	if (std::size_t(lp.closers.n) == lp.closers.pending.size())
		lp.closers.pending.emplace_back();
	lp.closers.pending[std::size_t(lp.closers.n++)] = e;
	lp.closers.after = last_line;
	lp.closers.crlf = crlf;
	lp.closers.newline = open_end;
	lp.closers.at = end_at;
}

[[gnu::noinline]] void put_pending_closers(Loops77 &lp)
{
	if (lp.closers.newline)
		put_text(lp.closers.crlf ? "\r\n" : "\n");
	lp.closers.newline = false;
	for (int k = 0; k < lp.closers.n; k++)
		put_closers(lp.closers.pending[std::size_t(k)], lp.closers.crlf);
	lp.closers.n = 0;
}

} // namespace looplab
