// What the driver, the label table and the loop conversion share: the line
// buffer, the character rules, the output and the message stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace looplab {

// One read takes at most this many characters of a line, its newline
// included; a longer line arrives as several pieces.
constexpr int max_piece = 139;

// The current piece of pass 2: at most max_piece characters and a zero.
extern std::array<char, max_piece + 1> buf;
// Characters of the current piece before its first zero byte.
extern int16_t len;
// Number of the physical line the current piece belongs to, counted from 1.
extern long line_no;
// Where messages go; standard output in the program.
extern std::FILE *msg_out;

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
	// Pieces starting before fast_end lie wholly in data and need no
	// refill first.
	std::size_t fast_end = 0;
	// Newlines of the 64 bytes from nl_base, one bit each.
	std::size_t nl_base = SIZE_MAX;
	uint64_t nl_bits = 0;
};


// The piece that read_piece delivered last.
struct Piece {
	const char *text; // its first character
	int raw;          // characters the read took, newline included
	int len;          // characters before the first zero byte
};

// The slow halves of the reading below.
bool read_piece_slow(Input &in, Piece &piece);
std::size_t search_ahead(Input &in, Ahead &a, char c, std::size_t from, std::size_t upto);
std::size_t find_newline_slow(Input &in, std::size_t from, std::size_t limit);

// Position of the first c in [from, upto), or upto.
inline std::size_t first_in(Input &in, Ahead &a, char c, std::size_t from, std::size_t upto)
{
	if (from >= a.from && upto <= a.at)
		return upto;
	return search_ahead(in, a, c, from, upto);
}

// Position of the first newline in [from, limit), or limit. Newlines are
// found 64 bytes at a time, and one block's bits serve all its lines.
inline std::size_t find_newline(Input &in, std::size_t from, std::size_t limit)
{
	std::size_t base = from & ~std::size_t(63);
	if (base == in.nl_base) {
		if (uint64_t bits = in.nl_bits & (~uint64_t(0) << (from - base))) {
			std::size_t at = base + std::size_t(__builtin_ctzll(bits));
			return at < limit ? at : limit;
		}
	}
	return find_newline_slow(in, from, limit);
}

// Reads the next piece of at most max_piece characters, stopping after a
// newline. Returns false at the end of the input or after a failed read.
inline bool read_piece(Input &in, Piece &piece)
{
	if (in.pos >= in.fast_end)
		return read_piece_slow(in, piece);
	std::size_t limit = in.pos + max_piece;
	std::size_t nl = find_newline(in, in.pos, limit);
	std::size_t stop = nl < limit ? nl + 1 : limit;
	piece.text = in.data + in.pos;
	piece.raw = int(stop - in.pos);
	piece.len = stop <= in.zero.at ? piece.raw
				       : int(search_ahead(in, in.zero, 0, in.pos, stop) - in.pos);
	in.pos = stop;
	return true;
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
void put_char(char c);
void put_text(const char *text);
void put_number(long n, int width); // as "%*ld"
// Writes n as "%*ld" into text (room for 32), returns its length.
int format_number(long n, int width, char *text);

} // namespace looplab
