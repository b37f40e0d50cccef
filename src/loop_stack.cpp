#include "loop_stack.h"

#include <cstring>

#include "line_rules.h"
#include "output.h"

namespace looplab {

namespace {

// Takes the innermost loop off the stack, keeping it for the groups whose
// #if it stood open at.
void pop_top(LoopStack &s)
{
	for (int g = 0; g < s.n_groups; g++) {
		LoopGroup &gr = s.groups[g];
		if (s.index - 1 < gr.low) {
			if (s.index <= gr.base && gr.n_saved < max_kept &&
			    gr.n_saved == gr.base - s.index)
				gr.saved[gr.n_saved++] = s.entries[s.index];
			gr.low = s.index - 1;
		}
	}
	s.index--;
}

// Puts back the #if's loops above the lowest point of the branches.
void restore_if(LoopStack &s, const LoopGroup &gr)
{
	for (int k = 0; k < gr.n_saved; k++)
		s.entries[gr.base - k] = gr.saved[k];
	s.index = gr.base;
}

// The end of the current branch of the innermost group.
void end_branch(const LoopStack &s, LoopGroup &gr, int16_t label)
{
	if (label > gr.label_max)
		gr.label_max = label;
	if (gr.branches == 1) {
		gr.first_top = s.index;
		gr.first_low = gr.low;
		gr.n_first = 0;
		for (int k = gr.low + 1; k <= s.index && gr.n_first < max_kept; k++)
			gr.first[gr.n_first++] = s.entries[k];
	} else if (s.index != gr.first_top) {
		gr.differ = true;
	} else {
		// As many loops, each of the same kind (and a labelled one with
		// the same label) as those the first branch left: one kept in one
		// branch and converted in the other would end at one END DO.
		for (int k = gr.low + 1; k <= s.index && !gr.differ; k++) {
			LoopEntry mine = s.entries[k], theirs{};
			if (k > gr.first_low) {
				if (k - gr.first_low - 1 >= gr.n_first)
					break;
				theirs = gr.first[k - gr.first_low - 1];
			} else {
				if (gr.base - k >= gr.n_saved)
					break;
				theirs = gr.saved[gr.base - k];
			}
			gr.differ = mine.kind != theirs.kind ||
			            (mine.kind == labelled && mine.number != theirs.number);
		}
	}
}

} // namespace

void clear_stack(LoopStack &s)
{
	s.index = -1;
	s.uncounted = 0;
	s.n_groups = s.deeper = 0;
}

void push_loop(LoopStack &s, Loop kind, int32_t n, long line_no)
{
	if (stack_full(s)) {
		say_line("Too many nested loops at line ", line_no, "\n");
		if (kind != labelled)
			s.uncounted++;
		return;
	}
	s.entries[++s.index] = {n, kind, line_no};
}

Close pop_loop(LoopStack &s, int32_t *number)
{
	if (s.uncounted > 0) {
		s.uncounted--;
		return Close::uncounted;
	}
	if (s.index < 0)
		return Close::none;
	Loop kind = s.entries[s.index].kind;
	*number = s.entries[s.index].number;
	pop_top(s);
	switch (kind) {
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
	if (s.uncounted == 0)
		while (s.index >= 0 && s.entries[s.index].kind == labelled &&
		       s.entries[s.index].number == label)
			pop_top(s);
}

void report_unclosed(LoopStack &s)
{
	for (int k = 0; k <= s.index; k++)
		say_line("Unclosed DO at line ", s.entries[k].line, "\n");
	s.index = -1;
}

void preprocessor_line(LoopStack &s, const char *p, int n, long line_no, int16_t &label)
{
	Branch what = group_step(branch_directive(p, n), s.n_groups, s.deeper, max_groups);
	if (what == Branch::open) {
		LoopGroup &gr = s.groups[s.n_groups++];
		gr.base = gr.low = gr.first_top = gr.first_low = s.index;
		gr.label_at_if = gr.label_max = label;
		gr.branches = 1;
		gr.differ = false;
		gr.n_saved = gr.n_first = 0;
		return;
	}
	if (what == Branch::none)
		return;
	bool next = what == Branch::next;
	LoopGroup &gr = s.groups[s.n_groups - 1];
	end_branch(s, gr, label);
	if (next) {
		restore_if(s, gr);
		label = gr.label_at_if;
		gr.branches++;
		return;
	}
	if (gr.branches > 1) {
		restore_if(s, gr);
		for (int k = 0; k < gr.n_first; k++)
			s.entries[gr.first_low + 1 + k] = gr.first[k];
		s.index = gr.first_top;
	} else if (s.index != gr.base) {
		gr.differ = true; // and the branch not written, none
	}
	label = gr.label_max;
	if (gr.differ)
		say_line("Preprocessor branches open different loops at line ", line_no, "\n");
	s.n_groups--;
}

} // namespace looplab
