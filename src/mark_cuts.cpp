#include "mark_cuts.h"

#include <cstring>

#include "output.h"
#include "statements.h"

namespace looplab {

// Where the remark of the line at p, raw characters, begins when a
// constant of its statement stands open at its start, else -1.
int continued_cut(const Input &in, const char *p, int raw)
{
	Constant st;
	int from;
	return open_at(in, p, raw, st, &from) ? cut_from(p, raw, from, st) : -1;
}

// A "{" in column 6 marks a continuation line to a compiler, but the remark
// rule cuts the line from it all the same: that is said. The line at p, raw
// characters, is line line; only a statement line with no TAB in columns 1
// to 5 has such a column 6, and a brace inside a constant left open is text.
void say_mark_cut(const Input &in, const char *p, int raw, long line)
{
	int n = before_zero(p, raw > max_piece ? max_piece : raw);
	if (n < 6 || p[5] != '{' || is_comment_mark(p[0]) || std::memchr(p, '\t', 5) ||
	    kept_as_is(p, n, skip_blanks(p, n)))
		return;
	int cut = continued_cut(in, p, raw);
	if ((cut >= 0 ? cut : brace_cut_in(p, n, 0)) == 5)
		say_line("Remark in column 6 cut at line ", line, "\n");
}

// say_mark_cut for the lines behind the piece at p, raw characters of line
// line, that a rewrite has written with it: the taken bytes behind it, the
// rest of its own line first when the piece does not end it.
void say_mark_cuts_behind(const Input &in, const char *p, int raw, std::size_t taken, long line)
{
	const char *q = p + raw, *end = q + taken;
	bool line_start = p[raw - 1] == '\n';
	while (q < end) {
		const void *nl = std::memchr(q, '\n', std::size_t(end - q));
		const char *next = nl ? static_cast<const char *>(nl) + 1 : end;
		if (line_start) {
			line++;
			int n = int(next - q > max_piece ? max_piece : next - q);
			if (n > 5 && q[5] == '{')
				say_mark_cut(in, q, n, line);
		}
		line_start = true;
		q = next;
	}
}

} // namespace looplab
