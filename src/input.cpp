#include "input.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <unistd.h>

#include "block_scan.h"

namespace looplab {

namespace {

// The read buffer of a file input, one per process: a run reads one file
// at a time. Large against the lookahead kept at hand, which the pieces
// take.
constexpr std::size_t input_capacity = 1 << 19;
std::array<char, input_capacity> inbuf;

#if defined(__x86_64__) && defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The sum and exclusive or of the words of the whole 64-byte blocks at p,
// n bytes, four words to a vector: where the block scan runs on AVX2.
__attribute__((target("avx2"))) void add_blocks_avx2(const char *p, std::size_t n,
                                                     unsigned long long &sum,
                                                     unsigned long long &mix)
{
	typedef uint64_t quad __attribute__((vector_size(32)));
	quad s0 = {0, 0, 0, 0}, s1 = {0, 0, 0, 0}, m0 = {0, 0, 0, 0}, m1 = {0, 0, 0, 0};
	for (std::size_t k = 0; k + 64 <= n; k += 64) {
		quad a, b;
		std::memcpy(&a, p + k, 32);
		std::memcpy(&b, p + k + 32, 32);
		s0 += a;
		s1 += b;
		m0 ^= a;
		m1 ^= b;
	}
	quad s2 = s0 + s1, m2 = m0 ^ m1;
	sum += s2[0] + s2[1] + s2[2] + s2[3];
	mix ^= m2[0] ^ m2[1] ^ m2[2] ^ m2[3];
}
#define LOOPLAB_SUMS_BY_AVX2 1
#endif

// Adds the n bytes at p, which stand at offset in.seen of the file, to the
// sums of what in has seen. Each byte counts in its word's place, so the
// sums do not depend on how the reads cut the file.
void note(Input &in, const char *p, std::size_t n)
{
	unsigned long long sum = in.sum, mix = in.mix, at = in.seen;
	std::size_t k = 0;
	for (; k < n && (at + k) % 8 != 0; k++) {
		uint64_t b = uint64_t(static_cast<unsigned char>(p[k])) << (8 * ((at + k) % 8));
		sum += b;
		mix ^= b;
	}
	// Whole words, eight at a time, two to a vector where the compiler has
	// vectors of two words.
#if defined(LOOPLAB_SUMS_BY_AVX2)
	if (best_target() == Target::avx2) {
		std::size_t whole = (n - k) / 64 * 64;
		add_blocks_avx2(p + k, whole, sum, mix);
		k += whole;
	}
#endif
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	typedef uint64_t pair __attribute__((vector_size(16)));
	pair s0 = {0, 0}, s1 = {0, 0}, m0 = {0, 0}, m1 = {0, 0};
	for (; k + 64 <= n; k += 64) {
		pair a, b, c, d;
		std::memcpy(&a, p + k, 16);
		std::memcpy(&b, p + k + 16, 16);
		std::memcpy(&c, p + k + 32, 16);
		std::memcpy(&d, p + k + 48, 16);
		s0 += a + c;
		s1 += b + d;
		m0 ^= a ^ c;
		m1 ^= b ^ d;
	}
	pair s2 = s0 + s1, m2 = m0 ^ m1;
	sum += s2[0] + s2[1];
	mix ^= m2[0] ^ m2[1];
#endif
	for (; k + 8 <= n; k += 8) {
		uint64_t w;
		std::memcpy(&w, p + k, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
		w = __builtin_bswap64(w);
#endif
		sum += w;
		mix ^= w;
	}
	for (; k < n; k++) {
		uint64_t b = uint64_t(static_cast<unsigned char>(p[k])) << (8 * ((at + k) % 8));
		sum += b;
		mix ^= b;
	}
	in.sum = sum;
	in.mix = mix;
	in.seen = at + n;
}

} // namespace

Input file_input(int fd)
{
	Input in;
	in.fd = fd;
	in.data = inbuf.data();
	return in;
}

Input memory_input(const char *data, std::size_t size)
{
	Input in;
	in.data = data;
	in.end = size;
	in.at_eof = true;
	return in;
}

void fill(Input &in)
{
	in.fills++;
	std::size_t keep = std::min(in.pos, look_back), from = in.pos - keep;
	std::memmove(inbuf.data(), in.data + from, in.end - from);
	in.data = inbuf.data();
	in.pos = keep;
	in.end -= from;
	while (in.end < input_capacity && !in.at_eof) {
		ssize_t r = ::read(in.fd, inbuf.data() + in.end, input_capacity - in.end);
		if (r > 0) {
			note(in, inbuf.data() + in.end, std::size_t(r));
			in.end += std::size_t(r);
		} else if (r == 0)
			in.at_eof = true;
		else if (errno != EINTR)
			in.failed = in.at_eof = true;
	}
}

bool read_piece(Input &in, const char *&text, int &raw)
{
	if (in.failed || in.pos >= in.end)
		return false;
	std::size_t limit = std::min(in.end, in.pos + max_piece);
	const void *nl = std::memchr(in.data + in.pos, '\n', limit - in.pos);
	std::size_t stop = nl ? std::size_t(static_cast<const char *>(nl) - in.data) + 1 : limit;
	text = in.data + in.pos;
	raw = int(stop - in.pos);
	in.pos = stop;
	return true;
}

void rewind(Input &in)
{
	in.pos = 0;
	in.line = 1;
	in.seen = in.sum = in.mix = 0;
	if (in.fd >= 0) {
		in.end = 0;
		in.at_eof = false;
		if (::lseek(in.fd, 0, SEEK_SET) != 0)
			in.failed = in.at_eof = true;
	}
}

} // namespace looplab
