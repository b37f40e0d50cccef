// What the driver, the label table and the loop conversion share: the line
// buffer, the character rules, the output and the message stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace looplab {

// One read takes at most this many characters of a line, its newline
// included; a longer line arrives as several pieces.
constexpr int max_piece = 139;

// The current piece of pass 2: at most max_piece characters and a zero.
extern std::array<char, max_piece + 1> buf;
// Characters of the current piece before its first zero byte.
extern int16_t len;
// Number of the physical line the current piece belongs to, counted from 1:
// one more than the newlines before it. Kept by the passes.
extern long line_no;
// Where messages go; standard output in the program.
extern std::FILE *msg_out;

// Writes the n characters of a message to msg_out. There can be one for
// every line of a large file, so it takes no lock (the program has one
// thread) and, with glibc, goes straight into the stream's buffer while that
// has room, as glibc's own putc_unlocked does; a stream that is line
// buffered or unbuffered shows no room there and takes the call.
inline void say_text(const char *text, std::size_t n)
{
#if defined(__GLIBC__)
	std::FILE *f = msg_out;
	if (f->_IO_write_end - f->_IO_write_ptr >= std::ptrdiff_t(n)) {
		std::memcpy(f->_IO_write_ptr, text, n);
		f->_IO_write_ptr += n;
		return;
	}
	fwrite_unlocked(text, 1, n, f);
#else
	std::fwrite(text, 1, n, msg_out);
#endif
}

// A message line without a number.
template <std::size_t N> inline void say(const char (&text)[N]) { say_text(text, N - 1); }

// A message line with a line number: before, the number as "%ld" writes
// it, then after.
void say_line(const char *before, long n, const char *after);

// Whether the current piece in buf may hold a "{"; false only while pass 2
// works on a piece known to hold none, so that its brace cut costs nothing.
extern bool buf_has_brace;
// The same for a ":", which a construct name needs.
extern bool buf_has_colon;

// TAB, LF, VT, FF, CR and SPACE; nothing else.
inline bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Folds a to z into A to Z and leaves every other character alone.
inline char uppercase(char c) { return char(c - (unsigned(c - 'a') < 26u ? 32 : 0)); }

// Whether uppercase(c) is the letter upper: the two cases of a letter
// differ in the bit 0x20 alone, and no other character joins them there.
inline bool same_letter(char c, char upper) { return char(c | 0x20) == char(upper | 0x20); }

// The input stream: an open file read through a fixed buffer, or bytes
// already in memory.
struct Input {
	int fd = -1;                // -1 when the bytes are in memory
	const char *data = nullptr; // the bytes at hand
	std::size_t pos = 0;        // start of the next piece in data
	std::size_t end = 0;        // end of the bytes at hand
	bool at_eof = false;        // nothing more to read behind end
	bool failed = false;        // a read failed
};

// Reads the next piece of at most max_piece characters, stopping after a
// newline, refilling the buffer first where needed, and sets its text and
// raw length. Returns false at the end of the input or after a failed read.
bool read_piece(Input &in, const char *&text, int &raw);

// Most lines need nothing but to be copied (pass 2) or passed over (pass
// 1), so both passes look at the input 64 bytes at a time, one bit per
// byte, and pick out with bit arithmetic the few lines that need a closer
// look. A line longer than a piece, and the bytes near the end of what is
// at hand, are read piece by piece instead.

// Whether the functions that go over the input block by block use AVX2,
// which does their work in fewer instructions. Set at start where the
// processor has it; the tests clear it to check the other way too.
extern bool use_avx2;
// Whether the passes read by blocks at all; the tests clear it to compare
// with the input read piece by piece throughout.
extern bool read_by_blocks;
#if defined(__GNUC__) && defined(__x86_64__)
#define LOOPLAB_AVX2 1
// The features the AVX2 versions are compiled for: every processor with
// AVX2 has the bit-counting instructions too, but each is checked.
#define LOOPLAB_AVX2_TARGET "avx2,bmi,bmi2,popcnt"
#endif

#if defined(__SSE2__)
// One bit for each byte among the 64 at p that is set in the byte mask
// test(v) makes of each 16 of them.
template <class Test> inline uint64_t bits64(const char *p, Test &&test)
{
	uint64_t bits = 0;
	for (int k = 0; k < 64; k += 16) {
		__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
		bits |= uint64_t(uint32_t(_mm_movemask_epi8(test(v)))) << k;
	}
	return bits;
}

// Bytes of v equal to c.
inline __m128i bytes_eq(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }
// Bytes of v from lo to lo + n.
inline __m128i bytes_in(__m128i v, char lo, char n)
{
	__m128i d = _mm_sub_epi8(v, _mm_set1_epi8(lo));
	return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(n)), d);
}
#endif

// The number of bits set in x.
inline int count_bits(uint64_t x)
{
#if defined(__GNUC__)
	// One instruction in the functions compiled for AVX2.
	return __builtin_popcountll(x);
#else
	x = x - ((x >> 1) & 0x5555555555555555ULL);
	x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
	return int((((x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL) * 0x0101010101010101ULL) >> 56);
#endif
}

// Position just behind the last newline of the 64-byte block at b whose
// newlines nl are not none.
inline std::size_t after_last(std::size_t b, uint64_t nl)
{
	return b + 64 - std::size_t(__builtin_clzll(nl));
}

// Whether the line that starts at line_start, not ended before the block
// at b whose newlines are nl, is longer than a piece: then its pieces must
// be read one by one, as each counts as a line.
inline bool too_long(std::size_t line_start, std::size_t b, uint64_t nl)
{
	// Most lines begin so near the block that even its end is in reach.
	if (b + 64 - line_start < std::size_t(max_piece))
		return false;
	std::size_t first = nl ? b + std::size_t(__builtin_ctzll(nl)) : b + 64;
	return first - line_start >= std::size_t(max_piece);
}

// Characters of the n at p before the first zero byte: a zero ends a
// piece's text.
inline int before_zero(const char *p, int n)
{
	const void *zero = std::memchr(p, 0, std::size_t(n));
	return zero ? int(static_cast<const char *>(zero) - p) : n;
}

// What the block functions hand over to take_pieces: the pieces up to the
// next line that ends with this many bytes at hand behind it, enough for
// a good run of blocks.
constexpr std::size_t block_room = 1024;

// Calls take(text, raw, line) for the pieces of the input from in.pos on,
// in order, until take returns false, the input ends, or a piece that
// ends a line leaves at least room bytes at hand behind it. line is the
// number of the piece's physical line; line_no follows. Returns whether
// the input goes on.
template <class Take> bool take_pieces(Input &in, std::size_t room, Take &&take)
{
	const char *text;
	int raw;
	while (read_piece(in, text, raw)) {
		bool ended = text[raw - 1] == '\n';
		if (!take(text, raw, line_no))
			return false;
		line_no += ended;
		if (ended && in.end - in.pos >= room)
			return true;
	}
	return false;
}

// Position of the "{" that starts the remark on the current statement line,
// reading from position k, or len when it has none. A brace inside a
// character constant is text; after a "!" outside one, quotes stop counting.
int brace_cut(int k);
// The same over the n bytes at p.
int brace_cut_in(const char *p, int n, int k);

// Writes buf from position k, replacing a remark and all behind it with the
// line end.
void copy_to_brace(int k);

// The line end of the current piece: CR LF when it ends with CR LF, else LF.
const char *line_end();
const char *line_end_of(const char *p, int n);

// The output: a file, or a function that takes the bytes (tests, fuzzing).
// A Sink returns false when it could not take them.
using Sink = bool (*)(void *ctx, const char *p, std::size_t n);
void start_output(int fd);
void start_output(Sink sink, void *ctx);
// Writes what is buffered; false when any write failed.
bool finish_output();

// An input over bytes already in memory.
Input memory_input(const char *data, std::size_t size);

// Pass 1, the rewind and pass 2 over in, to the output started before.
// Returns false when a read failed.
bool run_passes(Input &in);

void put(const char *p, std::size_t n);
// Room for n (at most a few hundred) bytes of output; write them there,
// then commit them.
char *reserve(std::size_t n);
void commit(std::size_t n);
void put_char(char c);
void put_text(const char *text);

} // namespace looplab
