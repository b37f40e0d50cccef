// The loop control of a DO statement, the one rule every reading of a DO
// goes by: "var = e1, e2 [, e3]", a name right before an "=", then a ","
// outside parentheses, or "WHILE (c)", behind a label the DO may name. The
// quick looks read it in a line's text, passing over blanks and giving up
// on what only the whole reading tells rightly (a constant, a "!" comment,
// a TAB, a statement behind a ";"); the whole reading reads it in the
// statement's significant characters.
#pragma once

#include <array>
#include <cstdint>

#include "line_rules.h"

namespace looplab {

// What a character of a loop control is to its reading: nothing, "=",
// ",", a parenthesis, or one that only the whole reading reads rightly: a
// quote, which opens a constant, an H, which may begin a Hollerith one, a
// "!" comment, a remark, a TAB, another statement, the line's end.
enum class ControlChar : uint8_t { plain, equals, comma, open_paren, close_paren, unread };

constexpr std::array<ControlChar, 256> make_control_chars()
{
	std::array<ControlChar, 256> t{};
	t['='] = ControlChar::equals;
	t[','] = ControlChar::comma;
	t['('] = ControlChar::open_paren;
	t[')'] = ControlChar::close_paren;
	for (char c : {'\'', '"', 'H', 'h', '!', '{', ';', ':', '\t', '\n', '\r', '\0'})
		t[static_cast<unsigned char>(c)] = ControlChar::unread;
	return t;
}
constexpr std::array<ControlChar, 256> control_chars = make_control_chars();

inline ControlChar control_char(char c) { return control_chars[static_cast<unsigned char>(c)]; }

// Whether only the whole reading reads c rightly.
inline bool only_whole_reads(char c) { return control_char(c) == ControlChar::unread; }

// Whether the text p[s..text) of a line is SUBROUTINE or FUNCTION, a
// SPACE and what follows, with no "=" and nothing only the whole reading
// reads rightly: a routine start, told at once. (But for a constant, a
// quoted or a Hollerith one: with no "=" in the line, none stands in it
// either, and so the statement is a routine start all the same.)
inline bool plain_routine_start(const char *p, int s, int text)
{
	const char *word = same_letter(p[s], 'S') ? "SUBROUTINE" : "FUNCTION";
	int w = s;
	for (; *word && w < text && uppercase(p[w]) == *word; word++)
		w++;
	if (*word || w >= text || p[w] != ' ')
		return false;
	for (int q = w; q < text; q++) {
		char c = p[q];
		if (c == '=' || (only_whole_reads(c) && c != '\'' && c != '"' && (c | 0x20) != 'h'))
			return false;
	}
	return true;
}

// From k behind "DO " in a line's text of n characters, blanks passed
// over: a label of at most five digits, not all zeros, and behind it
// blanks and maybe a ",", into *label (0 when no digit stands there).
// Returns where the loop control begins, -1 for digits that are no such
// label (another character right behind them).
inline int control_after_label(const char *p, int k, int n, long *label)
{
	*label = 0;
	while (k < n && p[k] == ' ')
		k++;
	if (k >= n || !is_digit(p[k]))
		return k;
	int digits = 0;
	for (; k < n && is_digit(p[k]); k++, digits++)
		if (digits < 6)
			*label = *label * 10 + (p[k] - '0');
	if (*label == 0 || digits > 5 || k >= n || (p[k] != ' ' && p[k] != ','))
		return -1;
	while (k < n && p[k] == ' ')
		k++;
	if (k < n && p[k] == ',')
		k++;
	while (k < n && p[k] == ' ')
		k++;
	return k;
}

// Whether the characters p[k..n) are the control of a counted loop, from
// its variable on. In a line's text (whole false) blanks are passed over,
// and false comes wherever only the whole reading can tell (a parenthesis
// that closes before one opens among them); in the significant characters
// of a statement (whole set), constants are quotes already and such a
// parenthesis closes nothing.
inline bool counted_control(const char *p, int k, int n, bool whole)
{
	if (k >= n || !is_letter(p[k]))
		return false;
	while (k < n && (is_name_char(p[k]) || (!whole && p[k] == ' ')))
		k++;
	if (k >= n || p[k] != '=')
		return false;
	int depth = 0;
	for (k++; k < n; k++) {
		// (Tests in turn, the commonest first.)
		ControlChar c = control_char(p[k]);
		if (c <= ControlChar::equals)
			continue;
		if (c == ControlChar::comma) {
			if (depth == 0)
				return true;
		} else if (c == ControlChar::open_paren) {
			depth++;
		} else if (c == ControlChar::close_paren) {
			if (depth > 0)
				depth--;
			else if (!whole)
				return false;
		} else if (!whole) {
			return false;
		}
	}
	return false;
}

// From k, in a line's text of n characters: WHILE (c) and nothing behind,
// blanks passed over, with nothing only the whole reading reads rightly;
// *open and *close get the positions of its parentheses.
inline bool while_control(const char *p, int k, int n, int *open, int *close)
{
	while (k < n && p[k] == ' ')
		k++;
	const char *word = "WHILE";
	for (; *word; word++, k++)
		if (k >= n || !same_letter(p[k], *word))
			return false;
	while (k < n && p[k] == ' ')
		k++;
	if (k >= n || p[k] != '(')
		return false;
	*open = k;
	int depth = 0;
	for (; k < n; k++) {
		// (Tests in turn, the commonest first.)
		ControlChar c = control_char(p[k]);
		if (c < ControlChar::open_paren)
			continue;
		if (c == ControlChar::open_paren) {
			depth++;
		} else if (c == ControlChar::close_paren) {
			if (--depth == 0) {
				*close = k;
				for (k++; k < n && p[k] == ' ';)
					k++;
				return k == n;
			}
		} else {
			return false;
		}
	}
	return false;
}

} // namespace looplab
