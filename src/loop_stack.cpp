#include "loop_stack.h"

#include <array>
#include <cstring>

#include "line_rules.h"
#include "output.h"

namespace looplab {

namespace {

// Label of each open loop (converted or labelled), innermost at index.
std::array<int32_t, max_open> numbers;
std::array<Loop, max_open> kinds;
// The line of each open loop's DO statement.
std::array<long, max_open> lines;
// Position of the innermost open loop on the stack, -1 when none is.
int index = -1;
// Loops opened while the stack was full: counted, with no place on it.
long uncounted = 0;

// Preprocessor groups: each branch of an #if group starts from the loops
// open at the #if, and the first branch's loops stand after the #endif.
// A group keeps, in fixed room, the entries of the #if's stack that its
// branches took off (saved, from the top down) and those the first branch
// left above where the branches came down to (first).
constexpr int max_groups = 32;
constexpr int max_kept = 64;

struct Entry {
	int32_t number;
	Loop kind;
	long line;
};

struct Group {
	int base;      // index at the #if
	int low;       // the lowest index any branch came down to
	int16_t label_at_if, label_max;
	int branches;  // branches begun
	int first_top; // the index the first branch left, and its low then
	int first_low;
	bool differ; // branches left different numbers of loops open
	int n_saved, n_first;
	std::array<Entry, max_kept> saved, first;
};

std::array<Group, max_groups> groups;
int n_groups = 0;
// Groups nested deeper than max_groups, passed over.
int deeper = 0;

Entry entry_at(int k) { return {numbers[k], kinds[k], lines[k]}; }

void put_entry(int k, const Entry &e)
{
	numbers[k] = e.number;
	kinds[k] = e.kind;
	lines[k] = e.line;
}

// Takes the innermost loop off the stack, keeping it for the groups whose
// #if it stood open at.
void pop_top()
{
	for (int g = 0; g < n_groups; g++) {
		Group &gr = groups[g];
		if (index - 1 < gr.low) {
			if (index <= gr.base && gr.n_saved < max_kept &&
			    gr.n_saved == gr.base - index)
				gr.saved[gr.n_saved++] = entry_at(index);
			gr.low = index - 1;
		}
	}
	index--;
}

// Puts back the #if's loops above the lowest point of the branches.
void restore_if(const Group &gr)
{
	for (int k = 0; k < gr.n_saved; k++)
		put_entry(gr.base - k, gr.saved[k]);
	index = gr.base;
}

// The end of the current branch of the innermost group.
void end_branch(Group &gr, int16_t label)
{
	if (label > gr.label_max)
		gr.label_max = label;
	if (gr.branches == 1) {
		gr.first_top = index;
		gr.first_low = gr.low;
		gr.n_first = 0;
		for (int k = gr.low + 1; k <= index && gr.n_first < max_kept; k++)
			gr.first[gr.n_first++] = entry_at(k);
	} else if (index != gr.first_top) {
		gr.differ = true;
	} else {
		// As many loops, each of the same kind (and a labelled one with
		// the same label) as those the first branch left: one kept in one
		// branch and converted in the other would end at one END DO.
		for (int k = gr.low + 1; k <= index && !gr.differ; k++) {
			Entry mine = entry_at(k), theirs{};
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

void clear_stack()
{
	index = -1;
	uncounted = 0;
	n_groups = deeper = 0;
}

bool stack_full() { return index + 1 >= max_open; }

void push_loop(Loop kind, int32_t n, long line_no)
{
	if (stack_full()) {
		say_line("Too many nested loops at line ", line_no, "\n");
		if (kind != labelled)
			uncounted++;
		return;
	}
	index++;
	kinds[index] = kind;
	numbers[index] = n;
	lines[index] = line_no;
}

Close pop_loop(int32_t *number)
{
	if (uncounted > 0) {
		uncounted--;
		return Close::uncounted;
	}
	if (index < 0)
		return Close::none;
	Loop kind = kinds[index];
	*number = numbers[index];
	pop_top();
	switch (kind) {
	case converted:
		return Close::converted;
	case kept:
		return Close::kept;
	default:
		return Close::labelled;
	}
}

void end_labelled(long label)
{
	if (uncounted == 0)
		while (index >= 0 && kinds[index] == labelled && numbers[index] == label)
			pop_top();
}

void report_unclosed()
{
	for (int k = 0; k <= index; k++)
		say_line("Unclosed DO at line ", lines[k], "\n");
	index = -1;
}

void preprocessor_line(const char *p, int n, long line_no, int16_t &label)
{
	Branch what = group_step(branch_directive(p, n), n_groups, deeper, max_groups);
	if (what == Branch::open) {
		Group &gr = groups[n_groups++];
		gr.base = gr.low = gr.first_top = gr.first_low = index;
		gr.label_at_if = gr.label_max = label;
		gr.branches = 1;
		gr.differ = false;
		gr.n_saved = gr.n_first = 0;
		return;
	}
	if (what == Branch::none)
		return;
	bool next = what == Branch::next;
	Group &gr = groups[n_groups - 1];
	end_branch(gr, label);
	if (next) {
		restore_if(gr);
		label = gr.label_at_if;
		gr.branches++;
		return;
	}
	if (gr.branches > 1) {
		restore_if(gr);
		for (int k = 0; k < gr.n_first; k++)
			put_entry(gr.first_low + 1 + k, gr.first[k]);
		index = gr.first_top;
	} else if (index != gr.base) {
		gr.differ = true; // and the branch not written, none
	}
	label = gr.label_max;
	if (gr.differ)
		say_line("Preprocessor branches open different loops at line ", line_no, "\n");
	n_groups--;
}

} // namespace looplab
