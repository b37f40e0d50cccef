/*
 * Decides which loop bodies a jump from outside may enter, gathering marks line by line in a Jumps
 * and judging them together when a unit ends. branch_at has to see a directive before the lines
 * behind it, since each mark is stamped with the branch current at that moment. Jumps are read
 * from one line by jumps_and_ends or, where the statement goes on, from its gathered text by
 * continued_jump. end_unit then matches the named labels against those defined in closed bodies,
 * adds unsafe entries to the findings and empties the lists for the next unit.
 */
#include "f77/jumps77.h"

#include <algorithm>

#include "line_rules.h"

namespace looplab {

namespace {

// Whether the lines in branches a and b may both be compiled.
bool together(const Jumps &jp, long a, long b)
{
	if (a == b || a == 0 || b == 0)
		return true;
	// Compares each line's branch and all that enclose it with those of the other. If an #if is
	// branch 1 and its #else branch 2, both of group 1, and an #if inside that #else is branch 3
	// of group 2, then 3 and 1 exclude each other, because 3's parent 2 shares group 1 with 1.
	for (long x = a; x > 0; x = jp.branch_of[std::size_t(x - 1)].parent)
		for (long y = b; y > 0; y = jp.branch_of[std::size_t(y - 1)].parent)
			if (x != y && jp.branch_of[std::size_t(x - 1)].group ==
			                  jp.branch_of[std::size_t(y - 1)].group)
				return false;
	return true;
}

void note(Jumps &jp, std::vector<Mark> &marks, long label, long line)
{
	// A dropped mark could be the very jump that matters, so a full list makes end_unit take each
	// entry of bodies as entered.
	if (marks.size() == max_marks)
		jp.too_many = true;
	else
		marks.push_back({label, line, branch(jp)});
}

bool label_then_branch(const Mark &a, const Mark &b)
{
	return a.label < b.label || (a.label == b.label && a.branch < b.branch);
}

bool defined_in(Jumps &jp, long label, long branch)
{
	// Built at the first question and kept until end_unit clears it. A mark noted in between would
	// be missed, so ask only once the unit is read to its end.
	if (!jp.by_branch_ready) {
		jp.by_branch = jp.defined;
		jp.by_branch.insert(jp.by_branch.end(), jp.inside.begin(), jp.inside.end());
		jp.by_branch.insert(jp.by_branch.end(), jp.in_branches.begin(), jp.in_branches.end());
		std::sort(jp.by_branch.begin(), jp.by_branch.end(), label_then_branch);
		jp.by_branch_ready = true;
	}
	return std::binary_search(jp.by_branch.begin(), jp.by_branch.end(), Mark{label, 0, branch}, label_then_branch);
}

// Whether a jump from outside the lines from to end names a label of the
// marks at [first, last).
bool jumped_into(Jumps &jp, long from, long end, const Mark *first, const Mark *last)
{
	for (const Mark *d = first; d != last; ++d) {
		// The search needs named sorted by label, which end_unit sees to beforehand.
		auto r = std::equal_range(jp.named.begin(), jp.named.end(), Mark{d->label, 0, 0});
		for (auto at = r.first; at != r.second; ++at)
			if ((at->line < from || at->line > end) && together(jp, at->branch, d->branch) &&
			    (at->branch == d->branch || !defined_in(jp, d->label, at->branch)))
				return true;
	}
	return false;
}

// The labels a jump statement names, from k in the significant characters
// b (n of them): GO TO n, GO TO (n, ...) [,] e, GO TO v [,] (n, ...).
void note_go_to(Jumps &jp, const char *b, int n, int k, long line)
{
	// A variable behind GO TO is skipped up to its list; with no list k reaches n and nothing is
	// noted.
	if (k < n && !is_digit(b[k]) && b[k] != '(')
		while (k < n && b[k] != '(')
			k++;
	bool list = k < n && b[k] == '(';
	k += list;
	while (k < n) {
		long label = 0;
		int digits = 0;
		for (; k < n && is_digit(b[k]); k++, digits++)
			if (digits < 6)
				label = label * 10 + (b[k] - '0');
		if (digits > 0 && label > 0 && label < 100000)
			note(jp, jp.named, label, line);
		if (!list || k >= n || b[k] != ',')
			return;
		k++;
	}
}

} // namespace

void start_jumps(Jumps &jp, Findings &findings)
{
	jp.findings = &findings;
	jp.nesting = jp.too_deep = 0;
	jp.branch_count = jp.group_count = 0;
	jp.branch_of.clear();
	jp.too_many = jp.too_many_inside = false;
	end_unit(jp);
}

void branch_at(Jumps &jp, Branch what)
{
	if (what == Branch::open) {
		if (jp.nesting == max_nesting) {
			// Deeper levels are only counted, so that their #endif does not close a recorded
			// branch.
			jp.too_deep++;
		} else {
			// branch(jp) gives the parent only while nesting is not yet raised. Entry and number
			// are added together, which keeps branch b at index b - 1.
			jp.branch_of.push_back({branch(jp), ++jp.group_count});
			jp.branches[std::size_t(jp.nesting++)] = ++jp.branch_count;
		}
	} else if (what == Branch::next) {
		if (jp.too_deep == 0 && jp.nesting > 0) {
			// The copy keeps parent and group, and the shared group is what makes the two branches
			// exclude each other.
			jp.branch_of.push_back(jp.branch_of[std::size_t(branch(jp) - 1)]);
			jp.branches[std::size_t(jp.nesting - 1)] = ++jp.branch_count;
		}
	} else if (what == Branch::close) {
		if (jp.too_deep > 0)
			jp.too_deep--;
		else if (jp.nesting > 0)
			jp.nesting--;
	}
}

void note_defined(Jumps &jp, long label, long line) { note(jp, jp.defined, label, line); }

void note_inside(Jumps &jp, long label, long line)
{
	if (jp.inside.size() == max_marks)
		jp.too_many_inside = true;
	else
		jp.inside.push_back({label, line, branch(jp)});
}

void note_in_branch(Jumps &jp, long label, long line)
{
	if (jp.in_branches.size() < max_marks)
		jp.in_branches.push_back({label, line, branch(jp)});
}

void close_body(Jumps &jp, long do_line, long end)
{
	if (jp.bodies.size() == max_marks)
		jp.too_many = true;
	else
		jp.bodies.emplace_back(do_line, end);
}

void close_counted_body(Jumps &jp, long do_line, long end, std::size_t from)
{
	// With no label noted since from, there is nothing a jump could enter by, and the body is not
	// kept.
	if (jp.inside.size() <= from || jp.too_many_inside)
		return;
	if (jp.counted_bodies.size() == max_marks)
		jp.too_many_inside = true;
	else
		jp.counted_bodies.push_back({do_line, end, from, jp.inside.size()});
}

void end_unit(Jumps &jp)
{
	if (!jp.bodies.empty() || !jp.counted_bodies.empty())
		std::sort(jp.named.begin(), jp.named.end());
	for (const auto &b : jp.bodies) {
		bool entered = jp.too_many;
		for (const Mark &d : jp.defined) {
			if (entered)
				break;
			if (d.line > b.first && d.line <= b.second)
				entered = jumped_into(jp, b.first, b.second, &d, &d + 1);
		}
		if (entered)
			jp.findings->by_line.emplace_back(b.first, Terminal::unsafe);
	}
	if (!jp.too_many_inside)
		for (const CountedBody &b : jp.counted_bodies)
			if (jumped_into(jp, b.line, b.end, jp.inside.data() + b.from,
			                jp.inside.data() + b.to))
				jp.findings->by_line.emplace_back(b.line, Terminal::unsafe);
	// Nesting and branch_of are left alone, since a unit may end within an #if.
	jp.bodies.clear();
	jp.defined.clear();
	jp.named.clear();
	jp.too_many = false;
	jp.counted_bodies.clear();
	jp.inside.clear();
	jp.too_many_inside = false;
	jp.in_branches.clear();
	jp.by_branch.clear();
	jp.by_branch_ready = false;
}

void jumps_and_ends(Jumps &jp, const char *p, int raw, int s, long line, bool goes_on,
                    bool plain)
{
	int text = raw < 72 ? raw : 72;
	if (s >= text)
		return;
	if (!plain)
		if (const void *bang = std::memchr(p + s, '!', std::size_t(text - s)))
			text = int(static_cast<const char *>(bang) - p);
	char first = uppercase(p[s]);
	if (first == 'I') {
		// IF, then a jump behind the condition ends with its label: read
		// back from the end, GO TO n, or n1, n2, n3 right behind the
		// condition. (Only IF: the block scan picks no other line that
		// begins with I.)
		int f = s + 1;
		while (f < text && is_blank(p[f]))
			f++;
		if (f >= text || !same_letter(p[f], 'F'))
			return;
		int k = text - 1;
		while (k > s && is_blank(p[k]))
			k--;
		if (!is_digit(p[k]))
			return;
		auto blanks_back = [&] {
			while (k > s && is_blank(p[k]))
				k--;
		};
		// Leaves k in front of the digits read. No digits, more than five, or a label of 0 all
		// give 0, which ends the look at this line.
		auto label_back = [&]() -> long {
			int end = k;
			while (k > s && is_digit(p[k]))
				k--;
			if (end - k > 5)
				return 0;
			long label = 0;
			for (int j = k + 1; j <= end; j++)
				label = label * 10 + (p[j] - '0');
			return label;
		};
		long labels[3];
		int count = 0;
		// IF (X) 10, 20, 30 fills labels with 30, 20, 10 and stops at the closing parenthesis. A
		// fourth label leaves k on a comma, so none is noted.
		for (;;) {
			long label = label_back();
			if (label == 0)
				return;
			labels[count++] = label;
			blanks_back();
			if (p[k] != ',' || count == 3)
				break;
			k--;
			blanks_back();
		}
		if (count == 1) {
			for (const char *c = "OTOG"; *c; c++) {
				if (!same_letter(p[k], *c))
					return;
				k--;
				blanks_back();
			}
			note(jp, jp.named, labels[0], line);
		} else if (p[k] == ')') {
			for (int j = 0; j < count; j++)
				note(jp, jp.named, labels[j], line);
		}
		return;
	}
	if (first == 'E' &&
	    !(s + 2 < text && same_letter(p[s + 1], 'N') && same_letter(p[s + 2], 'D')))
		return;
	// The significant characters from s.
	char b[80];
	int n = 0;
	for (int k = s; k < text && n < int(sizeof b); k++) {
		char c = p[k];
		if (c == '!' || c == '\n' || c == '\r')
			break;
		if (!is_blank(c))
			b[n++] = uppercase(c);
	}
	auto at = [&](int k, const char *word) {
		for (int j = 0; word[j]; j++)
			if (k + j >= n || b[k + j] != word[j])
				return false;
		return true;
	};
	if (at(0, "GOTO")) {
		note_go_to(jp, b, n, 4, line);
	} else if (first == 'E' && !goes_on &&
	           (n == 3 || at(3, "SUBROUTINE") || at(3, "FUNCTION") || at(3, "PROGRAM") ||
	            at(3, "BLOCKDATA"))) {
		// An END that goes on may become END DO or END IF on the next line, hence the test of
		// goes_on.
		end_unit(jp);
	}
}

bool jumps_gathered(Jumps &jp, const Statement &w, long line)
{
	if (!w.whole)
		return false;
	const char *b = w.sig.data();
	int n = w.count_sig, k = 0;
	if (w.is(0, "IF(")) {
		int open = 0;
		// If the condition is never closed, k runs to n and no label is noted.
		for (k = 2; k < n; k++) {
			open += (b[k] == '(') - (b[k] == ')');
			if (open == 0)
				break;
		}
		if (++k >= n)
			return true;
		if (is_digit(b[k])) {
			// Labels and commas alone to the end: an arithmetic IF.
			int j = k;
			while (j < n && (is_digit(b[j]) || b[j] == ','))
				j++;
			if (j < n)
				return true;
			// Runs one step past the end so that the last label is noted too. A label that has
			// reached 100000 grows no further and is dropped.
			for (long label = 0; k <= n; k++) {
				if (k < n && is_digit(b[k])) {
					label = label < 100000 ? label * 10 + (b[k] - '0') : label;
				} else {
					if (label > 0 && label < 100000)
						note(jp, jp.named, label, line);
					label = 0;
				}
			}
			return true;
		}
	}
	if (w.is(k, "GOTO"))
		note_go_to(jp, b, n, k + 4, line);
	return true;
}

bool may_jump_on(const char *p, int raw, int s)
{
	if (same_letter(p[s], 'G'))
		return true;
	int text = raw < 72 ? raw : 72, k = s + 1;
	while (k < text && is_blank(p[k]))
		k++;
	if (k >= text || !same_letter(p[k], 'F'))
		return false;
	int open = 0;
	for (k++; k < text; k++) {
		char c = p[k];
		// A quoted parenthesis would upset the count, so the quick look gives up and answers true.
		if (c == '\'' || c == '"' || c == '!')
			return true;
		open += (c == '(') - (c == ')');
		if (c == ')' && open == 0)
			break;
	}
	for (k++; k < text && is_blank(p[k]);)
		k++;
	// A condition still open has left k past text, which also answers true.
	return k >= text || same_letter(p[k], 'G') || is_digit(p[k]);
}

bool continued_jump(Jumps &jp, const Source &src, long line, Statement &statement)
{
	// Whether continuation lines follow is known only after reading, so statement is overwritten
	// even when the result is false.
	read_statement(src, field_of(src.p, src.len).from, statement);
	return statement.continuation_lines > 0 && jumps_gathered(jp, statement, line);
}

} // namespace looplab
