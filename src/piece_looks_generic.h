// The looks at one piece, or at the lines from one place on, that the
// passes ask off the block scan's own road, written once over the same
// 64-byte wrapper as the block scan (block_scan_generic.h, which each
// target's file includes first): a piece's stops and constant marks, and
// the comment lines that a comment mark begins.

namespace {

// Bytes of v that are a quote, a "!" or an H in either case: before a "{",
// only these can keep it from starting a remark.
[[gnu::always_inline]] inline Bytes constant_marks(Bytes v)
{
	return (((v == '\'') | (v == '"')) | (v == '!')) | ((v | 0x20) == 'h');
}

inline Stops short_stops(const char *p, int raw)
{
	Bytes v = Bytes::load(p);
	uint64_t in_piece = raw == 64 ? ~uint64_t(0) : (uint64_t(1) << raw) - 1;
	uint64_t zero = (v == 0).bits() & in_piece, braces = (v == '{').bits() & in_piece;
	int cut = -1;
	if (braces) {
		uint64_t before = (braces & (0 - braces)) - 1;
		if (!(constant_marks(v).bits() & before))
			cut = __builtin_ctzll(braces);
	}
	return {zero ? __builtin_ctzll(zero) : raw, braces != 0,
	        (((v == ':') | (v == ';')).bits() & in_piece) != 0, cut};
}

inline int constant_mark_from(const char *p, int from, int to)
{
	int j = from;
	for (; j + 64 <= to; j += 64)
		if (uint64_t q = constant_marks(Bytes::load(p + j)).bits())
			return j + __builtin_ctzll(q);
	for (; j < to; j++)
		if (p[j] == '\'' || p[j] == '"' || p[j] == '!' || (p[j] | 0x20) == 'h')
			return j;
	return to;
}

// past_marked_lines, 64 bytes at a time.
inline const char *past_marked(const char *q, const char *end)
{
	const char *whole = q; // the lines before it from q are marked and whole
	uint64_t carry = 1;    // q is a line start
	for (; end - q >= 64; q += 64) {
		Bytes v = Bytes::load(q);
		uint64_t nl = (v == '\n').bits(), starts = nl << 1 | carry;
		carry = nl >> 63;
		uint64_t marked = (((v | 0x20) == 'c') | ((v == '*') | (v == '#'))).bits();
		if (uint64_t other = starts & ~marked)
			return q + __builtin_ctzll(other);
		if (nl)
			whole = q + 64 - __builtin_clzll(nl);
	}
	return whole;
}

} // namespace

Stops stops_in(const char *p, int raw) { return short_stops(p, raw); }

int constant_mark(const char *p, int from, int to) { return constant_mark_from(p, from, to); }

const char *marked_lines_end(const char *q, const char *end) { return past_marked(q, end); }
