#include "labels.h"

#if defined(LOOPLAB_AVX2)
#include <immintrin.h>
#endif

namespace looplab {

std::array<int8_t, max_label + 1> used;

namespace {

constexpr int8_t is_free = 1, taken = 2;

// next_free[n]: the smallest free number from n on, or max_label + 1 when
// every one is taken. Built once after pass 1, so a request costs one look-up
// however densely the source uses the numbers.
std::array<int16_t, max_label + 2> next_free;

void build_next_free()
{
	next_free[max_label + 1] = max_label + 1;
	for (int n = max_label; n >= 1; n--)
		next_free[n] = used[n] == taken ? next_free[n + 1] : int16_t(n);
}

} // namespace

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

namespace {

void mark(const char *text, int n)
{
	long v = label_value(text, n);
	if (v >= 1 && v <= max_label)
		used[v] = taken;
}

// The newlines and the digits among 64 bytes, one bit per byte.
struct Bits {
	uint64_t newline, digit;
};

[[gnu::always_inline]] inline Bits bits_of(const char *p)
{
#if defined(__SSE2__)
	auto newline = [](__m128i v) { return bytes_eq(v, '\n'); };
	auto digit = [](__m128i v) { return bytes_in(v, '0', 9); };
	return {bits64(p, newline), bits64(p, digit)};
#else
	Bits r{0, 0};
	for (int k = 0; k < 64; k++) {
		r.newline |= uint64_t(p[k] == '\n') << k;
		r.digit |= uint64_t(is_digit(p[k])) << k;
	}
	return r;
#endif
}

#if defined(LOOPLAB_AVX2)
// bits_of for processors with AVX2: 32 bytes at a time.
[[gnu::target(LOOPLAB_AVX2_TARGET), gnu::always_inline]] inline Bits bits_avx2(const char *p)
{
	Bits r{0, 0};
	for (int k = 0; k < 64; k += 32) {
		__m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + k));
		__m256i newline = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'));
		__m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
		__m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d);
		r.newline |= uint64_t(uint32_t(_mm256_movemask_epi8(newline))) << k;
		r.digit |= uint64_t(uint32_t(_mm256_movemask_epi8(digit))) << k;
	}
	return r;
}
#endif

// The label fields found in a run of at most this many blocks, as
// offsets from the run's first block; they are marked behind the run, so
// that the scan itself calls nothing and keeps its constants in registers.
constexpr int field_run_blocks = 32;
std::array<uint16_t, field_run_blocks * 64> fields;

// Marks the label fields of the lines that start in whole 64-byte blocks
// from in.pos, a line start, while a block and the one behind it lie in
// the bytes at hand, and leaves in.pos at the start of the first line not
// wholly passed over. Only a line with a digit among its first five
// characters is looked at. Stops at a line longer than a piece.
template <class Find> [[gnu::always_inline]] inline void mark_blocks_in(Input &in, Find &&bits)
{
	const char *data = in.data;
	std::size_t b = in.pos, line_start = in.pos;
	if (in.end - b < 128)
		return;
	auto [nl, digits] = bits(data + b);
	uint64_t start_carry = 1; // the block begins a line
	for (bool more = true; more;) {
		std::size_t run = b;
		int n = 0;
		for (std::size_t stop = b + field_run_blocks * 64; b < stop; b += 64) {
			if (b + 128 > in.end || too_long(line_start, b, nl)) {
				more = false;
				break;
			}
			auto [nl_next, digits_next] = bits(data + b + 64);
			uint64_t starts = nl << 1 | start_carry;
			start_carry = nl >> 63;
			if (nl)
				line_start = after_last(b, nl);
			// Bytes with a digit at most four places on.
			uint64_t near = digits | digits >> 1, ahead = digits_next << 60;
			near |= near >> 2 | digits >> 4;
			ahead |= ahead << 1;
			near |= ahead | ahead << 2;
			for (uint64_t c = starts & near; c; c &= c - 1)
				fields[n++] = uint16_t(b - run + std::size_t(__builtin_ctzll(c)));
			nl = nl_next;
			digits = digits_next;
		}
		// A line of fewer than five characters ends in a newline, where
		// label_value stops, or at the end of the input, which lies
		// further on.
		for (int k = 0; k < n; k++)
			mark(data + run + fields[k], 5);
	}
	in.pos = line_start;
}

void mark_blocks_plain(Input &in) { mark_blocks_in(in, bits_of); }

#if defined(LOOPLAB_AVX2)
[[gnu::target(LOOPLAB_AVX2_TARGET)]] void mark_blocks_avx2(Input &in)
{
	mark_blocks_in(in, bits_avx2);
}
#endif

void mark_blocks(Input &in)
{
#if defined(LOOPLAB_AVX2)
	if (use_avx2) {
		mark_blocks_avx2(in);
		return;
	}
#endif
	mark_blocks_plain(in);
}

} // namespace

void pick_labels(Input &fp)
{
	for (int n = 1; n <= max_label; n++)
		used[n] = is_free;
	bool more = true;
	while (more) {
		if (read_by_blocks)
			mark_blocks(fp);
		more = take_pieces(fp, block_room, [](const char *text, int raw, long) {
			mark(text, before_zero(text, raw < 5 ? raw : 5));
			return true;
		});
	}
	build_next_free();
}

int16_t new_label(int16_t old)
{
	int candidate = old < 0 ? 1 : old + 1;
	if (candidate <= max_label && next_free[candidate] <= max_label)
		return next_free[candidate];
	say("Insufficient label numbers.\n");
	return 0;
}

} // namespace looplab
