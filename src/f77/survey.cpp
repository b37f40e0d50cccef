#include "f77/survey.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "comment_runs.h"
#include "f77/candidates77.h"
#include "f77/jumps77.h"
#include "f77/split77.h"
#include "f77/statement77.h"
#include "f77/survey_loops77.h"
#include "line_rules.h"
#include "rewrite.h"
#include "statements.h"
#include "whole_statement.h"

namespace looplab {

namespace {

// The survey's state over one input.
struct Survey {
	Jumps jumps;
	SurveyLoops loops;
	Statement statement;               // a statement read whole
	Split77 split;                     // a line of several statements, parted
	std::array<Pick, max_picks> picks; // the lines picked from one run of blocks
};

// A line of several statements in src (its statement field from from, its
// statement label label), as pass 2 writes it: each statement a line of
// its own, its jumps and loops read as any other's; or, where they cannot
// be parted, the statements of the initial line where they stand.
void survey_parted(Survey &sv, const Source &src, int from, long label, long line)
{
	Split77 &sp = sv.split;
	if (!part_line(src, from, sv.statement, sp)) {
		int start = from;
		for (int n = 1; n <= max_parts; n++) {
			Look77 lk = look77(src, start, n == 1 ? label : 0, sv.statement, false);
			step(sv.loops, lk, line);
			if (lk.st.end < 0)
				break;
			start = lk.st.end + 1;
		}
		return;
	}
	for (int k = 0; k < sp.n; k++) {
		Source ps = part_source(src, sp, k);
		Field f = field_of(ps.p, ps.len);
		int at = k == 0 ? from : f.from;
		Look77 lk = look77(ps, at, f.label, sv.statement, true);
		int s = skip_blanks(ps.p + at, ps.len - at) + at;
		if (same_letter(ps.p[s], 'G') || same_letter(ps.p[s], 'I'))
			jumps_gathered(sv.jumps, sv.statement, line);
		else if (same_letter(ps.p[s], 'E'))
			jumps_and_ends(sv.jumps, ps.p, ps.len, s, line, ps.may_go_on, false);
		step(sv.loops, lk, line);
	}
}

// What a statement line comes to while the innermost loop open has no
// label behind its DO.
enum class BlockLine : uint8_t {
	skip,   // nothing: it is no DO or END DO
	opens,  // a DO with no label behind it
	closes, // an END DO
	read,   // to be read whole
};

// The statement line of src, whose first significant position is i, while
// the innermost loop open has no label behind its DO: then EXIT, CYCLE
// and labels change nothing, and of the DOs and END DOs only their count
// matters, until a DO with a label behind it opens. What begins with DO or
// END DO is told by the quick look; any other statement is neither, unless
// it is nothing but a name that a continuation line behind comment lines
// may complete.
BlockLine blocks_look(const Source &src, int i, bool may_go_on, bool plain)
{
	const char *p = src.p;
	int n = quick_text(p, src.len);
	if (!plain || may_go_on || n < 0)
		return BlockLine::read;
	// The statement's start, behind a label field of digits and blanks.
	int s = i;
	if (s < 6) {
		for (int k = 0; k < 5; k++)
			if (!is_digit(p[k]) && p[k] != ' ')
				return BlockLine::read;
		if (p[5] != ' ')
			return BlockLine::read;
		for (s = 6; s < n && is_blank(p[s]);)
			s++;
	}
	// (The commonest DO and END DO lines are taken before, by common_line.)
	if (s >= n)
		return !goes_on(src) ? BlockLine::skip : BlockLine::read;
	char first = uppercase(p[s]), second = uppercase(p[s + 1]);
	if (first == 'D' && second == 'O') {
		// (A DO WHILE opens a body: it is read.)
		Quick77 q = quick77(src, i, true).what;
		if (q == Quick77::block_do)
			return BlockLine::opens;
		return q == Quick77::other ? BlockLine::skip : BlockLine::read;
	}
	if (first == 'E' && second == 'N') {
		Quick77 q = quick77(src, i, true).what;
		if (q == Quick77::end_do)
			return BlockLine::closes;
		if (q == Quick77::other)
			return BlockLine::skip;
	}
	// Blanks mean nothing: DO or END DO may be spelt with blanks inside.
	if ((first == 'D' || first == 'E') && (is_blank(second) || second == 'N')) {
		char sig[5] = {0, 0, 0, 0, 0};
		int count = 0;
		for (int k = s; k < n && count < 5; k++)
			if (!is_blank(p[k]))
				sig[count++] = uppercase(p[k]);
		if ((sig[0] == 'D' && sig[1] == 'O') || std::memcmp(sig, "ENDDO", 5) == 0)
			return BlockLine::read;
	}
	// Any other statement is no DO or END DO, unless it is a name that a
	// continuation line behind comment lines goes on with.
	for (int k = s; k < n; k++)
		if (!is_name_char(p[k]) && !is_blank(p[k]))
			return BlockLine::skip;
	return !goes_on(src) ? BlockLine::skip : BlockLine::read;
}

// What the line of raw characters at p, a plain one of the block scan with
// no continuation line right behind it, comes to among loops with no label
// behind DO when it is one of the commonest DO or END DO lines; else read.
BlockLine common_line(const Input &in, const char *p, int raw)
{
	int n = quick_text(p, raw);
	if (n < 0)
		return BlockLine::read;
	int keyword, after_keyword;
	Quick77 common = common77(p, n, &keyword, &after_keyword);
	if (common == Quick77::block_do)
		return BlockLine::opens;
	if (common == Quick77::end_do && !goes_on(p, raw, in.data + in.end))
		return BlockLine::closes;
	return BlockLine::read;
}

// The first piece of a line, raw characters at p, on line line; i is its
// first significant position when known, else -1. may_go_on: whether the
// line behind may be a continuation line; plain: the block scan found no
// zero byte, "{", ":", ";" or "!" in it.
void survey_line(Survey &sv, const Input &in, const char *p, int raw, long line, int i,
                 bool may_go_on, bool plain)
{
	if (is_comment_mark(p[0]))
		return;
	if (p[0] == '#') {
		Branch what = branch_directive(p, raw);
		loops_at_branch(sv.loops, what);
		branch_at(sv.jumps, what);
		return;
	}
	if (i < 0)
		i = skip_blanks(p, raw);
	if (i >= raw || kept_as_is(p, raw, i))
		return;
	// Jumps and unit ends: by the statement's first letter; labels inside
	// a body.
	int s = i;
	Field f{};
	bool field_known = i < 6 && is_digit(p[i]);
	if (field_known) {
		f = field_of(p, raw);
		s = f.kind == LineKind::initial ? skip_blanks(p + f.from, raw - f.from) + f.from
		                                : raw;
		if (f.kind == LineKind::initial && f.label > 0 && sv.loops.bodies_open > 0)
			note_defined(sv.jumps, f.label, line);
		if (f.kind == LineKind::initial && f.label > 0 && sv.loops.blocks_open > 0)
			note_inside(sv.jumps, f.label, line);
		if (f.kind == LineKind::initial && f.label > 0 && branch(sv.jumps) != 0)
			note_in_branch(sv.jumps, f.label, line);
	}
	const char *q = p + raw;
	Source src{p, raw, in.data + in.end, true, true, line};
	src.after = q;
	src.after_len = std::size_t(in.data + in.end - q);
	src.complete = in.at_eof;
	src.may_go_on = may_go_on;
	// A jump that goes on onto continuation lines (behind comment lines
	// too) is read whole: an IF with the continuation line right behind it
	// once it is read whole below, if it is, anything else at once.
	bool if_read_below = false;
	if (s < raw && (same_letter(p[s], 'G') || same_letter(p[s], 'I'))) {
		if ((!may_go_on && !goes_on(src)) || !may_jump_on(p, raw, s))
			jumps_and_ends(sv.jumps, p, raw, s, line, may_go_on, plain);
		else if (may_go_on && same_letter(p[s], 'I'))
			if_read_below = true;
		else if (!continued_jump(sv.jumps, src, line, sv.statement))
			jumps_and_ends(sv.jumps, p, raw, s, line, may_go_on, plain);
	} else if (s < raw && same_letter(p[s], 'E')) {
		// (END ends the unit unless a continuation line follows it,
		// behind comment lines too.)
		jumps_and_ends(sv.jumps, p, raw, s, line, may_go_on && goes_on(src), plain);
	}
	if (counting_only(sv.loops)) {
		BlockLine what = blocks_look(src, i, may_go_on, plain);
		if (what == BlockLine::opens)
			open_block(sv.loops, line);
		else if (what == BlockLine::closes)
			end_loop(sv.loops, line);
		if (what != BlockLine::read)
			return;
	}
	// (IF goes to the whole reading at once.)
	if (plain && !may_go_on && !same_letter(p[i], 'I')) {
		QuickLook ql = quick77(src, i, true);
		if (ql.what != Quick77::look) {
			Look77 lk;
			lk.label = ql.label;
			lk.do_label = ql.do_label;
			switch (ql.what) {
			case Quick77::cont:
				lk.form = Form77::cont;
				break;
			case Quick77::block_do:
			case Quick77::classic_do:
				lk.form = Form77::do_counted;
				break;
			case Quick77::while_do:
				lk.form = Form77::do_cond;
				break;
			case Quick77::end_do:
				lk.form = Form77::end_do;
				break;
			default:
				break;
			}
			step(sv.loops, lk, line);
			return;
		}
	}
	if (!survey_candidate(p, raw, in.data + in.end, i, may_go_on, plain ? 0 : -1, false)) {
		if (if_read_below && !continued_jump(sv.jumps, src, line, sv.statement))
			jumps_and_ends(sv.jumps, p, raw, s, line, may_go_on, plain);
		return;
	}
	if (!field_known)
		f = field_of(p, raw);
	if (f.kind != LineKind::initial)
		return;
	int from = f.label >= 0 ? f.from : i;
	Look77 lk = look77(src, from, f.label, sv.statement, false);
	if (ends_at_semicolon(sv.statement)) {
		survey_parted(sv, src, from, f.label, line);
		return;
	}
	if (if_read_below && !(lk.gathered && sv.statement.continuation_lines > 0 &&
	                       jumps_gathered(sv.jumps, sv.statement, line)))
		jumps_and_ends(sv.jumps, p, raw, s, line, may_go_on, plain);
	step(sv.loops, lk, line);
}

// The survey over whole 64-byte blocks from in.pos, a line start, while
// they lie in the bytes at hand, reading the lines that pass 2 of --f77
// picks; leaves in.pos at the start of the first line not wholly read.
void survey_blocks(Survey &sv, Input &in, Target t, Labels *labels)
{
	auto &picks = sv.picks;
	LineScan sc;
	sc.b = sc.line_start = in.pos;
	sc.line = in.line;
	// Statements are read over their continuation lines: the last bytes
	// at hand are left to the pieces, until the input ends.
	std::size_t end = in.at_eof ? in.end : in.end > lookahead ? in.end - lookahead : 0;
	// The label fields of the same blocks: the label scan reads four bytes
	// less far behind a block, so that it stops where this scan stops.
	std::size_t from = in.pos, marked_to = in.pos;
	if (labels) {
		mark_label_blocks(*labels, in, t, end >= 4 ? end - 4 : 0);
		marked_to = in.pos;
		in.pos = from;
	}
	// The end of the last line read.
	std::size_t read = in.pos;
	CommentRun comments;
	while (sc.more) {
		int n = pick_lines(t, in.data, end, sc, picks.data(), Picking::survey);
		for (int k = 0; k < n; k++) {
			const Pick &pk = picks[std::size_t(k)];
			const char *p = in.data + pk.from;
			// A comment line that a continuation line follows, right behind
			// it or behind more comment lines: the initial line before it
			// (and any comment lines), when the scan did not pick it, is read
			// first, as the pieces read it. (Only where lines before it are
			// not read yet: not behind a picked comment line.)
			if (pk.from > read && may_be_comment(p, pk.raw, pk.lead) &&
			    (pk.may_go_on || comment_goes_on(comments, in, pk))) {
				Behind b = initial_behind(in.data, read, pk.from, pk.raw);
				if (b.at >= 0) {
					const char *q = in.data + b.at;
					survey_line(sv, in, q, b.raw, pk.line - b.lines, -1,
					            may_go_on(q, b.raw, in.data + in.end), false);
				}
			}
			read = pk.from + std::size_t(pk.raw);
			// The commonest lines among loops with no label behind DO,
			// before anything else is looked at.
			if (counting_only(sv.loops) && !pk.stopped && !pk.may_go_on) {
				BlockLine what = common_line(in, p, pk.raw);
				if (what == BlockLine::opens) {
					open_block(sv.loops, pk.line);
					continue;
				}
				if (what == BlockLine::closes) {
					end_loop(sv.loops, pk.line);
					continue;
				}
			}
			survey_line(sv, in, p, pk.raw, pk.line, pk.lead, pk.may_go_on, !pk.stopped);
		}
	}
	// (An initial line before comment lines at the end is left to the
	// pieces, which read on behind them.)
	std::size_t upto = before_trailing_comments(in.data, read, sc.line_start, in.end);
	in.line = sc.line - count_newlines(in.data + upto, sc.line_start - upto);
	in.pos = upto;
	// Lines the label scan stopped before, should it stop earlier: one by
	// one. (Lines it passed over behind in.pos the pieces mark again, which
	// changes nothing.)
	for (std::size_t at = marked_to; labels && at < in.pos;) {
		const char *p = in.data + at;
		const void *nl = std::memchr(p, '\n', in.pos - at);
		std::size_t len = nl ? std::size_t(static_cast<const char *>(nl) - p) + 1 : in.pos - at;
		mark_label_line(*labels, in, p, len > std::size_t(max_piece) ? max_piece : int(len));
		at += len;
	}
}

} // namespace

Findings survey_loops(Input &in, Target t, bool by_blocks, Labels *labels)
{
	std::unique_ptr<Survey> survey(new Survey);
	Survey &sv = *survey;
	Findings found;
	start_jumps(sv.jumps, found);
	start_survey_loops(sv.loops, sv.jumps, found);
	bool line_start = true, more = true;
	while (more) {
		if (by_blocks)
			survey_blocks(sv, in, t, labels);
		more = take_pieces(
		    in, block_room,
		    [&](const char *p, int raw, long line) {
			    bool start = line_start;
			    line_start = p[raw - 1] == '\n';
			    if (!start)
				    return true;
			    if (labels)
				    mark_label_line(*labels, in, p, raw);
			    survey_line(sv, in, p, raw, line, -1, may_go_on(p, raw, in.data + in.end), false);
			    return true;
		    },
		    [] {});
	}
	end_unit(sv.jumps);
	settle_stand_ins(sv.loops);
	return found;
}

Terminal terminal_of(const Findings &f, long do_line)
{
	auto r = std::equal_range(
	    f.by_line.begin(), f.by_line.end(), std::make_pair(do_line, Terminal::as_is),
	    [](const auto &a, const auto &b) { return a.first < b.first; });
	Terminal t = Terminal::as_is;
	for (auto k = r.first; k != r.second; ++k)
		if (k->second > t)
			t = k->second;
	return t;
}

} // namespace looplab
