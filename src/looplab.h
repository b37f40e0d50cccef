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

// The input stream: an open file read through a fixed buffer, or bytes
// already in memory.
struct Input {
	int fd = -1;                // -1 when the bytes are in memory
	const char *data = nullptr; // the bytes at hand
	std::size_t pos = 0;        // start of the next piece in data
	std::size_t end = 0;        // end of the bytes at hand
	bool at_eof = false;        // nothing more to read behind end
	bool failed = false;        // a read failed
	// Positions of the next zero byte, brace and colon at or after pos, or
	// end when there is none; -1 while not yet searched.
	std::ptrdiff_t next_zero = -1, next_brace = -1, next_colon = -1;
};

// The piece that read_piece delivered last.
struct Piece {
	const char *text; // its first character
	int raw;          // characters the read took, newline included
	int len;          // characters before the first zero byte
};

// Reads the next piece of at most max_piece characters, stopping after a
// newline. Returns false at the end of the input or after a failed read.
bool read_piece(Input &in, Piece &piece);

// Position of the "{" that starts the remark on the current statement line,
// reading from position k, or len when it has none. A brace inside a
// character constant is text; after a "!" outside one, quotes stop counting.
int brace_cut(int k);

// Writes buf from position k, replacing a remark and all behind it with the
// line end.
void copy_to_brace(int k);

// The line end of the current piece: CR LF when it ends with CR LF, else LF.
const char *line_end();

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
void put_number(long n, int width); // "%*ld"

} // namespace looplab
