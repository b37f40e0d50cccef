// A line of several statements, parted by ";", for --f77: Fortran 77 has
// no ";", so each statement is written on a line of its own and is then
// read by both passes as a line of its own, as any other statement is. A
// ";" inside a character or Hollerith constant, a "!" comment or a "{"
// remark parts nothing. The statement label stays with the first
// statement; each further one begins in the column of the first, or keeps
// its own where it goes on onto continuation lines or past column 72 (a
// constant that a continuation line goes on with keeps its blanks so, and
// a sequence field stays past column 72). A ";" may stand on a
// continuation line too, and the statement behind the last ";" may go on
// onto the lines behind it.
#pragma once

#include <array>
#include <cstddef>

#include "input.h"
#include "line_rules.h"
#include "whole_statement.h"

namespace looplab {

// The statements of one line parted at most.
constexpr int max_parts77 = 64;

// Room for one statement written as a line of its own, with the lines it
// goes on onto (which lie within the bytes read ahead).
constexpr std::size_t split_room = lookahead + 4 * max_piece;

// One statement of a parted line: its bytes, from begin (the line's start
// for the first) to end, the ";" behind it and any statements of nothing
// but blanks among them; and where its first significant character stands.
struct Part77 {
	const char *begin, *end;
	const char *first;
	bool one_line; // it lies on one line
};

// A line parted: its statements, the ";"s that part them, where the lines
// of the last one end, the column of the first statement; and the room in
// which each statement is written as a line of its own.
struct Split77 {
	std::array<Part77, max_parts77> parts;
	int n;
	std::array<const char *, 2 * max_parts77> separators;
	int n_separators;
	const char *end;
	int indent;
	std::array<char, split_room> room;
};

// Where the first ";" outside constants stands in p[from..stop), the
// constant st open at from: -1 where none does before a "!" comment.
// (stop: where the field ends, or its remark begins first.)
int first_semicolon(const char *p, int from, int stop, Constant st);

// Whether the statement read into w ends at a ";": on its initial line, or
// on the continuation line where its reading stopped.
bool ends_at_semicolon(const Statement &w);

// Parts the line in src, whose statement field begins at from, into sp,
// reading with w; false when it cannot be parted safely: a line longer
// than a piece or with a zero byte, a statement that cannot be read whole
// or would take more than 19 continuation lines, one that begins on a line
// behind the one its ";" stands on (but for the continuation line right
// behind a line that the ";" ends) or in columns 1 to 6, more statements
// than max_parts77, a labelled line of no statement. A line of nothing
// but ";"s is parted into none.
bool part_line(const Source &src, int from, Statement &w, Split77 &sp);

// The statement k of the line in src parted into sp, as a line of its own
// in sp's room, with the lines it goes on onto behind it.
Source part_source(const Source &src, Split77 &sp, int k);

// The line in src, parted into no statement, with its ";"s blanked.
Source blanked_line(const Source &src, Split77 &sp);

// Statements that begin on a line behind src, written as a line of their
// own in out: the label field of head (none when null), blanks up to column
// lead + 1, the characters text to text_end (the rest of their line, its
// line end included), and the bytes behind src from skipped on. Its p is
// null where there is no room.
Source own_line(std::array<char, split_room> &out, const Source &src, const char *head, int lead,
                const char *text, const char *text_end, std::size_t skipped, long line_no);

// The bytes behind the line in src that its statements take up.
inline std::size_t parted_extent(const Source &src, const Split77 &sp)
{
	return std::size_t(sp.end - src.after);
}

} // namespace looplab
