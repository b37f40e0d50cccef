// What a statement is to the Fortran 77 rewrite of loops: the forms of DO
// and END DO, EXIT and CYCLE (alone or in a logical IF), CONTINUE and
// routine starts, with the places of their parts among the statement's
// significant characters. Both passes of --f77 read statements so.
#pragma once

#include <cstdint>

#include "keywords.h"
#include "line_rules.h"
#include "loop_control.h"
#include "loop_stack.h"
#include "statements.h"
#include "whole_statement.h"

namespace looplab {

enum class Form77 : uint8_t {
	other,
	do_counted, // DO [label [,]] var = ...
	do_cond,    // DO [label [,]] WHILE (c)
	do_bare,    // DO [label]
	do_other,   // DO CONCURRENT, or a DO not read whole
	end_do,
	// The statements of IF and SELECT CASE constructs that carry a
	// construct name: name: IF (c) THEN, name: SELECT CASE (e); ELSE IF (c)
	// THEN name, ELSE name; CASE (...) name, CASE DEFAULT name; END IF name,
	// END SELECT name (the names behind them only where one stands).
	if_construct,
	select_construct,
	else_part,
	case_part,
	end_if,
	end_select,
	exit_loop,  // EXIT [name], alone or as the action of a logical IF
	cycle_loop, // CYCLE [name], the same
	cont,       // CONTINUE
	routine,
};

// How many loops can be open at once in --f77, as in the default mode; the
// loops opened while that many are are left as they stand, with a message.
constexpr int max_open77 = max_open;
// Preprocessor groups nested this deep have each branch start from the
// loops open at the #if; deeper ones are passed over.
constexpr int max_groups77 = 8;

// A construct name, folded to upper case.
constexpr int max_name = 31;
struct Name {
	uint8_t len;
	char text[max_name + 1];
	bool operator==(const Name &o) const;
};

struct Look77 {
	Form77 form = Form77::other;
	long label = 0;    // the statement label of the line, 0 when none
	long do_label = 0; // the label after DO
	Name name{};       // construct name of a DO or END DO, after EXIT or
	                   // CYCLE, or of an IF or SELECT CASE construct
	bool named = false;
	bool in_if = false; // EXIT or CYCLE as the action of a logical IF
	// Significant characters: where the construct name begins (or the
	// statement, when none), where the keyword begins and where what is
	// to be replaced ends (behind DO and its label, behind END DO and its
	// name, behind EXIT or CYCLE and its name). Of the statements of IF
	// and SELECT CASE constructs, key is where the statement begins behind
	// the name and its ":", or where the name behind it begins.
	int start = 0, key = 0, key_end = 0;
	int open = -1, close = -1; // DO WHILE: its condition's parentheses
	bool gathered = false;     // it may be a loop statement: its reading counts
	bool whole = false;        // the statement was gathered whole
	Judged st;                 // the statement as judge reads it
};

// Reads the statement of the initial line in src, whose statement field
// begins at from, into w: judged always, and read as a loop statement of
// this mode when it may be one, or the start of a named construct (or
// gather_all is set: a statement of a construct is read so only then).
Look77 look77(const Source &src, int from, long label, Statement &w, bool gather_all);

// What a quick look at a common line decides, where reading the statement
// whole would decide the same: nothing (look77 is to read it), or the line
// is a statement of one line of these forms, with no TAB, constant,
// comment or remark and nothing past column 72.
enum class Quick77 : uint8_t {
	look,
	other,      // no loop statement, CONTINUE, routine start or IF
	cont,       // CONTINUE
	block_do,   // DO var = ..., with no label either side of DO
	classic_do, // DO label [,] var = ...
	while_do,   // DO WHILE (c), with no label either side of DO
	end_do,     // END DO or ENDDO, unlabelled
	routine,    // SUBROUTINE or FUNCTION and a name, unlabelled
};

struct QuickLook {
	Quick77 what = Quick77::look;
	long label = 0;         // the statement label, 0 when none
	long do_label = 0;      // classic_do: the label behind DO
	int keyword = -1;       // where DO or END DO begins
	int after_keyword = -1; // behind the O of DO or END DO
	int last_sig = 0;       // the column of the line's last non-blank
	int text = 0;           // where its text ends, before the line end
	int open = -1, close = -1; // while_do: its condition's parentheses
};

// The keywords of this mode that the statement at p from i, before text,
// may begin, by its significant letters: those whose lead they begin with,
// or, where the statement is no more than those letters, those they agree
// with as far as they go.
Keywords keywords_at(const char *p, int i, int text);

// Where the text of the line of raw characters at p ends, before its CR LF
// or LF, for the quick looks: -1 for a line of fewer than eight characters,
// with no line end, or with text past column 72.
inline int quick_text(const char *p, int raw)
{
	int text = raw - 1;
	if (raw < 8 || p[text] != '\n')
		return -1;
	if (p[text - 1] == '\r')
		text--;
	return text <= last_column ? text : -1;
}

// The commonest DO and END DO lines, read at once: the text at p, n
// characters before its line end, is six blanks, then DO, a name, "=" and
// a "," with nothing between that the quick look stops at (block_do), or
// END DO and nothing behind it (end_do, which ends the statement when no
// continuation line follows); *keyword and *after_keyword get where DO or
// END DO begins and ends. Else look. n is as quick_text gives it.
// (Inline: both passes ask it of nearly every DO and END DO line.)
inline Quick77 common77(const char *p, int n, int *keyword, int *after_keyword)
{
	if (!six_spaces(p))
		return Quick77::look;
	int k = 6;
	while (p[k] == ' ')
		k++;
	*keyword = k;
	if (same_letter(p[k], 'D') && same_letter(p[k + 1], 'O') && p[k + 2] == ' ') {
		*after_keyword = k + 2;
		for (k += 3; p[k] == ' ';)
			k++;
		// (A W may begin WHILE.)
		if (same_letter(p[k], 'W') || !counted_control(p, k, n, false))
			return Quick77::look;
		return Quick77::block_do;
	}
	if (same_letter(p[k], 'E') && same_letter(p[k + 1], 'N') && same_letter(p[k + 2], 'D')) {
		for (k += 3; p[k] == ' ';)
			k++;
		if (!same_letter(p[k], 'D') || !same_letter(p[k + 1], 'O'))
			return Quick77::look;
		*after_keyword = k + 2;
		for (k += 2; k < n && p[k] == ' ';)
			k++;
		if (k == n)
			return Quick77::end_do;
	}
	return Quick77::look;
}

// The quick look at the statement line in src, which ends with its newline
// and holds no zero byte, "{", ":", ";" or "!", and whose first
// significant position is i. For the survey (survey set), the lines behind
// are looked at only where they could change what it reads.
QuickLook quick77(const Source &src, int i, bool survey);

} // namespace looplab
