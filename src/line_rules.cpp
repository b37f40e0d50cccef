#include "line_rules.h"

#include <array>

#include "output.h"

namespace looplab {

int skip_blanks(const char *p, int n)
{
	int i = skip_spaces(p, 0, n);
	while (i < n && is_blank(p[i]))
		i++;
	return i;
}

long label_value(const char *text, int n)
{
	if (n > 5)
		n = 5;
	int j = 0;
	while (j < n && (text[j] == ' ' || text[j] == '\t'))
		j++;
	bool minus = false;
	if (j < n && (text[j] == '+' || text[j] == '-'))
		minus = text[j++] == '-';
	// Blanks among the digits mean nothing: "  1 0" is 10.
	long v = 0;
	for (; j < n && (is_digit(text[j]) || text[j] == ' '); j++)
		if (text[j] != ' ')
			v = v * 10 + (text[j] - '0');
	return minus ? -v : v;
}

int last_column_of(const char *p, int n)
{
	int col = 0, at = 0;
	for (int j = 0; j < n; j++) {
		col = p[j] == '\t' && col < 6 ? 6 : col + 1;
		if (!is_blank(p[j]))
			at = col;
	}
	return at;
}

namespace {

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

// Position of the last character before j that is no SPACE or TAB, or -1.
int back_over_blanks(const char *p, int j)
{
	while (--j >= 0 && is_space_or_tab(p[j])) {
	}
	return j;
}

// Position of the first character of the digits (blanks among them mean
// nothing) that end at j, which holds a digit; value gets their value.
int back_over_digits(const char *p, int j, long &value)
{
	long v = 0, scale = 1;
	int first = j;
	for (; j >= 0 && (is_digit(p[j]) || is_space_or_tab(p[j])); j--) {
		if (!is_digit(p[j]))
			continue;
		if (scale <= 100000)
			v += (p[j] - '0') * scale;
		scale *= 10;
		first = j;
		if (scale > 1000000)
			scale = 1000000;
	}
	value = v > 99999 ? 99999 : v;
	return first;
}

} // namespace

long hollerith_at(const char *p, int h)
{
	int j = back_over_blanks(p, h);
	if (j < 0 || !is_digit(p[j]))
		return 0;
	long count;
	j = back_over_blanks(p, back_over_digits(p, j, count));
	if (j < 0 || count == 0)
		return 0;
	switch (p[j]) {
	case '(':
	case ',':
	case '/':
	case '=':
		return count;
	case '*': {
		// A repeat count of a DATA value, not a length as in REAL*8 H.
		int r = back_over_blanks(p, j);
		long repeat;
		if (r < 0 || !is_digit(p[r]))
			return 0;
		r = back_over_blanks(p, back_over_digits(p, r, repeat));
		return r >= 0 && (p[r] == '/' || p[r] == ',') ? count : 0;
	}
	case '.':
		// The end of an operator such as .EQ.
		return j > 0 && unsigned((p[j - 1] | 0x20) - 'a') < 26 ? count : 0;
	default:
		return 0;
	}
}

int cut_from(const char *p, int n, int k, Constant &st)
{
	for (int j = k; j < n; j++) {
		if (p[j] == '{' && !in_constant(st))
			return j;
		step_constant(st, p, j);
	}
	return n;
}

int brace_cut_in(const char *p, int n, int k)
{
	const void *first = std::memchr(p + k, '{', std::size_t(n - k));
	if (!first)
		return n;
	// Up to the first brace, only a quote, a bang or an H can change its
	// meaning.
	int b = int(static_cast<const char *>(first) - p);
	int j = constants_from(p, n, k);
	if (b < j)
		return b;
	while (j < b && !is_constant_mark(p[j]))
		j++;
	if (j == b)
		return b;
	Constant st;
	return cut_from(p, n, j, st);
}

const char *line_end_of(const char *p, int n)
{
	return n >= 2 && p[n - 2] == '\r' && p[n - 1] == '\n' ? "\r\n" : "\n";
}

void copy_to_brace(const Source &src, int k)
{
	int cut = src.cut(k);
	put(src.p + k, std::size_t(cut - k));
	if (cut < src.len)
		put_text(src.end());
}

namespace {

// Whether the preprocessor line holds the directive word: "#", blanks,
// then word and no name character behind it.
bool directive_is(const char *p, int n, const char *word)
{
	int j = 1;
	while (j < n && (p[j] == ' ' || p[j] == '\t'))
		j++;
	int w = int(std::strlen(word));
	if (j + w > n || std::memcmp(p + j, word, std::size_t(w)) != 0)
		return false;
	return j + w == n || !is_name_char(p[j + w]);
}

} // namespace

Branch branch_directive(const char *p, int n)
{
	if (directive_is(p, n, "if") || directive_is(p, n, "ifdef") || directive_is(p, n, "ifndef"))
		return Branch::open;
	if (directive_is(p, n, "elif") || directive_is(p, n, "else"))
		return Branch::next;
	return directive_is(p, n, "endif") ? Branch::close : Branch::none;
}

long count_newlines(const char *p, std::size_t n)
{
	long count = 0;
	for (const char *q = p; (q = static_cast<const char *>(std::memchr(q, '\n', std::size_t(p + n - q)))); q++)
		count++;
	return count;
}

int column_at(const char *p, int k)
{
	int col = 0;
	for (int j = 0; j <= k; j++)
		col = p[j] == '\t' && col < 6 ? 6 : col + 1;
	return col;
}

} // namespace looplab
