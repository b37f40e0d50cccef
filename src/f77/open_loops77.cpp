#include "f77/open_loops77.h"

#include <algorithm>

#include "line_rules.h"
#include "output.h"

namespace looplab {

void share_exit(OpenLoops77 &s, int k)
{
	auto &stack = s.stack;
	for (int g = 0; g < s.n_groups; g++) {
		Group77 &gr = s.groups[std::size_t(g)];
		gr.escaped |= k < gr.at_if;
		if (k < gr.at_if && gr.saved[std::size_t(k)].line == stack[std::size_t(k)].line)
			gr.saved[std::size_t(k)].exit = stack[std::size_t(k)].exit;
		if (gr.branches > 1 && k < gr.first_depth &&
		    gr.first[std::size_t(k)].line == stack[std::size_t(k)].line)
			gr.first[std::size_t(k)].exit = stack[std::size_t(k)].exit;
	}
}

void preprocessor_groups77(OpenLoops77 &s, const char *p, int n, long line_no, int32_t &counter)
{
	auto &stack = s.stack;
	int &depth = s.depth;
	Branch what = group_step(branch_directive(p, n), s.n_groups, s.deeper, max_groups77);
	if (what == Branch::open) {
		Group77 &gr = s.groups[std::size_t(s.n_groups++)];
		gr.at_if = depth;
		gr.branches = 1;
		gr.differ = gr.escaped = false;
		gr.counter_at_if = gr.counter_max = counter;
		std::copy(stack.begin(), stack.begin() + depth, gr.saved.begin());
		return;
	}
	if (what == Branch::none)
		return;
	bool next = what == Branch::next;
	Group77 &gr = s.groups[std::size_t(s.n_groups - 1)];
	if (gr.branches == 1) {
		gr.first_depth = depth;
		std::copy(stack.begin(), stack.begin() + depth, gr.first.begin());
	} else if (depth != gr.first_depth) {
		gr.differ = true;
	} else {
		// The same loops, with the same labels, as the first branch left:
		// their ends behind the #endif are written for those.
		for (int k = 0; k < depth && !gr.differ; k++) {
			const Open &a = stack[std::size_t(k)], &b = gr.first[std::size_t(k)];
			gr.differ = a.kind != b.kind || a.unsafe != b.unsafe || a.top != b.top ||
			            a.fresh != b.fresh || a.exit != b.exit ||
			            a.ends_at != b.ends_at || !(a.name == b.name);
		}
	}
	if (counter > gr.counter_max)
		gr.counter_max = counter;
	if (next) {
		std::copy(gr.saved.begin(), gr.saved.begin() + gr.at_if, stack.begin());
		depth = gr.at_if;
		gr.branches++;
		if (!gr.escaped)
			counter = gr.counter_at_if;
		return;
	}
	counter = gr.counter_max;
	if (gr.branches > 1) {
		std::copy(gr.first.begin(), gr.first.begin() + gr.first_depth, stack.begin());
		depth = gr.first_depth;
	} else if (depth != gr.at_if) {
		gr.differ = true;
	}
	if (gr.differ)
		say_line("Preprocessor branches open different loops at line ", line_no, "\n");
	s.n_groups--;
}

} // namespace looplab
