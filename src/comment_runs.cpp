#include "comment_runs.h"

#include <cstring>

#include "statements.h"

namespace looplab {

bool comment_goes_on(CommentRun &run, const Input &in, const Pick &pk)
{
	const char *p = in.data + pk.from, *end = in.data + in.end;
	if (p < run.behind)
		return run.goes_on;
	if (p[pk.raw - 1] != '\n')
		return true;
	// The lines of the run read for an earlier pick are not read again;
	// the window stays that of this pick.
	const char *from = p + pk.raw, *q;
	if (run.start <= p && p < run.reached) {
		const char *window = end - from > comment_window ? from + comment_window : end;
		q = behind_comment_lines(run.reached, window, &run.reached);
	} else {
		run.start = p;
		q = behind_comment_lines(from, end, &run.reached);
	}
	if (!q)
		return true;
	run.start = run.reached = nullptr;
	const void *nl = std::memchr(q, '\n', std::size_t(end - q));
	int n = nl ? int(static_cast<const char *>(nl) - q) + 1 : int(end - q);
	if (n > max_piece)
		n = max_piece;
	run.behind = q;
	run.goes_on = !plainly_initial(q, end) && field_of(q, n).kind == LineKind::continuation;
	return run.goes_on;
}

} // namespace looplab
