// looplab: turns the block DO loops of a fixed-form Fortran source into
// labelled loops closed by labelled CONTINUE statements.
//
// The input is read twice: pass 1 takes stock of the labels in use, pass 2
// converts. Both read it in pieces of at most 139 characters that stop after
// a newline, and every piece counts as a line of its own.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "labels.h"
#include "loops.h"
#include "looplab.h"

namespace looplab {

std::array<char, max_piece + 1> buf;
int16_t len;
long line_no;
std::FILE *msg_out = stdout;

namespace {

// The read buffer of a file input.
constexpr std::size_t input_capacity = 1 << 18;
std::array<char, input_capacity> inbuf;

// The output buffer, and the largest run of unchanged input that is copied
// into it rather than written straight from the read buffer.
constexpr std::size_t output_capacity = 1 << 17;
constexpr std::size_t direct_span = 1 << 12;
std::array<char, output_capacity> outbuf;
std::size_t out_len;
int out_fd = -1;
Sink out_sink;
void *out_ctx;
bool out_failed;

// Unchanged input waiting to be written: a run of whole pieces that still
// lie in the input's bytes.
const char *span;
std::size_t span_len;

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
	emit(outbuf.data(), out_len);
	out_len = 0;
}

void flush_span()
{
	if (span_len == 0)
		return;
	if (span_len >= direct_span) {
		drain();
		emit(span, span_len);
	} else {
		if (out_len + span_len > output_capacity)
			drain();
		std::memcpy(&outbuf[out_len], span, span_len);
		out_len += span_len;
	}
	span_len = 0;
}

// Writes n bytes of the input unchanged, joining them to the run before
// when they follow it.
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

// Moves what is left of the read buffer to its start and reads on until
// it is full or the file ends.
void fill(Input &in)
{
	flush_span();
	std::size_t rest = in.end - in.pos;
	std::memmove(inbuf.data(), inbuf.data() + in.pos, rest);
	in.data = inbuf.data();
	in.pos = 0;
	in.end = rest;
	in.next_zero = in.next_brace = in.next_colon = -1;
	while (in.end < input_capacity && !in.at_eof) {
		ssize_t r = ::read(in.fd, inbuf.data() + in.end, input_capacity - in.end);
		if (r > 0)
			in.end += std::size_t(r);
		else if (r == 0)
			in.at_eof = true;
		else if (errno != EINTR)
			in.failed = in.at_eof = true;
	}
}

// Position of the next c at or after from, searching once for all the
// pieces up to it.
std::size_t next_of(Input &in, std::ptrdiff_t &cache, char c, std::size_t from)
{
	if (cache < std::ptrdiff_t(from)) {
		const void *q = std::memchr(in.data + from, c, in.end - from);
		cache = q ? static_cast<const char *>(q) - in.data : std::ptrdiff_t(in.end);
	}
	return std::size_t(cache);
}

void rewind(Input &in)
{
	in.pos = 0;
	in.next_zero = in.next_brace = in.next_colon = -1;
	if (in.fd < 0)
		return;
	in.end = 0;
	in.at_eof = false;
	if (::lseek(in.fd, 0, SEEK_SET) != 0)
		in.failed = in.at_eof = true;
}

bool is_letter(char c) { return uppercase(c) >= 'A' && uppercase(c) <= 'Z'; }

// Whether the loop conversion could do anything with a statement piece of
// raw characters, holding no zero byte and no brace, whose first significant
// position is i. Only the first two significant characters and the presence
// of a colon (for construct names) are looked at.
bool may_convert(Input &in, const Piece &pc, int i)
{
	const char *p = pc.text;
	if (i >= pc.raw)
		return false;
	char c = uppercase(p[i]);
	if (is_digit(c))
		return i <= 4;
	if (i + 1 >= pc.raw)
		return true;
	char d = uppercase(p[i + 1]);
	if ((c == 'D' && d == 'O') || (c == 'E' && d == 'N') ||
	    ((c == 'S' || c == 'F') && d == 'U'))
		return true;
	std::size_t at = std::size_t(p - in.data);
	return is_letter(c) && next_of(in, in.next_colon, ':', at) < at + std::size_t(pc.raw);
}

// Pass 2 for one piece.
void convert_piece(Input &in, const Piece &pc)
{
	const char *p = pc.text;
	bool whole = pc.len == pc.raw; // no zero byte cuts it short
	if (whole) {
		// Comment lines, and statement lines the conversion leaves alone,
		// go out as they came without being copied into buf.
		if (p[0] == 'C' || p[0] == 'c') {
			put_span(p, std::size_t(pc.raw));
			return;
		}
		if (p[0] == '*') {
			put_char('C');
			put_span(p + 1, std::size_t(pc.raw - 1));
			return;
		}
		std::size_t at = std::size_t(p - in.data);
		if (next_of(in, in.next_brace, '{', at) >= at + std::size_t(pc.raw)) {
			int i = 0;
			while (i < pc.raw && is_blank(p[i]))
				i++;
			if (!may_convert(in, pc, i)) {
				put_span(p, std::size_t(pc.raw));
				return;
			}
		}
	}

	std::memcpy(buf.data(), p, std::size_t(pc.len));
	buf[pc.len] = 0;
	len = int16_t(pc.len);
	if (uppercase(buf[0]) == 'C' || buf[0] == '*') {
		if (buf[0] == '*')
			buf[0] = 'C';
		put(buf.data(), std::size_t(len));
		return;
	}
	int i = 0;
	while (is_blank(buf[i]))
		i++;
	if (convert_line(i))
		return;
	if (whole && brace_cut(0) == len)
		put_span(p, std::size_t(pc.raw));
	else
		copy_to_brace(0);
}

} // namespace

bool read_piece(Input &in, Piece &piece)
{
	if (in.fd >= 0 && in.end - in.pos < std::size_t(max_piece) && !in.at_eof)
		fill(in);
	if (in.failed || in.pos >= in.end)
		return false;
	const char *p = in.data + in.pos;
	std::size_t avail = in.end - in.pos;
	if (avail > std::size_t(max_piece))
		avail = max_piece;
	const void *nl = std::memchr(p, '\n', avail);
	std::size_t raw = nl ? std::size_t(static_cast<const char *>(nl) - p) + 1 : avail;
	std::size_t zero = next_of(in, in.next_zero, 0, in.pos);
	piece.text = p;
	piece.raw = int(raw);
	piece.len = int(zero < in.pos + raw ? zero - in.pos : raw);
	in.pos += raw;
	return true;
}

int brace_cut(int k)
{
	if (!std::memchr(&buf[k], '{', std::size_t(len - k)))
		return len;
	char quote = 0;
	bool remark = false; // behind a "!" that stands outside a constant
	for (int j = k; j < len; j++) {
		char c = buf[j];
		if (quote) {
			if (c == quote)
				quote = 0;
		} else if (c == '{') {
			return j;
		} else if (!remark) {
			if (c == '\'' || c == '"')
				quote = c;
			else if (c == '!')
				remark = true;
		}
	}
	return len;
}

const char *line_end()
{
	return len >= 2 && buf[len - 2] == '\r' && buf[len - 1] == '\n' ? "\r\n" : "\n";
}

void copy_to_brace(int k)
{
	int cut = brace_cut(k);
	put(&buf[k], std::size_t(cut - k));
	if (cut < len)
		put(line_end(), std::strlen(line_end()));
}

void put(const char *p, std::size_t n)
{
	flush_span();
	if (out_len + n > output_capacity)
		drain();
	std::memcpy(&outbuf[out_len], p, n);
	out_len += n;
}

void put_char(char c) { put(&c, 1); }

void put_number(long n, int width)
{
	char text[24];
	int k = std::snprintf(text, sizeof text, "%*ld", width, n);
	put(text, std::size_t(k));
}

void start_output(int fd)
{
	out_fd = fd;
	out_sink = nullptr;
	out_len = span_len = 0;
	out_failed = false;
}

void start_output(Sink sink, void *ctx)
{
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

Input memory_input(const char *data, std::size_t size)
{
	Input in;
	in.data = data;
	in.end = size;
	in.at_eof = true;
	return in;
}

bool run_passes(Input &in)
{
	pick_labels(in);
	if (in.failed)
		return false;
	rewind(in);
	start_loops();
	line_no = 1;
	Piece pc;
	while (!out_failed && read_piece(in, pc)) {
		convert_piece(in, pc);
		if (pc.text[pc.raw - 1] == '\n')
			line_no++;
	}
	// The pending run may point into the read buffer: write it out now.
	flush_span();
	return !in.failed;
}

} // namespace looplab

#ifndef LOOPLAB_NO_MAIN

namespace {

[[noreturn]] void fail(const char *what, const char *path)
{
	std::printf(what, path);
	std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
	using namespace looplab;
	if (argc < 3) {
		std::fputs("Usage: looplab <infile> <outfile>\n", stdout);
		return 1;
	}
	const char *in_path = argv[1], *out_path = argv[2];

	// O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the
	// FIFO is then refused as an input that cannot be read twice.
	int in_fd = ::open(in_path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	struct stat in_st;
	if (in_fd < 0 || ::fstat(in_fd, &in_st) != 0 || S_ISDIR(in_st.st_mode))
		fail("Cannot open \"%s\"\n", in_path);
	if (::lseek(in_fd, 0, SEEK_CUR) < 0)
		fail("Cannot rewind \"%s\"\n", in_path);
	::fcntl(in_fd, F_SETFL, ::fcntl(in_fd, F_GETFL) & ~O_NONBLOCK);

	// Opening the input for writing would empty it before it is read.
	struct stat out_st;
	if (::stat(out_path, &out_st) == 0 && out_st.st_dev == in_st.st_dev &&
	    out_st.st_ino == in_st.st_ino) {
		std::fputs("Input and output are the same file\n", stdout);
		return 1;
	}
	int out_fd = ::open(out_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
	if (out_fd < 0)
		fail("Cannot open \"%s\"\n", out_path);

	Input in;
	in.fd = in_fd;
	start_output(out_fd);
	bool read_ok = run_passes(in);
	bool written = finish_output();
	if (!read_ok)
		fail("Cannot read \"%s\"\n", in_path);
	if (!written || ::close(out_fd) != 0)
		fail("Cannot write \"%s\"\n", out_path);
	return 0;
}

#endif
