// What pass 2 of --f77 makes of each loop statement read whole: a DO, an
// END DO, an EXIT or CYCLE, a line of several statements; and the lines
// that end loops behind a labelled terminal statement, which wait until
// that statement's last line is written. The state of the pass is here.
#pragma once

#include <array>
#include <vector>
#include <cstdint>

#include "f77/open_loops77.h"
#include "f77/rewrite77.h"
#include "f77/split77.h"
#include "f77/statement77.h"
#include "labels.h"
#include "rewrite.h"
#include "line_rules.h"
#include "f77/findings77.h"
#include "whole_statement.h"

namespace looplab {

// Loops ended by a labelled statement, innermost first, whose closing
// lines are written once the statement's last line is: behind line after.
struct Closers {
	std::vector<Open> pending; // [0, n) wait
	int n;
	long after;
	bool crlf;
	bool newline;   // the statement ended the input with no line end
	const char *at; // where in the input's bytes it ends
};

// The state of pass 2 of --f77 over one input.
struct Loops77 {
	const Labels *labels;
	const Findings *findings; // the survey's
	OpenLoops77 open;
	int32_t counter; // the label handed out last in the routine
	Closers closers;
	Statement w; // the statement being rewritten
	Split77 split; // a line of several statements, parted
	// The lines that wait for the rest of an END DO's line, longer than a
	// piece.
	Closing closing;
	// Of the bytes the last rewrite took behind its line, those that are
	// the rest of that line, longer than a piece: for the pass to write.
	std::size_t line_rest = 0;
};

// The next label of the routine, 0 (with a message) when none is left.
int32_t next_label(Loops77 &lp);

// The message for a statement that stays as it stands: what is "EXIT",
// "CYCLE", "loop", "name" for a construct name left on it, or "split" for
// a line of several statements that cannot be parted.
void cannot(const char *what, long line_no);

// Takes the construct name before the statement lk read whole into w off
// in rw, the blanks behind its ":" too.
void drop_name(const Statement &w, Rewrite &rw, const Look77 &lk);

// The column where the statement lk read whole into w begins, for the
// lines written behind it.
int keyword_column(const Statement &w, const Look77 &lk);

// Opens a loop of a kind on line line_no; nullptr, with a message, when
// the stack is full (the loop is counted).
Open *push(Loops77 &lp, Kind77 kind, long line_no);

// A DO, END DO, EXIT or CYCLE read as lk (its statement in lp.w when read
// whole), in src. Each returns true when it has written the statement.
bool open_loop(Loops77 &lp, const Source &src, const Look77 &lk);
bool close_loop(Loops77 &lp, const Source &src, const Look77 &lk);
bool jump(Loops77 &lp, const Source &src, const Look77 &lk);

// The statements of a line parted by ";", the first from position from,
// label the line's statement label, as the default conversion writes them:
// the DO and END DO of plain loops rewritten, the rest as it stands.
bool convert_parts(Loops77 &lp, const Source &src, int from, long label);

// A statement with label ends the labelled loops that name it: their
// closing lines go behind its last line, last_line, which ends with CR LF
// when crlf, ends the input with no line end when open_end, and ends at
// end_at in the input's bytes.
void close_labelled(Loops77 &lp, long label, long last_line, bool crlf, bool open_end,
                    const char *end_at);

// The lines that end the loop e wait behind the statement whose last line
// is last_line (the same arguments as close_labelled's).
void wait_behind(Loops77 &lp, const Open &e, long last_line, bool crlf, bool open_end,
                 const char *end_at);

// The lines that end loops waiting behind a statement, written.
void put_pending_closers(Loops77 &lp);

// Before the piece of line line_no: writes the lines that end loops
// behind the statement before, once that statement is over. (Inline: it
// is asked before every line, and seldom has anything to do.)
inline void before_line77(Loops77 &lp, long line_no)
{
	if (lp.closers.n > 0 && line_no > lp.closers.after)
		put_pending_closers(lp);
}

} // namespace looplab
