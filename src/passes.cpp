#include "passes.h"

#include <array>
#include <cstring>
#include <memory>

#include "comment_runs.h"
#include "f77/loops77.h"
#include "f77/survey.h"
#include "keywords.h"
#include "labels.h"
#include "line_rules.h"
#include "long_lines.h"
#include "loops.h"
#include "mark_cuts.h"
#include "output.h"
#include "rewrite.h"
#include "statements.h"

namespace looplab {

namespace {

// The state of pass 2 over one input.
struct Pass2 {
	const Input *in;
	bool f77; // every loop in Fortran 77 form
	// The current piece when it goes through the line buffer: at most
	// max_piece characters and a zero.
	std::array<char, max_piece + 1> buf;
	int16_t len;
	// Of the bytes behind the piece that the last rewrite took, those that
	// are the rest of its line, longer than a piece: for the pass to write
	// as the rest of a line before the rewrite's comment lines.
	std::size_t line_rest;
	// The rest of a line longer than a piece, while its pieces come.
	LongLine rest;
	// The lines picked from one run of blocks.
	std::array<Pick, max_picks> picks;
	// The loops of the default conversion, and of --f77.
	Loops loops;
	Loops77 loops77;
};

// The lines that wait for the end of the line just converted, longer
// than a piece.
Closing take_closing(Pass2 &ps)
{
	Closing &closing = ps.f77 ? ps.loops77.closing : ps.loops.closing;
	Closing c = closing;
	closing = Closing();
	return c;
}

// What a rewrite took behind its line; of that, what --f77 says is the
// rest of a line longer than a piece, for the pass to write.
std::size_t took(Pass2 &ps, bool f77, std::size_t taken)
{
	if (f77) {
		ps.line_rest = ps.loops77.line_rest;
		ps.loops77.line_rest = 0;
	}
	return taken;
}

// One piece of the input.
struct Piece {
	const char *text; // its first character
	int raw;          // characters the read took, newline included
	int len;          // characters before the first zero byte
	int cut = -1;     // where its remark begins when that is known, else -1
};

// The plain copy of a whole piece: unchanged when it holds no remark.
[[gnu::noinline]] void cut_copy(Piece pc)
{
	int cut = pc.cut >= 0 ? pc.cut : brace_cut_in(pc.text, pc.raw, 0);
	put_span(pc.text, std::size_t(cut));
	if (cut < pc.raw)
		put_text(line_end_of(pc.text, pc.raw));
}

// A comment line with "*" in column 1, written with a C there.
inline void put_star_comment(const char *p, int raw)
{
	put_char('C');
	put_span(p + 1, std::size_t(raw - 1));
}

inline void plain_copy(Piece pc, bool brace)
{
	if (brace)
		cut_copy(pc);
	else
		put_span(pc.text, std::size_t(pc.raw));
}

// Whether the statement of the piece pc from i holds nothing but a name
// (letters, digits, "_" and blanks) before its end, a remark or a "!":
// only such a one may become a keyword or a construct name on the next
// line.
bool name_only(Piece pc, int i)
{
	const char *p = pc.text;
	for (int j = i; j < pc.raw; j++) {
		char c = p[j];
		if (is_blank(c) || is_name_char(c))
			continue;
		return c == '{' || c == '!';
	}
	return true;
}

// Whether the loop conversion could do anything with a statement piece of
// raw characters, holding no zero byte, whose first significant position
// is i: whether it may be a routine start, a DO or END DO, a line with a
// statement label, one with a construct name or one of several statements
// (separator: it holds a ":" or a ";"), or one whose statement may go on
// onto the next line (may_go_on), where the rest of a keyword or a
// construct name may stand.
// When this says no, the conversion would copy the line unchanged and
// keep its state.
inline bool may_convert(Piece pc, int i, bool separator, bool may_go_on, const char *end)
{
	constexpr Keywords mine = keywords_of(by_default, Which::unlabelled_too);
	const char *p = pc.text;
	if (i >= pc.raw)
		return false;
	char c = p[i];
	if (is_digit(c)) // a label, or a 0 in column 6 that marks an initial line
		return i <= 4 || (i == 5 && p[5] == '0');
	if (!is_letter(c))
		return false;
	if (separator)
		return true;
	// A keyword of the conversion may begin here; blanks inside a keyword
	// mean nothing, and the line may end behind its first letter.
	Keywords begun = Keywords(letter_at[0][static_cast<unsigned char>(c)] & mine);
	if (begun && (i + 1 >= pc.raw || (begun & letter_at[1][static_cast<unsigned char>(p[i + 1])])))
		return true;
	// (Behind comment lines too, which the quick look at the next line
	// does not pass over.)
	return (may_go_on || may_be_comment_behind(pc.text, pc.raw, end)) && name_only(pc, i) &&
	       (may_go_on || goes_on(pc.text, pc.raw, end));
}

// The statement lines behind the piece pc that the conversion may read,
// and whether a continuation line may follow.
inline void look_behind(Source &src, const Input &in, Piece pc, bool may_go_on)
{
	src.after = pc.text + pc.raw;
	src.after_len = std::size_t(in.data + in.end - src.after);
	src.complete = in.at_eof;
	src.may_go_on = may_go_on;
}

// The piece pc, whole in the input's bytes, for the conversion to read.
inline Source input_source(const Input &in, Piece pc, bool brace, bool separator, long line,
                           bool may_go_on)
{
	Source src{pc.text, pc.raw, in.data + in.end, brace, separator, line};
	look_behind(src, in, pc, may_go_on);
	return src;
}

// Pass 2 for a piece cut short by a zero byte, which goes through buf.
// brace and separator tell whether it holds those. Returns the bytes behind the
// piece that the conversion has written.
[[gnu::always_inline]] inline std::size_t convert_in_buf(Pass2 &ps, bool f77, Piece pc, bool brace,
                                                         bool separator, long line, bool may_go_on)
{
	const Input &in = *ps.in;
	auto &buf = ps.buf;
	int16_t &len = ps.len;
	// A short piece well inside the bytes at hand is copied as one block.
	constexpr std::size_t block = 64;
	std::size_t at = std::size_t(pc.text - in.data);
	if (pc.len <= int(block) && at + block <= in.end)
		std::memcpy(buf.data(), pc.text, block);
	else
		std::memcpy(buf.data(), pc.text, std::size_t(pc.len));
	buf[pc.len] = 0;
	len = int16_t(pc.len);
	if (is_comment_mark(buf[0])) {
		if (buf[0] == '*')
			buf[0] = 'C';
		put(buf.data(), std::size_t(len));
		return 0;
	}
	int i = skip_blanks(buf.data(), len);
	if (kept_as_is(buf.data(), len, i)) {
		if (buf[0] == '#') {
			if (f77)
				preprocessor77(ps.loops77, buf.data(), len, line);
			else
				preprocessor(ps.loops, buf.data(), len, line);
		}
		if (f77 && buf[0] != '#')
			write_bang_line(buf.data(), len);
		else
			put(buf.data(), std::size_t(len));
		return 0;
	}
	Source src{buf.data(), len, buf.data() + buf.size(), brace, separator, line};
	look_behind(src, in, pc, may_go_on);
	std::size_t taken;
	if (f77 ? convert_line77(ps.loops77, src, i, &taken, false)
	        : convert_line(ps.loops, src, i, &taken, &ps.line_rest))
		return took(ps, f77, taken);
	int cut = brace ? continued_cut(in, pc.text, pc.raw) : -1;
	if (cut < 0) {
		copy_to_brace(src, 0);
	} else {
		// The zero byte, or the remark if it comes first, ends the text.
		put(buf.data(), std::size_t(cut < len ? cut : len));
		if (cut < len)
			put_text(src.end());
	}
	return 0;
}

// Whether a line of the block scan that holds no zero byte, "{", ":" or
// ";", and so ends with its newline, may be a plain DO or END DO of the
// default conversion: its first significant character, at first, is D or
// E (it is no comment line then).
inline bool may_be_direct(const char *p, bool stopped, int first)
{
	if (stopped || first < 0)
		return false;
	char lead = char(p[first] | 0x20);
	return lead == 'd' || lead == 'e';
}

// Such a line rewritten at once (convert_direct), or written as it is;
// false, having done nothing, when it is another one.
[[gnu::always_inline]] inline bool direct_piece(Pass2 &ps, const char *p, int raw, long line,
                                                int first, bool may_go_on)
{
	const Input &in = *ps.in;
	Source src = input_source(in, Piece{p, raw, raw}, false, false, line, may_go_on);
	Direct done = convert_direct(ps.loops, src, first);
	if (done == Direct::not_done)
		return false;
	if (done == Direct::unchanged)
		put_span(p, std::size_t(raw));
	return true;
}

// Whether a line of the block scan may go to --f77's line entry at once:
// one that holds no stop (so no "!" either) and that no continuation line
// follows right behind, whose first significant character, at first, is
// a letter behind blanks by column 66 (no comment line, no label).
inline bool may_be_direct77(const char *p, bool stopped, int first, bool may_go_on)
{
	return !stopped && !may_go_on && first > 0 && first < 66 && is_letter(p[first]);
}

// Such a line as convert_piece converts it in --f77; returns the bytes
// behind it that the conversion has written.
[[gnu::always_inline]] inline std::size_t direct_piece77(Pass2 &ps, const char *p, int raw,
                                                         long line, int first)
{
	const Input &in = *ps.in;
	before_line77(ps.loops77, line);
	Source src = input_source(in, Piece{p, raw, raw}, false, false, line, false);
	std::size_t taken = 0;
	if (!convert_line77(ps.loops77, src, first, &taken, true)) {
		put_span(p, std::size_t(raw));
		return 0;
	}
	taken = took(ps, true, taken);
	if (taken > 0)
		say_mark_cuts_behind(in, p, raw, taken, line);
	return taken;
}

// convert_piece once the lines that end loops before it are written.
// (A plain DO or END DO of the block scan has been tried at once.)
[[gnu::always_inline]] inline std::size_t convert_line_piece(Pass2 &ps, bool f77, const char *p, int raw,
                                                             long line, bool stopped, int first,
                                                             int may_go_on)
{
	const Input &in = *ps.in;
	Piece pc{p, raw, raw};
	if (may_go_on < 0)
		may_go_on = looplab::may_go_on(pc.text, pc.raw, in.data + in.end);
	bool brace = false, separator = false;
	if (stopped) {
		Stops st = stops_of(p, raw, p + 64 <= in.data + in.end);
		pc.len = st.len;
		pc.cut = st.cut;
		brace = st.brace;
		separator = st.separator;
	}
	if (pc.len < pc.raw)
		return convert_in_buf(ps, f77, pc, brace, separator, line, may_go_on > 0);
	if (p[0] == 'C' || p[0] == 'c') {
		put_span(p, std::size_t(raw));
		return 0;
	}
	if (p[0] == '*') {
		put_star_comment(p, raw);
		return 0;
	}
	int i = first >= 0 ? first : skip_blanks(p, raw);
	if (kept_as_is(p, raw, i)) {
		if (p[0] != '#')
			f77 ? write_bang_line(p, raw) : put_span(p, std::size_t(raw));
		else if (f77)
			preprocessor77(ps.loops77, p, raw, line);
		else
			preprocessor(ps.loops, p, raw, line);
		if (p[0] == '#')
			put_span(p, std::size_t(raw));
		return 0;
	}
	// A "!" comment on a continuation line whose statement was not
	// rewritten whole moves onto a comment line before it. (A line the
	// scan found no stop in holds no "!".)
	if (f77 && stopped && raw > 6 &&
	    ((p[5] != ' ' && p[5] != '0') || std::memchr(p, '\t', 6)) &&
	    std::memchr(p, '!', std::size_t(raw))) {
		// (A piece that ends no line is taken only where a remark cuts the
		// rest off, or where it is the input's last line.)
		bool last = p[raw - 1] != '\n' && in.at_eof && p + raw == in.data + in.end;
		Constant st;
		int field;
		bool known;
		if (p[raw - 1] == '\n' || brace || last) {
			open_at(in, p, raw, st, &field, &known);
			if (known && continuation_bang77(p, raw, field, st, last))
				return 0;
		}
	}
	// A ";" on a continuation line may part off statements that the
	// default conversion acts on.
	if (!f77 && separator && field_of(p, raw).kind == LineKind::continuation) {
		Constant st;
		int field;
		bool known;
		open_at(in, p, raw, st, &field, &known);
		std::size_t taken;
		if (known &&
		    convert_continuation(ps.loops, input_source(in, pc, brace, true, line, true), field,
		                         st, &taken))
			return taken;
	}
	// In a continuation line, a constant open from the lines before keeps
	// a brace from starting a remark.
	if (brace) {
		int cut = continued_cut(in, p, raw);
		if (cut >= 0) {
			pc.cut = cut;
			plain_copy(pc, true);
			return 0;
		}
	}
	std::size_t taken = 0;
	// (--f77 looks at a plain line quickly before it asks may_convert77.)
	bool plain = !stopped && first >= 0;
	if (f77 ? (plain && may_go_on == 0) ||
	              may_convert77(p, raw, in.data + in.end, i, may_go_on > 0, separator, plain)
	        : may_convert(pc, i, separator, may_go_on > 0, in.data + in.end)) {
		Source src = input_source(in, pc, brace, separator, line, may_go_on > 0);
		if (f77 ? convert_line77(ps.loops77, src, i, &taken, plain)
		        : convert_line(ps.loops, src, i, &taken, &ps.line_rest))
			return took(ps, f77, taken);
	}
	plain_copy(pc, brace);
	return 0;
}

// Pass 2 for the first piece of a line; stopped when it may hold a zero
// byte, "{" or ":", first its first non-blank position when known, else
// -1. Comment lines, and statement lines that hold no zero byte, are read
// where they stand in the input's bytes. may_go_on tells whether a
// continuation line may follow, as the block scan tells it, -1 when it is
// still to be read. Returns the bytes behind the piece that the conversion
// has written.
[[gnu::always_inline]] inline std::size_t convert_piece(Pass2 &ps, bool f77, const char *p, int raw,
                                                        long line, bool stopped, int first,
                                                        int may_go_on = -1)
{
	if (f77)
		before_line77(ps.loops77, line);
	if (raw > 5 && p[5] == '{')
		say_mark_cut(*ps.in, p, raw, line);
	std::size_t taken =
	    convert_line_piece(ps, f77, p, raw, line, stopped, first, may_go_on);
	if (taken > 0)
		say_mark_cuts_behind(*ps.in, p, raw, taken, line);
	return taken;
}

// The unchanged lines from..to of the bytes at hand. In --f77, the lines
// that end loops behind a statement go right behind it.
inline void put_lines(Pass2 &ps, bool f77, const char *data, std::size_t from, std::size_t to)
{
	const char *at = f77 ? closers_at(ps.loops77) : nullptr;
	if (at && at >= data + from && at < data + to) {
		put_span(data + from, std::size_t(at - (data + from)));
		put_closers_now(ps.loops77);
		put_span(at, std::size_t(data + to - at));
		return;
	}
	put_span(data + from, to - from);
}

// Where the pick pk of convert_blocks, a comment line that a continuation
// line follows (behind comment lines too), leaves run, the end of what is
// written: the initial line before it, when the scan did not pick it (it
// lies at run or behind), is converted first, as the pieces convert it.
// (Out of line: convert_blocks has all it calls inlined.)
[[gnu::noinline]] std::size_t initial_first(Pass2 &ps, const Pick &pk, std::size_t run)
{
	const Input &in = *ps.in;
	Behind b = initial_behind(in.data, run, pk.from, pk.raw);
	if (b.at < 0)
		return run;
	// The default conversion's scan picks every initial line it may act on
	// but one of nothing but a name, which a continuation line behind the
	// comment lines may complete.
	if (!ps.f77) {
		const char *p = in.data + b.at;
		int i = skip_blanks(p, b.raw);
		if (i >= b.raw || !is_letter(p[i]) || !name_only(Piece{p, b.raw, b.raw}, i))
			return run;
	}
	std::size_t from = std::size_t(b.at);
	if (from > run)
		put_lines(ps, ps.f77, in.data, run, from);
	std::size_t taken =
	    convert_piece(ps, ps.f77, in.data + from, b.raw, pk.line - b.lines, true, -1);
	return from + std::size_t(b.raw) + taken;
}

// Whether the scan of --f77 passes over the statements of constructs (how)
// while a named construct is open now: only a line that the direct path
// does not take opens one (its name stands before a ":", a stop, or before
// a continuation line), or a preprocessor line.
inline bool opened_named(const Pass2 &ps, Picking how)
{
	return how == Picking::f77 && named_constructs_open(ps.loops77);
}

// Pass 2 over whole 64-byte blocks from in.pos, a line start, while they
// lie in the bytes at hand; leaves in.pos at the start of the first line
// not wholly done. The lines picked from each run of blocks go to
// convert_piece; the others go out with their neighbours as one run of
// input.
// (One for each mode, so that neither asks which it is line by line.)
template <bool f77> [[gnu::flatten]] void convert_blocks_as(Pass2 &ps, Input &in, Target t)
{
	auto &picks = ps.picks;
	const char *data = in.data;
	LineScan sc;
	sc.b = sc.line_start = in.pos;
	sc.line = in.line;
	std::size_t run = in.pos;
	// Statements are judged over their continuation lines, so the scan
	// leaves the last bytes at hand to the pieces, until the input ends.
	std::size_t end = in.at_eof ? in.end : in.end > lookahead ? in.end - lookahead : 0;
	if (f77)
		before_line77(ps.loops77, in.line);
	CommentRun comments;
	// In --f77 the scan passes over the statements of constructs while no
	// named construct is open; once one opens, the pass goes on with a scan
	// that picks them, from the line behind the statement that opened it.
	Picking how = !f77                                 ? Picking::plain
	              : named_constructs_open(ps.loops77) ? Picking::f77_named
	                                                  : Picking::f77;
	bool rescan = false;
	while (sc.more && output_ok() && !rescan) {
		int n = pick_lines(t, data, end, sc, picks.data(), how);
		for (int k = 0; k < n && output_ok() && !rescan; k++) {
			const Pick &pk = picks[std::size_t(k)];
			// The lines a rewrite has written already.
			if (pk.from < run)
				continue;
			// A plain DO or END DO, the commonest pick, before anything else
			// is asked (nothing else is to be done for such a line).
			if (f77 ? may_be_direct77(data + pk.from, pk.stopped, pk.lead, pk.may_go_on)
			        : may_be_direct(data + pk.from, pk.stopped, pk.lead)) {
				if (pk.from > run)
					put_lines(ps, f77, data, run, pk.from);
				run = pk.from;
				if constexpr (f77) {
					std::size_t taken =
					    direct_piece77(ps, data + pk.from, pk.raw, pk.line, pk.lead);
					run = pk.from + std::size_t(pk.raw) + taken;
					continue;
				} else if (direct_piece(ps, data + pk.from, pk.raw, pk.line, pk.lead,
				                        pk.may_go_on)) {
					run = pk.from + std::size_t(pk.raw);
					continue;
				}
			}
			// A comment line that a continuation line follows, right behind
			// it or behind more comment lines: the initial line before it
			// (and any comment lines), when the scan did not pick it, is read
			// first, as the pieces read it. (Only where lines before it are
			// not written yet: not behind a picked comment line.)
			if (pk.from > run && may_be_comment(data + pk.from, pk.raw, pk.lead) &&
			    (pk.may_go_on || comment_goes_on(comments, in, pk))) {
				run = initial_first(ps, pk, run);
				rescan = f77 && opened_named(ps, how);
				if (pk.from < run || rescan)
					continue;
			}
			if (pk.from > run)
				put_lines(ps, f77, data, run, pk.from);
			// A "*" comment line, the commonest pick of library code, holding
			// no zero byte.
			if (data[pk.from] == '*' && !pk.stopped) {
				if (f77)
					before_line77(ps.loops77, pk.line);
				put_star_comment(data + pk.from, pk.raw);
				run = pk.from + std::size_t(pk.raw);
				continue;
			}
			std::size_t taken =
			    convert_piece(ps, f77, data + pk.from, pk.raw, pk.line, pk.stopped, pk.lead,
			                  pk.may_go_on);
			run = pk.from + std::size_t(pk.raw) + taken;
			rescan = f77 && opened_named(ps, how);
		}
	}
	// (An initial line before comment lines at the end is left to the
	// pieces, which read on behind them.)
	std::size_t upto =
	    rescan ? run : before_trailing_comments(data, run, sc.line_start, in.end);
	if (upto > run) {
		put_lines(ps, f77, data, run, upto);
		run = upto;
	}
	// A rewrite may have written lines beyond those scanned, the pieces
	// be left some before.
	if (run >= sc.line_start)
		in.line = sc.line + count_newlines(data + sc.line_start, run - sc.line_start);
	else
		in.line = sc.line - count_newlines(data + run, sc.line_start - run);
	in.pos = run;
}

void convert_blocks(Pass2 &ps, Input &in, Target t)
{
	if (ps.f77)
		convert_blocks_as<true>(ps, in, t);
	else
		convert_blocks_as<false>(ps, in, t);
}

} // namespace

Result run_passes(Input &in, Reading how)
{
	in.line = 1;
	// The run's state is taken once; its tables are written only where
	// they are used, so that memory follows what the input needs.
	std::unique_ptr<Labels> labels(new Labels);
	std::unique_ptr<Pass2> pass(new Pass2);
	Pass2 &ps = *pass;
	ps.in = &in;
	ps.f77 = how.f77;
	ps.rest = LongLine();
	// --f77 marks the labels in its survey's reading of the input.
	Findings findings;
	if (ps.f77) {
		start_labels(*labels);
		findings = survey_loops(in, how.target, how.by_blocks, labels.get());
		finish_labels(*labels);
	} else {
		pick_labels(*labels, in, how.target, how.by_blocks);
	}
	if (in.failed)
		return Result::read_failed;
	unsigned long long seen = in.seen, sum = in.sum, mix = in.mix;
	rewind(in);
	start_loops(ps.loops, *labels);
	start_loops77(ps.loops77, *labels, findings);
	bool more = true;
	while (more && output_ok()) {
		if (how.by_blocks)
			convert_blocks(ps, in, how.target);
		more = take_pieces(
		    in, block_room,
		    [&](const char *p, int raw, long line) {
			    bool ended = p[raw - 1] == '\n';
			    if (ps.rest.way != LongLine::none) {
				    write_rest(ps.rest, in, p, raw);
				    if (ended)
					    ps.rest.way = LongLine::none;
				    return output_ok();
			    }
			    ps.line_rest = 0;
			    std::size_t taken = convert_piece(ps, ps.f77, p, raw, line, true, -1);
			    if (ps.line_rest > 0)
				    finish_long_line(in, p, raw, ps.line_rest, taken,
				                     take_closing(ps), ps.f77);
			    if (taken > 0) {
				    in.line += count_newlines(p + raw, taken);
				    in.pos += taken;
			    }
			    if (!ended && taken == 0 && in.pos < in.end) {
				    ps.rest = after_first_piece(in, p, raw);
				    ps.rest.start = p;
				    ps.rest.fills = in.fills;
				    ps.rest.closing = take_closing(ps);
			    }
			    return output_ok();
		    },
		    flush_span);
	}
	// A remark cut off the last line, which has no newline, gets one; so
	// does a labelled END DO there, before the line that ends its loop.
	if (ps.rest.way == LongLine::end)
		put_char('\n');
	put_closing_lines(ps.rest.closing, "\n");
	// Loops are left open only when the whole input has been seen.
	if (!in.failed && output_ok()) {
		if (ps.f77)
			end_loops77(ps.loops77);
		else
			end_loops(ps.loops);
	}
	// The pending run may point into the read buffer: write it out now.
	flush_span();
	if (in.failed)
		return Result::read_failed;
	if (output_ok() && !same_content(in, seen, sum, mix))
		return Result::input_changed;
	return Result::done;
}

} // namespace looplab
