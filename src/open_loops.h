// The loops open at a line, as each pass holds them, and the branches of
// preprocessor groups around them: one stack and one group state for the
// default conversion, pass 2 of --f77 and its survey, over what each of
// them holds of a loop.
#pragma once

#include <cstdint>
#include <vector>

#include "line_rules.h"

namespace looplab {

// How many loops can be open at once with a place on a stack; the loops
// opened beyond that are only counted, and end before any that has one.
constexpr int max_open = 10000;

// A stack of open loops, outermost first, in room that grows as deep as
// the loops go, once.
template <class Entry> struct OpenLoops {
	std::vector<Entry> entries; // [0, depth) are open
	int depth = 0;
	long uncounted = 0; // loops opened while max_open were

	bool full() const { return depth >= max_open; }
	Entry &top() { return entries[std::size_t(depth - 1)]; }
	const Entry &top() const { return entries[std::size_t(depth - 1)]; }
	Entry &operator[](int k) { return entries[std::size_t(k)]; }
	const Entry &operator[](int k) const { return entries[std::size_t(k)]; }
	// A place for a loop opened, cleared; nullptr when the stack is full.
	Entry *push()
	{
		if (full())
			return nullptr;
		if (std::size_t(depth) == entries.size())
			entries.emplace_back();
		Entry &e = entries[std::size_t(depth++)];
		e = Entry();
		return &e;
	}
	void clear()
	{
		depth = 0;
		uncounted = 0;
	}
};

// What a group keeps of a stack: its open entries and what the pass keeps
// beside them (its label counter, say).
template <class Entry, class Extra> struct Kept {
	std::vector<Entry> entries;
	int depth = 0;
	Extra extra{};
};

template <class Entry, class Extra>
void keep(const OpenLoops<Entry> &s, const Extra &extra, Kept<Entry, Extra> &k)
{
	k.entries.assign(s.entries.begin(), s.entries.begin() + s.depth);
	k.depth = s.depth;
	k.extra = extra;
}

template <class Entry, class Extra>
void take(OpenLoops<Entry> &s, Extra &extra, const Kept<Entry, Extra> &k)
{
	for (int j = 0; j < k.depth; j++) {
		if (std::size_t(j) == s.entries.size())
			s.entries.emplace_back();
		s.entries[std::size_t(j)] = k.entries[std::size_t(j)];
	}
	s.depth = k.depth;
	extra = k.extra;
}

// A preprocessor group (#if, #ifdef, #ifndef ... #elif, #else ... #endif):
// each branch starts from the loops open at the #if, and after the #endif
// those the first branch left stand, whichever branch is compiled, so the
// lines behind the group are written for them. Data is what a pass keeps
// of a group besides.
template <class Entry, class Extra, class Data> struct BranchGroup {
	Kept<Entry, Extra> at_if, first;
	int branches;
	bool differ; // the branches left different loops open
	Data data;
};

// The groups open around a line, nested at most max_deep; those nested
// deeper are passed over, only counted.
template <class Group> struct BranchGroups {
	std::vector<Group> open; // [0, n) are open
	int n = 0, deeper = 0;
	void clear() { n = deeper = 0; }
};

// A preprocessor directive, what for the stack s and what the pass keeps
// beside it: groups open and close, branches begin. The pass's hooks are
// told: opened(group) at the #if; ended(group) at the end of every branch,
// after the first branch's loops are kept or a later branch's told apart
// from them by same(group), which sets differ; begun(group) when the next
// branch has started from the #if's loops; closed(group) at the #endif,
// the first branch's loops standing again.
template <class Group, class Entry, class Extra, class Hooks>
void at_directive(BranchGroups<Group> &g, OpenLoops<Entry> &s, Extra &extra, Branch what,
                  int max_deep, Hooks &&hooks)
{
	what = group_step(what, g.n, g.deeper, max_deep);
	if (what == Branch::none)
		return;
	if (what == Branch::open) {
		if (std::size_t(g.n) == g.open.size())
			g.open.emplace_back();
		Group &gr = g.open[std::size_t(g.n++)];
		keep(s, extra, gr.at_if);
		gr.branches = 1;
		gr.differ = false;
		hooks.opened(gr);
		return;
	}
	Group &gr = g.open[std::size_t(g.n - 1)];
	if (gr.branches == 1)
		keep(s, extra, gr.first);
	else
		hooks.same(gr);
	hooks.ended(gr);
	if (what == Branch::next) {
		take(s, extra, gr.at_if);
		gr.branches++;
		hooks.begun(gr);
		return;
	}
	if (gr.branches > 1)
		take(s, extra, gr.first);
	else if (s.depth != gr.at_if.depth)
		gr.differ = true; // and the branch not written, none
	hooks.closed(gr);
	g.n--;
}

} // namespace looplab
