/*
 * Keeps exit labels and the label counter consistent while preprocessor branches start again from
 * the state at their #if. When a jump gives an open loop or construct its exit label, the label is
 * copied into the saved states of the open groups. At a directive, at_directive gets hooks that
 * compare the loops left open and move the counter.
 */
#include "f77/open_loops77.h"

#include "output.h"

namespace looplab {

// The exit label must already stand in the stack's entry k, as it is copied from there.
void share_exit(OpenLoops77 &s, int k)
{
	const Open &e = s.stack[k];
	for (int g = 0; g < s.groups.n; g++) {
		Group77 &gr = s.groups.open[std::size_t(g)];
		gr.data.escaped |= k < gr.at_if.depth;
		// A branch may have closed that loop and opened another at the same index; the line of the
		// DO tells them apart.
		if (k < gr.at_if.depth && gr.at_if.entries[std::size_t(k)].line == e.line)
			gr.at_if.entries[std::size_t(k)].exit = e.exit;
		if (gr.branches > 1 && k < gr.first.depth && gr.first.entries[std::size_t(k)].line == e.line)
			gr.first.entries[std::size_t(k)].exit = e.exit;
	}
}

void share_construct_exit(OpenLoops77 &s, int k)
{
	const Construct77 &c = s.constructs.open[std::size_t(k)];
	for (int g = 0; g < s.groups.n; g++) {
		Group77 &gr = s.groups.open[std::size_t(g)];
		Constructs77 &at_if = gr.at_if.extra, &first = gr.first.extra;
		gr.data.escaped |= k < at_if.depth;
		if (k < at_if.depth && at_if.open[std::size_t(k)].line == c.line)
			at_if.open[std::size_t(k)].exit = c.exit;
		if (gr.branches > 1 && k < first.depth && first.open[std::size_t(k)].line == c.line)
			first.open[std::size_t(k)].exit = c.exit;
	}
}

void preprocessor_groups77(OpenLoops77 &s, const char *p, int n, long line_no, int32_t &counter)
{
	struct Hooks {
		const OpenLoops<Open> &stack;
		int32_t &counter;
		long line_no;
		void opened(Group77 &gr)
		{
			gr.data.escaped = false;
			gr.data.counter_at_if = gr.data.counter_max = counter;
		}
		// The same loops, with the same labels, as the first branch left:
		// their ends behind the #endif are written for those.
		void same(Group77 &gr)
		{
			if (stack.depth != gr.first.depth) {
				gr.differ = true;
				return;
			}
			for (int k = 0; k < stack.depth && !gr.differ; k++) {
				// The DO's line is left out, as it differs between branches.
				const Open &a = stack[k], &b = gr.first.entries[std::size_t(k)];
				gr.differ = a.kind != b.kind || a.unsafe != b.unsafe || a.top != b.top ||
				            a.fresh != b.fresh || a.exit != b.exit ||
				            a.ends_at != b.ends_at || !(a.name == b.name);
			}
		}
		void ended(Group77 &gr)
		{
			if (counter > gr.data.counter_max)
				gr.data.counter_max = counter;
		}
		void begun(Group77 &gr)
		{
			// With 3 at the #if and 5 after the first branch, the second starts again from 3, or
			// goes on from 5 if a label escaped.
			if (!gr.data.escaped)
				counter = gr.data.counter_at_if;
		}
		void closed(Group77 &gr)
		{
			// The highest number of any branch, so labels behind the group repeat none of theirs.
			counter = gr.data.counter_max;
			if (gr.differ)
				say_line("Preprocessor branches open different loops at line ", line_no,
				         "\n");
		}
	};
	at_directive(s.groups, s.stack, s.constructs, branch_directive(p, n), max_groups77,
	             Hooks{s.stack, counter, line_no});
}

} // namespace looplab
