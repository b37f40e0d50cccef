#include "quick_look.h"

#include <cstring>

#include "keywords.h"
#include "loop_control.h"
#include "statements.h"

namespace looplab {

namespace {

bool is_upper_letter(char c) { return c >= 'A' && c <= 'Z'; }

// Whether c, behind a statement's first letter, makes it something other
// than a keyword that starts with another letter.
bool part_of_statement(char c)
{
	return is_upper_letter(uppercase(c)) || is_digit(c) || c == '=' || c == '(';
}

// Whether the lines behind the line in src, up to the next initial line,
// are plainly continuation lines, right behind it and within a few KiB,
// with no ":" or ";" in them (nor an "=" where equals): then they make no
// construct name (a name and ":") of the statement's first letters, and
// begin no other statement (nor make it an assignment). Comment lines may
// follow them where no continuation line follows those. (Not behind a
// piece that ends no line: the rest of the line comes first.)
bool plain_continuations(const Source &src, bool equals = false)
{
	if (src.len == 0 || src.p[src.len - 1] != '\n')
		return false;
	const char *q = src.after, *all = src.after + src.after_len, *end = all;
	if (end - q > 4096)
		end = q + 4096;
	// The statement's last line so far.
	const char *last = src.p;
	int last_n = src.len;
	bool any = false;
	while (q < end) {
		if (plainly_initial(q, end))
			return any;
		const char *nl = static_cast<const char *>(std::memchr(q, '\n', std::size_t(end - q)));
		if (!nl)
			return false;
		int n = int(nl - q) + 1;
		if (!plainly_continuation(q, n))
			return any && !goes_on(last, last_n, all);
		if (std::memchr(q, ':', std::size_t(n)) || std::memchr(q, ';', std::size_t(n)) ||
		    (equals && std::memchr(q, '=', std::size_t(n))))
			return false;
		any = true;
		last = q;
		last_n = n;
		q = nl + 1;
	}
	return false;
}

// Whether the statement of nothing but a name at p[s..w) (blanks in it
// meaning nothing), whose continuation lines follow in src, is none that
// the conversion acts on: its letters begin no keyword of the conversion,
// and the continuation lines make it no construct.
bool name_goes_on_to_nothing(const Source &src, int s, int w)
{
	constexpr Keywords mine = keywords_of(by_default, Which::unlabelled_too);
	char letters[max_letters];
	int n = 0;
	for (int j = s; j < w && n < max_letters; j++)
		if (!is_blank(src.p[j]))
			letters[n++] = uppercase(src.p[j]);
	return !may_begin(letters, n, mine) && plain_continuations(src);
}

// Where the "=" of an assignment to the name that begins the text
// p[s..text) of a line stands, its subscripts in parentheses behind it
// where subscripts: the first "=" outside parentheses, with nothing before
// it that only the whole reading reads rightly. -1 when it is no such
// assignment.
int assigned_at(const char *p, int s, int text, bool subscripts)
{
	int depth = 0;
	for (int j = s; j < text; j++) {
		char c = p[j];
		if (c == '=' && depth == 0)
			return j;
		if (only_whole_reads(c))
			return -1;
		if (c == '(') {
			if (!subscripts)
				return -1;
			depth++;
		} else if (c == ')') {
			if (depth-- == 0)
				return -1;
		} else if (depth == 0 && !is_blank(c) && !is_name_char(c)) {
			return -1;
		}
	}
	return -1;
}

// Whether p[k..text) holds no "," outside parentheses and nothing that
// only the whole reading reads rightly: behind "DO name =", no loop
// control.
bool no_control_behind(const char *p, int k, int text)
{
	int depth = 0;
	for (; k < text; k++) {
		char c = p[k];
		if (only_whole_reads(c) || (c == ',' && depth == 0))
			return false;
		if (c == '(')
			depth++;
		else if (c == ')' && depth-- == 0)
			return false;
	}
	return true;
}

Quick look_at(const Source &src, int *at, long *stmt_label)
{
	const char *p = src.p;
	int n = src.len;
	*stmt_label = 0;
	// A construct name comes before the statement's own first letters.
	if (n < 8 || p[5] != ' ' || src.separator)
		return Quick::judge;
	// Columns 1 to 5: blanks, or a label.
	for (int k = 0; k < 5; k++) {
		if (is_digit(p[k]))
			*stmt_label = *stmt_label * 10 + (p[k] - '0');
		else if (p[k] != ' ')
			return Quick::judge;
	}
	// The characters before the line end; only those by column 72 count,
	// and a rewrite is decided here only when that is all of them.
	int text = n;
	while (text > 0 && (p[text - 1] == '\n' || p[text - 1] == '\r'))
		text--;
	bool fits = text <= last_column;
	if (!fits)
		text = last_column;
	auto next_sig = [&](int j) {
		while (j < text && p[j] == ' ')
			j++;
		return j;
	};
	int s = next_sig(6);
	if (s >= text || !is_upper_letter(uppercase(p[s])))
		return Quick::judge;
	// A statement of nothing but a name, before a remark or comment, may
	// begin a keyword or a construct name that a continuation line, behind
	// comment lines too, completes.
	bool behind = src.may_go_on || may_be_comment_behind(p, n, src.after + src.after_len);
	int w0 = behind ? s : text;
	while (w0 < text && (is_name_char(p[w0]) || p[w0] == ' ' || p[w0] == '\t'))
		w0++;
	if (behind && (w0 == text || p[w0] == '{' || p[w0] == '!') && goes_on(src))
		return name_goes_on_to_nothing(src, s, w0) ? Quick::unchanged : Quick::judge;
	char a = uppercase(p[s]);
	int j = next_sig(s + 1);
	char b = j < text ? uppercase(p[j]) : 0;
	// A rewrite is decided here only for an unlabelled line with no remark
	// or construct name.
	bool plain = *stmt_label == 0 && !src.brace && !src.separator && fits;
	// No keyword of the conversion begins so, unless a construct name
	// stands before it.
	constexpr Keywords mine = keywords_of(by_default, Which::unlabelled_too);
	Keywords begun = Keywords(letter_at[0][static_cast<unsigned char>(a)] & mine);
	if (!begun)
		return src.separator ? Quick::judge : Quick::unchanged;
	if (!(begun & letter_at[1][static_cast<unsigned char>(b)]))
		return part_of_statement(b) ? Quick::unchanged : Quick::judge;
	switch (a) {
	case 'S':
	case 'F': {
		// SUBROUTINE or FUNCTION and a name, on a line of one statement
		// with no "=", and on plain continuation lines with none.
		if (!fits || src.separator)
			return Quick::judge;
		// (An assignment, SU = 1 or FUN(2) = 3, is one whatever goes on.)
		if (!plain_routine_start(p, s, text))
			return assigned_at(p, s, text, true) > s ? Quick::unchanged : Quick::judge;
		return !goes_on(src) || plain_continuations(src, true) ? Quick::routine : Quick::judge;
	}
	case 'E': {
		int k = next_sig(j + 1);
		if (k >= text)
			return !goes_on(src) ? Quick::unchanged : Quick::judge; // EN
		if (uppercase(p[k]) != 'D')
			return part_of_statement(p[k]) ? Quick::unchanged : Quick::judge;
		int d = next_sig(k + 1);
		if (d >= text)
			return !goes_on(src) ? Quick::unchanged : Quick::judge; // END
		if (uppercase(p[d]) != 'D')
			return part_of_statement(p[d]) ? Quick::unchanged : Quick::judge;
		// END DO or ENDDO, and nothing but blanks behind.
		if (!plain || d + 1 >= text || uppercase(p[d + 1]) != 'O' || next_sig(d + 2) != text ||
		    goes_on(src))
			return Quick::judge;
		*at = d + 2;
		return Quick::end_do;
	}
	case 'D':
		break;
	default:
		// A keyword with no quick look of its own.
		return Quick::judge;
	}
	// DO and a word that is no WHILE or CONCURRENT, on a line of one
	// statement with no "=": a declaration such as DOUBLE PRECISION.
	int w = next_sig(j + 1);
	if (w < text && is_upper_letter(uppercase(p[w])) && !same_letter(p[w], 'W') &&
	    !same_letter(p[w], 'C') && fits) {
		bool other = true;
		for (int q = w; q < text && other; q++)
			other = p[q] != '=' && !only_whole_reads(p[q]);
		if (other && !goes_on(src))
			return Quick::unchanged;
	}
	// An assignment to a name that DO begins (DONE = .TRUE., DO 10 I =
	// 1.5), which no continuation line makes a loop control of.
	if (fits) {
		int e = assigned_at(p, s, text, false);
		if (e > s && no_control_behind(p, e + 1, text) && !goes_on(src))
			return Quick::unchanged;
	}
	// DO, a SPACE, and the control of a counted loop with no label.
	if (!plain || j != s + 1 || p[s + 2] != ' ')
		return Quick::judge;
	int k = next_sig(s + 3);
	if (k >= text || !counted_control(p, k, text, false))
		return Quick::judge;
	if (goes_on(src))
		return Quick::judge;
	*at = s + 2;
	return Quick::block_do;
}

// Whether the ":" that the line in src may hold, with no ";", can make no
// construct name: the name that begins its statement field is followed on
// the line by another character (not a remark or a comment, behind which
// the name may go on).
bool colon_names_nothing(const Source &src)
{
	const char *p = src.p;
	int n = src.len;
	if (n < 8 || std::memchr(p, ';', std::size_t(n)))
		return false;
	int text = n < last_column ? n : last_column, j = 6;
	while (j < text && (is_blank(p[j]) || is_name_char(p[j])))
		j++;
	return j < text && p[j] != ':' && p[j] != '{' && p[j] != '!';
}

} // namespace

// A ":" that makes no construct name (one in a constant, a substring, an
// array section) changes nothing where a line is settled unchanged.
Quick quick_look(const Source &src, int *at, long *stmt_label)
{
	if (!src.separator)
		return look_at(src, at, stmt_label);
	*stmt_label = 0;
	if (!colon_names_nothing(src))
		return Quick::judge;
	Source plain = src;
	plain.separator = false;
	Quick q = look_at(plain, at, stmt_label);
	return q == Quick::unchanged ? q : Quick::judge;
}

} // namespace looplab
