// The block scan for processors with SSE2, which every x86-64 processor
// has: 16 bytes at a time.

#include <array>

#include "block_scan.h"
#include "keywords.h"
#include "line_rules.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace looplab {
namespace sse2 {
namespace {

// Sixty-four bytes in four registers, in input order. Compares leave 0xff or 0 in each byte, so
// their results combine with | and & before bits() packs them.
struct Bytes {
	__m128i v[4];

	[[gnu::always_inline]] static Bytes load(const char *p)
	{
		Bytes b;
		// All 64 bytes from p must be readable; p needs no alignment.
		for (int k = 0; k < 4; k++)
			b.v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
		return b;
	}
	[[gnu::always_inline]] friend Bytes operator==(Bytes x, char c)
	{
		__m128i s = _mm_set1_epi8(c);
		for (__m128i &v : x.v)
			v = _mm_cmpeq_epi8(v, s);
		return x;
	}
	[[gnu::always_inline]] friend Bytes operator|(Bytes x, char c)
	{
		__m128i s = _mm_set1_epi8(c);
		for (__m128i &v : x.v)
			v = _mm_or_si128(v, s);
		return x;
	}
	[[gnu::always_inline]] friend Bytes operator|(Bytes x, Bytes y)
	{
		for (int k = 0; k < 4; k++)
			x.v[k] = _mm_or_si128(x.v[k], y.v[k]);
		return x;
	}
	[[gnu::always_inline]] friend Bytes operator&(Bytes x, Bytes y)
	{
		for (int k = 0; k < 4; k++)
			x.v[k] = _mm_and_si128(x.v[k], y.v[k]);
		return x;
	}
	// SSE2 has no byte shuffle: the scan tells sets by compares.
	static constexpr bool looks_up = false;
	[[gnu::always_inline]] Bytes in(char from, char n) const
	{
		__m128i f = _mm_set1_epi8(from), m = _mm_set1_epi8(n);
		Bytes r;
		for (int k = 0; k < 4; k++) {
			// The subtraction wraps, so a byte below from becomes a large unsigned number and one
			// compare checks both ends.
			__m128i d = _mm_sub_epi8(v[k], f);
			// SSE2 compares bytes for order only as signed; min(d, m) == d means unsigned d <= m.
			// With from '0' and n 9, '5' gives 5 and matches, '/' gives 255 and does not.
			r.v[k] = _mm_cmpeq_epi8(_mm_min_epu8(d, m), d);
		}
		return r;
	}
	[[gnu::always_inline]] uint64_t bits() const
	{
		uint64_t b = 0;
		// Widened before the shift, as the last mask moves up by 48. Byte 20 is bit 4 of register
		// 1, thus bit 20.
		for (int k = 0; k < 4; k++)
			b |= uint64_t(uint32_t(_mm_movemask_epi8(v[k]))) << (16 * k);
		return b;
	}
};

} // namespace

#include "block_scan_generic.h"
#include "piece_looks_generic.h"

} // namespace sse2
} // namespace looplab

#endif
