// The block scan for processors with AVX2, 32 bytes at a time. Everything
// this file defines is compiled for AVX2 and lives in its own namespace;
// best_target() picks it only where the processor has it.

#include <array>

#include "block_scan.h"
#include "keywords.h"
#include "line_rules.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LOOPLAB_HAS_AVX2 1

#include <immintrin.h>

// The bit-counting instructions come with every processor that has AVX2,
// but each is checked before this code is chosen.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt")
#endif

namespace looplab {
namespace avx2 {
namespace {

struct Bytes {
	__m256i lo, hi;

	[[gnu::always_inline]] static Bytes load(const char *p)
	{
		return {_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)),
		        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32))};
	}
	[[gnu::always_inline]] friend Bytes operator==(Bytes x, char c)
	{
		__m256i s = _mm256_set1_epi8(c);
		return {_mm256_cmpeq_epi8(x.lo, s), _mm256_cmpeq_epi8(x.hi, s)};
	}
	[[gnu::always_inline]] friend Bytes operator|(Bytes x, char c)
	{
		__m256i s = _mm256_set1_epi8(c);
		return {_mm256_or_si256(x.lo, s), _mm256_or_si256(x.hi, s)};
	}
	[[gnu::always_inline]] friend Bytes operator|(Bytes x, Bytes y)
	{
		return {_mm256_or_si256(x.lo, y.lo), _mm256_or_si256(x.hi, y.hi)};
	}
	[[gnu::always_inline]] friend Bytes operator&(Bytes x, Bytes y)
	{
		return {_mm256_and_si256(x.lo, y.lo), _mm256_and_si256(x.hi, y.hi)};
	}
	[[gnu::always_inline]] Bytes in(char from, char n) const
	{
		__m256i f = _mm256_set1_epi8(from), m = _mm256_set1_epi8(n);
		__m256i a = _mm256_sub_epi8(lo, f), b = _mm256_sub_epi8(hi, f);
		return {_mm256_cmpeq_epi8(_mm256_min_epu8(a, m), a),
		        _mm256_cmpeq_epi8(_mm256_min_epu8(b, m), b)};
	}
	[[gnu::always_inline]] friend Bytes operator==(Bytes x, Bytes y)
	{
		return {_mm256_cmpeq_epi8(x.lo, y.lo), _mm256_cmpeq_epi8(x.hi, y.hi)};
	}
	// For each byte, the byte of t at its low four bits.
	static constexpr bool looks_up = true;
	[[gnu::always_inline]] Bytes looked_up(const std::array<char, 16> &t) const
	{
		__m256i table =
		    _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t.data())));
		__m256i low = _mm256_set1_epi8(0x0f);
		return {_mm256_shuffle_epi8(table, _mm256_and_si256(lo, low)),
		        _mm256_shuffle_epi8(table, _mm256_and_si256(hi, low))};
	}
	[[gnu::always_inline]] uint64_t bits() const
	{
		return uint64_t(uint32_t(_mm256_movemask_epi8(lo))) |
		       uint64_t(uint32_t(_mm256_movemask_epi8(hi))) << 32;
	}
};

} // namespace

#include "block_scan_generic.h"
#include "piece_looks_generic.h"

} // namespace avx2
} // namespace looplab

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
