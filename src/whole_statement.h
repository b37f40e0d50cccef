// A statement gathered whole for rewriting: its initial line, its
// continuation lines and the comment lines among them, each line's
// statement field, remark cut and "!" comment, and the statement's
// significant characters with the places they stand.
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

struct WholeStatement {
	std::array<StatementLine, max_statement_lines> lines;
	int count = 0;
	int continuation_lines = 0;
	// Bytes of the input behind the initial line that its continuation
	// lines, and the comment lines among them, take up.
	std::size_t extent = 0;
	// Of those, the rest of an initial line longer than a piece, which
	// come first.
	std::size_t rest = 0;
	// False when it cannot be rewritten whole: a line longer than a piece,
	// a zero byte, more lines than there is room for, lines not all at
	// hand, or several statements on the line.
	bool whole = true;
	bool any_bang = false;

	// Significant characters: blanks outside constants dropped, letters
	// folded, each character of a constant a quote.
	std::array<char, max_significant> sig;
	std::array<uint8_t, max_significant> sig_line;
	std::array<int16_t, max_significant> sig_at;
	int count_sig = 0;
	bool sig_full = false;

	// Whether the significant characters from k spell word.
	bool is(int k, const char *word) const;
	// Where the construct name's ":" stands, -1 when the statement has none.
	int name_colon() const;
};

// Gathers the statement of the initial line in src (its text in the input's
// bytes, continuation lines from src.after).
void gather(const Source &src, WholeStatement &w);

// Where a "!" comment begins in the statement field of the n characters at
// p, from position from to to, with the constant state st carried in from
// the lines before and on to the line's end; -1 when none does.
int bang_in(const char *p, int from, int to, Constant &st);

} // namespace looplab
