// looplab: turns the block DO loops of a fixed-form Fortran source into
// labelled loops closed by labelled CONTINUE statements.
//
// The input is read twice: pass 1 takes stock of the labels in use, pass 2
// converts. Both read it in pieces of at most 139 characters that stop after
// a newline, and every piece counts as a line of its own.

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
bool buf_has_brace = true;
bool buf_has_colon = true;

namespace {

// The read buffer of a file input.
constexpr std::size_t input_capacity = 1 << 17;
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

[[gnu::noinline]] void write_span()
{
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

inline void flush_span()
{
	if (span_len > 0)
		write_span();
}

// Writes n bytes of the input unchanged, joining them to the run before
// when they follow it.
inline void put_span(const char *p, std::size_t n)
{
	if (span_len > 0 && span + span_len == p) {
		span_len += n;
		return;
	}
	flush_span();
	span = p;
	span_len = n;
}

// The pieces that for_each_piece cuts itself: those whose newline search,
// up to four whole blocks of 64, stays within the bytes at hand.
void set_fast_end(Input &in)
{
	constexpr std::size_t reach = max_piece + 128;
	in.fast_end = in.failed || in.end < reach ? 0 : in.end - reach;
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
	in.zero = in.brace = in.colon = Ahead{};
	in.nl_base = SIZE_MAX;
	while (in.end < input_capacity && !in.at_eof) {
		ssize_t r = ::read(in.fd, inbuf.data() + in.end, input_capacity - in.end);
		if (r > 0)
			in.end += std::size_t(r);
		else if (r == 0)
			in.at_eof = true;
		else if (errno != EINTR)
			in.failed = in.at_eof = true;
	}
	set_fast_end(in);
}

// Whether the piece holds c.
[[gnu::always_inline]] inline bool holds(Input &in, Ahead &a, char c, Piece pc)
{
	std::size_t at = std::size_t(pc.text - in.data);
	return first_in(in, a, c, at, at + std::size_t(pc.raw)) < at + std::size_t(pc.raw);
}

// The same for the last n < 64 bytes of the input.
[[gnu::noinline]] uint64_t newline_bits_tail(const char *p, std::size_t n)
{
	char tail[64] = {};
	std::memcpy(tail, p, n);
	return newline_bits(tail);
}

void rewind(Input &in)
{
	in.pos = 0;
	in.nl_base = SIZE_MAX;
	in.zero = in.brace = in.colon = Ahead{};
	if (in.fd >= 0) {
		in.end = 0;
		in.at_eof = false;
		if (::lseek(in.fd, 0, SEEK_SET) != 0)
			in.failed = in.at_eof = true;
	}
	set_fast_end(in);
}

// The plain copy of a whole piece: unchanged when it holds no remark.
[[gnu::noinline]] void cut_copy(Piece pc)
{
	int cut = brace_cut_in(pc.text, pc.raw, 0);
	put_span(pc.text, std::size_t(cut));
	if (cut < pc.raw)
		put_text(line_end_of(pc.text, pc.raw));
}

inline void plain_copy(Input &in, Piece pc)
{
	if (holds(in, in.brace, '{', pc))
		cut_copy(pc);
	else
		put_span(pc.text, std::size_t(pc.raw));
}

// The first position of p[0..n) that holds no blank, or n. Runs of spaces
// are stepped over eight at a time.
int skip_blanks(const char *p, int n)
{
	int i = 0;
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	constexpr uint64_t spaces = 0x2020202020202020ULL;
	while (i + 8 <= n) {
		uint64_t w;
		std::memcpy(&w, p + i, 8);
		if (uint64_t x = w ^ spaces) {
			i += __builtin_ctzll(x) >> 3;
			break;
		}
		i += 8;
	}
#endif
	while (i < n && is_blank(p[i]))
		i++;
	return i;
}

// What the first significant character of a statement line says about
// it: nothing to do, a digit (a label when in columns 1 to 5), a letter,
// or a letter that may begin DO, END DO, SUBROUTINE or FUNCTION.
enum Lead : uint8_t { other, digit, letter, keyword };

constexpr std::array<Lead, 256> make_leads()
{
	std::array<Lead, 256> t{};
	for (int c = '0'; c <= '9'; c++)
		t[c] = digit;
	for (int c = 'A'; c <= 'Z'; c++)
		t[c] = t[c + 32] = letter;
	for (int c : {'D', 'E', 'S', 'F'})
		t[c] = t[c + 32] = keyword;
	return t;
}
constexpr std::array<Lead, 256> leads = make_leads();

// Whether the n characters at p, whose first significant position i holds
// D, E, S or F, may begin DO, END DO, SUBROUTINE or FUNCTION.
[[gnu::always_inline]] inline bool keyword_start(const char *p, int i, int n)
{
	if (i + 5 > n)
		return true;
	char c = uppercase(p[i]), d = uppercase(p[i + 1]);
	switch (c) {
	case 'D':
		return d == 'O' && (is_blank(p[i + 2]) || p[i + 2] == '!' || p[i + 2] == '{');
	case 'E':
		return d == 'N' && uppercase(p[i + 2]) == 'D' &&
		       (uppercase(p[i + 3]) == 'D' ||
		        (p[i + 3] == ' ' && uppercase(p[i + 4]) == 'D'));
	default: // S, F
		return d == 'U';
	}
}

// Whether the loop conversion could do anything with a statement piece of
// raw characters, holding no zero byte, whose first significant position
// is i: whether it may be a routine start, a DO or END DO, a line with a
// statement label or one with a construct name. When this says no, the
// conversion would copy the line unchanged and keep its state.
[[gnu::always_inline]] inline bool may_convert(Input &in, Piece pc, int i)
{
	const char *p = pc.text;
	if (i >= pc.raw)
		return false;
	switch (leads[static_cast<unsigned char>(p[i])]) {
	case other:
		return false;
	case digit:
		return i <= 4;
	case letter:
		return holds(in, in.colon, ':', pc);
	case keyword:
		break;
	}
	return holds(in, in.colon, ':', pc) || keyword_start(p, i, pc.raw);
}

// Pass 2 for a piece that goes through buf: one the conversion may
// rewrite (its first significant position i known), or one cut short by a
// zero byte (i < 0).
[[gnu::noinline]] void convert_in_buf(Input &in, Piece pc, int i)
{
	// A short piece well inside the bytes at hand is copied as one block.
	constexpr std::size_t block = 64;
	std::size_t at = std::size_t(pc.text - in.data);
	if (pc.len <= int(block) && at + block <= in.end)
		std::memcpy(buf.data(), pc.text, block);
	else
		std::memcpy(buf.data(), pc.text, std::size_t(pc.len));
	buf[pc.len] = 0;
	len = int16_t(pc.len);
	if (i < 0) {
		if (uppercase(buf[0]) == 'C' || buf[0] == '*') {
			if (buf[0] == '*')
				buf[0] = 'C';
			put(buf.data(), std::size_t(len));
			return;
		}
		i = skip_blanks(buf.data(), len);
	}
	buf_has_brace = holds(in, in.brace, '{', pc);
	buf_has_colon = holds(in, in.colon, ':', pc);
	bool written = convert_line(i);
	buf_has_brace = buf_has_colon = true;
	if (written)
		return;
	if (pc.len == pc.raw)
		plain_copy(in, pc);
	else
		copy_to_brace(0);
}

// Pass 2 for one piece. Comment lines, and statement lines the conversion
// leaves alone, go out from the input's bytes without a copy into buf.
[[gnu::always_inline]] inline void convert_piece(Input &in, Piece pc, long line)
{
	const char *p = pc.text;
	if (pc.len == pc.raw) {
		if (p[0] == 'C' || p[0] == 'c') {
			put_span(p, std::size_t(pc.raw));
			return;
		}
		if (p[0] == '*') {
			put_char('C');
			put_span(p + 1, std::size_t(pc.raw - 1));
			return;
		}
		int i = skip_blanks(p, pc.raw);
		if (!may_convert(in, pc, i)) {
			plain_copy(in, pc);
			return;
		}
		line_no = line;
		convert_in_buf(in, pc, i);
		return;
	}
	line_no = line;
	convert_in_buf(in, pc, -1);
}

} // namespace

std::size_t search_ahead(Input &in, Ahead &a, char c, std::size_t from, std::size_t upto)
{
	constexpr std::size_t window = 1 << 16;
	if (from < a.from || from > a.at)
		a = Ahead{from, from};
	for (;;) {
		if (a.at >= upto)
			return upto;
		if (a.at < in.end && in.data[a.at] == c)
			return a.at;
		std::size_t stop = std::min(in.end, std::max(upto, a.at + window));
		const void *q = std::memchr(in.data + a.at, c, stop - a.at);
		a.at = q ? std::size_t(static_cast<const char *>(q) - in.data) : stop;
	}
}

std::size_t find_newline(Input &in, std::size_t from, std::size_t limit)
{
	for (std::size_t base = from & ~std::size_t(63); base < limit; base += 64) {
		if (base != in.nl_base) {
			in.nl_base = base;
			in.nl_bits = in.end - base >= 64
			                 ? newline_bits(in.data + base)
			                 : newline_bits_tail(in.data + base, in.end - base);
		}
		uint64_t bits = in.nl_bits;
		if (from > base)
			bits &= ~uint64_t(0) << (from - base);
		if (bits) {
			std::size_t at = base + std::size_t(__builtin_ctzll(bits));
			return at < limit ? at : limit;
		}
	}
	return limit;
}

bool read_piece(Input &in, Piece &piece)
{
	if (in.fd >= 0 && in.end - in.pos < std::size_t(max_piece) && !in.at_eof)
		fill(in);
	if (in.failed || in.pos >= in.end)
		return false;
	std::size_t limit = std::min(in.end, in.pos + max_piece);
	std::size_t nl = find_newline(in, in.pos, limit);
	std::size_t stop = nl < limit ? nl + 1 : limit;
	piece.text = in.data + in.pos;
	piece.raw = int(stop - in.pos);
	piece.len = int(first_in(in, in.zero, 0, in.pos, stop) - in.pos);
	in.pos = stop;
	return true;
}

namespace {

constexpr std::array<bool, 256> make_quote_or_bang()
{
	std::array<bool, 256> t{};
	t['\''] = t['"'] = t['!'] = true;
	return t;
}
constexpr std::array<bool, 256> quote_or_bang = make_quote_or_bang();

} // namespace

int brace_cut_in(const char *p, int n, int k)
{
	const void *first = std::memchr(p + k, '{', std::size_t(n - k));
	if (!first)
		return n;
	// Up to the first brace, only a quote or a bang can change its meaning.
	int b = int(static_cast<const char *>(first) - p);
	int j = k;
#if defined(__SSE2__)
	// Sixteen characters at a time while they lie before the brace.
	const __m128i apostrophe = _mm_set1_epi8('\''), double_quote = _mm_set1_epi8('"'),
	              bang = _mm_set1_epi8('!');
	for (; j + 16 <= b; j += 16) {
		__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + j));
		__m128i hit = _mm_or_si128(
		    _mm_or_si128(_mm_cmpeq_epi8(v, apostrophe), _mm_cmpeq_epi8(v, double_quote)),
		    _mm_cmpeq_epi8(v, bang));
		if (_mm_movemask_epi8(hit))
			break;
	}
#endif
	while (j < b && !quote_or_bang[static_cast<unsigned char>(p[j])])
		j++;
	if (j == b)
		return b;
	char quote = 0;
	bool remark = false; // behind a "!" that stands outside a constant
	for (; j < n; j++) {
		char c = p[j];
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
	return n;
}

int brace_cut(int k) { return buf_has_brace ? brace_cut_in(buf.data(), len, k) : len; }

const char *line_end_of(const char *p, int n)
{
	return n >= 2 && p[n - 2] == '\r' && p[n - 1] == '\n' ? "\r\n" : "\n";
}

const char *line_end() { return line_end_of(buf.data(), len); }

void copy_to_brace(int k)
{
	int cut = brace_cut(k);
	put(&buf[k], std::size_t(cut - k));
	if (cut < len)
		put_text(line_end());
}

void put(const char *p, std::size_t n)
{
	flush_span();
	if (out_len + n > output_capacity)
		drain();
	std::memcpy(&outbuf[out_len], p, n);
	out_len += n;
}

char *reserve(std::size_t n)
{
	flush_span();
	if (out_len + n > output_capacity)
		drain();
	return &outbuf[out_len];
}

void commit(std::size_t n) { out_len += n; }

void put_char(char c) { put(&c, 1); }

void put_text(const char *text) { put(text, std::strlen(text)); }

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
	set_fast_end(in);
	return in;
}

bool run_passes(Input &in)
{
	line_no = 1;
	pick_labels(in);
	if (in.failed)
		return false;
	rewind(in);
	start_loops();
	line_no = 1;
	for_each_piece(
	    in, [&](Piece pc, long line) __attribute__((always_inline)) {
		    convert_piece(in, pc, line);
		    return !out_failed;
	    });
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
	// A file of many loops can draw a message for each of them.
	static char said[1 << 16];
	std::setvbuf(stdout, said, _IOFBF, sizeof said);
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
