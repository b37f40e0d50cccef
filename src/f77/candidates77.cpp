#include "f77/candidates77.h"

#include <cstring>

#include "f77/statement77.h"
#include "keywords.h"
#include "line_rules.h"
#include "statements.h"

namespace looplab {

namespace {

// Whether a continuation line of the statement whose initial line is src
// (comment lines among them passed over) holds one of the characters
// a, b, c and d, letters in lower case standing for both cases; also when
// its lines do not all lie within a few KiB of the bytes at hand, as that
// cannot be told.
bool continuation_holds(const Source &src, char a, char b, char c, char d)
{
	const char *q = src.after, *end = src.after + src.after_len;
	if (end - q > 4096)
		end = q + 4096;
	while (q < end) {
		const char *nl =
		    static_cast<const char *>(std::memchr(q, '\n', std::size_t(end - q)));
		if (!nl)
			return true;
		int n = int(nl - q) + 1;
		bool continuation = plainly_continuation(q, n);
		if (!continuation) {
			if (plainly_initial(q, end))
				return false;
			LineKind kind = field_of(q, n > max_piece ? max_piece : n).kind;
			if (kind == LineKind::initial)
				return false;
			continuation = kind == LineKind::continuation;
		}
		if (continuation)
			for (const char *k = q; k < nl; k++) {
				char f = char(*k | 0x20);
				if (f == a || f == b || f == c || f == d)
					return true;
			}
		q = nl + 1;
	}
	return true;
}

// Whether a continuation line of the statement whose initial line is src
// (comment lines among them passed over) holds a ";", or its lines do not
// all lie within a few KiB of the bytes at hand; not where they end with
// the input.
bool semicolon_behind(const Source &src)
{
	const char *q = src.after, *end = src.after + src.after_len;
	bool window = end - q > 4096;
	if (window)
		end = q + 4096;
	while (q < end) {
		if (plainly_initial(q, end))
			return false;
		const char *nl =
		    static_cast<const char *>(std::memchr(q, '\n', std::size_t(end - q)));
		if (!nl && window)
			return true;
		const char *e = nl ? nl + 1 : end;
		int n = int(e - q);
		LineKind kind = plainly_continuation(q, n)
		                    ? LineKind::continuation
		                    : field_of(q, n > max_piece ? max_piece : n).kind;
		if (kind == LineKind::initial)
			return false;
		if (kind == LineKind::continuation && std::memchr(q, ';', std::size_t(e - q)))
			return true;
		q = e;
	}
	return window;
}

// The keywords this mode reads whole when they begin a statement with no
// label; IF among them only where its line holds what may make it matter.
constexpr Keywords read_whole = keywords_of(by_f77, Which::unlabelled_too);
constexpr Keywords guarded = keywords_of(by_f77, Which::guarded);

// Whether the name of p[i..k), blanks in it meaning nothing, may begin a
// keyword of the set that the survey or pass 2 acts on once a
// continuation line completes it.
bool may_begin_keyword(const char *p, int i, int k, Keywords set)
{
	char letters[max_letters];
	int n = 0;
	for (int j = i; j < k && n < max_letters; j++)
		if (!is_blank(p[j]))
			letters[n++] = uppercase(p[j]);
	return may_begin(letters, n, set);
}

} // namespace

bool survey_candidate(const char *p, int raw, const char *end, int i, bool may_go_on, int separator,
                      bool constructs)
{
	Keywords whole = constructs ? read_whole : Keywords(read_whole & ~construct_keywords);
	// (Most lines hold five blanks there.)
	if (raw < 5 ||
	    !((p[0] == ' ') & (p[1] == ' ') & (p[2] == ' ') & (p[3] == ' ') & (p[4] == ' ')))
		for (int k = 0; k < 5 && k < raw && p[k] != '\t'; k++)
			if (is_digit(p[k]))
				return true;
	// A 0 in column 6 marks an initial line: the statement begins behind it.
	if (i == 5 && p[5] == '0')
		for (i = 6; i < raw && is_blank(p[i]);)
			i++;
	if (i >= raw)
		return false;
	if (separator < 0)
		separator = std::memchr(p + i, ';', std::size_t(raw - i)) != nullptr;
	if (separator > 0 && std::memchr(p + i, ';', std::size_t(raw - i)))
		return true;
	// A ";" on a continuation line may end the statement there, and begin
	// another.
	if (may_go_on && p[raw - 1] == '\n' && semicolon_behind(after_line(p, raw, end)))
		return true;
	// A construct name and ":" at the start; a statement of nothing but a
	// name, which may go on into a keyword on the continuation line behind.
	int k = i;
	while (k < raw && (is_name_char(p[k]) || is_blank(p[k])))
		k++;
	if (k < raw && p[k] == ':')
		return true;
	// (A continuation line may follow behind comment lines too.) Only a
	// name that may begin a keyword acted on, or a ":", ";" or "!" on a
	// continuation line, makes the statement one to read.
	if (k == raw || p[k] == '!' || p[k] == '{') {
		if (p[raw - 1] != '\n')
			return true;
		if (may_go_on || goes_on(p, raw, end))
			return may_begin_keyword(p, i, k, whole) ||
			       continuation_holds(after_line(p, raw, end), ':', ';', '!', '!');
		// Else it is a statement of its own, read on below.
	}
	// The keywords the rewrite acts on, by their first significant letters
	// (blanks inside a keyword mean nothing), and IF when an X or Y (of
	// EXIT or CYCLE) stands in the line or the statement goes on. Only
	// letters count; a character that is no letter ends them. (A statement
	// that a continuation line may complete is one of nothing but a name,
	// taken above.)
	char sig[max_letters];
	int n = 0;
	for (int at = i; at < raw && n < max_letters; at++) {
		if (is_blank(p[at]))
			continue;
		if (!is_letter(p[at]))
			break;
		sig[n++] = uppercase(p[at]);
	}
	if (n == 0)
		return false;
	if (!begins_with_keyword(sig, n, guarded))
		return begins_with_keyword(sig, n, whole & ~guarded);
	// IF: an X or Y; or a condition still open, or closed with nothing
	// behind it, at the line's end: the statement goes on behind
	// comment lines. (Counted over the whole line, with no early
	// exit, so that the loop can run on many characters at once.)
	int xy = 0, depth = 0;
	for (int k = i + 1; k < raw; k++) {
		char c = char(p[k] | 0x20);
		xy += (c == 'x') | (c == 'y');
		depth += (p[k] == '(') - (p[k] == ')');
	}
	// A statement that goes on holds EXIT or CYCLE only with an X or
	// Y in one of its lines; a ";" may begin another statement there,
	// and a "!" comment there moves when the statement is rewritten.
	if (may_go_on)
		return xy > 0 || p[raw - 1] != '\n' ||
		       continuation_holds(after_line(p, raw, end), 'x', 'y', ';', '!');
	int last = raw - 1;
	while (last > i && is_blank(p[last]))
		last--;
	if (xy > 0 || depth > 0 || (depth == 0 && p[last] == ')'))
		return true;
	// Or the first letter of EXIT or CYCLE stands behind the condition
	// and goes on behind comment lines (IF (c) E, then XIT on a
	// continuation line; EX and CY hold an X or Y).
	char lc = uppercase(p[last]);
	if (lc != 'E' && lc != 'C')
		return false;
	int before = last - 1;
	while (before > i && is_blank(p[before]))
		before--;
	if (p[before] != ')')
		return false;
	if (p[raw - 1] != '\n')
		return true;
	return goes_on(p, raw, end);
}

} // namespace looplab
