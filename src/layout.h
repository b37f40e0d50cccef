// Writing a rewritten statement line that may reach past column 72: it
// goes on onto continuation lines, broken where a compiler reads the
// statement the same; what stood past column 72 in the input (a sequence
// field) stays in columns 73 on of its first line, or of the line that
// ends in the constant it stood behind; and a character or Hollerith
// constant that goes on onto the next line keeps the columns it stood in,
// as the blanks up to column 72 are part of it.
#pragma once

#include "line_rules.h"

namespace looplab {

// A line to write: its n characters at text (label field, column 6 or
// TAB, the statement; no remark, sequence field or line end), its
// statement field beginning at from in the constant state st; seq_n
// characters at seq that stood past column 72; eol ending each line
// written. Where a constant open at the line's end goes on on the next
// line, anchor is the position in text where it begins (its quote, or the
// count of a Hollerith constant) and anchor_col the column it stood at;
// else anchor is -1.
struct LaidOut {
	const char *text;
	int n;
	int from;
	Constant st;
	const char *seq = nullptr;
	int seq_n = 0;
	// Whether seq is written from column 73 (a sequence field), or right
	// behind the first line's text (a "!" comment).
	bool seq_at_73 = true;
	const char *eol = "\n";
	int anchor = -1;
	int anchor_col = 0;
};

// A line this program puts together whole, with no constant, sequence
// field or comment, its statement field from column 7.
inline LaidOut new_line(const char *text, int n, const char *eol)
{
	LaidOut line{text, n, 6, Constant()};
	line.eol = eol;
	return line;
}

// Where the text of the first to characters at p ends: behind its last
// character that is no blank, or a blank of a constant (a Hollerith
// constant's blanks at its end, or those of a constant left open), a "!"
// comment not counted. Its statement field begins at from in the state st.
int text_end(const char *p, int from, int to, Constant st);

// Whether the n characters at text (its statement field from from in the
// state st) end by column 72: the line is written as it stands.
bool ends_by_72(const char *text, int n, int from, Constant st);

// The continuation lines that writing the line takes, without writing it.
int continuations_for(const LaidOut &line);

// Writes the line, broken where needed.
void write_laid_out(const LaidOut &line);

// A line put together for writing: at most this many characters.
constexpr int max_laid_out = 2048;

// Where a constant open at the end of the n characters at p (a line's
// statement field from from, in the constant state st there) begins on
// the line, -1 when none is open there: the anchor of a LaidOut.
int open_constant_start(const char *p, int from, int n, Constant st);

} // namespace looplab
