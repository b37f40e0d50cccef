// The block scan written once. Each target's file includes this inside a
// namespace of its own, after its Bytes: 64 bytes with
//   Bytes::load(p)          the 64 bytes at p
//   x == c, x | c           bytes equal to c; each byte or'ed with c
//   x & y, x | y            bytewise
//   x.in(lo, n)             bytes from lo to lo + n
//   x.bits()                one bit per byte that is set, byte 0 lowest
// Everything here is compiled for that target alone, so this file includes
// nothing; its includers bring block_scan.h and line_rules.h first. The
// entry points at its end are what block_scan.cpp calls for the target.

namespace {

// What the scans need to know of the 64 bytes of a block, one bit per byte.
struct Block {
	uint64_t newline; // "\n"
	uint64_t blank;   // TAB to CR and SPACE, exactly the blanks that are
	                  // passed over to a line's first significant character
	uint64_t digit;   // "0" to "9"
	uint64_t lead;    // as a line's first non-blank, it may begin what the
	                  // conversion acts on: a digit, "*", "#", or DO, EN, SU
	                  // or FU in either case, or D, E, S or F and a blank
	uint64_t stop;    // a zero byte, "{", ":" or ";": its line is looked at
	uint64_t tab;     // TAB
	uint64_t mark;    // "C", "c", "*" or "!": in column 1, a comment line
	uint64_t cl;      // "CL" in either case, as in INCLUDE
	uint64_t c;       // "C" in either case
	uint64_t if_lead = 0; // for --f77: as a line's first non-blank, it may
	                      // begin IF
	uint64_t xy = 0;      // for --f77: what picks an IF line: "X" or "Y" in
	                      // either case (for the survey, or a digit)
};

// The block at p; the byte behind it is read too (for --f77, the four
// behind it). For --f77 a line is picked for a "!" in it too, and for CY
// or EX (or C and a blank) as its first non-blank: CYCLE and EXIT; but not
// for the EN of END IF or ENDIF, which nothing can make a loop statement.
// IF (or I and a blank) stands apart, in if_lead: its line is picked only
// where an X or Y stands in it (xy), of EXIT or CYCLE, or for the survey
// a digit, of a label jumped to. The survey picks GO (or G and a blank)
// too, for the jumps it notes.
template <Picking how> [[gnu::always_inline]] inline Block classify(const char *p)
{
	constexpr bool f77 = how != Picking::plain;
	Bytes v = Bytes::load(p), behind = Bytes::load(p + 1);
	Bytes folded = v | 0x20, next = behind | 0x20;
	Bytes digit = v.in('0', 9);
	Bytes d = folded == 'd', e = folded == 'e', sf = (folded == 's') | (folded == 'f');
	// Blanks inside a keyword mean nothing: its first letter and a blank
	// may begin one too.
	Bytes blank_behind = behind.in('\t', 4) | (behind == ' ');
	uint64_t end_ifs = 0;
	Bytes word = (((d & (next == 'o')) | (e & (next == 'n'))) | (sf & (next == 'u'))) |
	             (((d | e) | sf) & blank_behind);
	Block b;
	if (f77) {
		Bytes c = folded == 'c', i = folded == 'i';
		word = word | ((c & (next == 'y')) | (e & (next == 'x'))) | (c & blank_behind);
		if (how == Picking::survey) {
			Bytes g = folded == 'g';
			word = word | (g & (blank_behind | (next == 'o')));
		}
		b.if_lead = (i & (blank_behind | (next == 'f'))).bits();
		Bytes xy = (folded == 'x') | (folded == 'y');
		b.xy = (how == Picking::survey ? xy | digit : xy).bits();
		Bytes third = Bytes::load(p + 2) | 0x20, fourth = Bytes::load(p + 3),
		      fifth = Bytes::load(p + 4) | 0x20;
		Bytes end_if = (e & (next == 'n')) & ((third == 'd') & (((fourth | 0x20) == 'i') |
		                                                       ((fourth == ' ') & (fifth == 'i'))));
		end_ifs = end_if.bits();
	}
	b.newline = (v == '\n').bits();
	b.blank = (v.in('\t', 4) | (v == ' ')).bits();
	b.digit = digit.bits();
	b.lead = ((word | digit) | ((v == '*') | (v == '#'))).bits() & ~end_ifs;
	b.stop = (((v == 0) | (v == '{')) | ((v == ':') | (v == ';'))).bits();
	if (f77)
		b.stop |= (v == '!').bits();
	b.tab = (v == '\t').bits();
	b.mark = ((folded == 'c') | ((v == '*') | (v == '!'))).bits();
	b.cl = ((folded == 'c') & (next == 'l')).bits();
	b.c = (folded == 'c').bits();
	return b;
}

// The number of bits set in x.
[[gnu::always_inline]] inline int count_bits(uint64_t x)
{
#if defined(__GNUC__)
	// One instruction where the target has it.
	return __builtin_popcountll(x);
#else
	x = x - ((x >> 1) & 0x5555555555555555ULL);
	x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
	return int((((x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL) * 0x0101010101010101ULL) >> 56);
#endif
}

// Position just behind the last newline of the 64-byte block at b whose
// newlines nl are not none.
[[gnu::always_inline]] inline std::size_t after_last(std::size_t b, uint64_t nl)
{
	return b + 64 - std::size_t(__builtin_clzll(nl));
}

// Whether the line that starts at line_start, not ended before the block
// at b whose newlines are nl, is longer than a piece: then its pieces must
// be read one by one, as each counts as a line.
[[gnu::always_inline]] inline bool too_long(std::size_t line_start, std::size_t b, uint64_t nl)
{
	// Most lines begin so near the block that even its end is in reach.
	if (b + 64 - line_start < std::size_t(max_piece))
		return false;
	std::size_t first = nl ? b + std::size_t(__builtin_ctzll(nl)) : b + 64;
	return first - line_start >= std::size_t(max_piece);
}

// sum = a + b + carry; returns the carry out of it.
[[gnu::always_inline]] inline bool add_with_carry(uint64_t a, uint64_t b, bool carry, uint64_t &sum)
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

// The bits k places on from those of the block at, with the next block's
// shifted in behind.
[[gnu::always_inline]] inline uint64_t ahead(uint64_t at, uint64_t next, int k)
{
	return at >> k | next << (64 - k);
}

// The newlines of the block m, followed by next, behind which a line may
// begin that continues the statement before it: one with a significant
// character in column 6 and no comment mark in column 1, or a TAB and a
// digit. The statement's initial line must be judged whole, as its first
// letters may be a keyword or a construct name that the continuation line
// completes.
[[gnu::always_inline]] inline uint64_t before_continuation(const Block &m, const Block &next)
{
	uint64_t tab_digit = ahead(m.tab, next.tab, 1) & ahead(m.digit, next.digit, 2);
	uint64_t column6 = ~ahead(m.blank, next.blank, 6) & ~ahead(m.mark, next.mark, 1);
	return m.newline & (column6 | tab_digit);
}

template <Picking how> int pick_lines(const char *data, std::size_t end, LineScan &sc, Pick *picks)
{
	constexpr bool f77 = how != Picking::plain;
	std::size_t b = sc.b, line_start = sc.line_start;
	long line = sc.line;
	uint64_t start_carry = sc.start_carry, first_before = sc.first_before;
	bool blank_carry = sc.blank_carry, pick_carry = sc.pick_carry, stop_carry = sc.stop_carry;
	bool if_carry = sc.if_carry, xy_carry = sc.xy_carry;
	int n = 0;
	// A block is scanned while the block behind it and the byte behind
	// that (for --f77, the four behind that) lie at hand too.
	constexpr std::size_t reach = f77 ? 132 : 128;
	std::size_t stop = b + run_blocks * 64, last = end > reach ? end - reach : 0;
	if (last < stop) {
		stop = last > b ? last : b;
		sc.more = false;
	}
	Block next = b < stop ? classify<how>(data + b) : Block{};
	for (; b < stop; b += 64) {
		Block m = next;
		next = classify<how>(data + b + 64);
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
		// (For --f77, a C that begins a line begins a comment line, no
		// CYCLE.)
		uint64_t lead = f77 ? m.lead & ~(starts & m.c) : m.lead;
		uint64_t events = (first & lead) | m.stop, s2, s3;
		pick_carry = add_with_carry(~nl, events, pick_carry, s2);
		// The same for the stop characters alone.
		stop_carry = add_with_carry(~nl, m.stop, stop_carry, s3);
		uint64_t continued = before_continuation(m, next), picked = (s2 & nl) | continued;
		if (f77) {
			// An IF line, with what picks it.
			uint64_t s4, s5;
			if_carry = add_with_carry(~nl, first & m.if_lead, if_carry, s4);
			xy_carry = add_with_carry(~nl, m.xy, xy_carry, s5);
			picked |= s4 & s5 & nl;
		}
		for (; picked; picked &= picked - 1) {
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
			              bool(s3 >> e & 1), line + count_bits(before), bool(continued >> e & 1)};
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
	sc.if_carry = if_carry;
	sc.xy_carry = xy_carry;
	return n;
}

int find_label_fields(const char *data, std::size_t end, FieldScan &fs, uint16_t *fields,
                      std::size_t *run, uint16_t *hints, int *n_hints)
{
	std::size_t b = fs.b, line_start = fs.line_start;
	*run = b;
	*n_hints = 0;
	// classify() reads the byte behind its block too.
	if (!fs.started) {
		fs.started = true;
		if (end - b < 129) {
			fs.more = false;
			return 0;
		}
		Block m = classify<Picking::plain>(data + b);
		fs.newline = m.newline;
		fs.digit = m.digit;
		fs.cl = m.cl;
	}
	uint64_t nl = fs.newline, digits = fs.digit, cl = fs.cl, start_carry = fs.start_carry;
	int n = 0, h = 0;
	for (std::size_t stop = b + run_blocks * 64; b < stop; b += 64) {
		if (b + 129 > end || too_long(line_start, b, nl)) {
			fs.more = false;
			break;
		}
		Block next = classify<Picking::plain>(data + b + 64);
		uint64_t starts = nl << 1 | start_carry;
		start_carry = nl >> 63;
		if (nl)
			line_start = after_last(b, nl);
		// Bytes with a digit at most four places on.
		uint64_t near = digits | digits >> 1, ahead = next.digit << 60;
		near |= near >> 2 | digits >> 4;
		ahead |= ahead << 1;
		near |= ahead | ahead << 2;
		for (uint64_t c = starts & near; c; c &= c - 1)
			fields[n++] = uint16_t(b - *run + std::size_t(__builtin_ctzll(c)));
		for (; cl; cl &= cl - 1)
			hints[h++] = uint16_t(b - *run + std::size_t(__builtin_ctzll(cl)));
		nl = next.newline;
		digits = next.digit;
		cl = next.cl;
	}
	fs.b = b;
	fs.line_start = line_start;
	fs.newline = nl;
	fs.digit = digits;
	fs.cl = cl;
	fs.start_carry = start_carry;
	*n_hints = h;
	return n;
}

// Bytes of v that are a quote, a "!" or an H in either case: before a "{",
// only these can keep it from starting a remark.
[[gnu::always_inline]] inline Bytes constant_marks(Bytes v)
{
	return (((v == '\'') | (v == '"')) | (v == '!')) | ((v | 0x20) == 'h');
}

inline Stops short_stops(const char *p, int raw)
{
	Bytes v = Bytes::load(p);
	uint64_t in_piece = raw == 64 ? ~uint64_t(0) : (uint64_t(1) << raw) - 1;
	uint64_t zero = (v == 0).bits() & in_piece, braces = (v == '{').bits() & in_piece;
	int cut = -1;
	if (braces) {
		uint64_t before = (braces & (0 - braces)) - 1;
		if (!(constant_marks(v).bits() & before))
			cut = __builtin_ctzll(braces);
	}
	return {zero ? __builtin_ctzll(zero) : raw, braces != 0,
	        (((v == ':') | (v == ';')).bits() & in_piece) != 0, cut};
}

inline int constant_mark_from(const char *p, int from, int to)
{
	int j = from;
	for (; j + 64 <= to; j += 64)
		if (uint64_t q = constant_marks(Bytes::load(p + j)).bits())
			return j + __builtin_ctzll(q);
	for (; j < to; j++)
		if (p[j] == '\'' || p[j] == '"' || p[j] == '!' || (p[j] | 0x20) == 'h')
			return j;
	return to;
}

} // namespace

int scan_lines(const char *data, std::size_t end, LineScan &sc, Pick *picks)
{
	return pick_lines<Picking::plain>(data, end, sc, picks);
}

int scan_lines77(const char *data, std::size_t end, LineScan &sc, Pick *picks)
{
	return pick_lines<Picking::f77>(data, end, sc, picks);
}

int scan_survey77(const char *data, std::size_t end, LineScan &sc, Pick *picks)
{
	return pick_lines<Picking::survey>(data, end, sc, picks);
}

int scan_fields(const char *data, std::size_t end, FieldScan &fs, uint16_t *fields,
                std::size_t *run, uint16_t *hints, int *n_hints)
{
	return find_label_fields(data, end, fs, fields, run, hints, n_hints);
}

Stops stops_in(const char *p, int raw) { return short_stops(p, raw); }

int constant_mark(const char *p, int from, int to) { return constant_mark_from(p, from, to); }
