// The rules every line of fixed-form source is read by: the blank
// characters and case folding, comment lines, the label field, columns and
// the remark cut.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace looplab {

// One read takes at most this many characters of a line, its newline
// included; a longer line arrives as several pieces.
constexpr int max_piece = 139;

// A compiler reads a statement line up to this column.
constexpr int last_column = 72;

// Continuation lines a statement may have, as Fortran 77 allows.
constexpr int max_continuations = 19;

// What a character is to the tests below, one bit each: looked up in one
// load, where a test of ranges takes several.
// char_text: none of the characters that keep a line's first significant
// one from beginning a statement: a blank, "!" or "{" (which begin
// comments) or a zero byte. char_mark: "C", "c", "*" or "!", which in
// column 1 make a comment line.
enum : uint8_t {
	char_blank = 1,
	char_digit = 2,
	char_letter = 4,
	char_name = 8,
	char_text = 16,
	char_mark = 32
};

constexpr std::array<uint8_t, 256> make_char_classes()
{
	std::array<uint8_t, 256> t{};
	for (int c = 0; c < 256; c++) {
		bool blank = c == ' ' || (c >= '\t' && c <= '\r');
		bool digit = c >= '0' && c <= '9';
		bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
		t[std::size_t(c)] = uint8_t(
		    (blank ? char_blank : 0) | (digit ? char_digit : 0) |
		    (letter ? char_letter : 0) | (letter || digit || c == '_' ? char_name : 0) |
		    (!blank && c != '!' && c != '{' && c != 0 ? char_text : 0) |
		    (c == 'C' || c == 'c' || c == '*' || c == '!' ? char_mark : 0));
	}
	return t;
}
inline constexpr std::array<uint8_t, 256> char_classes = make_char_classes();

inline bool char_is(char c, uint8_t what)
{
	return char_classes[static_cast<unsigned char>(c)] & what;
}

// TAB, LF, VT, FF, CR and SPACE; nothing else.
inline bool is_blank(char c) { return char_is(c, char_blank); }

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A letter in either case.
inline bool is_letter(char c) { return char_is(c, char_letter); }

// A character of a name: a letter, a digit or "_".
inline bool is_name_char(char c) { return char_is(c, char_name); }

// Folds a to z into A to Z and leaves every other character alone.
inline char uppercase(char c) { return char(c - (unsigned(c - 'a') < 26u ? 32 : 0)); }

// Whether uppercase(c) is the letter upper: the two cases of a letter
// differ in the bit 0x20 alone, and no other character joins them there.
inline bool same_letter(char c, char upper) { return char(c | 0x20) == char(upper | 0x20); }

// Whether a line whose first character is c is a comment line.
inline bool is_comment_mark(char c) { return uppercase(c) == 'C' || c == '*'; }

// Whether the n characters at p, whose first non-blank stands at i, are a
// line written exactly as it is: a preprocessor line ("#" in column 1), or
// a comment line whose first non-blank character is "!" in any column but
// 6, where it would mark a continuation line.
inline bool kept_as_is(const char *p, int n, int i)
{
	return (n > 0 && p[0] == '#') ||
	       (i < n && p[i] == '!' && (i != 5 || std::memchr(p, '\t', 5) != nullptr));
}

// What a preprocessor line (n characters at p, "#" first) does to the
// branches of #if groups: opens a group (#if, #ifdef, #ifndef), begins its
// next branch (#elif, #else), closes it (#endif), or nothing.
enum class Branch : uint8_t { none, open, next, close };
Branch branch_directive(const char *p, int n);

// What the directive what comes to for the preprocessor groups held (at
// most max of them, n_groups now; those nested deeper are only counted, in
// deeper): a group to open, a next branch of the innermost one or its
// close; none when it changes nothing held. A group to open is not counted
// in n_groups yet.
inline Branch group_step(Branch what, int n_groups, int &deeper, int max)
{
	if (what == Branch::open) {
		if (n_groups < max)
			return Branch::open;
		deeper++;
		return Branch::none;
	}
	if (what == Branch::none)
		return Branch::none;
	if (deeper > 0) {
		deeper -= what == Branch::close;
		return Branch::none;
	}
	return n_groups > 0 ? what : Branch::none;
}

// The newlines among the n bytes at p.
long count_newlines(const char *p, std::size_t n);

// The column of position k of the text at p, a TAB within the first six
// columns moving on to column 7.
int column_at(const char *p, int k);

// The characters of one piece of the input as the rules read it: in the
// line buffer or still in the input's bytes.
struct Source {
	const char *p;
	int len;           // characters of its text
	const char *limit; // where the characters that may be read end
	bool brace;        // whether the text may hold a "{"
	bool separator;    // whether it may hold a ":" or a ";"
	long line_no;      // the physical line it belongs to, from 1
	// The input's bytes behind the piece, for a statement's continuation
	// lines, and whether they reach the end of the input.
	const char *after = nullptr;
	std::size_t after_len = 0;
	bool complete = true;
	// Whether the line behind may be a continuation line (may_go_on, as
	// the block scan tells it): only then is a statement of nothing but a
	// name looked at for a construct name or keyword that goes on there.
	bool may_go_on = true;
	// The continuation lines of its statement, where they are known: a
	// rewrite of its initial line that needs one more may take it only
	// while they stay within max_continuations.
	int continuations = 0;

	// Where the remark starts, reading from k; len when there is none.
	int cut(int k) const;
	// The line end it is written with: CR LF when it ends so, else LF.
	const char *end() const;
};

// Characters of the n at p before the first zero byte: a zero ends a
// piece's text.
inline int before_zero(const char *p, int n)
{
	const void *zero = std::memchr(p, 0, std::size_t(n));
	return zero ? int(static_cast<const char *>(zero) - p) : n;
}

// The first position of p[0..n) that holds no blank, or n.
int skip_blanks(const char *p, int n);

// How many of the 8 characters at p are SPACEs before the first that is
// none, 8 when all are.
inline int spaces_of_eight(const char *p)
{
	uint64_t w;
	std::memcpy(&w, p, 8);
	w ^= 0x2020202020202020ULL;
	if (w == 0)
		return 8;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	return __builtin_ctzll(w) / 8;
#else
	return __builtin_clzll(w) / 8;
#endif
}

// The first position from k of p[..n) that holds no SPACE, or n. Runs of
// spaces are stepped over eight at a time.
inline int skip_spaces(const char *p, int k, int n)
{
	while (k + 8 <= n) {
		int s = spaces_of_eight(p + k);
		k += s;
		if (s < 8)
			return k;
	}
	while (k < n && p[k] == ' ')
		k++;
	return k;
}

// Value of a label field: the first five characters of text (fewer when
// n is smaller), blanks of SPACE and TAB, one sign, then digits, among
// which SPACEs mean nothing.
long label_value(const char *text, int n);

// Where the last non-blank character of the n characters at p stands, in
// columns, 0 when there is none. A TAB within the first six columns moves
// on to column 7.
int last_column_of(const char *p, int n);

// The length of the Hollerith constant whose H stands at position h of the
// text at p, or 0 when the H begins none. A Hollerith constant is a count
// and H where a compiler reads one: behind "(", ",", "/", "=", an operator
// such as .EQ., or a DATA repeat count ("/2*4H"), never in REAL*8 H.
long hollerith_at(const char *p, int h);

// Position of the "{" that starts the remark on a statement line of n
// characters at p, reading from position k, or n when it has none. A brace
// inside a character constant or a Hollerith constant is text; after a "!"
// outside one, quotes stop counting. A continuation mark in column 6
// begins neither (constants_from).
int brace_cut_in(const char *p, int n, int k);

// What has been read of a statement's characters so far: a constant open,
// begun by quote or with hollerith characters to come, and whether a "!"
// comment has begun outside constants (behind it quotes and H begin none).
struct Constant {
	char quote = 0;
	long hollerith = 0;
	bool comment = false;
};

// Whether c may begin a constant or a "!" comment: a quote, "!" or H in
// either case. Up to the first of them, a line holds no constant.
inline bool is_constant_mark(char c)
{
	return c == '\'' || c == '"' || c == '!' || (c | 0x20) == 'h';
}

// Where a constant or "!" comment may begin on the statement line at p, n
// characters, read from k: not in column 6 of a line whose columns 1 to 5
// hold a label or blanks, where a quote, "!" or H is the mark of a
// continuation line and its statement is read from column 7; elsewhere
// from k.
inline int constants_from(const char *p, int n, int k)
{
	if (k > 5 || n < 6 || !is_constant_mark(p[5]))
		return k;
	for (int q = 0; q < 5; q++)
		if (p[q] != ' ' && !is_digit(p[q]))
			return k;
	return 6;
}

// Carries the constant state st over the character at position j of the
// text at p; returns whether that character stood outside constants (the
// quote that opens one, and the H of a Hollerith constant, do). Every
// reading of constants goes through here.
inline bool step_constant(Constant &st, const char *p, int j)
{
	char c = p[j];
	if (st.quote) {
		if (c == st.quote)
			st.quote = 0;
		return false;
	}
	if (st.hollerith > 0) {
		st.hollerith--;
		return false;
	}
	if (st.comment)
		return true;
	if (c == '\'' || c == '"')
		st.quote = c;
	else if (c == '!')
		st.comment = true;
	else if (c == 'H' || c == 'h')
		st.hollerith = hollerith_at(p, j);
	return true;
}

// Whether st stands inside a constant.
inline bool in_constant(const Constant &st) { return st.quote != 0 || st.hollerith > 0; }

// brace_cut_in from position k in the state st, which it carries on to
// where it stops.
int cut_from(const char *p, int n, int k, Constant &st);

// The line end of the n characters at p: CR LF when they end with CR LF,
// else LF.
const char *line_end_of(const char *p, int n);

// Writes the text of src from position k, replacing a remark and all
// behind it with the line end.
void copy_to_brace(const Source &src, int k);

inline int Source::cut(int k) const { return brace ? brace_cut_in(p, len, k) : len; }

inline const char *Source::end() const { return line_end_of(p, len); }

} // namespace looplab
