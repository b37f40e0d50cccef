// The one reader of a whole statement, for every pass of both modes: its
// initial line, its continuation lines and the comment lines among them,
// each line's statement field, remark cut and "!" comment, and the
// statement's significant characters with the places they stand, read as
// a compiler reads fixed form (blanks mean nothing outside constants); and
// what the statement is to the loop conversion, judged from that reading.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "line_rules.h"
#include "statements.h"

namespace looplab {

// The lines a statement may take up when it is rewritten: its initial line,
// 19 continuation lines and comment lines among them.
constexpr int max_statement_lines = 48;
// Significant characters kept of a statement.
constexpr int max_significant = 1536;

struct StatementLine {
	const char *p;
	int n;           // characters before the line end
	const char *eol; // its line end: "\n", "\r\n", or "" at the end of the input
	LineKind kind;
	int from, to; // the statement field
	int cut;      // where its "{" remark begins, n when none
	int bang;     // where its "!" comment begins, -1 when none
	Constant at_from; // the constant open where its statement field begins
};

struct Statement {
	std::array<StatementLine, max_statement_lines> lines;
	int count; // lines kept
	int continuation_lines;
	// Bytes of the input behind the initial line that its continuation
	// lines, and the comment lines among them, take up.
	std::size_t extent;
	// The rest of an initial line longer than a piece, its newline
	// included: the first bytes behind it, which extent counts too when a
	// continuation line follows.
	std::size_t rest;
	// Of those bytes, the ones that writing the statement whole takes, as
	// far as its lines could be kept: its continuation lines, or the rest
	// of its initial line where the remark cuts that line within the piece.
	std::size_t written;
	// False when it cannot be rewritten whole: a line longer than a piece,
	// a zero byte, more lines than there is room for, lines not all at
	// hand, several statements on the line, or more significant characters
	// than are kept.
	bool whole;
	bool any_bang;
	bool known; // false when its lines ran past the bytes at hand

	// Significant characters: blanks outside constants dropped, letters
	// folded, each character of a constant a quote.
	std::array<char, max_significant> sig;
	std::array<uint8_t, max_significant> sig_line;
	std::array<int16_t, max_significant> sig_at;
	int count_sig; // those kept
	int total_sig; // all of them, kept or not

	// Where, among the significant characters outside constants and
	// parentheses, the first "=" and the first ":" stand, and where the
	// first parenthesis opens and closes; -1 for none.
	int eq, colon, first_open, first_close;
	// Position of the ";" that ends the statement in the initial line, -1
	// when none does.
	int end;

	// Whether the significant characters from k spell word.
	bool is(int k, const char *word) const;
	// Where the construct name's ":" stands, -1 when the statement has none.
	int name_colon() const;
};

// Reads the statement whose initial line is in src (its text in the
// input's bytes or the line buffer, continuation lines from src.after),
// from position from of that line (its field's start, or behind a ";"), up
// to its end or a ";".
void read_statement(const Source &src, int from, Statement &s);

// What a statement is, as far as the loop conversion cares.
enum class Kind : uint8_t {
	other,   // anything else: an assignment, a declaration, ...
	do_loop, // a DO statement
	end_do,  // END DO or ENDDO, with or without a construct name
	routine, // a SUBROUTINE or FUNCTION statement
};

enum class DoForm : uint8_t {
	bare,    // DO, DO label: no loop control
	counted, // DO var = e1, e2 [, e3]
	cond,    // DO WHILE (...)
	concurrent,
};

struct Judged {
	Kind kind = Kind::other;
	DoForm form = DoForm::bare;
	long do_label = 0;       // the label after DO, 0 when none (or only zeros)
	bool zero_label = false; // the label after DO is nothing but zeros
	bool named = false;      // a construct name before DO or behind END DO
	int keyword = -1;        // where DO or END DO begins in the initial line
	int after_keyword = -1;  // where it ends there, or, for an END DO that
	                         // runs on onto a continuation line, where its
	                         // part on the initial line ends
	int end = -1;            // position of the ";" that ends the statement in
	                         // the initial line, -1 when none does
	int continuation_lines = 0;
	// Bytes of src.after that the statement's continuation lines, and the
	// comment lines among them, take up.
	std::size_t extent = 0;
	// Bytes of src.after that the rest of an initial line longer than a
	// piece takes up, its newline included; they come first in extent.
	std::size_t line_rest = 0;
};

// What the statement read into s is.
Judged judged(const Statement &s);

// Reads the statement that begins at position from of the initial line in
// src into s, and tells what it is.
inline Judged judge(const Source &src, int from, Statement &s)
{
	read_statement(src, from, s);
	return judged(s);
}

// Where a "!" comment begins in the statement field of the n characters at
// p, from position from to to, with the constant state st carried in from
// the lines before and on to the line's end; -1 when none does.
int bang_in(const char *p, int from, int to, Constant &st);

} // namespace looplab
