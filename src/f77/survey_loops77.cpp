#include "f77/survey_loops77.h"

#include <algorithm>

#include "line_rules.h"

namespace looplab {

namespace {

// Whether the innermost loop open is one with no label behind its DO (or
// none is open, or pass 2's stack is full): then only DO and END DO
// change anything, until a loop with a label behind its DO opens.
bool blocks_on_top(const SurveyLoops &sl)
{
	return sl.stack.uncounted > 0 || sl.stack.depth == 0 || sl.stack.top().block;
}

// The innermost loop taken off at its end on line line: a body closed, or
// a block loop with the labels defined inside it.
void end_innermost(SurveyLoops &sl, long line)
{
	const SurveyLoop &s = sl.stack.top();
	sl.stack.depth--;
	if (s.block) {
		sl.blocks_open--;
		close_counted_body(*sl.jumps, s.line, line, s.labels);
	} else if (s.body) {
		sl.bodies_open--;
		close_body(*sl.jumps, s.line, line);
	}
}

void share_target(SurveyLoops &sl, int k)
{
	long line = sl.stack[k].line;
	for (int g = 0; g < sl.groups.n; g++) {
		SurveyGroup &gr = sl.groups.open[std::size_t(g)];
		if (k < gr.at_if.depth && gr.at_if.entries[std::size_t(k)].line == line)
			gr.at_if.entries[std::size_t(k)].targeted = true;
		if (gr.branches > 1 && k < gr.first.depth && gr.first.entries[std::size_t(k)].line == line)
			gr.first.entries[std::size_t(k)].targeted = true;
	}
}

// A statement with label ends the labelled loops that name it. Those
// loops (innermost first) keep their terminal unless something must run
// behind it: an EXIT or CYCLE aimed at one whose terminal is no CONTINUE
// or is shared, or a DO WHILE or DO with no control among them. Then that
// loop and every one around it that shares the terminal get a fresh one.
void close_group(SurveyLoops &sl, long label, bool continue_statement, long line)
{
	OpenLoops<SurveyLoop> &st = sl.stack;
	// Loops opened with no room left stand inside the innermost one held:
	// when that one ends here, they end here or before.
	if (st.uncounted > 0) {
		if (st.depth == 0 || st.top().block || st.top().label != label)
			return;
		st.uncounted = 0;
	}
	int top = st.depth;
	while (!blocks_on_top(sl) && st.top().label == label)
		end_innermost(sl, line);
	int n = top - st.depth;
	if (n == 0)
		return;
	bool shared = n > 1;
	int first = -1;
	bool unsafe = false, any = false;
	for (int k = 0; k < n; k++) {
		const SurveyLoop &s = st[top - 1 - k];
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
		const SurveyLoop &s = st[top - 1 - k];
		unsafe |= !s.counted && !s.special;
	}
	for (int k = 0; k < n; k++) {
		const SurveyLoop &s = st[top - 1 - k];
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
	sl.stack.clear();
	sl.bodies_open = sl.blocks_open = 0;
	sl.groups.clear();
	sl.stand_ins.clear();
}

void open_block(SurveyLoops &sl, long line)
{
	SurveyLoop *s = sl.stack.push();
	if (!s) {
		sl.stack.uncounted++;
		return;
	}
	s->line = line;
	s->block = true;
	s->labels = labels_inside(*sl.jumps);
	sl.blocks_open++;
}

void end_loop(SurveyLoops &sl, long line)
{
	if (sl.stack.uncounted > 0)
		sl.stack.uncounted--;
	else if (sl.stack.depth > 0)
		end_innermost(sl, line);
}

void loops_at_branch(SurveyLoops &sl, Branch directive)
{
	struct Hooks {
		SurveyLoops &sl;
		void opened(SurveyGroup &) {}
		// The loops this branch leaves open in the places of the first
		// branch's: they take what is decided for those.
		void same(SurveyGroup &gr)
		{
			for (int k = 0; k < sl.stack.depth && k < gr.first.depth; k++) {
				const SurveyLoop &mine = sl.stack[k], &theirs = gr.first.entries[std::size_t(k)];
				if (mine.line != theirs.line && !mine.block && !theirs.block)
					sl.stand_ins.emplace_back(mine.line, theirs.line);
			}
		}
		void ended(SurveyGroup &) {}
		void begun(SurveyGroup &) {}
		void closed(SurveyGroup &) {}
	};
	SurveyCounts counts{sl.stack.uncounted, sl.bodies_open, sl.blocks_open};
	at_directive(sl.groups, sl.stack, counts, directive, max_groups77, Hooks{sl});
	sl.stack.uncounted = counts.uncounted;
	sl.bodies_open = counts.bodies_open;
	sl.blocks_open = counts.blocks_open;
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
		} else if (SurveyLoop *s = sl.stack.push()) {
			s->line = line;
			s->block = false;
			s->label = lk.do_label;
			s->counted = lk.do_label > 0 && lk.form == Form77::do_counted;
			s->special = lk.do_label > 0 && body;
			s->targeted = false;
			s->branch = branch(*sl.jumps);
			s->body = body;
			sl.bodies_open += body;
		} else {
			sl.stack.uncounted++;
		}
		break;
	case Form77::end_do:
		end_loop(sl, line);
		break;
	case Form77::exit_loop:
	case Form77::cycle_loop:
		if (!lk.named && !blocks_on_top(sl)) {
			sl.stack.top().targeted = true;
			share_target(sl, sl.stack.depth - 1);
		}
		break;
	default:
		break;
	}
	if (lk.label > 0 && lk.form != Form77::end_do)
		close_group(sl, lk.label, lk.form == Form77::cont, line);
}

void settle_stand_ins(SurveyLoops &sl)
{
	auto &list = sl.findings->by_line;
	std::sort(list.begin(), list.end());
	// Stand-ins take what is decided for the loop they stand for, the last
	// found first: a stand-in found in an inner group stands for a loop that
	// may be an outer group's stand-in in turn.
	std::size_t sorted = list.size();
	for (auto t = sl.stand_ins.rbegin(); t != sl.stand_ins.rend(); ++t) {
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
	sl.stand_ins.clear();
	std::sort(list.begin(), list.end());
}

} // namespace looplab
