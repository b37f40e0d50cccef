#include "survey.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "forms77.h"
#include "labels.h"
#include "line_rules.h"
#include "loop_stack.h"
#include "statements.h"
#include "whole_statement.h"

namespace looplab {

namespace {

// An open loop with a label behind its DO, or a DO WHILE or DO with no
// control, as the survey sees it. The other loops cannot end at a label,
// and an EXIT or CYCLE aimed at one changes nothing here: they are only
// counted, by the loop they are opened in.
struct Seen {
	long label;   // the label that ends it
	long line;    // its DO's line
	bool counted; // with a control variable
	bool special; // a DO WHILE or DO with no control, which --f77 ends
	              // with lines of its own behind its terminal
	bool targeted;
	long branch; // the preprocessor branch its DO stands in
	long blocks; // loops with no label behind DO open inside it
	bool body;   // a DO WHILE or DO with no control: a body that --f77
	             // turns into IF and GO TO, which no jump may enter
};

std::array<Seen, max_open77> seen;
int depth = 0;
long bottom = 0;     // loops with no label behind DO open outside all in seen
long open_loops = 0; // all loops open, as pass 2 holds them
long uncounted = 0;  // loops opened while that many were, as pass 2 counts them
int bodies_open = 0; // of the loops in seen, those that are bodies

// Whether the innermost loop open is one with no label behind its DO (or
// none is open, or pass 2's stack is full): then only DO and END DO
// change anything, until a loop with a label behind its DO opens.
bool blocks_on_top()
{
	return uncounted > 0 || depth == 0 || seen[std::size_t(depth - 1)].blocks > 0;
}

// Whether the survey only counts DO and END DO (and notes the labels
// defined inside bodies): while the innermost loop open has no label
// behind its DO. (Loops opened with no room left end at the latest with
// the innermost one held: its label is read.)
bool counting_only()
{
	return depth == 0 || seen[std::size_t(depth - 1)].blocks > 0 ||
	       seen[std::size_t(depth - 1)].label == 0;
}

long &innermost_blocks() { return depth > 0 ? seen[std::size_t(depth - 1)].blocks : bottom; }

// The short list, by DO line.
std::vector<std::pair<long, Terminal>> list;
std::size_t cursor = 0;

// Preprocessor branches: each #if, #elif and #else begins one, numbered
// in order; the branch of a line is the innermost one it stands in, 0
// outside all. A loop whose DO and end stand in different branches is not
// restructured.
constexpr int max_nesting = 64;
std::array<long, max_nesting> branches;
int nesting = 0, too_deep = 0;
long branch_count = 0;

long branch() { return nesting > 0 ? branches[std::size_t(nesting - 1)] : 0; }

// Of each branch by number (from 1), the branch its group stands in and
// the group's number: lines in two branches of one group never both stand
// in what is compiled, so a jump in one names no label in the other.
struct BranchOf {
	long parent, group;
};
std::vector<BranchOf> branch_of;
long group_count = 0;

// Whether the lines in branches a and b may both be compiled.
bool together(long a, long b)
{
	if (a == b || a == 0 || b == 0)
		return true;
	for (long x = a; x > 0; x = branch_of[std::size_t(x - 1)].parent)
		for (long y = b; y > 0; y = branch_of[std::size_t(y - 1)].parent)
			if (x != y && branch_of[std::size_t(x - 1)].group ==
			                  branch_of[std::size_t(y - 1)].group)
				return false;
	return true;
}

// Jumps into a loop's body: for the program unit read so far, the bodies
// closed in it (DO line, end line), the labels defined inside bodies and
// the labels that jump statements name, with their lines. At the unit's
// END a body whose labels a jump from outside it names is not to be
// restructured. (A jump statement is read on its first line: one that
// names its label on a continuation line goes unseen.)
struct Mark {
	long label, line;
	long branch; // the preprocessor branch its line stands in
	bool operator<(const Mark &o) const { return label < o.label; }
};
std::vector<std::pair<long, long>> bodies;
std::vector<Mark> defined, named;
// Past this many of one kind in a unit, its bodies are all taken as
// entered.
constexpr std::size_t max_marks = std::size_t(1) << 16;
bool too_many = false;

void note(std::vector<Mark> &marks, long label, long line)
{
	if (marks.size() == max_marks)
		too_many = true;
	else
		marks.push_back({label, line, branch()});
}

// The same for loops with no label behind DO, whose rewrite is the default
// mode's anyway: those closed with labels defined inside them (the DO's
// line, the end's line and where in inside those labels stand), and the
// labels defined inside such loops, in the order of the lines. Past
// max_marks of one kind in a unit, these loops are not judged.
struct CountedBody {
	long line, end;
	std::size_t from, to;
};
std::vector<CountedBody> counted_bodies;
std::vector<Mark> inside;
bool too_many_inside = false;

void note_inside(long label, long line)
{
	if (inside.size() == max_marks)
		too_many_inside = true;
	else
		inside.push_back({label, line, branch()});
}

// The loops with no label behind DO open, in the order opened: the DO's
// line, and how many labels had been noted inside such loops by then.
struct Block {
	long line;
	std::size_t labels;
};
std::array<Block, max_open77> blocks_open;
int n_blocks = 0;

void open_block(long line)
{
	if (open_loops == max_open77) {
		uncounted++;
	} else {
		open_loops++;
		innermost_blocks()++;
		blocks_open[std::size_t(n_blocks++)] = {line, inside.size()};
	}
}

void close_block(long line)
{
	const Block &b = blocks_open[std::size_t(--n_blocks)];
	if (inside.size() <= b.labels || too_many_inside)
		return;
	if (counted_bodies.size() == max_marks)
		too_many_inside = true;
	else
		counted_bodies.push_back({b.line, line, b.labels, inside.size()});
}

// The labels defined on lines in preprocessor branches; and, once a unit
// is judged, all the labels noted in it by label and branch: a label
// defined in the branch of a jump is the one it names, not one of the
// same number elsewhere.
std::vector<Mark> in_branches, homes;
bool homes_ready = false;

bool by_home(const Mark &a, const Mark &b)
{
	return a.label < b.label || (a.label == b.label && a.branch < b.branch);
}

bool defined_in(long label, long branch)
{
	if (!homes_ready) {
		homes = defined;
		homes.insert(homes.end(), inside.begin(), inside.end());
		homes.insert(homes.end(), in_branches.begin(), in_branches.end());
		std::sort(homes.begin(), homes.end(), by_home);
		homes_ready = true;
	}
	return std::binary_search(homes.begin(), homes.end(), Mark{label, 0, branch}, by_home);
}

// Whether a jump from outside the lines from to end names a label of the
// marks at [first, last).
bool jumped_into(long from, long end, const Mark *first, const Mark *last)
{
	for (const Mark *d = first; d != last; ++d) {
		auto r = std::equal_range(named.begin(), named.end(), Mark{d->label, 0, 0});
		for (auto j = r.first; j != r.second; ++j)
			if ((j->line < from || j->line > end) && together(j->branch, d->branch) &&
			    (j->branch == d->branch || !defined_in(d->label, j->branch)))
				return true;
	}
	return false;
}

void close_body(const Seen &s, long line)
{
	bodies_open--;
	if (bodies.size() == max_marks)
		too_many = true;
	else
		bodies.emplace_back(s.line, line);
}

// The end of a program unit (or of the input): its bodies are judged.
void end_unit()
{
	if (!bodies.empty() || !counted_bodies.empty())
		std::sort(named.begin(), named.end());
	for (const auto &b : bodies) {
		bool entered = too_many;
		for (const Mark &d : defined) {
			if (entered)
				break;
			if (d.line > b.first && d.line <= b.second)
				entered = jumped_into(b.first, b.second, &d, &d + 1);
		}
		if (entered)
			list.emplace_back(b.first, Terminal::unsafe);
	}
	if (!too_many_inside)
		for (const CountedBody &b : counted_bodies)
			if (jumped_into(b.line, b.end, inside.data() + b.from,
			                inside.data() + b.to))
				list.emplace_back(b.line, Terminal::unsafe);
	bodies.clear();
	defined.clear();
	named.clear();
	too_many = false;
	counted_bodies.clear();
	inside.clear();
	too_many_inside = false;
	in_branches.clear();
	homes.clear();
	homes_ready = false;
}

void end_loop(long line)
{
	if (uncounted > 0) {
		uncounted--;
	} else if (open_loops > 0) {
		open_loops--;
		long &blocks = innermost_blocks();
		if (blocks > 0) {
			blocks--;
			close_block(line);
		} else {
			depth--;
			if (seen[std::size_t(depth)].body)
				close_body(seen[std::size_t(depth)], line);
		}
	}
}

// The loops open, as pass 2 holds them in preprocessor groups: each branch
// starts from those open at the #if, and after the #endif those of the
// first branch stand. An EXIT or CYCLE aimed in one branch at a loop open
// at the #if counts in the others too.
struct State {
	int depth;
	long bottom, open_loops, uncounted;
	int bodies_open, n_blocks;
};
struct Group {
	State at_if, at_first;
	int branches;
	std::array<Seen, max_open77> saved, first;
	std::array<Block, max_open77> saved_blocks, first_blocks;
};
std::array<Group, max_groups77> groups;
int n_groups = 0, deeper = 0;
// A loop that a later branch leaves open where the first branch left
// another, with that one's DO line, in the order found.
std::vector<std::pair<long, long>> twins;

State state_now() { return {depth, bottom, open_loops, uncounted, bodies_open, n_blocks}; }

void keep_state(State &st, std::array<Seen, max_open77> &to,
                std::array<Block, max_open77> &to_blocks)
{
	st = state_now();
	std::copy(seen.begin(), seen.begin() + depth, to.begin());
	std::copy(blocks_open.begin(), blocks_open.begin() + n_blocks, to_blocks.begin());
}

void take_state(const State &st, const std::array<Seen, max_open77> &from,
                const std::array<Block, max_open77> &from_blocks)
{
	depth = st.depth;
	bottom = st.bottom;
	open_loops = st.open_loops;
	uncounted = st.uncounted;
	bodies_open = st.bodies_open;
	n_blocks = st.n_blocks;
	std::copy(from.begin(), from.begin() + depth, seen.begin());
	std::copy(from_blocks.begin(), from_blocks.begin() + n_blocks, blocks_open.begin());
}

void share_target(int k)
{
	for (int g = 0; g < n_groups; g++) {
		Group &gr = groups[std::size_t(g)];
		if (k < gr.at_if.depth &&
		    gr.saved[std::size_t(k)].line == seen[std::size_t(k)].line)
			gr.saved[std::size_t(k)].targeted = true;
		if (gr.branches > 1 && k < gr.at_first.depth &&
		    gr.first[std::size_t(k)].line == seen[std::size_t(k)].line)
			gr.first[std::size_t(k)].targeted = true;
	}
}

void loops_at_branch(Branch directive)
{
	Branch what = group_step(directive, n_groups, deeper, max_groups77);
	if (what == Branch::open) {
		Group &gr = groups[std::size_t(n_groups++)];
		keep_state(gr.at_if, gr.saved, gr.saved_blocks);
		gr.branches = 1;
		return;
	}
	if (what == Branch::none)
		return;
	bool next = what == Branch::next;
	Group &gr = groups[std::size_t(n_groups - 1)];
	if (gr.branches == 1) {
		keep_state(gr.at_first, gr.first, gr.first_blocks);
	} else {
		// The loops this branch leaves open in the places of the first
		// branch's: they take what is decided for those.
		for (int k = 0; k < depth && k < gr.at_first.depth; k++)
			if (seen[std::size_t(k)].line != gr.first[std::size_t(k)].line)
				twins.emplace_back(seen[std::size_t(k)].line,
				                   gr.first[std::size_t(k)].line);
	}
	if (next) {
		take_state(gr.at_if, gr.saved, gr.saved_blocks);
		gr.branches++;
		return;
	}
	if (gr.branches > 1)
		take_state(gr.at_first, gr.first, gr.first_blocks);
	n_groups--;
}

void preprocessor(const char *p, int n)
{
	Branch what = branch_directive(p, n);
	loops_at_branch(what);
	if (what == Branch::open) {
		if (nesting == max_nesting) {
			too_deep++;
		} else {
			branch_of.push_back({branch(), ++group_count});
			branches[std::size_t(nesting++)] = ++branch_count;
		}
	} else if (what == Branch::next) {
		if (too_deep == 0 && nesting > 0) {
			branch_of.push_back(branch_of[std::size_t(branch() - 1)]);
			branches[std::size_t(nesting - 1)] = ++branch_count;
		}
	} else if (what == Branch::close) {
		if (too_deep > 0)
			too_deep--;
		else if (nesting > 0)
			nesting--;
	}
}

WholeStatement statement;

// A statement with label ends the labelled loops that name it. Those
// loops (innermost first) keep their terminal unless something must run
// behind it: an EXIT or CYCLE aimed at one whose terminal is no CONTINUE
// or is shared, or a DO WHILE or DO with no control among them. Then that
// loop and every one around it that shares the terminal get a fresh one.
void close_group(long label, bool continue_statement, long line)
{
	// Loops opened with no room left stand inside the innermost one held:
	// when that one ends here, they end here or before.
	if (uncounted > 0) {
		if (depth == 0 || seen[std::size_t(depth - 1)].blocks > 0 ||
		    seen[std::size_t(depth - 1)].label != label)
			return;
		uncounted = 0;
	}
	int top = depth;
	while (!blocks_on_top() && seen[std::size_t(depth - 1)].label == label) {
		depth--;
		if (seen[std::size_t(depth)].body)
			close_body(seen[std::size_t(depth)], line);
	}
	int n = top - depth;
	open_loops -= n;
	if (n == 0)
		return;
	bool shared = n > 1;
	int first = -1;
	bool unsafe = false, any = false;
	for (int k = 0; k < n; k++) {
		const Seen &s = seen[std::size_t(top - 1 - k)];
		bool need = (s.counted && s.targeted && (!continue_statement || shared)) || s.special;
		if (need && first < 0)
			first = k;
		any |= need || (s.counted && s.targeted);
		unsafe |= s.branch != branch() || too_deep > 0;
	}
	if (!any)
		return;
	// A loop around the first that must change but that cannot have a
	// fresh terminal (one not read whole) keeps all of them as they are.
	for (int k = first < 0 ? n : first; k < n; k++) {
		const Seen &s = seen[std::size_t(top - 1 - k)];
		unsafe |= !s.counted && !s.special;
	}
	for (int k = 0; k < n; k++) {
		const Seen &s = seen[std::size_t(top - 1 - k)];
		if (unsafe)
			list.emplace_back(s.line, Terminal::unsafe);
		else if (first >= 0 && k >= first && s.counted)
			list.emplace_back(s.line, Terminal::fresh);
	}
}

void step(const Look77 &lk, long line)
{
	// (A label on the END DO of a body is inside it.)
	if (lk.label > 0 && bodies_open > 0)
		note(defined, lk.label, line);
	bool body = lk.form == Form77::do_cond || lk.form == Form77::do_bare;
	switch (lk.form) {
	case Form77::do_counted:
	case Form77::do_cond:
	case Form77::do_bare:
	case Form77::do_other:
		if (lk.do_label == 0 && !body) {
			open_block(line);
		} else if (open_loops == max_open77) {
			uncounted++;
		} else {
			open_loops++;
			Seen &s = seen[std::size_t(depth++)];
			s.label = lk.do_label;
			s.line = line;
			s.counted = lk.do_label > 0 && lk.form == Form77::do_counted;
			s.special = lk.do_label > 0 && body;
			s.targeted = false;
			s.branch = branch();
			s.blocks = 0;
			s.body = body;
			bodies_open += body;
		}
		break;
	case Form77::end_do:
		end_loop(line);
		break;
	case Form77::exit_loop:
	case Form77::cycle_loop:
		if (!lk.named && !blocks_on_top()) {
			seen[std::size_t(depth - 1)].targeted = true;
			share_target(depth - 1);
		}
		break;
	default:
		break;
	}
	if (lk.label > 0 && lk.form != Form77::end_do)
		close_group(lk.label, lk.form == Form77::cont, line);
}

// Whether a continuation line of the statement whose initial line is src
// (comment lines among them passed over) holds one of the characters
// a, b, c and d, letters in lower case standing for both cases; also when
// its lines do not all lie within a few KiB of the bytes at hand, as that
// cannot be told.
bool continuation_holds(const Source &src, char a, char b, char c, char d)
{
	const char *q = src.after, *end = src.after + src.after_len;
	if (end - q > 4096)
		end = q + 4096;
	while (q < end) {
		const char *nl =
		    static_cast<const char *>(std::memchr(q, '\n', std::size_t(end - q)));
		if (!nl)
			return true;
		int n = int(nl - q) + 1;
		// Five blanks and a mark in column 6: the common continuation
		// line; six blanks and a statement: an initial line.
		bool continuation = n > 6 && q[0] == ' ' && q[1] == ' ' && q[2] == ' ' &&
		                    q[3] == ' ' && q[4] == ' ' && !is_blank(q[5]) && q[5] != '0' &&
		                    q[5] != 0;
		if (!continuation) {
			if (n > 7 && six_spaces(q) && !is_blank(q[6]) && q[6] != '!' && q[6] != 0)
				return false;
			LineKind kind = field_of(q, n > max_piece ? max_piece : n).kind;
			if (kind == LineKind::initial)
				return false;
			continuation = kind == LineKind::continuation;
		}
		if (continuation)
			for (const char *k = q; k < nl; k++) {
				char f = char(*k | 0x20);
				if (f == a || f == b || f == c || f == d)
					return true;
			}
		q = nl + 1;
	}
	return true;
}

// Whether the name of p[i..k), blanks in it meaning nothing, may begin a
// keyword that the survey or pass 2 acts on once a continuation line
// completes it: DO, END DO, EXIT, CYCLE, IF, SUBROUTINE or FUNCTION.
bool may_begin_keyword(const char *p, int i, int k)
{
	static constexpr const char *words[] = {"DO", "ENDDO", "EX", "CY", "IF", "SU", "FU"};
	char letters[5];
	int n = 0;
	for (int j = i; j < k && n < 5; j++)
		if (!is_blank(p[j]))
			letters[n++] = uppercase(p[j]);
	for (const char *w : words) {
		int j = 0;
		while (j < n && w[j] && letters[j] == w[j])
			j++;
		if (j == n || !w[j])
			return true;
	}
	return false;
}

} // namespace

bool survey_candidate(const char *p, int raw, const char *end, int i, bool goes_on, int separator)
{
	// (Most lines hold five blanks there.)
	if (raw < 5 ||
	    !((p[0] == ' ') & (p[1] == ' ') & (p[2] == ' ') & (p[3] == ' ') & (p[4] == ' ')))
		for (int k = 0; k < 5 && k < raw && p[k] != '\t'; k++)
			if (is_digit(p[k]))
				return true;
	// A 0 in column 6 marks an initial line: the statement begins behind it.
	if (i == 5 && p[5] == '0')
		for (i = 6; i < raw && is_blank(p[i]);)
			i++;
	if (i >= raw)
		return false;
	if (separator < 0)
		separator = std::memchr(p + i, ';', std::size_t(raw - i)) != nullptr;
	if (separator > 0 && std::memchr(p + i, ';', std::size_t(raw - i)))
		return true;
	// A construct name and ":" at the start; a statement of nothing but a
	// name, which may go on into a keyword on the continuation line behind.
	int k = i;
	while (k < raw && (is_name_char(p[k]) || is_blank(p[k])))
		k++;
	if (k < raw && p[k] == ':')
		return true;
	// (A continuation line may follow behind comment lines too.) Only a
	// name that may begin a keyword acted on, or a ":", ";" or "!" on a
	// continuation line, makes the statement one to read.
	if (k == raw || p[k] == '!' || p[k] == '{') {
		if (p[raw - 1] != '\n')
			return true;
		if (goes_on || goes_on_behind(p, raw, end))
			return may_begin_keyword(p, i, k) ||
			       continuation_holds(after_line(p, raw, end), ':', ';', '!', '!');
		// Else it is a statement of its own, read on below.
	}
	// The keywords the rewrite acts on, by their first significant letters
	// (blanks inside a keyword mean nothing): DO, END DO, EXIT, CYCLE,
	// SUBROUTINE, FUNCTION, and IF when an X or Y (of EXIT or CYCLE) stands
	// in the line or the statement goes on.
	// (Two of them first, and five only for EN, which may begin ENDDO.)
	char sig[5];
	int n = 0, at = i;
	bool cut = false;
	auto take = [&](int want) {
		for (; !cut && at < raw && n < want; at++) {
			if (is_blank(p[at]))
				continue;
			// Only letters count; a "!" or "{" ends them.
			if (!is_letter(p[at]))
				cut = true;
			else
				sig[n++] = uppercase(p[at]);
		}
	};
	take(2);
	if (n == 2 && sig[0] == 'E' && sig[1] == 'N')
		take(5);
	// Whether they begin with word. (A statement that a continuation line
	// may complete is one of nothing but a name, taken above: here a
	// character that is no letter ends the letters.)
	auto starts = [&](const char *word) {
		for (int k = 0; word[k]; k++)
			if (k >= n || sig[k] != word[k])
				return false;
		return true;
	};
	if (n == 0)
		return false;
	switch (sig[0]) {
	case 'D':
		return starts("DO");
	case 'E':
		return starts("EX") || starts("ENDDO");
	case 'C':
		return starts("CY");
	case 'S':
		return starts("SU");
	case 'F':
		return starts("FU");
	case 'I': {
		if (!starts("IF"))
			return false;
		// An X or Y; or a condition still open, or closed with nothing
		// behind it, at the line's end: the statement goes on behind
		// comment lines. (Counted over the whole line, with no early
		// exit, so that the loop can run on many characters at once.)
		int xy = 0, depth = 0;
		for (int k = i + 1; k < raw; k++) {
			char c = char(p[k] | 0x20);
			xy += (c == 'x') | (c == 'y');
			depth += (p[k] == '(') - (p[k] == ')');
		}
		// A statement that goes on holds EXIT or CYCLE only with an X or
		// Y in one of its lines; a ";" may begin another statement there,
		// and a "!" comment there moves when the statement is rewritten.
		if (goes_on)
			return xy > 0 || p[raw - 1] != '\n' ||
			       continuation_holds(after_line(p, raw, end), 'x', 'y', ';', '!');
		int last = raw - 1;
		while (last > i && is_blank(p[last]))
			last--;
		if (xy > 0 || depth > 0 || (depth == 0 && p[last] == ')'))
			return true;
		// Or the first letter of EXIT or CYCLE stands behind the condition
		// and goes on behind comment lines (IF (c) E, then XIT on a
		// continuation line; EX and CY hold an X or Y).
		char lc = uppercase(p[last]);
		if (lc != 'E' && lc != 'C')
			return false;
		int k = last - 1;
		while (k > i && is_blank(p[k]))
			k--;
		if (p[k] != ')')
			return false;
		if (p[raw - 1] != '\n')
			return true;
		return goes_on_behind(p, raw, end);
	}
	default:
		return false;
	}
}

namespace {

// The labels a jump statement names, from k in the significant characters
// b (n of them): GO TO n, GO TO (n, ...) [,] e, GO TO v [,] (n, ...).
void note_go_to(const char *b, int n, int k, long line)
{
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
			note(named, label, line);
		if (!list || k >= n || b[k] != ',')
			return;
		k++;
	}
}

// A statement line whose statement begins at s with G, I or E: the labels
// its jump names (GO TO, IF (...) GO TO, IF (e) n1, n2, n3), or the end of
// a program unit (END, END SUBROUTINE, ...). Read on this line alone, to
// column 72 or a "!".
void jumps_and_ends(const char *p, int raw, int s, long line, bool goes_on, bool plain)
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
			note(named, labels[0], line);
		} else if (p[k] == ')') {
			for (int j = 0; j < count; j++)
				note(named, labels[j], line);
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
		note_go_to(b, n, 4, line);
	} else if (first == 'E' && !goes_on &&
	           (n == 3 || at(3, "SUBROUTINE") || at(3, "FUNCTION") || at(3, "PROGRAM") ||
	            at(3, "BLOCKDATA"))) {
		end_unit();
	}
}

// The labels that a jump statement gathered whole in w names: GO TO ...,
// IF (c) GO TO ..., IF (e) n1, n2, n3. Returns false when it could not
// be gathered whole.
bool jumps_gathered(const WholeStatement &w, long line)
{
	if (!w.whole || w.sig_full)
		return false;
	const char *b = w.sig.data();
	int n = w.count_sig, k = 0;
	if (w.is(0, "IF(")) {
		int open = 0;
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
			for (long label = 0; k <= n; k++) {
				if (k < n && is_digit(b[k])) {
					label = label < 100000 ? label * 10 + (b[k] - '0') : label;
				} else {
					if (label > 0 && label < 100000)
						note(named, label, line);
					label = 0;
				}
			}
			return true;
		}
	}
	if (w.is(k, "GOTO"))
		note_go_to(b, n, k + 4, line);
	return true;
}

// Whether the statement of the raw characters at p, which begins at s
// with G or I, may name a jump's labels on a continuation line: a GO TO,
// or an IF whose condition goes on, or that nothing stands behind on this
// line but what may begin GO TO or an arithmetic IF's labels.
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
		if (c == '\'' || c == '"' || c == '!')
			return true;
		open += (c == '(') - (c == ')');
		if (c == ')' && open == 0)
			break;
	}
	for (k++; k < text && is_blank(p[k]);)
		k++;
	return k >= text || same_letter(p[k], 'G') || is_digit(p[k]);
}

// The labels named by the jump whose initial line is in src, when
// continuation lines follow it: read over all of them. Returns false when
// none follows, or the statement could not be gathered whole.
bool continued_jump(const Source &src, long line)
{
	gather(src, statement);
	return statement.continuation_lines > 0 && jumps_gathered(statement, line);
}

// What a statement line comes to while the innermost loop open has no
// label behind its DO.
enum class Among : uint8_t {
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
Among blocks_look(const Source &src, int i, bool goes_on, bool plain)
{
	const char *p = src.p;
	int n = quick_text(p, src.len);
	if (!plain || goes_on || n < 0)
		return Among::read;
	// The statement's start, behind a label field of digits and blanks.
	int s = i;
	if (s < 6) {
		for (int k = 0; k < 5; k++)
			if (!is_digit(p[k]) && p[k] != ' ')
				return Among::read;
		if (p[5] != ' ')
			return Among::read;
		for (s = 6; s < n && is_blank(p[s]);)
			s++;
	}
	// (The commonest DO and END DO lines are taken before, by common_line.)
	if (s >= n)
		return next_is_initial(src) ? Among::skip : Among::read;
	char first = uppercase(p[s]), second = uppercase(p[s + 1]);
	if (first == 'D' && second == 'O') {
		// (A DO WHILE opens a body: it is read.)
		Quick77 q = quick77(src, i, true).what;
		if (q == Quick77::block_do)
			return Among::opens;
		return q == Quick77::other ? Among::skip : Among::read;
	}
	if (first == 'E' && second == 'N') {
		Quick77 q = quick77(src, i, true).what;
		if (q == Quick77::end_do)
			return Among::closes;
		if (q == Quick77::other)
			return Among::skip;
	}
	// Blanks mean nothing: DO or END DO may be spelt with blanks inside.
	if ((first == 'D' || first == 'E') && (is_blank(second) || second == 'N')) {
		char sig[5] = {0, 0, 0, 0, 0};
		int count = 0;
		for (int k = s; k < n && count < 5; k++)
			if (!is_blank(p[k]))
				sig[count++] = uppercase(p[k]);
		if ((sig[0] == 'D' && sig[1] == 'O') || std::memcmp(sig, "ENDDO", 5) == 0)
			return Among::read;
	}
	// Any other statement is no DO or END DO, unless it is a name that a
	// continuation line behind comment lines goes on with.
	for (int k = s; k < n; k++)
		if (!is_name_char(p[k]) && !is_blank(p[k]))
			return Among::skip;
	return next_is_initial(src) ? Among::skip : Among::read;
}

// What the line of raw characters at p, a plain one of the block scan with
// no continuation line right behind it, comes to among loops with no label
// behind DO when it is one of the commonest DO or END DO lines; else read.
Among common_line(const Input &in, const char *p, int raw)
{
	int n = quick_text(p, raw);
	if (n < 0)
		return Among::read;
	int keyword, after_keyword;
	Quick77 common = common77(p, n, &keyword, &after_keyword);
	if (common == Quick77::block_do)
		return Among::opens;
	if (common == Quick77::end_do && next_is_initial(after_line(p, raw, in.data + in.end)))
		return Among::closes;
	return Among::read;
}

// The first piece of a line, raw characters at p, on line line; i is its
// first significant position when known, else -1. goes_on: whether the
// line behind may be a continuation line; plain: the block scan found no
// zero byte, "{", ":", ";" or "!" in it.
void survey_line(const Input &in, const char *p, int raw, long line, int i, bool goes_on,
                 bool plain)
{
	if (is_comment_mark(p[0]))
		return;
	if (p[0] == '#') {
		preprocessor(p, raw);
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
		if (f.kind == LineKind::initial && f.label > 0 && bodies_open > 0)
			note(defined, f.label, line);
		if (f.kind == LineKind::initial && f.label > 0 && n_blocks > 0)
			note_inside(f.label, line);
		if (f.kind == LineKind::initial && f.label > 0 && branch() != 0 &&
		    in_branches.size() < max_marks)
			in_branches.push_back({f.label, line, branch()});
	}
	const char *q = p + raw;
	Source src{p, raw, in.data + in.end, true, true, line};
	src.after = q;
	src.after_len = std::size_t(in.data + in.end - q);
	src.complete = in.at_eof;
	src.goes_on = goes_on;
	// A jump that goes on onto continuation lines (behind comment lines
	// too) is read whole: an IF with the continuation line right behind it
	// once it is read whole below, if it is, anything else at once.
	bool if_read_below = false;
	if (s < raw && (same_letter(p[s], 'G') || same_letter(p[s], 'I'))) {
		if ((!goes_on && next_is_initial(src)) || !may_jump_on(p, raw, s))
			jumps_and_ends(p, raw, s, line, goes_on, plain);
		else if (goes_on && same_letter(p[s], 'I'))
			if_read_below = true;
		else if (!continued_jump(src, line))
			jumps_and_ends(p, raw, s, line, goes_on, plain);
	} else if (s < raw && same_letter(p[s], 'E')) {
		// (END ends the unit unless a continuation line follows it,
		// behind comment lines too.)
		jumps_and_ends(p, raw, s, line, goes_on && !next_is_initial(src), plain);
	}
	if (counting_only()) {
		Among what = blocks_look(src, i, goes_on, plain);
		if (what == Among::opens)
			open_block(line);
		else if (what == Among::closes)
			end_loop(line);
		if (what != Among::read)
			return;
	}
	// (IF goes to the whole reading at once.)
	if (plain && !goes_on && !same_letter(p[i], 'I')) {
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
			step(lk, line);
			return;
		}
	}
	if (!survey_candidate(p, raw, in.data + in.end, i, goes_on, plain ? 0 : -1)) {
		if (if_read_below && !continued_jump(src, line))
			jumps_and_ends(p, raw, s, line, goes_on, plain);
		return;
	}
	if (!field_known)
		f = field_of(p, raw);
	if (f.kind != LineKind::initial)
		return;
	int from = f.label >= 0 ? f.from : i;
	statement.count = 0;
	Look77 lk = look77(src, from, f.label, statement, false);
	if (if_read_below && !(statement.count > 0 && statement.continuation_lines > 0 &&
	                       jumps_gathered(statement, line)))
		jumps_and_ends(p, raw, s, line, goes_on, plain);
	step(lk, line);
}

// Whether the line behind the raw characters at p may be a continuation
// line.
bool may_go_on(const Input &in, const char *p, int raw)
{
	const char *q = p + raw;
	return p[raw - 1] != '\n' || in.data + in.end - q < 6 || (q[0] == '\t' && is_digit(q[1])) ||
	       (!is_blank(q[5]) && !is_comment_mark(q[0]) && q[0] != '!');
}

std::array<Pick, max_picks> picks;

// The survey over whole 64-byte blocks from in.pos, a line start, while
// they lie in the bytes at hand, reading the lines that pass 2 of --f77
// picks; leaves in.pos at the start of the first line not wholly read.
void survey_blocks(Input &in, Target t, Labels *labels)
{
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
	while (sc.more) {
		int n = pick_lines(t, in.data, end, sc, picks.data(), Picking::survey);
		for (int k = 0; k < n; k++) {
			const Pick &pk = picks[std::size_t(k)];
			const char *p = in.data + pk.from;
			// A comment line that a continuation line follows, right behind
			// it or behind more comment lines: the initial line before it
			// (and any comment lines), when the scan did not pick it, is read
			// first, as the pieces read it.
			if (may_be_comment(p, pk.raw, pk.lead) &&
			    (pk.continued || goes_on_behind(p, pk.raw, in.data + in.end))) {
				Behind b = initial_behind(in.data, read, pk.from, pk.raw);
				if (b.at >= 0) {
					const char *q = in.data + b.at;
					survey_line(in, q, b.raw, pk.line - b.lines, -1,
					            may_go_on(in, q, b.raw), false);
				}
			}
			read = pk.from + std::size_t(pk.raw);
			// The commonest lines among loops with no label behind DO,
			// before anything else is looked at.
			if (counting_only() && !pk.stopped && !pk.continued) {
				Among what = common_line(in, p, pk.raw);
				if (what == Among::opens) {
					open_block(pk.line);
					continue;
				}
				if (what == Among::closes) {
					end_loop(pk.line);
					continue;
				}
			}
			survey_line(in, p, pk.raw, pk.line, pk.lead, pk.continued, !pk.stopped);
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

void survey_loops(Input &in, Target t, bool by_blocks, Labels *labels)
{
	list.clear();
	cursor = 0;
	depth = 0;
	uncounted = 0;
	bottom = open_loops = 0;
	bodies_open = n_blocks = 0;
	end_unit();
	nesting = too_deep = 0;
	branch_count = group_count = 0;
	branch_of.clear();
	n_groups = deeper = 0;
	bool line_start = true, more = true;
	while (more) {
		if (by_blocks)
			survey_blocks(in, t, labels);
		more = take_pieces(
		    in, block_room,
		    [&](const char *p, int raw, long line) {
			    bool start = line_start;
			    line_start = p[raw - 1] == '\n';
			    if (!start)
				    return true;
			    if (labels)
				    mark_label_line(*labels, in, p, raw);
			    survey_line(in, p, raw, line, -1, may_go_on(in, p, raw), false);
			    return true;
		    },
		    [] {});
	}
	end_unit();
	std::sort(list.begin(), list.end());
	// Twins take what is decided for the loop they stand for, the last
	// found first: a twin found in an inner group stands for a loop that
	// may be an outer group's twin in turn.
	std::size_t sorted = list.size();
	for (auto t = twins.rbegin(); t != twins.rend(); ++t) {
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
	twins.clear();
	std::sort(list.begin(), list.end());
}

Terminal terminal_of(long do_line)
{
	while (cursor < list.size() && list[cursor].first < do_line)
		cursor++;
	Terminal t = Terminal::as_is;
	for (std::size_t k = cursor; k < list.size() && list[k].first == do_line; k++)
		if (list[k].second > t)
			t = list[k].second;
	return t;
}

} // namespace looplab
