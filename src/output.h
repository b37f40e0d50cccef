// The output: the converted text through a fixed buffer into a file or a
// sink, runs of unchanged input written from where they stand, and the
// messages of the run.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace looplab {

// A function that takes the output's bytes (tests, fuzzing); returns
// false when it could not take them.
using Sink = bool (*)(void *ctx, const char *p, std::size_t n);

// The output buffer and what stands before it, one per process: the state
// that the calls below made for every rewritten line read inline.
struct OutputBuffer {
	char *data;           // output_capacity bytes
	std::size_t len;      // bytes in it
	std::size_t span_len; // unchanged input waiting to go in before them
	bool failed;          // a write has failed
};
constexpr std::size_t output_capacity = 1 << 17;
extern OutputBuffer output_buffer;

void start_output(int fd);
void start_output(Sink sink, void *ctx);
// Writes what is buffered; false when any write failed.
bool finish_output();
// False once a write has failed; what follows is then dropped.
inline bool output_ok() { return !output_buffer.failed; }

void put(const char *p, std::size_t n);
void put_char(char c);
void put_text(const char *text);
// Whether nothing or a whole line was written last.
bool at_line_start();
// Room for n (at most a few hundred) bytes of output; write them there,
// then commit them.
char *make_room(std::size_t n);
inline char *reserve(std::size_t n)
{
	if (output_buffer.span_len == 0 && output_buffer.len + n <= output_capacity)
		return output_buffer.data + output_buffer.len;
	return make_room(n);
}
inline void commit(std::size_t n) { output_buffer.len += n; }

// Writes n bytes of the input unchanged, joining them to the run before
// when they follow it. The bytes must stay where they are until
// flush_span().
void put_span(const char *p, std::size_t n);
// Writes the pending run of input, before the bytes it points at move.
void flush_span();

// Messages: fixed one-line texts, collected in a buffer of their own and
// written to the stream given here (standard output in the program).
void start_messages(std::FILE *to);
void say_text(const char *text, std::size_t n);
// A message line without a number.
template <std::size_t N> inline void say(const char (&text)[N]) { say_text(text, N - 1); }
// A message line with a line number: before, the number as "%ld" writes
// it, then after.
void say_line(const char *before, long n, const char *after);
// A message line with a text such as a path: before, text, then after.
void say_with(const char *before, const char *text, const char *after);
// Writes the collected messages to their stream; false when that failed.
bool finish_messages();

} // namespace looplab
