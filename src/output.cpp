#include "output.h"

#include <array>
#include <cerrno>
#include <cstdint>

#include <unistd.h>

namespace looplab {

namespace {

// The output and the messages are one per process: every pass writes
// through them, and the run has one file or sink to write. The output
// buffer, and the largest run of unchanged input that is copied into it
// rather than written straight from the read buffer.
constexpr std::size_t direct_span = 1 << 12;
std::array<char, output_capacity> outbuf;

} // namespace

OutputBuffer output_buffer{outbuf.data(), 0, 0, false};

namespace {

std::size_t &out_len = output_buffer.len;
bool &out_failed = output_buffer.failed;
// The last byte written out, for at_line_start once the buffer is empty.
char out_last = '\n';
int out_fd = -1;
Sink out_sink;
void *out_ctx;

// Unchanged input waiting to be written: a run of whole pieces that still
// lie in the input's bytes.
const char *span;
std::size_t &span_len = output_buffer.span_len;

// A write may take fewer than n bytes, so the loop goes on from where it stopped; an interrupted
// call is tried again.
void emit(const char *p, std::size_t n)
{
	if (out_failed)
		return;
	if (out_sink) {
		out_failed = !out_sink(out_ctx, p, n);
		return;
	}
	while (n > 0) {
		ssize_t w = ::write(out_fd, p, n);
		if (w < 0 && errno == EINTR)
			continue;
		if (w <= 0) {
			out_failed = true;
			return;
		}
		p += w;
		n -= std::size_t(w);
	}
}

void drain()
{
	if (out_len > 0)
		out_last = outbuf[out_len - 1];
	emit(outbuf.data(), out_len);
	out_len = 0;
}

[[gnu::noinline]] void write_span()
{
	if (span_len >= direct_span) {
		drain();
		emit(span, span_len);
		out_last = span[span_len - 1];
	} else {
		if (out_len + span_len > output_capacity)
			drain();
		std::memcpy(&outbuf[out_len], span, span_len);
		out_len += span_len;
	}
	span_len = 0;
}

// Messages: there can be one for every line of a large file, so they are
// gathered here and written in large pieces.
constexpr std::size_t said_capacity = 1 << 16;
std::array<char, said_capacity> said;
std::size_t said_len;
std::FILE *said_to = stdout;
bool said_failed;

void write_said()
{
	if (said_len > 0 && std::fwrite(said.data(), 1, said_len, said_to) != said_len)
		said_failed = true;
	said_len = 0;
}

} // namespace

void flush_span()
{
	if (span_len > 0)
		write_span();
}

void put_span(const char *p, std::size_t n)
{
	if (span_len > 0 && span + span_len == p) {
		span_len += n;
		return;
	}
	flush_span();
	span = p;
	span_len = n;
}

void put(const char *p, std::size_t n)
{
	flush_span();
	if (out_len + n > output_capacity)
		drain();
	// Fits only if n is at most output_capacity, since draining frees no more than that.
	std::memcpy(&outbuf[out_len], p, n);
	out_len += n;
}

char *make_room(std::size_t n)
{
	flush_span();
	if (out_len + n > output_capacity)
		drain();
	return &outbuf[out_len];
}

void put_char(char c) { put(&c, 1); }

bool at_line_start()
{
	char last = span_len > 0  ? span[span_len - 1]
	            : out_len > 0 ? outbuf[out_len - 1]
	                          : out_last;
	return last == '\n';
}

void put_text(const char *text) { put(text, std::strlen(text)); }

void start_output(int fd)
{
	out_fd = fd;
	out_sink = nullptr;
	out_len = span_len = 0;
	out_last = '\n';
	out_failed = false;
}

void start_output(Sink sink, void *ctx)
{
	// This call clears out_sink, so the sink is set after it.
	start_output(-1);
	out_sink = sink;
	out_ctx = ctx;
}

bool finish_output()
{
	flush_span();
	drain();
	return !out_failed;
}

void start_messages(std::FILE *to)
{
	said_to = to;
	said_len = 0;
	said_failed = false;
}

void say_text(const char *text, std::size_t n)
{
	if (said_len + n > said_capacity)
		write_said();
	// Such a text also met the test above, so older messages are already written and order holds.
	if (n > said_capacity) {
		if (std::fwrite(text, 1, n, said_to) != n)
			said_failed = true;
		return;
	}
	std::memcpy(&said[said_len], text, n);
	said_len += n;
}

void say_line(const char *before, long n, const char *after)
{
	char digits[24];
	int d = 0;
	// Negating as unsigned keeps the lowest long from overflowing.
	unsigned long v = n < 0 ? 0 - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
	// Digits fill the array from its end: -120 stores 0, 2, 1, then the sign, so d is 4 and the
	// text starts at digits + 20.
	do
		digits[sizeof digits - 1 - d++] = char('0' + v % 10);
	while ((v /= 10) != 0);
	if (n < 0)
		digits[sizeof digits - 1 - d++] = '-';
	say_text(before, std::strlen(before));
	say_text(digits + sizeof digits - d, std::size_t(d));
	say_text(after, std::strlen(after));
}

void say_with(const char *before, const char *text, const char *after)
{
	say_text(before, std::strlen(before));
	say_text(text, std::strlen(text));
	say_text(after, std::strlen(after));
}

bool finish_messages()
{
	write_said();
	if (std::fflush(said_to) != 0)
		said_failed = true;
	return !said_failed;
}

} // namespace looplab
