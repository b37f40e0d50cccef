// The keywords that matter: the statements this program acts on, and who
// reads them. Every filter that passes over the lines which cannot matter
// (the block scan's leads, the quick looks, the lines --f77 reads whole)
// is made from this one table, so that a keyword added here reaches all
// of them; what a statement then becomes is its rewrite's own affair.
#pragma once

#include <array>
#include <cstdint>

namespace looplab {

// Who acts on a keyword: the loop conversion of the default mode, pass 2
// of --f77, and the survey of --f77.
enum Readers : uint8_t { by_default = 1, by_f77 = 2, by_survey = 4 };
constexpr uint8_t by_all = by_default | by_f77 | by_survey;

// When a statement that begins with the keyword matters.
enum class When : uint8_t {
	always,
	guarded,  // only where its line holds what its rewrite needs: IF, with
	          // an X or Y (of EXIT or CYCLE), for the survey or a digit (of
	          // a label jumped to)
	labelled, // only with a statement label, which a line's digits show
};

struct Keyword {
	const char *word; // in upper case, with no blank
	uint8_t readers;
	When when;
	bool judged; // what judge tells of a statement: a DO, END DO, routine start
	// The letters a filter compares: enough to pass over the statements
	// that begin the same and never matter (five for ENDDO: END, ENDIF).
	int lead;
};

constexpr Keyword keywords[] = {
    {"DO", by_all, When::always, true, 2},
    {"ENDDO", by_all, When::always, true, 5},
    {"SUBROUTINE", by_all, When::always, true, 2},
    {"FUNCTION", by_all, When::always, true, 2},
    {"EXIT", by_f77 | by_survey, When::always, false, 2},
    {"CYCLE", by_f77 | by_survey, When::always, false, 2},
    {"IF", by_f77 | by_survey, When::guarded, false, 2},
    {"GOTO", by_survey, When::always, false, 2},
    {"CONTINUE", by_f77 | by_survey, When::labelled, false, 2},
    // The statements of a named IF or SELECT CASE construct that may carry
    // its name behind them, which --f77 takes off.
    {"ELSE", by_f77, When::always, false, 4},
    {"CASE", by_f77, When::always, false, 4},
    {"ENDIF", by_f77, When::always, false, 4},
    {"ENDSELECT", by_f77, When::always, false, 5},
};
constexpr int n_keywords = int(sizeof keywords / sizeof keywords[0]);

// A set of keywords: bit k stands for keywords[k].
using Keywords = uint16_t;
static_assert(n_keywords <= 15, "a bit is kept for what is no keyword");

constexpr Keywords all_keywords = Keywords((1u << n_keywords) - 1);

// Which of the keywords that readers act on: all, the guarded ones, those
// that matter without a label too, those that judge does not tell.
enum class Which : uint8_t { all, guarded, unlabelled_too, not_judged };

constexpr bool is_one(const Keyword &k, Which which)
{
	switch (which) {
	case Which::guarded:
		return k.when == When::guarded;
	case Which::unlabelled_too:
		return k.when != When::labelled;
	case Which::not_judged:
		return !k.judged;
	default:
		return true;
	}
}

constexpr Keywords keywords_of(uint8_t readers, Which which = Which::all)
{
	Keywords s = 0;
	for (int k = 0; k < n_keywords; k++)
		if ((keywords[k].readers & readers) && is_one(keywords[k], which))
			s = Keywords(s | 1u << k);
	return s;
}

constexpr int word_length(const char *w)
{
	int n = 0;
	while (w[n])
		n++;
	return n;
}

// letter_at[n][c]: the keywords whose letter n (from 0) is c, in either
// case; for a blank, which means nothing inside a keyword, all of them.
constexpr int max_letters = 5;
constexpr std::array<std::array<Keywords, 256>, max_letters> make_letters()
{
	std::array<std::array<Keywords, 256>, max_letters> t{};
	for (int n = 0; n < max_letters; n++)
		for (int c = 0; c < 256; c++) {
			if (c == ' ' || (c >= '\t' && c <= '\r')) {
				t[std::size_t(n)][std::size_t(c)] = all_keywords;
				continue;
			}
			int upper = c >= 'a' && c <= 'z' ? c - 32 : c;
			for (int k = 0; k < n_keywords; k++)
				if (n < word_length(keywords[k].word) && keywords[k].word[n] == upper)
					t[std::size_t(n)][std::size_t(c)] |= Keywords(1u << k);
		}
	return t;
}
constexpr auto letter_at = make_letters();

// The keywords of the statements of IF and SELECT CASE constructs, which
// matter only while a named one is open: ELSE, CASE, END IF, END SELECT.
constexpr Keywords construct_keywords = [] {
	Keywords s = 0;
	for (int j = 0; j < n_keywords; j++) {
		const char *w = keywords[j].word;
		if ((w[0] == 'E' && w[1] == 'L') || (w[0] == 'C' && w[1] == 'A') ||
		    (w[0] == 'E' && w[1] == 'N' && w[3] != 'D'))
			s = Keywords(s | 1u << j);
	}
	return s;
}();

// The keywords that the first two characters of a statement, a and b, may
// begin (b a blank, or no character at all, may stand inside any).
inline Keywords keywords_begun(char a, char b)
{
	return Keywords(letter_at[0][static_cast<unsigned char>(a)] &
	                letter_at[1][static_cast<unsigned char>(b)]);
}

// Whether the characters at p, a statement's first, begin END IF or ENDIF
// as the filters read them: END, then an I right behind it or behind one
// SPACE, in either case. (Five characters at p may be read.)
inline bool begins_end_if(const char *p)
{
	auto is = [p](int k, char c) { return (p[k] | 0x20) == c; };
	return is(0, 'e') && is(1, 'n') && is(2, 'd') && (is(3, 'i') || (p[3] == ' ' && is(4, 'i')));
}

// How many of the n significant letters at sig (blanks dropped, upper
// case) agree with the lead of keyword k, at most its lead's length.
inline int agreeing(const char *sig, int n, int k)
{
	const char *w = keywords[k].word;
	int j = 0;
	while (j < n && j < keywords[k].lead && sig[j] == w[j])
		j++;
	return j;
}

// Whether the n significant letters at sig may begin a keyword of the set,
// or begin with its lead: they agree with it as far as both go.
// (Only the keywords whose first letter agrees can agree further.)
inline bool may_begin(const char *sig, int n, Keywords set)
{
	if (n == 0)
		return set != 0;
	for (unsigned k = set & letter_at[0][static_cast<unsigned char>(sig[0])]; k; k &= k - 1) {
		int j = agreeing(sig, n, __builtin_ctz(k));
		if (j == n || j == keywords[__builtin_ctz(k)].lead)
			return true;
	}
	return false;
}

// Whether the n significant letters at sig begin with the lead of a
// keyword of the set.
inline bool begins_with_keyword(const char *sig, int n, Keywords set)
{
	if (n == 0)
		return false;
	for (unsigned k = set & letter_at[0][static_cast<unsigned char>(sig[0])]; k; k &= k - 1)
		if (agreeing(sig, n, __builtin_ctz(k)) == keywords[__builtin_ctz(k)].lead)
			return true;
	return false;
}

} // namespace looplab
