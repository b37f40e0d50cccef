// The input: a file read through a fixed buffer, or bytes already in
// memory, taken in pieces of at most max_piece characters that stop after
// a newline; every piece counts as a line of its own.
#pragma once

#include <cstddef>

#include "line_rules.h"

namespace looplab {

struct Input {
	int fd = -1;                // -1 when the bytes are in memory
	int dir = -1;               // the folder of the file, -1 when not known
	const int *include_dirs = nullptr; // the folders of -I, looked in after dir
	int n_include_dirs = 0;
	const char *data = nullptr; // the bytes at hand
	std::size_t pos = 0;        // start of the next piece in data
	std::size_t end = 0;        // end of the bytes at hand
	bool at_eof = false;        // nothing more to read behind end
	bool failed = false;        // a read failed
	long line = 1;              // the physical line the next piece belongs to
	unsigned long fills = 0;    // how often the bytes at hand have moved
	// What this reading of a file has seen: bytes read, and the sum and the
	// exclusive or of its 8-byte words (little-endian, from offset 0).
	unsigned long long seen = 0, sum = 0, mix = 0;
};

// Whether the reading of in saw what was seen before: the same length and
// content sums.
inline bool same_content(const Input &in, unsigned long long seen, unsigned long long sum,
                         unsigned long long mix)
{
	return in.seen == seen && in.sum == sum && in.mix == mix;
}

// An input over the file fd, read from its start.
Input file_input(int fd);
// An input over bytes already in memory.
Input memory_input(const char *data, std::size_t size);

// The bytes kept at hand behind a line while the file goes on, so that a
// statement can be judged with its continuation lines.
constexpr std::size_t lookahead = 16384;

// The bytes kept at hand before the next piece when the buffer moves, so
// that a continuation line can look back at the lines of its statement.
constexpr std::size_t look_back = 16384;

// Whether the bytes at hand begin with the input's first byte.
inline bool from_first_byte(const Input &in) { return in.fd < 0 || in.seen == in.end; }

// Whether fewer than those bytes are at hand while the file goes on: then
// fill() must come before the next piece.
inline bool needs_fill(const Input &in)
{
	return in.fd >= 0 && in.end - in.pos < lookahead && !in.at_eof;
}

// Moves what is left of the read buffer, and up to look_back bytes before
// it, to its start and reads on until it is full or the file ends. The
// bytes at hand move.
void fill(Input &in);

// Takes the next piece from the bytes at hand: its text and raw length.
// Returns false at the end of the input or after a failed read.
bool read_piece(Input &in, const char *&text, int &raw);

// What the block scans hand over to take_pieces: the pieces up to the next
// line that ends with this many bytes at hand behind it, enough for a good
// run of blocks; or, once the rest of the input is at hand, with tail_room
// bytes behind it (a small file is scanned by blocks too).
constexpr std::size_t block_room = lookahead + 1024;
constexpr std::size_t tail_room = 1024;

// Back to the first byte, for the second pass; the reading starts anew.
void rewind(Input &in);

// Calls take(text, raw, line) for the pieces of the input from in.pos on,
// in order, until take returns false, the input ends, or a piece that
// ends a line leaves at least room bytes at hand behind it (tail_room once
// the rest of the input is at hand). line is the
// number of the piece's physical line; in.line follows. before_fill() is
// called before the bytes at hand move. Returns whether the input goes on.
template <class Take, class BeforeFill>
bool take_pieces(Input &in, std::size_t room, Take &&take, BeforeFill &&before_fill)
{
	const char *text;
	int raw;
	for (;;) {
		if (needs_fill(in)) {
			before_fill();
			fill(in);
		}
		if (!read_piece(in, text, raw))
			return false;
		bool ended = text[raw - 1] == '\n';
		if (!take(text, raw, in.line))
			return false;
		in.line += ended;
		std::size_t behind = in.end - in.pos;
		if (ended && (behind >= room || (in.at_eof && behind >= tail_room)))
			return true;
	}
}

} // namespace looplab
