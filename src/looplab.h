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
// one more than the newlines before it. Kept by for_each_piece.
extern long line_no;
// Where messages go; standard output in the program.
extern std::FILE *msg_out;

// Writes a message line to msg_out. There can be one for every loop of a
// large file, so it takes no lock: the program has one thread.
inline void say(const char *text)
{
#if defined(__GLIBC__)
	fputs_unlocked(text, msg_out);
#else
	std::fputs(text, msg_out);
#endif
}

// Whether the current piece in buf may hold a "{"; false only while pass 2
// works on a piece known to hold none, so that its brace cut costs nothing.
extern bool buf_has_brace;
// The same for a ":", which a construct name needs.
extern bool buf_has_colon;

// TAB, LF, VT, FF, CR and SPACE; nothing else.
inline bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Folds a to z into A to Z and leaves every other character alone.
inline char uppercase(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// A search for one character run ahead of the pieces, so that one search
// serves many of them: no c stands in [from, at); at is either where c
// stands or where the search stopped.
struct Ahead {
	std::size_t from = 0, at = 0;
};

// The input stream: an open file read through a fixed buffer, or bytes
// already in memory.
struct Input {
	int fd = -1;                // -1 when the bytes are in memory
	const char *data = nullptr; // the bytes at hand
	std::size_t pos = 0;        // start of the next piece in data
	std::size_t end = 0;        // end of the bytes at hand
	bool at_eof = false;        // nothing more to read behind end
	bool failed = false;        // a read failed
	Ahead zero, brace, colon;   // searches for these characters
	// Pieces starting before fast_end, and the 64-byte blocks searched
	// for their newlines, lie wholly in data.
	std::size_t fast_end = 0;
	// Newlines of the 64 bytes from nl_base, one bit each.
	std::size_t nl_base = SIZE_MAX;
	uint64_t nl_bits = 0;
};

// One piece of the input.
struct Piece {
	const char *text; // its first character
	int raw;          // characters the read took, newline included
	int len;          // characters before the first zero byte
};

// Reads the next piece of at most max_piece characters, stopping after a
// newline, refilling the buffer first where needed. Returns false at the
// end of the input or after a failed read.
bool read_piece(Input &in, Piece &piece);

std::size_t search_ahead(Input &in, Ahead &a, char c, std::size_t from, std::size_t upto);

// Position of the first c in [from, upto), or upto.
inline std::size_t first_in(Input &in, Ahead &a, char c, std::size_t from, std::size_t upto)
{
	if (from >= a.from && upto <= a.at)
		return upto;
	return search_ahead(in, a, c, from, upto);
}

// One bit for each newline among the 64 bytes at p.
inline uint64_t newline_bits(const char *p)
{
#if defined(__SSE2__)
	const __m128i nl = _mm_set1_epi8('\n');
	auto bits16 = [&](int k) {
		__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
		return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nl))));
	};
	return bits16(0) | bits16(1) << 16 | bits16(2) << 32 | bits16(3) << 48;
#else
	uint64_t bits = 0;
	for (int k = 0; k < 64; k++)
		bits |= uint64_t(p[k] == '\n') << k;
	return bits;
#endif
}

// Calls take(piece) for every piece of the input, in order, until take
// returns false or the input ends. The pieces are exactly those read_piece
// delivers; while at least a piece's worth of bytes lies ahead, they are
// cut here, with newlines found 64 bytes at a time and the state held in
// locals, because this loop runs for every line of both passes. take may
// look at in.data and the searches, but not move the input. It is given
// the number of the piece's line too; line_no is kept up to date only
// between runs of this loop.
template <class Take> void for_each_piece(Input &in, Take &&take)
{
	for (;;) {
		const char *data = in.data;
		std::size_t pos = in.pos, nl_base = in.nl_base;
		// No zero byte stands in [pos, zero_at): the search for the next
		// one starts at or before every piece here.
		std::size_t zero_at = in.zero.from <= pos ? in.zero.at : pos;
		const std::size_t fast_end = in.fast_end;
		uint64_t nl_bits = in.nl_bits;
		long line = line_no;
		bool more = true;
		while (more && pos < fast_end) {
			// The first newline within a piece's reach: the rest of
			// this block, then at most three more.
			std::size_t limit = pos + max_piece, base = pos & ~std::size_t(63);
			if (base != nl_base) {
				nl_base = base;
				nl_bits = newline_bits(data + base);
			}
			uint64_t bits = nl_bits & (~uint64_t(0) << (pos - base));
			while (!bits && base + 64 < limit) {
				base += 64;
				nl_base = base;
				bits = nl_bits = newline_bits(data + base);
			}
			std::size_t nl = bits ? base + std::size_t(__builtin_ctzll(bits)) : limit;
			bool ended = nl < limit;
			std::size_t stop = ended ? nl + 1 : limit;
			Piece pc{data + pos, int(stop - pos), int(stop - pos)};
			if (stop > zero_at) {
				pc.len = int(search_ahead(in, in.zero, 0, pos, stop) - pos);
				zero_at = in.zero.at;
			}
			pos = stop;
			more = take(pc, line);
			line += ended;
		}
		in.pos = pos;
		in.nl_base = nl_base;
		in.nl_bits = nl_bits;
		line_no = line;
		Piece pc;
		if (!more || !read_piece(in, pc))
			return;
		more = take(pc, line_no);
		line_no += pc.text[pc.raw - 1] == '\n';
		if (!more)
			return;
	}
}

// Whether one of the five characters at p is a digit; eight characters
// must be readable there. They may run past the end of their line, which
// only lets a piece more through.
inline bool digit_among_five(const char *p)
{
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	// A byte b is a digit when b ^ '0' is below 10; the last three bytes
	// are made to fail that test.
	uint64_t w;
	std::memcpy(&w, p, 8);
	uint64_t x = (w ^ 0x3030303030303030ULL) | 0xffffff0000000000ULL;
	return ((x - 0x0a0a0a0a0a0a0a0aULL) & ~x & 0x8080808080808080ULL) != 0;
#else
	for (int k = 0; k < 5; k++)
		if (is_digit(p[k]))
			return true;
	return false;
#endif
}

// Calls take(piece) for the pieces of the input, in order, that may carry
// a label number: at least those with a digit among their first five
// characters. Pass 1 needs no other piece, so the others are passed over
// with a look at five characters, their newlines found 64 bytes at a time.
template <class Take> void for_each_field_piece(Input &in, Take &&take)
{
	for (;;) {
		const char *data = in.data;
		const std::size_t fast_end = in.fast_end;
		std::size_t pos = in.pos, base = pos & ~std::size_t(63);
		// The newlines of the block at base from pos on, not yet used.
		uint64_t bits = 0;
		if (pos < fast_end)
			bits = newline_bits(data + base) & (~uint64_t(0) << (pos - base));
		while (pos < fast_end) {
			// A piece ends after its newline, or a piece's length on.
			std::size_t stop = pos + max_piece;
			bool ended = false;
			for (;;) {
				if (bits) {
					std::size_t nl = base + std::size_t(__builtin_ctzll(bits));
					if (nl - pos < std::size_t(max_piece)) {
						bits &= bits - 1;
						stop = nl + 1;
						ended = true;
					}
					break;
				}
				base += 64;
				if (base >= pos + max_piece)
					break;
				bits = newline_bits(data + base);
			}
			if (digit_among_five(data + pos)) {
				Piece pc{data + pos, int(stop - pos), int(stop - pos)};
				pc.len = int(first_in(in, in.zero, 0, pos, stop) - pos);
				take(pc);
			}
			pos = stop;
			if (!ended && pos < fast_end) {
				// No newline ended the piece: search afresh from pos.
				base = pos & ~std::size_t(63);
				bits = newline_bits(data + base) & (~uint64_t(0) << (pos - base));
			}
		}
		in.pos = pos;
		in.nl_base = SIZE_MAX;
		Piece pc;
		if (!read_piece(in, pc))
			return;
		take(pc);
	}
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
