// A line longer than a piece is one line: only its first piece is read as
// the start of a line, and the rest of it goes the way the first piece
// sends it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input.h"
#include "line_rules.h"
#include "rewrite.h"

namespace looplab {

struct LongLine {
	enum Way : uint8_t {
		none, // no line goes on
		copy, // a comment line: as it stands
		drop, // behind a remark cut, or a zero byte: not at all
		cut,  // a statement line: up to a remark, from the state in cut
		end,  // behind a remark cut: nothing but the line end, CR LF when
		      // the line ends so and holds no zero byte
	} way = none;
	Constant state;
	// The line's first byte, while it stays at hand: a Hollerith count
	// may stand before the piece that holds its H.
	const char *start = nullptr;
	unsigned long fills = 0;
	bool cr = false; // the last piece ended with a CR
	// The lines that go behind the line's end (a labelled END DO, or one
	// whose loop has an exit label, stands on it).
	Closing closing;
};

// Where the rest of a line goes whose first piece, the raw characters at
// p, pass 2 has just written.
LongLine after_first_piece(const Input &in, const char *p, int raw);

// A later piece of a long line, the raw characters at p, of the input in;
// the line's closing line behind the piece that ends it.
void write_rest(LongLine &rest, const Input &in, const char *p, int raw);

// A long line whose rewrite, of its first piece, the raw characters at p,
// took the taken bytes behind it: the rest of the line, line_rest bytes,
// goes as any line's rest goes, piece by piece, then the closing lines,
// and the statement's lines behind it become comment lines (as comment_out
// makes them, f77 for --f77).
void finish_long_line(const Input &in, const char *p, int raw, std::size_t line_rest,
                      std::size_t taken, Closing closing, bool f77);

} // namespace looplab
