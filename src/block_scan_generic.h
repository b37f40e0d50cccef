// The block scan written once. Each target's file includes this inside a
// namespace of its own, after its Bytes: 64 bytes with
//   Bytes::load(p)          the 64 bytes at p
//   x == c, x | c           bytes equal to c; each byte or'ed with c
//   x & y, x | y            bytewise
//   x.in(lo, n)             bytes from lo to lo + n
//   x.bits()                one bit per byte that is set, byte 0 lowest
//   Bytes::looks_up         whether the target looks bytes up in a table:
//   x.looked_up(t)          for each byte, the byte of t at its low four bits
//   x == y                  bytes equal to those of y
// Everything here is compiled for that target alone, so this file includes
// nothing; its includers bring <array>, block_scan.h, keywords.h and line_rules.h
// first. The entry points at its end are what block_scan.cpp calls for the
// target; they stay out of line (the whole program is optimized at once),
// so that a caller that has all it calls inlined does not take them in.

namespace {

// What the scans need to know of the 64 bytes of a block, one bit per byte.
struct Block {
	uint64_t newline; // "\n"
	uint64_t blank;   // TAB to CR and SPACE, exactly the blanks that are
	                  // passed over to a line's first significant character
	uint64_t digit;   // "0" to "9"
	uint64_t stop;    // a zero byte, "{", ":" or ";" (for --f77 "!" too): its
	                  // line is looked at
	uint64_t tab;     // TAB
	uint64_t mark;    // "C", "c", "*" or "!": in column 1, a comment line
	uint64_t cl;      // "CL" in either case, as in INCLUDE (pass 1)
	uint64_t xy;      // for --f77: what picks an IF line: an X or Y in either
	                  // case (of EXIT or CYCLE), for the survey a digit too
	                  // (of a label jumped to)
	uint64_t lead;    // where the first two letters tell a lead (pairs_tell):
	                  // what may begin one (pair_leads)
};

template <Picking how> constexpr bool pairs_tell();
template <Picking how>
[[gnu::always_inline]] inline uint64_t pair_leads(const char *p, Bytes v, Bytes f, Bytes digit);

// A set of bytes of which no two have the same low four bits, as a table
// for looked_up: each at its low four bits, and at every other place a
// byte whose low four bits are not the place's, which no byte equals.
constexpr std::array<char, 16> nibble_table(const char *set, int n)
{
	std::array<char, 16> t{};
	for (int x = 0; x < 16; x++)
		t[std::size_t(x)] = char(x ^ 1);
	for (int k = 0; k < n; k++)
		t[std::size_t(set[k] & 15)] = set[k];
	return t;
}
constexpr char blank_set[] = {'\t', '\n', '\v', '\f', '\r', ' '};
constexpr std::array<char, 16> blank_table = nibble_table(blank_set, 6);
// The stops but "{", whose low four bits are those of ";", and for --f77 a
// "!" too.
constexpr char stop_set[] = {'\0', ':', ';', '!'};
constexpr std::array<char, 16> stop_table = nibble_table(stop_set, 3);
constexpr std::array<char, 16> stop_table77 = nibble_table(stop_set, 4);

// The blanks of v: TAB to CR and SPACE. (A template, so that a target
// that looks nothing up needs no looked_up.)
template <class B> [[gnu::always_inline]] inline B blanks_of(B v)
{
	if constexpr (B::looks_up)
		return v == v.looked_up(blank_table);
	else
		return v.in('\t', 4) | (v == ' ');
}

// The stops of v: a zero byte, "{", ":" or ";", for --f77 (bang) a "!" too.
template <bool bang, class B> [[gnu::always_inline]] inline B stops_of(B v)
{
	if constexpr (B::looks_up) {
		return (v == v.looked_up(bang ? stop_table77 : stop_table)) | (v == '{');
	} else {
		B stop = ((v == 0) | (v == '{')) | ((v == ':') | (v == ';'));
		return bang ? stop | (v == '!') : stop;
	}
}

// The block at p for pass 1: its newlines, digits and CL; the byte behind
// it is read too.
[[gnu::always_inline]] inline Block classify_fields(const char *p)
{
	Bytes v = Bytes::load(p), behind = Bytes::load(p + 1);
	Block b{};
	b.newline = (v == '\n').bits();
	b.digit = v.in('0', 9).bits();
	b.cl = (((v | 0x20) == 'c') & ((behind | 0x20) == 'l')).bits();
	return b;
}

// The block at p for pass 2, or for the survey of --f77. What the first
// non-blank of each line may begin is told line by line, by leads (there
// are few lines to a block).
template <Picking how> [[gnu::always_inline]] inline Block classify(const char *p)
{
	Bytes v = Bytes::load(p);
	Bytes folded = v | 0x20;
	Bytes digit = v.in('0', 9), bang = v == '!';
	Block b;
	b.newline = (v == '\n').bits();
	b.blank = blanks_of(v).bits();
	b.digit = digit.bits();
	b.stop = stops_of<how != Picking::plain>(v).bits();
	b.tab = (v == '\t').bits();
	b.mark = ((folded == 'c') | ((v == '*') | bang)).bits();
	b.cl = 0;
	b.lead = 0;
	if constexpr (pairs_tell<how>())
		b.lead = pair_leads<how>(p, v, folded, digit);
	if constexpr (how == Picking::plain) {
		b.xy = 0;
	} else {
		Bytes xy = (folded == 'x') | (folded == 'y');
		b.xy = (how == Picking::survey ? xy | digit : xy).bits();
	}
	return b;
}

// What a line's first non-blank and the character behind it may begin, in
// the keywords of the table that the pass reads, those that matter with no
// label: firsts for the first, seconds for the second. A label's digit,
// "*" (a comment line, written with C) and "#" (a preprocessor line) are
// leads of every pass: any_lead.
constexpr Keywords any_lead = Keywords(1u << 15);

// The keywords of the table that the pass reads, those of which when
// asks.
constexpr Keywords read_by(Picking how, Which which = Which::all)
{
	uint8_t readers = how == Picking::plain ? by_default : how == Picking::survey ? by_survey : by_f77;
	Keywords k = keywords_of(readers, which);
	return how == Picking::f77 ? Keywords(k & ~construct_keywords) : k;
}

constexpr std::array<Keywords, 256> make_firsts(Picking how)
{
	std::array<Keywords, 256> t{};
	Keywords mine = read_by(how, Which::unlabelled_too);
	for (int c = 0; c < 256; c++) {
		if ((c >= '0' && c <= '9') || c == '*' || c == '#')
			t[std::size_t(c)] = any_lead;
		else if (!(c == ' ' || (c >= '\t' && c <= '\r')))
			t[std::size_t(c)] = Keywords(letter_at[0][std::size_t(c)] & mine);
	}
	return t;
}
template <Picking how> constexpr std::array<Keywords, 256> firsts = make_firsts(how);

constexpr std::array<Keywords, 256> make_seconds()
{
	std::array<Keywords, 256> t{};
	for (int c = 0; c < 256; c++)
		t[std::size_t(c)] = Keywords(letter_at[1][std::size_t(c)] | any_lead);
	return t;
}
constexpr std::array<Keywords, 256> seconds = make_seconds();

// Whether a keyword of the table that the pass reads begins END I: else
// END IF and ENDIF are no lead.
constexpr bool reads_end_i(Picking how)
{
	for (int k = 0; k < n_keywords; k++) {
		const char *w = keywords[k].word;
		if ((read_by(how) >> k & 1) && w[0] == 'E' && w[1] == 'N' &&
		    w[2] == 'D' && w[3] == 'I')
			return true;
	}
	return false;
}

// Whether a keyword of the table that the pass reads begins with C: else
// no C that begins a line (a comment line) is a lead anyway.
constexpr bool reads_c(Picking how)
{
	for (int k = 0; k < n_keywords; k++)
		if ((read_by(how) >> k & 1) && keywords[k].word[0] == 'C')
			return true;
	return false;
}

// thirds[c]: the keywords whose lead is two letters or fewer, or whose
// third letter is c, in either case; for a blank, all of them. Whether a
// keyword of the pass outside END is told from another word by its third
// letter (CASE from CALL): only then is that letter looked at.
constexpr std::array<Keywords, 256> make_thirds()
{
	std::array<Keywords, 256> t{};
	for (int c = 0; c < 256; c++) {
		t[std::size_t(c)] = any_lead;
		int upper = c >= 'a' && c <= 'z' ? c - 32 : c;
		for (int k = 0; k < n_keywords; k++)
			if (keywords[k].lead <= 2 || c == ' ' || (c >= '\t' && c <= '\r') ||
			    keywords[k].word[2] == upper)
				t[std::size_t(c)] |= Keywords(1u << k);
	}
	return t;
}
constexpr std::array<Keywords, 256> thirds = make_thirds();

constexpr bool reads_thirds(Picking how)
{
	for (int k = 0; k < n_keywords; k++) {
		const char *w = keywords[k].word;
		if ((read_by(how) >> k & 1) && keywords[k].lead > 2 &&
		    !(w[0] == 'E' && w[1] == 'N'))
			return true;
	}
	return false;
}

// The bytes of a block (folded: in lower case where letters; next: the
// bytes behind them, folded; blank_next: whether those are blanks) that,
// with the byte behind, may begin keyword k of the table or a later one
// that the pass reads with no label: its first two letters, or its first
// and a blank. acc holds the bytes found so far.
template <Picking how, int k>
[[gnu::always_inline]] inline Bytes keyword_pairs(Bytes acc, Bytes folded, Bytes next,
                                                  Bytes blank_next)
{
	if constexpr (k == n_keywords) {
		return acc;
	} else {
		constexpr Keywords mine = read_by(how, Which::unlabelled_too);
		if constexpr (mine >> k & 1) {
			constexpr char first = char(keywords[k].word[0] | 0x20);
			constexpr char second = char(keywords[k].word[1] | 0x20);
			acc = acc | ((folded == first) & ((next == second) | blank_next));
		}
		return keyword_pairs<how, k + 1>(acc, folded, next, blank_next);
	}
}

// Whether the first two letters tell a lead (no guarded keyword, none told
// by its third letter or beginning with C, none that END I begins).
template <Picking how> constexpr bool pairs_tell()
{
	return !reads_thirds(how) && read_by(how, Which::guarded) == 0 &&
	       !reads_c(how) && !reads_end_i(how);
}

// Whether the first letters of the keywords of the table that the pass
// reads with no label differ in their low four bits, and those of one
// first letter in nothing of their second: then a keyword's first two
// letters are looked up by its first (pair_tables).
template <Picking how> constexpr bool pairs_looked_up()
{
	constexpr Keywords mine = read_by(how, Which::unlabelled_too);
	for (int j = 0; j < n_keywords; j++)
		for (int k = 0; k < n_keywords; k++) {
			const char *a = keywords[j].word, *b = keywords[k].word;
			if ((mine >> j & 1) && (mine >> k & 1) && j != k && (a[0] & 15) == (b[0] & 15) &&
			    (a[0] != b[0] || a[1] != b[1]))
				return false;
		}
	return true;
}

// Where pairs_looked_up, the first letters (in lower case) at their low
// four bits, and their second letters there.
template <Picking how> constexpr std::array<char, 16> pair_table(int letter)
{
	constexpr Keywords mine = read_by(how, Which::unlabelled_too);
	char set[n_keywords] = {};
	int n = 0;
	for (int k = 0; k < n_keywords; k++)
		if (mine >> k & 1)
			set[n++] = char(keywords[k].word[0] | 0x20);
	std::array<char, 16> t = nibble_table(set, n);
	if (letter == 1)
		for (int k = 0; k < n_keywords; k++)
			if (mine >> k & 1)
				t[std::size_t(keywords[k].word[0] & 15)] = char(keywords[k].word[1] | 0x20);
	return t;
}
template <Picking how> constexpr std::array<char, 16> firsts_table = pair_table<how>(0);
template <Picking how> constexpr std::array<char, 16> seconds_table = pair_table<how>(1);

// The bytes (folded: in lower case where letters; f1, v1: the bytes behind
// them, folded and as they are) that, with the byte behind, may begin a
// keyword that the pass reads with no label, looked up where
// pairs_looked_up.
template <Picking how, class B> [[gnu::always_inline]] inline B pairs_by_lookup(B f, B f1, B v1)
{
	B first = f == f.looked_up(firsts_table<how>);
	return first & ((f1 == f.looked_up(seconds_table<how>)) | blanks_of(v1));
}

// Where pairs_tell, the bytes of the block at p (v, folded f, its digits)
// that may begin a lead, for the whole block at once: what firsts and
// seconds tell. (A branch a line
// costs more where most lines are leads: it is seldom foreseen.) END IF
// and ENDIF are leads here, which leads leaves out: the default mode's
// direct path copies them at once.
template <Picking how>
[[gnu::always_inline]] inline uint64_t pair_leads(const char *p, Bytes v, Bytes f, Bytes digit)
{
	Bytes v1 = Bytes::load(p + 1), f1 = v1 | 0x20;
	Bytes any = digit | ((v == '*') | (v == '#'));
	if constexpr (Bytes::looks_up && pairs_looked_up<how>())
		return (any | pairs_by_lookup<how>(f, f1, v1)).bits();
	return keyword_pairs<how, 0>(any, f, f1, blanks_of(v1)).bits();
}

// The first non-blanks first of the block at p (starts: its line starts)
// that may begin what the pass acts on, into *lead, and a guarded keyword
// (IF), into *if_lead; not a C that begins a line (a comment line), nor
// the EN of END IF or ENDIF where nothing read begins so.
template <Picking how>
[[gnu::always_inline]] inline void leads(const char *p, uint64_t first, uint64_t starts,
                                         uint64_t *lead, uint64_t *if_lead)
{
	constexpr Keywords guarded = read_by(how, Which::guarded);
	uint64_t l = 0, i = 0;
	for (; first; first &= first - 1) {
		int e = __builtin_ctzll(first);
		const unsigned char *q = reinterpret_cast<const unsigned char *>(p + e);
		Keywords a = firsts<how>[q[0]];
		if (!a)
			continue;
		Keywords m = Keywords(a & seconds[q[1]]);
		if constexpr (reads_thirds(how))
			if (!(q[1] == ' ' || (q[1] >= '\t' && q[1] <= '\r')))
				m = Keywords(m & thirds[q[2]]);
		uint64_t bit = uint64_t(1) << e;
		if (m & ~guarded) {
			bool comment = reads_c(how) && (q[0] | 0x20) == 'c' && (starts & bit);
			bool end_if = !reads_end_i(how) && begins_end_if(p + e);
			if (!comment && !end_if)
				l |= bit;
		}
		if (m & guarded)
			i |= bit;
	}
	*lead = l;
	*if_lead = i;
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
// character in column 6 and no comment mark in column 1, or a TAB in
// columns 1 to 6 and a digit behind it. The statement's initial line must be judged whole, as its first
// letters may be a keyword or a construct name that the continuation line
// completes.
// (For the whole block at once: whether a line goes on is a branch that
// would seldom be foreseen, line by line.)
[[gnu::always_inline]] inline uint64_t lines_that_may_go_on(const Block &m, const Block &next)
{
	// (Looked for only in blocks with a TAB.)
	uint64_t tab_digit = 0;
	if (m.tab | next.tab)
		for (int k = 1; k <= 6; k++)
			tab_digit |= ahead(m.tab, next.tab, k) & ahead(m.digit, next.digit, k + 1);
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
	// A block is scanned while the block behind it and the four bytes
	// behind that, which a line's lead reads, lie at hand too.
	constexpr std::size_t reach = 132;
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
		uint64_t lead, if_lead;
		if constexpr (pairs_tell<how>()) {
			lead = first & m.lead;
			if_lead = 0;
		} else {
			leads<how>(data + b, first, starts, &lead, &if_lead);
		}
		uint64_t events = lead | m.stop, s2, s3;
		pick_carry = add_with_carry(~nl, events, pick_carry, s2);
		// The same for the stop characters alone.
		stop_carry = add_with_carry(~nl, m.stop, stop_carry, s3);
		uint64_t go_on = lines_that_may_go_on(m, next), picked = (s2 & nl) | go_on;
		if (f77) {
			// An IF line, with what picks it.
			uint64_t s4, s5;
			if_carry = add_with_carry(~nl, if_lead, if_carry, s4);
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
			              bool(s3 >> e & 1), line + count_bits(before), bool(go_on >> e & 1)};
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
	// classify_fields() reads the byte behind its block too.
	if (!fs.started) {
		fs.started = true;
		if (end - b < 129) {
			fs.more = false;
			return 0;
		}
		Block m = classify_fields(data + b);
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
		Block next = classify_fields(data + b + 64);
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

} // namespace

[[gnu::noinline]] int scan_lines(const char *data, std::size_t end, LineScan &sc, Pick *picks)
{
	return pick_lines<Picking::plain>(data, end, sc, picks);
}

[[gnu::noinline]] int scan_lines77(const char *data, std::size_t end, LineScan &sc, Pick *picks)
{
	return pick_lines<Picking::f77>(data, end, sc, picks);
}

[[gnu::noinline]] int scan_lines77_named(const char *data, std::size_t end, LineScan &sc, Pick *picks)
{
	return pick_lines<Picking::f77_named>(data, end, sc, picks);
}

[[gnu::noinline]] int scan_survey77(const char *data, std::size_t end, LineScan &sc, Pick *picks)
{
	return pick_lines<Picking::survey>(data, end, sc, picks);
}

int scan_fields(const char *data, std::size_t end, FieldScan &fs, uint16_t *fields,
                std::size_t *run, uint16_t *hints, int *n_hints)
{
	return find_label_fields(data, end, fs, fields, run, hints, n_hints);
}
