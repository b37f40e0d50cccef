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

#if defined(LOOPLAB_AVX2)
#include <immintrin.h>
#endif

namespace looplab {

std::array<char, max_piece + 1> buf;
int16_t len;
long line_no;
std::FILE *msg_out = stdout;
bool buf_has_brace = true;
bool buf_has_colon = true;
#if defined(LOOPLAB_AVX2)
// Set before main, so the processor's features are read here first.
bool use_avx2 =
    (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt"));
#else
bool use_avx2 = false;
#endif
bool read_by_blocks = true;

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

// One piece of the input.
struct Piece {
	const char *text; // its first character
	int raw;          // characters the read took, newline included
	int len;          // characters before the first zero byte
	int cut = -1;     // where its remark begins when that is known, else -1
};

void rewind(Input &in)
{
	in.pos = 0;
	if (in.fd >= 0) {
		in.end = 0;
		in.at_eof = false;
		if (::lseek(in.fd, 0, SEEK_SET) != 0)
			in.failed = in.at_eof = true;
	}
}

// The plain copy of a whole piece: unchanged when it holds no remark.
[[gnu::noinline]] void cut_copy(Piece pc)
{
	int cut = pc.cut >= 0 ? pc.cut : brace_cut_in(pc.text, pc.raw, 0);
	put_span(pc.text, std::size_t(cut));
	if (cut < pc.raw)
		put_text(line_end_of(pc.text, pc.raw));
}

inline void plain_copy(Piece pc, bool brace)
{
	if (brace)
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
	switch (uppercase(p[i])) {
	case 'D':
		return same_letter(p[i + 1], 'O') &&
		       (is_blank(p[i + 2]) || p[i + 2] == '!' || p[i + 2] == '{');
	case 'E':
		return same_letter(p[i + 1], 'N') && same_letter(p[i + 2], 'D') &&
		       (same_letter(p[i + 3], 'D') ||
		        (p[i + 3] == ' ' && same_letter(p[i + 4], 'D')));
	default: // S, F
		return same_letter(p[i + 1], 'U');
	}
}

// Whether the loop conversion could do anything with a statement piece of
// raw characters, holding no zero byte, whose first significant position
// is i: whether it may be a routine start, a DO or END DO, a line with a
// statement label or one with a construct name (colon: it holds a ":").
// When this says no, the conversion would copy the line unchanged and
// keep its state.
inline bool may_convert(Piece pc, int i, bool colon)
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
		return colon;
	case keyword:
		break;
	}
	return colon || keyword_start(p, i, pc.raw);
}

// Pass 2 for a piece that goes through buf: one the conversion may
// rewrite (its first significant position i known), or one cut short by a
// zero byte (i < 0). brace and colon tell whether it holds those.
[[gnu::always_inline]] inline void convert_in_buf(Input &in, Piece pc, int i, bool brace,
                                                  bool colon)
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
	buf_has_brace = brace;
	buf_has_colon = colon;
	bool written = convert_line(i);
	buf_has_brace = buf_has_colon = true;
	if (written)
		return;
	if (pc.len == pc.raw)
		plain_copy(pc, brace);
	else
		copy_to_brace(0);
}

// What a piece holds of the characters that stop the block scan: where
// its first zero byte is (its raw length when none), whether it has a "{"
// or a ":", and where its remark begins when that was plain to see (no
// quote or "!" before its first "{"), else -1.
struct Stops {
	int len;
	bool brace, colon;
	int cut;
};

#if defined(__SSE2__)
// Bytes of v that are a quote or a "!": before a "{", only these can keep
// it from starting a remark.
inline __m128i quotes_or_bangs(__m128i v)
{
	return _mm_or_si128(_mm_or_si128(bytes_eq(v, '\''), bytes_eq(v, '"')), bytes_eq(v, '!'));
}
#endif

// The stops of the raw bytes at p; room tells whether 64 bytes from p lie
// in the bytes at hand, so that a short piece is looked at in one go.
inline Stops stops_of(const char *p, int raw, bool room)
{
#if defined(__SSE2__)
	if (raw <= 64 && room) {
		auto is = [](char c) { return [c](__m128i v) { return bytes_eq(v, c); }; };
		uint64_t in_piece = raw == 64 ? ~uint64_t(0) : (uint64_t(1) << raw) - 1;
		uint64_t zero = bits64(p, is(0)) & in_piece, braces = bits64(p, is('{')) & in_piece;
		int cut = -1;
		if (braces) {
			uint64_t before = (braces & (0 - braces)) - 1;
			if (!(bits64(p, quotes_or_bangs) & before))
				cut = __builtin_ctzll(braces);
		}
		return {zero ? __builtin_ctzll(zero) : raw, braces != 0,
		        (bits64(p, is(':')) & in_piece) != 0, cut};
	}
#endif
	return {before_zero(p, raw), std::memchr(p, '{', std::size_t(raw)) != nullptr,
	        std::memchr(p, ':', std::size_t(raw)) != nullptr, -1};
}

// Pass 2 for one piece; stopped when it may hold a zero byte, "{" or ":",
// first its first non-blank position when known, else -1. Comment lines,
// and statement lines the conversion leaves alone, go out from the input's
// bytes without a copy into buf.
[[gnu::always_inline]] inline void convert_piece(Input &in, const char *p, int raw, long line,
                                                 bool stopped, int first)
{
	Piece pc{p, raw, raw};
	bool brace = false, colon = false;
	if (stopped) {
		Stops st = stops_of(p, raw, p + 64 <= in.data + in.end);
		pc.len = st.len;
		pc.cut = st.cut;
		brace = st.brace;
		colon = st.colon;
	}
	line_no = line;
	// A line of the block scan that holds none of those ends with its
	// newline; a DO or END DO there (never a comment: its first
	// significant character is D or E) is rewritten from where it stands.
	if (!stopped && first >= 0) {
		char lead = char(p[first] | 0x20);
		if (lead == 'd' || lead == 'e') {
			Direct done = convert_direct(p, raw, in.data + in.end, first);
			if (done != Direct::not_done) {
				if (done == Direct::unchanged)
					put_span(p, std::size_t(raw));
				return;
			}
		}
	}
	if (pc.len < pc.raw) {
		convert_in_buf(in, pc, -1, brace, colon);
		return;
	}
	if (p[0] == 'C' || p[0] == 'c') {
		put_span(p, std::size_t(raw));
		return;
	}
	if (p[0] == '*') {
		put_char('C');
		put_span(p + 1, std::size_t(raw - 1));
		return;
	}
	int i = first >= 0 ? first : skip_blanks(p, raw);
	if (may_convert(pc, i, colon))
		convert_in_buf(in, pc, i, brace, colon);
	else
		plain_copy(pc, brace);
}

// What pass 2 needs to know of the 64 bytes of a block, one bit per byte.
struct Marks {
	uint64_t newline; // "\n"
	uint64_t blank;   // TAB to CR and SPACE, exactly the blanks that are
	                  // passed over to a line's first significant
	                  // character, whose place goes to convert_piece
	uint64_t lead;    // as a line's first non-blank, it may begin what
	                  // the conversion acts on: a digit, "*", or DO, EN,
	                  // SU or FU in either case
	uint64_t stop;    // a zero byte, "{" or ":": its line is looked at
};

// The marks of the 64 bytes at p; the byte behind them is read too.
[[gnu::always_inline]] inline Marks marks_of(const char *p)
{
	Marks m{0, 0, 0, 0};
#if defined(__SSE2__)
	const __m128i fold = _mm_set1_epi8(0x20);
	for (int k = 0; k < 64; k += 16) {
		__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
		__m128i next = _mm_or_si128(
		    _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k + 1)), fold);
		__m128i folded = _mm_or_si128(v, fold);
		__m128i blank = _mm_or_si128(bytes_in(v, '\t', 4), bytes_eq(v, ' '));
		__m128i word = _mm_or_si128(
		    _mm_or_si128(_mm_and_si128(bytes_eq(folded, 'd'), bytes_eq(next, 'o')),
		                 _mm_and_si128(bytes_eq(folded, 'e'), bytes_eq(next, 'n'))),
		    _mm_and_si128(_mm_or_si128(bytes_eq(folded, 's'), bytes_eq(folded, 'f')),
		                  bytes_eq(next, 'u')));
		__m128i lead =
		    _mm_or_si128(_mm_or_si128(word, bytes_in(v, '0', 9)), bytes_eq(v, '*'));
		__m128i stop =
		    _mm_or_si128(_mm_or_si128(bytes_eq(v, 0), bytes_eq(v, '{')), bytes_eq(v, ':'));
		m.newline |= uint64_t(uint32_t(_mm_movemask_epi8(bytes_eq(v, '\n')))) << k;
		m.blank |= uint64_t(uint32_t(_mm_movemask_epi8(blank))) << k;
		m.lead |= uint64_t(uint32_t(_mm_movemask_epi8(lead))) << k;
		m.stop |= uint64_t(uint32_t(_mm_movemask_epi8(stop))) << k;
	}
#else
	for (int k = 0; k < 64; k++) {
		char c = p[k], f = char(c | 0x20), n = char(p[k + 1] | 0x20);
		uint64_t bit = uint64_t(1) << k;
		bool word = (f == 'd' && n == 'o') || (f == 'e' && n == 'n') ||
		            ((f == 's' || f == 'f') && n == 'u');
		m.newline |= c == '\n' ? bit : 0;
		m.blank |= is_blank(c) ? bit : 0;
		m.lead |= word || is_digit(c) || c == '*' ? bit : 0;
		m.stop |= c == 0 || c == '{' || c == ':' ? bit : 0;
	}
#endif
	return m;
}

#if defined(LOOPLAB_AVX2)
// marks_of for processors with AVX2, 32 bytes at a time, with most of
// the classes looked up by a byte's two halves: a byte is in a class when
// the class's bit is set both in low[its low four bits] and in high[its
// high four bits]. Each class below is such a product of halves.
namespace classes_of {
constexpr uint8_t d = 0x01, e = 0x02, f = 0x04, s = 0x08; // either case
constexpr uint8_t digit = 0x10, star = 0x20, tab_to_cr = 0x40, space = 0x80;
constexpr uint8_t blank = tab_to_cr | space;
// A byte: D, E, F, S, a digit, "*", TAB to CR, SPACE.
constexpr std::array<uint8_t, 16> first_low = {digit | space,
                                               digit,
                                               digit,
                                               digit | s,
                                               digit | d,
                                               digit | e,
                                               digit | f,
                                               digit,
                                               digit,
                                               digit | tab_to_cr,
                                               star | tab_to_cr,
                                               tab_to_cr,
                                               tab_to_cr,
                                               tab_to_cr,
                                               0,
                                               0};
constexpr std::array<uint8_t, 16> first_high = {
    tab_to_cr, 0, star | space, digit, d | e | f, s, d | e | f, s, 0, 0, 0, 0, 0, 0, 0, 0};
// The byte behind it: the bit of the letter that it completes (O after
// D, N after E, U after F or S), and digit and star for every byte.
constexpr uint8_t any = digit | star;
constexpr std::array<uint8_t, 16> second_low = {
    any, any, any, any, any, any | f | s, any, any, any, any, any, any, any, any, any | e, any | d};
constexpr std::array<uint8_t, 16> second_high = {
    any, any, any, any, any | d | e, any | f | s, any | d | e, any | f | s,
    any, any, any, any, any,         any,         any,         any};
} // namespace classes_of

// The 16 bytes of t, twice: VPSHUFB looks up in each 16-byte half alone.
[[gnu::target(LOOPLAB_AVX2_TARGET), gnu::always_inline]] inline __m256i
table(const std::array<uint8_t, 16> &t)
{
	__m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t.data()));
	return _mm256_broadcastsi128_si256(h);
}

// The class bits of the 32 bytes of v, from tables low and high.
[[gnu::target(LOOPLAB_AVX2_TARGET), gnu::always_inline]] inline __m256i
classes(__m256i v, __m256i low, __m256i high)
{
	const __m256i nibble = _mm256_set1_epi8(0x0f);
	__m256i lo = _mm256_and_si256(v, nibble);
	__m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
	return _mm256_and_si256(_mm256_shuffle_epi8(low, lo), _mm256_shuffle_epi8(high, hi));
}

[[gnu::target(LOOPLAB_AVX2_TARGET), gnu::always_inline]] inline __m256i eq(__m256i v, char c)
{
	return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}

// One bit for each byte of v that is not zero.
[[gnu::target(LOOPLAB_AVX2_TARGET), gnu::always_inline]] inline uint64_t nonzero(__m256i v)
{
	return ~uint64_t(uint32_t(_mm256_movemask_epi8(eq(v, 0)))) & 0xffffffffu;
}

[[gnu::target(LOOPLAB_AVX2_TARGET), gnu::always_inline]] inline Marks marks_avx2(const char *p)
{
	using namespace classes_of;
	const __m256i fl = table(first_low), fh = table(first_high), sl = table(second_low),
	              sh = table(second_high);
	Marks m{0, 0, 0, 0};
	for (int k = 0; k < 64; k += 32) {
		__m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + k));
		__m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + k + 1));
		__m256i first = classes(v, fl, fh), second = classes(next, sl, sh);
		__m256i blanks = _mm256_and_si256(first, _mm256_set1_epi8(char(blank)));
		__m256i stop = _mm256_or_si256(_mm256_or_si256(eq(v, 0), eq(v, '{')), eq(v, ':'));
		m.newline |= uint64_t(uint32_t(_mm256_movemask_epi8(eq(v, '\n')))) << k;
		m.blank |= nonzero(blanks) << k;
		m.lead |= nonzero(_mm256_and_si256(first, second)) << k;
		m.stop |= uint64_t(uint32_t(_mm256_movemask_epi8(stop))) << k;
	}
	return m;
}
#endif

// A line that the block scan of pass 2 picks out for convert_piece.
struct Pick {
	std::size_t from; // its first byte in the input's bytes
	int raw;          // its length, newline included
	int lead;         // its first significant position, -1 when not known
	bool stopped;     // whether it may hold a zero byte, "{" or ":"
	long line;        // its line number
};

// Blocks are scanned in runs of at most this many, and the lines picked
// from a run are converted behind it, so that the scan itself calls
// nothing and keeps its constants in registers.
constexpr int run_blocks = 32;
// A picked line has a byte besides its newline, but the first line to end
// in a block may have begun in the block before.
constexpr int max_picks = run_blocks * 33;
std::array<Pick, max_picks> picks;

// sum = a + b + carry; returns the carry out of it.
inline bool add_with_carry(uint64_t a, uint64_t b, bool carry, uint64_t &sum)
{
#if defined(__x86_64__) && defined(__GNUC__)
	unsigned long long s;
	bool out = __builtin_ia32_addcarryx_u64(carry, a, b, &s);
	sum = s;
	return out;
#else
	uint64_t s1;
	bool c1 = __builtin_add_overflow(a, b, &s1);
	bool c2 = __builtin_add_overflow(s1, uint64_t(carry), &sum);
	return c1 || c2;
#endif
}

// Where the block scan of pass 2 stands: the next block, and what runs
// on from one block into the next: a line start at its first byte, a
// line's leading blanks, a line already picked out, and the first
// non-blanks of the block before.
struct Scan {
	std::size_t b;          // the next block
	std::size_t line_start; // start of the first line not wholly scanned
	long line;              // its number
	uint64_t start_carry = 1, first_before = 0;
	bool blank_carry = false, pick_carry = false, stop_carry = false;
	bool more = true; // false once the scan has stopped for good
};

// Scans a run of at most run_blocks blocks and records in picks the lines
// that go to convert_piece: those whose first non-blank is a lead
// character or that hold a stop character; every other line is a comment
// or a statement that the conversion copies unchanged. Stops for good at
// the end of the whole blocks at hand and at a line longer than a piece.
// Returns the number of picks. The scan runs in a function of its own,
// calling nothing, so that its constants and state stay in registers.
template <class Find>
[[gnu::always_inline]] inline int scan_run(const char *data, std::size_t end, Scan &sc,
                                           Find &&marks)
{
	std::size_t b = sc.b, line_start = sc.line_start;
	long line = sc.line;
	uint64_t start_carry = sc.start_carry, first_before = sc.first_before;
	bool blank_carry = sc.blank_carry, pick_carry = sc.pick_carry, stop_carry = sc.stop_carry;
	int n = 0;
	// A block is scanned while the byte behind it lies at hand too.
	std::size_t stop = b + run_blocks * 64, last = end > 64 ? end - 64 : 0;
	if (last < stop) {
		stop = std::max(b, last);
		sc.more = false;
	}
	for (; b < stop; b += 64) {
		Marks m = marks(data + b);
		uint64_t nl = m.newline;
		if (too_long(line_start, b, nl)) {
			sc.more = false;
			break;
		}
		uint64_t starts = nl << 1 | start_carry;
		start_carry = nl >> 63;
		// Adding a line's start bit to its run of leading blanks carries
		// it to the line's first non-blank, or to its newline.
		uint64_t leading = m.blank & ~nl, sum;
		blank_carry = __builtin_add_overflow(leading, starts | uint64_t(blank_carry), &sum);
		uint64_t first = sum & ~leading;
		// Adding the events of a line to the bits of its characters
		// carries them to its newline.
		uint64_t events = (first & m.lead) | m.stop, s2, s3;
		pick_carry = add_with_carry(~nl, events, pick_carry, s2);
		// The same for the stop characters alone.
		stop_carry = add_with_carry(~nl, m.stop, stop_carry, s3);
		for (uint64_t picked = s2 & nl; picked; picked &= picked - 1) {
			int e = __builtin_ctzll(picked);
			uint64_t before = nl & ((uint64_t(1) << e) - 1);
			std::size_t from = before ? after_last(b, before) : line_start;
			// Its first non-blank, from this block's first bits or, for
			// a line begun in the block before, from those.
			int lead = -1;
			if (from >= b) {
				lead = __builtin_ctzll(first >> (from - b)); // first has bit e
			} else if (from + 64 >= b) {
				uint64_t f = first_before >> (from + 64 - b);
				lead =
				    f ? __builtin_ctzll(f) : int(b - from) + __builtin_ctzll(first);
			}
			picks[n++] = {from, int(b + std::size_t(e) + 1 - from), lead,
			              bool(s3 >> e & 1), line + count_bits(before)};
		}
		first_before = first;
		if (nl) {
			line += count_bits(nl);
			line_start = after_last(b, nl);
		}
	}
	sc.b = b;
	sc.line_start = line_start;
	sc.line = line;
	sc.start_carry = start_carry;
	sc.first_before = first_before;
	sc.blank_carry = blank_carry;
	sc.pick_carry = pick_carry;
	sc.stop_carry = stop_carry;
	return n;
}

int scan_run_plain(const char *data, std::size_t end, Scan &sc)
{
	return scan_run(data, end, sc, marks_of);
}

#if defined(LOOPLAB_AVX2)
[[gnu::target(LOOPLAB_AVX2_TARGET), gnu::noinline]] int scan_run_avx2(const char *data,
                                                                      std::size_t end, Scan &sc)
{
	return scan_run(data, end, sc, marks_avx2);
}
#endif

// Pass 2 over whole 64-byte blocks from in.pos, a line start, while they
// lie in the bytes at hand; leaves in.pos at the start of the first line
// not wholly done. The lines picked from each run of blocks go to
// convert_piece; the others go out with their neighbours as one run of
// input.
template <class Scanner>
[[gnu::always_inline]] inline void convert_blocks(Input &in, Scanner &&scan)
{
	const char *data = in.data;
	Scan sc;
	sc.b = sc.line_start = in.pos;
	sc.line = line_no;
	std::size_t run = in.pos;
	while (sc.more && !out_failed) {
		int n = scan(data, in.end, sc);
		for (int k = 0; k < n && !out_failed; k++) {
			const Pick &pk = picks[k];
			if (pk.from > run)
				put_span(data + run, pk.from - run);
			convert_piece(in, data + pk.from, pk.raw, pk.line, pk.stopped, pk.lead);
			run = pk.from + std::size_t(pk.raw);
		}
	}
	if (sc.line_start > run)
		put_span(data + run, sc.line_start - run);
	in.pos = sc.line_start;
	line_no = sc.line;
}

void convert_blocks_plain(Input &in) { convert_blocks(in, scan_run_plain); }

#if defined(LOOPLAB_AVX2)
[[gnu::target(LOOPLAB_AVX2_TARGET), gnu::flatten]] void convert_blocks_avx2(Input &in)
{
	convert_blocks(in, scan_run_avx2);
}
#endif

void convert_blocks(Input &in)
{
#if defined(LOOPLAB_AVX2)
	if (use_avx2) {
		convert_blocks_avx2(in);
		return;
	}
#endif
	convert_blocks_plain(in);
}

} // namespace

bool read_piece(Input &in, const char *&text, int &raw)
{
	if (in.fd >= 0 && in.end - in.pos < std::size_t(max_piece) && !in.at_eof)
		fill(in);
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
	auto any_at = [&](int at) {
		__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
		return _mm_movemask_epi8(quotes_or_bangs(v)) != 0;
	};
	for (; j + 16 <= b; j += 16)
		if (any_at(j))
			break;
	// The last sixteen before the brace cover what the steps left over.
	if (j + 16 > b && b - k >= 16 && !any_at(b - 16))
		return b;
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

void say_line(const char *before, long n, const char *after)
{
	std::array<char, 128> text;
	std::size_t a = std::strlen(before), c = std::strlen(after);
	if (a + c + 20 > text.size()) {
		std::fprintf(msg_out, "%s%ld%s", before, n, after);
		return;
	}
	std::memcpy(text.data(), before, a);
	char digits[20];
	int d = 0;
	unsigned long v = n < 0 ? 0 - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
	do
		digits[d++] = char('0' + v % 10);
	while ((v /= 10) != 0);
	if (n < 0)
		text[a++] = '-';
	while (d > 0)
		text[a++] = digits[--d];
	std::memcpy(text.data() + a, after, c);
	say_text(text.data(), a + c);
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
	line_no = 1;
	pick_labels(in);
	if (in.failed)
		return false;
	rewind(in);
	start_loops();
	line_no = 1;
	bool more = true;
	while (more && !out_failed) {
		if (read_by_blocks)
			convert_blocks(in);
		more = take_pieces(in, block_room, [&](const char *p, int raw, long line) {
			convert_piece(in, p, raw, line, true, -1);
			return !out_failed;
		});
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
