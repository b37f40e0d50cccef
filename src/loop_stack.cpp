/*
 * Keeps the open DO loops, innermost on top, so that an END DO or a labelled statement finds the
 * loops it closes. push_loop adds entries, pop_loop and end_labelled take them off, and
 * report_unclosed names what is left. preprocessor_line works on the same stack and on the
 * caller's label counter.
 */
#include "loop_stack.h"

#include "output.h"

namespace looplab {

void clear_stack(LoopStack &s)
{
	s.open.clear();
	s.groups.clear();
}

void push_loop(LoopStack &s, Loop kind, int32_t n, long line_no)
{
	LoopEntry *e = s.open.push();
	if (!e) {
		say_line("Too many nested loops at line ", line_no, "\n");
		// Only a block loop is counted, as its END DO will come to pop_loop; a labelled one ends
		// at its label.
		if (kind != labelled)
			s.open.uncounted++;
		return;
	}
	*e = {n, kind, line_no};
}

Close pop_loop(LoopStack &s, int32_t *number)
{
	// Loops without a place were opened on a full stack, inside the stored ones, so they close
	// first.
	if (s.open.uncounted > 0) {
		s.open.uncounted--;
		return Close::uncounted;
	}
	if (s.open.depth == 0)
		return Close::none;
	const LoopEntry &e = s.open.top();
	*number = e.number;
	s.open.depth--;
	switch (e.kind) {
	case converted:
		return Close::converted;
	case kept:
		return Close::kept;
	default:
		return Close::labelled;
	}
}

void end_labelled(LoopStack &s, long label)
{
	// Loops may share a terminal label: with two DO 10 on top, label 10 ends both. An uncounted
	// block loop inside holds them back.
	if (s.open.uncounted == 0)
		while (s.open.depth > 0 && s.open.top().kind == labelled && s.open.top().number == label)
			s.open.depth--;
}

void report_unclosed(LoopStack &s)
{
	for (int k = 0; k < s.open.depth; k++)
		say_line("Unclosed DO at line ", s.open[k].line, "\n");
	s.open.depth = 0;
}

void preprocessor_line(LoopStack &s, const char *p, int n, long line_no, int32_t &label)
{
	struct Hooks {
		const LoopStack &s;
		int32_t &label;
		long line_no;
		void opened(LoopGroup &gr) { gr.data.label_max = label; }
		// As many loops, each of the same kind (and a labelled one with the
		// same label) as those the first branch left: one kept in one
		// branch and converted in the other would end at one END DO.
		void same(LoopGroup &gr)
		{
			if (s.open.depth != gr.first.depth) {
				gr.differ = true;
				return;
			}
			for (int k = 0; k < s.open.depth && !gr.differ; k++) {
				const LoopEntry &mine = s.open[k], &theirs = gr.first.entries[std::size_t(k)];
				gr.differ = mine.kind != theirs.kind ||
				            (mine.kind == labelled && mine.number != theirs.number);
			}
		}
		void ended(LoopGroup &gr)
		{
			// With 100 at the #if and branches reaching 130 and 110, the counter goes on from 130.
			if (label > gr.data.label_max)
				gr.data.label_max = label;
		}
		void begun(LoopGroup &) {}
		void closed(LoopGroup &gr)
		{
			label = gr.data.label_max;
			if (gr.differ)
				say_line("Preprocessor branches open different loops at line ", line_no,
				         "\n");
		}
	};
	at_directive(s.groups, s.open, label, branch_directive(p, n), max_groups,
	             Hooks{s, label, line_no});
}

} // namespace looplab
