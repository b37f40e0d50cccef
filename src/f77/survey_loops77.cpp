#include "f77/survey_loops77.h"

#include <algorithm>

#include "line_rules.h"

namespace looplab {

namespace {

// Whether the innermost loop open is one with no label behind its DO (or
// none is open, or pass 2's stack is full): then only DO and END DO
// change anything, until a loop with a label behind its DO opens.
bool blocks_on_top(SurveyLoops &sl)
{
	return sl.uncounted > 0 || sl.depth == 0 || sl.seen[std::size_t(sl.depth - 1)].blocks > 0;
}

long &innermost_blocks(SurveyLoops &sl) { return sl.depth > 0 ? sl.seen[std::size_t(sl.depth - 1)].blocks : sl.bottom; }

} // namespace

void open_block(SurveyLoops &sl, long line)
{
	if (sl.open_loops == max_open77) {
		sl.uncounted++;
	} else {
		sl.open_loops++;
		innermost_blocks(sl)++;
		sl.blocks_open[std::size_t(sl.n_blocks++)] = {line, labels_inside(*sl.jumps)};
	}
}

namespace {

void close_block(SurveyLoops &sl, long line)
{
	const Block &b = sl.blocks_open[std::size_t(--sl.n_blocks)];
	close_counted_body(*sl.jumps, b.line, line, b.labels);
}

void end_body(SurveyLoops &sl, const Seen &s, long line)
{
	sl.bodies_open--;
	close_body(*sl.jumps, s.line, line);
}

State state_now(SurveyLoops &sl) { return {sl.depth, sl.bottom, sl.open_loops, sl.uncounted, sl.bodies_open, sl.n_blocks}; }

void keep_state(SurveyLoops &sl, State &st, std::array<Seen, max_open77> &to,
                std::array<Block, max_open77> &to_blocks)
{
	st = state_now(sl);
	std::copy(sl.seen.begin(), sl.seen.begin() + sl.depth, to.begin());
	std::copy(sl.blocks_open.begin(), sl.blocks_open.begin() + sl.n_blocks, to_blocks.begin());
}

void take_state(SurveyLoops &sl, const State &st, const std::array<Seen, max_open77> &from,
                const std::array<Block, max_open77> &from_blocks)
{
	sl.depth = st.depth;
	sl.bottom = st.bottom;
	sl.open_loops = st.open_loops;
	sl.uncounted = st.uncounted;
	sl.bodies_open = st.bodies_open;
	sl.n_blocks = st.n_blocks;
	std::copy(from.begin(), from.begin() + sl.depth, sl.seen.begin());
	std::copy(from_blocks.begin(), from_blocks.begin() + sl.n_blocks, sl.blocks_open.begin());
}

void share_target(SurveyLoops &sl, int k)
{
	for (int g = 0; g < sl.n_groups; g++) {
		SurveyGroup &gr = sl.groups[std::size_t(g)];
		if (k < gr.at_if.depth &&
		    gr.saved[std::size_t(k)].line == sl.seen[std::size_t(k)].line)
			gr.saved[std::size_t(k)].targeted = true;
		if (gr.branches > 1 && k < gr.at_first.depth &&
		    gr.first[std::size_t(k)].line == sl.seen[std::size_t(k)].line)
			gr.first[std::size_t(k)].targeted = true;
	}
}

// A statement with label ends the labelled loops that name it. Those
// loops (innermost first) keep their terminal unless something must run
// behind it: an EXIT or CYCLE aimed at one whose terminal is no CONTINUE
// or is shared, or a DO WHILE or DO with no control among them. Then that
// loop and every one around it that shares the terminal get a fresh one.
void close_group(SurveyLoops &sl, long label, bool continue_statement, long line)
{
	// Loops opened with no room left stand inside the innermost one held:
	// when that one ends here, they end here or before.
	if (sl.uncounted > 0) {
		if (sl.depth == 0 || sl.seen[std::size_t(sl.depth - 1)].blocks > 0 ||
		    sl.seen[std::size_t(sl.depth - 1)].label != label)
			return;
		sl.uncounted = 0;
	}
	int top = sl.depth;
	while (!blocks_on_top(sl) && sl.seen[std::size_t(sl.depth - 1)].label == label) {
		sl.depth--;
		if (sl.seen[std::size_t(sl.depth)].body)
			end_body(sl, sl.seen[std::size_t(sl.depth)], line);
	}
	int n = top - sl.depth;
	sl.open_loops -= n;
	if (n == 0)
		return;
	bool shared = n > 1;
	int first = -1;
	bool unsafe = false, any = false;
	for (int k = 0; k < n; k++) {
		const Seen &s = sl.seen[std::size_t(top - 1 - k)];
		bool need = (s.counted && s.targeted && (!continue_statement || shared)) || s.special;
		if (need && first < 0)
			first = k;
		any |= need || (s.counted && s.targeted);
		unsafe |= s.branch != branch(*sl.jumps) || sl.jumps->too_deep > 0;
	}
	if (!any)
		return;
	// A loop around the first that must change but that cannot have a
	// fresh terminal (one not read whole) keeps all of them as they are.
	for (int k = first < 0 ? n : first; k < n; k++) {
		const Seen &s = sl.seen[std::size_t(top - 1 - k)];
		unsafe |= !s.counted && !s.special;
	}
	for (int k = 0; k < n; k++) {
		const Seen &s = sl.seen[std::size_t(top - 1 - k)];
		if (unsafe)
			sl.findings->by_line.emplace_back(s.line, Terminal::unsafe);
		else if (first >= 0 && k >= first && s.counted)
			sl.findings->by_line.emplace_back(s.line, Terminal::fresh);
	}
}
} // namespace

void start_survey_loops(SurveyLoops &sl, Jumps &jumps, Findings &findings)
{
	sl.jumps = &jumps;
	sl.findings = &findings;
	sl.depth = 0;
	sl.uncounted = 0;
	sl.bottom = sl.open_loops = 0;
	sl.bodies_open = sl.n_blocks = 0;
	sl.n_groups = sl.deeper = 0;
	sl.twins.clear();
}


// Whether the survey only counts DO and END DO (and notes the labels
// defined inside bodies): while the innermost loop open has no label
// behind its DO. (Loops opened with no room left end at the latest with
// the innermost one held: its label is read.)
bool counting_only(const SurveyLoops &sl)
{
	return sl.depth == 0 || sl.seen[std::size_t(sl.depth - 1)].blocks > 0 ||
	       sl.seen[std::size_t(sl.depth - 1)].label == 0;
}

void end_loop(SurveyLoops &sl, long line)
{
	if (sl.uncounted > 0) {
		sl.uncounted--;
	} else if (sl.open_loops > 0) {
		sl.open_loops--;
		long &blocks = innermost_blocks(sl);
		if (blocks > 0) {
			blocks--;
			close_block(sl, line);
		} else {
			sl.depth--;
			if (sl.seen[std::size_t(sl.depth)].body)
				end_body(sl, sl.seen[std::size_t(sl.depth)], line);
		}
	}
}

void loops_at_branch(SurveyLoops &sl, Branch directive)
{
	Branch what = group_step(directive, sl.n_groups, sl.deeper, max_groups77);
	if (what == Branch::open) {
		SurveyGroup &gr = sl.groups[std::size_t(sl.n_groups++)];
		keep_state(sl, gr.at_if, gr.saved, gr.saved_blocks);
		gr.branches = 1;
		return;
	}
	if (what == Branch::none)
		return;
	bool next = what == Branch::next;
	SurveyGroup &gr = sl.groups[std::size_t(sl.n_groups - 1)];
	if (gr.branches == 1) {
		keep_state(sl, gr.at_first, gr.first, gr.first_blocks);
	} else {
		// The loops this branch leaves open in the places of the first
		// branch's: they take what is decided for those.
		for (int k = 0; k < sl.depth && k < gr.at_first.depth; k++)
			if (sl.seen[std::size_t(k)].line != gr.first[std::size_t(k)].line)
				sl.twins.emplace_back(sl.seen[std::size_t(k)].line,
				                   gr.first[std::size_t(k)].line);
	}
	if (next) {
		take_state(sl, gr.at_if, gr.saved, gr.saved_blocks);
		gr.branches++;
		return;
	}
	if (gr.branches > 1)
		take_state(sl, gr.at_first, gr.first, gr.first_blocks);
	sl.n_groups--;
}

void step(SurveyLoops &sl, const Look77 &lk, long line)
{
	// (A label on the END DO of a body is inside it.)
	if (lk.label > 0 && sl.bodies_open > 0)
		note_defined(*sl.jumps, lk.label, line);
	bool body = lk.form == Form77::do_cond || lk.form == Form77::do_bare;
	switch (lk.form) {
	case Form77::do_counted:
	case Form77::do_cond:
	case Form77::do_bare:
	case Form77::do_other:
		if (lk.do_label == 0 && !body) {
			open_block(sl, line);
		} else if (sl.open_loops == max_open77) {
			sl.uncounted++;
		} else {
			sl.open_loops++;
			Seen &s = sl.seen[std::size_t(sl.depth++)];
			s.label = lk.do_label;
			s.line = line;
			s.counted = lk.do_label > 0 && lk.form == Form77::do_counted;
			s.special = lk.do_label > 0 && body;
			s.targeted = false;
			s.branch = branch(*sl.jumps);
			s.blocks = 0;
			s.body = body;
			sl.bodies_open += body;
		}
		break;
	case Form77::end_do:
		end_loop(sl, line);
		break;
	case Form77::exit_loop:
	case Form77::cycle_loop:
		if (!lk.named && !blocks_on_top(sl)) {
			sl.seen[std::size_t(sl.depth - 1)].targeted = true;
			share_target(sl, sl.depth - 1);
		}
		break;
	default:
		break;
	}
	if (lk.label > 0 && lk.form != Form77::end_do)
		close_group(sl, lk.label, lk.form == Form77::cont, line);
}
void settle_twins(SurveyLoops &sl)
{
	auto &list = sl.findings->by_line;
	std::sort(list.begin(), list.end());
	// Twins take what is decided for the loop they stand for, the last
	// found first: a twin found in an inner group stands for a loop that
	// may be an outer group's twin in turn.
	std::size_t sorted = list.size();
	for (auto t = sl.twins.rbegin(); t != sl.twins.rend(); ++t) {
		Terminal most = Terminal::as_is;
		auto r = std::equal_range(
		    list.begin(), list.begin() + long(sorted),
		    std::make_pair(t->second, Terminal::as_is),
		    [](const auto &a, const auto &b) { return a.first < b.first; });
		for (auto k = r.first; k != r.second; ++k)
			most = std::max(most, k->second);
		for (std::size_t k = sorted; k < list.size(); k++)
			if (list[k].first == t->second)
				most = std::max(most, list[k].second);
		if (most != Terminal::as_is)
			list.emplace_back(t->first, most);
	}
	sl.twins.clear();
	std::sort(list.begin(), list.end());
}

} // namespace looplab
