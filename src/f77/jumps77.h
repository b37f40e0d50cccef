// Jumps into loop bodies, for the survey of --f77: a DO WHILE or DO with
// no control becomes IF and GO TO, and a counted loop its labelled form,
// so a GO TO from outside that enters such a body would enter a loop that
// is no more one. Over each program unit the bodies closed in it, the
// labels defined inside them and the labels that jump statements name are
// noted; at the unit's END a body whose labels a jump from outside it
// names is not to be restructured. A label defined in the preprocessor
// branch of a jump is the one it names, not one of the same number in
// another branch.
#pragma once

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "f77/findings77.h"
#include "line_rules.h"
#include "whole_statement.h"

namespace looplab {

// A label defined or named on a line.
struct Mark {
	long label, line;
	long branch; // the preprocessor branch its line stands in
	bool operator<(const Mark &o) const { return label < o.label; }
};

// A loop with no label behind DO closed with labels defined inside it: its
// DO's line, its end's line and where in inside those labels stand.
struct CountedBody {
	long line, end;
	std::size_t from, to;
};

// Of each preprocessor branch by number (from 1), the branch its group
// stands in and the group's number: lines in two branches of one group
// never both stand in what is compiled, so a jump in one names no label in
// the other.
struct BranchOf {
	long parent, group;
};

constexpr int max_nesting = 64;

struct Jumps {
	Findings *findings; // where a body not to be restructured is noted

	// Preprocessor branches: each #if, #elif and #else begins one,
	// numbered in order; the branch of a line is the innermost one it
	// stands in, 0 outside all.
	std::array<long, max_nesting> branches;
	int nesting, too_deep;
	long branch_count, group_count;
	std::vector<BranchOf> branch_of;

	// The program unit read so far: the bodies closed in it (DO line, end
	// line), the labels defined inside bodies and the labels named.
	std::vector<std::pair<long, long>> bodies;
	std::vector<Mark> defined, named;
	bool too_many;
	// The same for loops with no label behind DO, whose rewrite is the
	// default mode's anyway, and the labels defined inside such loops, in
	// the order of the lines.
	std::vector<CountedBody> counted_bodies;
	std::vector<Mark> inside;
	bool too_many_inside;
	// The labels defined on lines in preprocessor branches; and, once a
	// unit is judged, all the labels noted in it by label and branch.
	std::vector<Mark> in_branches, by_branch;
	bool by_branch_ready;
};

// Past this many marks of one kind in a unit, its bodies are all taken as
// entered (its loops with no label behind DO: not judged).
constexpr std::size_t max_marks = std::size_t(1) << 16;

// Starts anew, noting into findings.
void start_jumps(Jumps &jp, Findings &findings);

// The preprocessor branch the current line stands in.
inline long branch(const Jumps &jp)
{
	return jp.nesting > 0 ? jp.branches[std::size_t(jp.nesting - 1)] : 0;
}

// A preprocessor directive: the branches it begins and ends.
void branch_at(Jumps &jp, Branch what);

// A label defined on line line inside a body, inside a loop with no label
// behind DO, in a preprocessor branch.
void note_defined(Jumps &jp, long label, long line);
void note_inside(Jumps &jp, long label, long line);
void note_in_branch(Jumps &jp, long label, long line);

// How many labels have been noted inside loops with no label behind DO.
inline std::size_t labels_inside(const Jumps &jp) { return jp.inside.size(); }

// A body closed: of a DO WHILE or DO with no control on line do_line,
// ended on line end; of a loop with no label behind DO, inside which the
// labels from the from'th on were defined.
void close_body(Jumps &jp, long do_line, long end);
void close_counted_body(Jumps &jp, long do_line, long end, std::size_t from);

// The end of a program unit (or of the input): its bodies are judged.
void end_unit(Jumps &jp);

// A statement line whose statement begins at s with G, I or E: the labels
// its jump names (GO TO, IF (...) GO TO, IF (e) n1, n2, n3), or the end of
// a program unit (END, END SUBROUTINE, ...). Read on this line alone, to
// column 72 or a "!".
void jumps_and_ends(Jumps &jp, const char *p, int raw, int s, long line, bool goes_on,
                    bool plain);

// The labels that a jump statement gathered whole in w names: GO TO ...,
// IF (c) GO TO ..., IF (e) n1, n2, n3. Returns false when it could not
// be gathered whole.
bool jumps_gathered(Jumps &jp, const Statement &w, long line);

// Whether the statement of the raw characters at p, which begins at s
// with G or I, may name a jump's labels on a continuation line: a GO TO,
// or an IF whose condition goes on, or that nothing stands behind on this
// line but what may begin GO TO or an arithmetic IF's labels.
bool may_jump_on(const char *p, int raw, int s);

// The labels named by the jump whose initial line is in src, when
// continuation lines follow it: read over all of them, into statement.
// Returns false when none follows, or the statement could not be gathered
// whole.
bool continued_jump(Jumps &jp, const Source &src, long line, Statement &statement);

} // namespace looplab
