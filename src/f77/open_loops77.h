// The loops open in pass 2 of --f77, the named IF and SELECT CASE
// constructs around them, and the branches of preprocessor groups: each
// branch starts from the loops and constructs open at the #if and from the
// label numbers given by then; after the #endif those of the first branch
// stand.
#pragma once

#include <array>
#include <cstdint>

#include "f77/statement77.h"
#include "open_loops.h"

namespace looplab {

enum class Kind77 : uint8_t {
	counted, // a block loop with control, given label top
	cond,    // DO WHILE: its test has label top, exit its end
	bare,    // DO with no control: it begins at label top
	classic, // DO top ... top: a loop ended by a labelled statement
	kept,    // left as it stands
};

struct Open {
	Kind77 kind;
	bool unsafe;     // EXIT and CYCLE are not to be rewritten into it
	bool concurrent; // a DO CONCURRENT, which no EXIT may leave
	int16_t indent;  // the column of its DO
	int32_t top;     // see Kind77
	int32_t fresh;   // classic: the fresh terminal, 0 when it keeps top
	int32_t exit;    // the label behind the loop, 0 until a jump needs it
	long ends_at;    // the label of the statement that ends it, 0 for END DO
	long line;       // its DO's line
	Name name;
};

// A named IF or SELECT CASE construct open: its name is taken off its
// statements, and an EXIT that names it goes to a CONTINUE behind its end.
struct Construct77 {
	Name name;
	bool select;    // a SELECT CASE construct, else an IF construct
	bool kept;      // its start keeps its name, and so do the others
	int16_t indent; // the column of its first statement
	int32_t exit;   // the label behind its end, 0 until an EXIT needs it
	long line;      // its first statement's line
};

// Named constructs nested deeper than this keep their names; they are
// only counted.
constexpr int max_constructs77 = 64;

struct Constructs77 {
	std::array<Construct77, max_constructs77> open; // [0, depth) are open
	int depth;
	int deeper;
};

// Of a group: the label counter at its #if and the highest any branch
// reached, and whether a label given in a branch to a loop open at the #if
// (its exit label) stands behind the group, so that the branches behind
// take no label again.
struct Labels77 {
	bool escaped;
	int32_t counter_at_if, counter_max;
};
using Group77 = BranchGroup<Open, Constructs77, Labels77>;

struct OpenLoops77 {
	OpenLoops<Open> stack;
	Constructs77 constructs;
	BranchGroups<Group77> groups;
};

inline void clear_loops77(OpenLoops77 &s)
{
	s.stack.clear();
	s.constructs.depth = s.constructs.deeper = 0;
	s.groups.clear();
}

// An exit label given to the loop at index k holds in the copies of the
// groups too, so that a branch taken back keeps it; and so does one given
// to the named construct at index k.
void share_exit(OpenLoops77 &s, int k);
void share_construct_exit(OpenLoops77 &s, int k);

// A preprocessor line (its n characters at p, "#" first) on line line_no,
// with counter the label counter of the routine; a message tells when the
// branches of a group leave different loops open.
void preprocessor_groups77(OpenLoops77 &s, const char *p, int n, long line_no, int32_t &counter);

} // namespace looplab
