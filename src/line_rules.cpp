#include "line_rules.h"

#include <array>

#include "block_scan.h"
#include "output.h"

namespace looplab {

int skip_blanks(const char *p, int n)
{
	int i = 0;
	// Runs of spaces are stepped over eight at a time.
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	constexpr uint64_t spaces = 0x2020202020202020ULL;
	while (i + 8 <= n) {
		uint64_t w;
		std::memcpy(&w, p + i, 8);
		if (uint64_t x = w ^ spaces) {
			i += __builtin_ctzll(x) >> 3;
			break;
		}
		i += 8;
	}
#endif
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
	long v = 0;
	while (j < n && is_digit(text[j]))
		v = v * 10 + (text[j++] - '0');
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

int brace_cut_in(const char *p, int n, int k)
{
	const void *first = std::memchr(p + k, '{', std::size_t(n - k));
	if (!first)
		return n;
	// Up to the first brace, only a quote or a bang can change its meaning.
	int b = int(static_cast<const char *>(first) - p);
	int j = first_quote_or_bang(p, k, b);
	if (j == b)
		return b;
	char quote = 0;
	bool remark = false; // behind a "!" that stands outside a constant
	for (; j < n; j++) {
		char c = p[j];
		if (quote) {
			if (c == quote)
				quote = 0;
		} else if (c == '{') {
			return j;
		} else if (!remark) {
			if (c == '\'' || c == '"')
				quote = c;
			else if (c == '!')
				remark = true;
		}
	}
	return n;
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

} // namespace looplab
