// Lines as a compiler reads fixed form: which lines are comment, initial
// or continuation lines, the statement field of each (columns 7 to 72),
// the statement label; whether a continuation line follows a line, behind
// comment lines too, and the constant a statement leaves open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "input.h"
#include "line_rules.h"

namespace looplab {

enum class LineKind : uint8_t { comment, initial, continuation };

// One line's place among the statements and where its statement field
// lies: positions from..to of its text, to at most column 72.
struct Field {
	LineKind kind;
	int from, to;
	int cols_at_to; // the column of the character before to, 6 when none
	long label;     // the statement label of an initial line, 0 when none,
	                // -1 when columns 1 to 5 hold more than digits and blanks
};

// The field of the n characters at p (a line's text, its newline
// included or not).
Field field_of(const char *p, int n);

// The constant that stands open at the end of the n bytes at p, the lines
// of a statement from its initial line on (comment lines among them): a
// character constant or the characters left of a Hollerith constant, which
// go on in the statement field of a continuation line behind them. Nothing
// is open behind a remark or a "!" comment.
Constant open_constant(const char *p, std::size_t n);

// Whether a character or Hollerith constant of its statement stands open
// where the statement field of the line at p, raw characters, begins: a
// continuation line whose statement's initial line begins less than
// look_back bytes before it (or at the input's first byte), which are
// always at hand. Then st is that constant and *from where the field
// begins. *known, when asked, tells whether the initial line was found.
bool open_at(const Input &in, const char *p, int raw, Constant &st, int *from,
             bool *known = nullptr);

// Whether the 8 characters at p begin with six SPACEs.
[[gnu::always_inline]] inline bool six_spaces(const char *p)
{
	uint64_t w;
	std::memcpy(&w, p, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	return (w & 0xffffffffffffULL) == 0x202020202020ULL;
#else
	return std::memcmp(p, "      ", 6) == 0;
#endif
}

// Whether the line at q, the bytes at hand ending at end, is plainly an
// initial line, as field_of would find: six SPACEs and a significant
// character (not "!" or "{", which begin comments) within the next
// sixteen. False does not mean it is none: field_of tells.
[[gnu::always_inline]] inline bool plainly_initial(const char *q, const char *end)
{
	if (end - q <= 22 || !six_spaces(q))
		return false;
	int k = spaces_of_eight(q + 6);
	if (k == 8) {
		k += spaces_of_eight(q + 14);
		if (k == 16)
			return false;
	}
	return char_is(q[6 + k], char_text);
}

// Whether the line at q, of n characters, is plainly a continuation line,
// as field_of would find: five SPACEs and a mark in column 6 (neither a
// blank nor 0). False does not mean it is none.
[[gnu::always_inline]] inline bool plainly_continuation(const char *q, int n)
{
	return n > 6 && q[0] == ' ' && q[1] == ' ' && q[2] == ' ' && q[3] == ' ' && q[4] == ' ' &&
	       !is_blank(q[5]) && q[5] != '0' && q[5] != 0;
}

// The initial line whose statement goes on behind the comment lines that
// end with the line at from (raw characters at hand), when that is a
// comment line and the line behind it a continuation line: where it
// begins, at low or behind it and within 48 lines (at is -1 when the line
// at from is no comment line or no such initial line is found), its raw
// characters and how many lines it stands before from. low and from are
// line starts.
struct Behind {
	long at = -1;
	int raw = 0;
	long lines = 0;
};
Behind initial_behind(const char *data, std::size_t low, std::size_t from, int raw);

// Whether the line of raw characters at p, whose first significant
// character is at lead (-1 when not known), may be a comment line: a
// quick look before field_of.
inline bool may_be_comment(const char *p, int raw, int lead)
{
	if (lead < 0 || lead >= raw)
		return true;
	// Behind blanks only a "!" or the line's end makes one; a comment mark
	// or "#" only in column 1.
	unsigned char c = static_cast<unsigned char>(p[lead]);
	if (c <= '!' && (c == '!' || c == '\n' || c == '\r' || c == 0))
		return true;
	// So do blanks up to a remark in the statement field or past column 72.
	if (c == '{' || lead >= 66)
		return true;
	return lead == 0 && (is_comment_mark(char(c)) || c == '#');
}

// Where the lines from low to at (line starts; the bytes at hand end at
// end) are to be left to the pieces so that no statement is cut behind
// comment lines: the start of the initial line before the comment lines
// that end them or begin at at, where there are such and it lies at low or
// behind; else at.
std::size_t before_trailing_comments(const char *data, std::size_t low, std::size_t at,
                                     std::size_t end);

// The line of raw characters at p, with the bytes behind it up to end.
inline Source after_line(const char *p, int raw, const char *end)
{
	Source src{p, raw, end, false, false, 0};
	src.after = p + raw;
	src.after_len = std::size_t(end - src.after);
	return src;
}

// Whether a continuation line follows the line in src, right behind it or
// behind comment lines within a few KiB of the bytes at hand, or that
// cannot be told: the one reading of it, wherever it is asked.
[[gnu::always_inline]] inline bool goes_on(const Source &src)
{
	if (src.len == 0 || src.p[src.len - 1] != '\n')
		return true;
	const char *q = src.after, *end = src.after + src.after_len;
	// An initial line right behind, the commonest line, first.
	if (plainly_initial(q, end))
		return false;
	// Comment lines within a few KiB are passed over.
	if (end - q > 4096)
		end = q + 4096;
	while (q < end) {
		// Six blanks and a statement: the common case. (plainly_initial
		// takes those whose statement begins within eight more columns;
		// deeper ones, and those near the end of the bytes, are walked
		// here.)
		if (plainly_initial(q, end))
			return false;
		if (end - q > 8 && six_spaces(q)) {
			const char *k = q + 6, *field_end = q + last_column;
			while (k < end && k < field_end && *k == ' ')
				k++;
			if (k < end && k < field_end && char_is(*k, char_text))
				return false;
		}
		const char *nl = static_cast<const char *>(std::memchr(q, '\n', std::size_t(end - q)));
		if (!nl)
			return true;
		// (A comment mark or "#" in column 1 makes a comment line.)
		if (!is_comment_mark(*q) && *q != '#') {
			int n = int(nl - q) + 1;
			Field f = field_of(q, n > max_piece ? max_piece : n);
			if (f.kind != LineKind::comment)
				return f.kind != LineKind::initial;
		}
		q = nl + 1;
	}
	return true;
}

// The same for the line of raw characters at p, the bytes at hand ending
// at end. (Out of line: it is asked off the common paths.)
bool goes_on(const char *p, int raw, const char *end);

// How far behind a line goes_on looks for the end of the comment lines
// behind it.
constexpr std::ptrdiff_t comment_window = 4096;

// Where the first line that is no comment line begins among the lines
// from the line start q on, the bytes at hand ending at end: the line
// goes_on looks at behind comment lines. nullptr when none begins within
// comment_window bytes, or the bytes at hand end first; then *reached,
// when asked for, gets the start of the first line not read.
const char *behind_comment_lines(const char *q, const char *end,
                                 const char **reached = nullptr);

// Whether the line behind the raw characters at p may be a continuation
// line, told from the seven bytes behind its newline whatever they are, as
// the block scan tells it: a significant character in column 6 and no
// comment mark in column 1, or a TAB in columns 1 to 6 and a digit behind
// it; also when the piece ends no line or fewer bytes are at hand. Only
// then can goes_on hold.
inline bool may_go_on(const char *p, int raw, const char *end)
{
	const char *q = p + raw;
	if (raw == 0 || q[-1] != '\n' || end - q < 7)
		return true;
	for (int k = 0; k < 6; k++)
		if (q[k] == '\t' && is_digit(q[k + 1]))
			return true;
	return !is_blank(q[5]) && !is_comment_mark(q[0]) && q[0] != '!';
}

// Whether the line behind the raw characters at p may be a comment line
// (a comment mark, "!" or "#" in column 1, a "!" or "{" behind blanks,
// blanks alone or up to column 72), told from its first bytes: only behind one can a continuation
// line follow where may_go_on says none does right behind.
inline bool may_be_comment_behind(const char *p, int raw, const char *end)
{
	const char *q = p + raw;
	if (raw == 0 || q[-1] != '\n' || q >= end)
		return true;
	if (is_comment_mark(*q) || *q == '!' || *q == '#')
		return true;
	const char *line = q;
	while (q < end && (*q == ' ' || *q == '\t'))
		q++;
	return q >= end || *q == '!' || *q == '\n' || *q == '\r' || *q == '{' || q - line >= 66;
}

} // namespace looplab
