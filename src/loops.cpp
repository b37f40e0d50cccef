#include "loops.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "keywords.h"
#include "labels.h"
#include "loop_control.h"
#include "loop_stack.h"
#include "output.h"
#include "quick_look.h"
#include "rewrite.h"
#include "statements.h"
#include "f77/split77.h"

namespace looplab {

namespace {

constexpr long number_cap = 100000;

// True when p begins with word. Letters are compared after case folding; a
// blank inside word must be a SPACE. The zero behind the line matches
// nothing, so the test never reads past it.
bool begins(const char *p, const char *word)
{
	for (; *word; word++, p++)
		if ((*word == ' ' ? *p : uppercase(*p)) != *word)
			return false;
	return true;
}

// An END DO line in src; s is where its statement starts, tail where the
// rest of the line behind its keyword does, has_label whether it carries a
// statement label. A keyword that ran on onto continuation lines takes up
// extent bytes of src.after. Returns true when it has written the line (and
// those behind it).
[[gnu::always_inline]] inline bool end_do(Loops &lp, const Source &src, int s, int tail,
                                          bool has_label, std::size_t extent = 0)
{
	int32_t n = 0;
	switch (pop_loop(lp.stack, &n)) {
	case Close::uncounted:
	case Close::kept:
	case Close::labelled:
		return false;
	case Close::none:
		if (has_label)
			return false;
		say_line("Unmatched END DO at line ", src.line_no, "\n");
		write_continue(-1, src, s, tail);
		if (extent > 0)
			comment_out(src.after, extent);
		return true;
	case Close::converted:
		break;
	}
	if (has_label) {
		lp.closing.end = write_labelled_end(src, s, tail, n, rest_follows(src));
	} else {
		write_continue(n, src, s, tail);
	}
	// (Most END DO lines take no continuation lines with them.)
	if (extent > 0)
		comment_out(src.after, extent);
	return true;
}

// The block loop opened on line line_no gets a new label, pushed with it;
// 0 when none is left, and then the loop stays as it stands, so that its
// END DO stays too.
int32_t open_converted(Loops &lp, long line_no)
{
	int32_t n = new_label(*lp.labels, lp.label);
	if (n == 0) {
		push_loop(lp.stack, kept, 0, line_no);
		return 0;
	}
	lp.label = n;
	push_loop(lp.stack, converted, n, line_no);
	return n;
}

// The DO rewrite of the block loop in src whose keyword DO ends at k: a
// new label, opened on the stack and written behind DO. Returns false,
// having written nothing, when no label is left.
bool write_do(Loops &lp, const Source &src, int k)
{
	int32_t n = open_converted(lp, src.line_no);
	if (n > 0)
		write_labelled_do(src, k, n);
	return n > 0;
}

// 6 when p begins with "END DO", 5 with "ENDDO", else 0. The test stops at
// the first character that does not fit, so a newline or zero behind the
// line keeps it from reading further.
int end_at(const char *p)
{
	if (!same_letter(p[0], 'E') || !same_letter(p[1], 'N') || !same_letter(p[2], 'D'))
		return 0;
	if (p[3] == ' ')
		return same_letter(p[4], 'D') && same_letter(p[5], 'O') ? 6 : 0;
	return same_letter(p[3], 'D') && same_letter(p[4], 'O') ? 5 : 0;
}

// next_is_num over the characters at p, which end with a newline or zero.
long number_at(const char *p)
{
	while (*p == ' ' || *p == '\t')
		p++;
	bool minus = false;
	if (*p == '+' || *p == '-')
		minus = *p++ == '-';
	long v = 0;
	for (; is_digit(*p); p++)
		if ((v = v * 10 + (*p - '0')) > number_cap)
			v = number_cap;
	return minus ? -v : v;
}

// The column behind the n characters at p, whose only TABs stand before
// their first significant character, at i.
int columns_of(const char *p, int n, int i)
{
	const void *tab = std::memchr(p, '\t', std::size_t(i));
	return tab ? n + 6 - int(static_cast<const char *>(tab) - p) - 1 : n;
}

// The quick look for a line the direct path does not settle itself.
Direct look_again(Loops &lp, const Source &src)
{
	int at;
	long stmt_label;
	switch (quick_look(src, &at, &stmt_label)) {
	case Quick::unchanged:
		return stmt_label == 0 ? Direct::unchanged : Direct::not_done;
	case Quick::block_do:
		if (stack_full(lp.stack))
			return Direct::not_done;
		return write_do(lp, src, at) ? Direct::written : Direct::unchanged;
	case Quick::end_do:
		return end_do(lp, src, skip_blanks(src.p, src.len), at, false) ? Direct::written
		                                                           : Direct::unchanged;
	case Quick::routine:
	case Quick::judge:
		break;
	}
	return Direct::not_done;
}

} // namespace

Direct convert_direct(Loops &lp, const Source &src, int i)
{
	const char *p = src.p;
	int n = src.len;
	// The line ends with its newline; its text, before CR LF or LF.
	int text = n - 1;
	if (text > 0 && p[text - 1] == '\r')
		text--;
	// Columns 1 to 6 blank, or a TAB before the statement.
	if (n < 8 || !six_spaces(p)) {
		if (!std::memchr(p, '\t', std::size_t(i)))
			return Direct::not_done;
		if (columns_of(p, text, i) > last_column)
			return Direct::not_done;
	} else if (text > last_column) {
		return Direct::not_done;
	}
	if (same_letter(p[i], 'E')) {
		int fe = end_at(p + i);
		if (fe == 0) {
			// END IF or ENDIF, which the scan picks as it may begin ENDDO,
			// is copied as the quick look would have it: unlabelled here,
			// and no keyword of this mode, but where a continuation line
			// follows.
			if (begins_end_if(p + i) && !goes_on(src))
				return Direct::unchanged;
			return look_again(lp, src);
		}
		int t = i + fe;
		while (t < text && p[t] == ' ')
			t++;
		if (t != text || goes_on(src))
			return Direct::not_done;
		return end_do(lp, src, i, i + fe, false) ? Direct::written : Direct::unchanged;
	}
	// DO, a SPACE, maybe a label, and the control of a counted loop; or
	// DO WHILE and a condition in parentheses.
	if (!same_letter(p[i + 1], 'O') || p[i + 2] != ' ')
		return look_again(lp, src);
	long do_label;
	int k = control_after_label(p, i + 3, text, &do_label);
	if (k < 0)
		return Direct::not_done;
	int open, close;
	// (k stands at a significant character, or at the line's end.)
	bool cond = do_label == 0 && same_letter(p[k], 'W') && while_control(p, k, text, &open, &close);
	if (!cond && !counted_control(p, k, text, false))
		return Direct::not_done;
	if (stack_full(lp.stack) || goes_on(src))
		return Direct::not_done;
	if (do_label > 0) {
		push_loop(lp.stack, labelled, int32_t(do_label), src.line_no);
		return Direct::unchanged;
	}
	return write_do(lp, src, i + 2) ? Direct::written : Direct::unchanged;
}

void start_loops(Loops &lp, const Labels &labels)
{
	lp.labels = &labels;
	clear_stack(lp.stack);
	lp.decided_to = 0;
	lp.label = 0;
}

int new_routine(const Source &src, int i)
{
	return begins(src.p + i, "SUBROUTINE") || begins(src.p + i, "FUNCTION");
}

int found_end(const Source &src, int i) { return end_at(src.p + i); }

long next_is_num(const Source &src, int n) { return number_at(src.p + n); }

void end_loops(Loops &lp) { report_unclosed(lp.stack); }

void preprocessor(Loops &lp, const char *p, int n, long line_no)
{
	preprocessor_line(lp.stack, p, n, line_no, lp.label);
}

namespace {

// What the statement st of the line in src, with the line's statement label
// when first, does to the loops, and so what its rewrite is to be.
Act decide(Loops &lp, const Source &src, const Judged &st, bool first, long stmt_label)
{
	bool has_label = first && stmt_label > 0;
	switch (st.kind) {
	case Kind::routine:
		lp.label = 0;
		return {};
	case Kind::end_do: {
		if (st.keyword < 0)
			return {};
		int32_t n = 0;
		switch (pop_loop(lp.stack, &n)) {
		case Close::converted:
			return {has_label ? Act::labelled_end : Act::end, n};
		case Close::none:
			if (has_label)
				return {};
			say_line("Unmatched END DO at line ", src.line_no, "\n");
			return {Act::end, -1};
		default:
			return {};
		}
	}
	case Kind::do_loop:
	case Kind::other:
		break;
	}
	// A labelled statement ends the labelled loops that name it.
	if (has_label)
		end_labelled(lp.stack, stmt_label);
	if (st.kind != Kind::do_loop)
		return {};
	// DO 0 names no statement, and compilers refuse it: a label put in
	// before the 0 would make another one of it (DO 1 0 is DO 10).
	if (st.zero_label) {
		say_line("Cannot restructure loop at line ", src.line_no, "\n");
		push_loop(lp.stack, kept, 0, src.line_no);
		return {};
	}
	if (st.do_label > 0) {
		if (st.do_label < number_cap)
			push_loop(lp.stack, labelled, int32_t(st.do_label), src.line_no);
		return {};
	}
	// The block loop that gets a label: one with no label of its own and
	// no construct name, whose DO stands whole on its first line and is
	// followed there by no TAB; a DO with no loop control only when a
	// SPACE follows it, as "DO " has always been taken. When no loop more
	// can be open, it stays as it is.
	int k = st.after_keyword;
	if (!has_label && !st.named && k >= 0 && src.p[k] != '\t' &&
	    (st.form != DoForm::bare || (k < src.len && src.p[k] == ' ')) && !stack_full(lp.stack)) {
		int32_t n = open_converted(lp, src.line_no);
		return n > 0 ? Act{Act::do_label, n} : Act{};
	}
	push_loop(lp.stack, kept, 0, src.line_no);
	return {};
}

// A line whose statements go on behind a ";" on a continuation line,
// which the line's own rewrite cannot reach, parted as --f77 parts such a
// line (into lp.split), the statement field of its first statement
// beginning at from: each statement is judged and decided as a line of
// its own. False, having decided nothing, when it cannot be parted or
// holds no more than before statements (none behind the ";"); else
// *rewritten tells whether any of its statements is rewritten. The lines
// up to the last the statements take are decided then (lp.decided_to).
bool decide_parted(Loops &lp, const Source &src, int from, int before, bool *rewritten)
{
	Split77 &sp = lp.split;
	if (!part_line(src, from, lp.statement, sp) || sp.n <= before)
		return false;
	*rewritten = false;
	for (int k = 0; k < sp.n; k++) {
		Source ps = part_source(src, sp, k);
		Field f = field_of(ps.p, ps.len);
		Part &part = lp.parted[std::size_t(k)];
		part.start = k == 0 ? from : f.from;
		part.st = judge(ps, part.start, lp.statement);
		part.act = decide(lp, ps, part.st, true, f.label);
		*rewritten |= part.act.what != Act::none;
	}
	lp.decided_to = src.line_no + long(count_newlines(src.after, parted_extent(src, sp)));
	return true;
}

// The line in src, whose statement (read into lp.statement) is a DO or END
// DO that begins on the continuation line behind: where the line holds
// nothing but its label, that continuation line with the label in front
// of it is converted as the statement's initial line, which stands for
// both. i is the line's first significant position. False, having done
// nothing, where it does not hold nothing but its label; else *written
// tells whether the lines have been written.
bool convert_joined(Loops &lp, const Source &src, int i, std::size_t *taken, bool *written)
{
	const Statement &w = lp.statement;
	const char *p = src.p;
	// Its text, up to a remark (cut) or a "!" comment, which goes on a
	// comment line of its own before it.
	const StatementLine &first = w.lines[0];
	int text = w.count > 1 ? std::min(first.cut, first.bang >= 0 ? first.bang : first.n) : 0;
	if (text < 5 || w.sig_line[0] != 1 || w.lines[1].kind != LineKind::continuation ||
	    std::memchr(p, '\t', std::size_t(text)) ||
	    !std::all_of(p + 5, p + text, [](char c) { return c == ' '; }))
		return false;
	const StatementLine &next = w.lines[1];
	if (next.p != src.after)
		return false;
	std::size_t skipped = std::size_t(next.n) + std::strlen(next.eol);
	Source line = own_line(lp.continued, src, p, column_at(next.p, next.from) - 1, next.p + next.from,
	                       next.p + skipped, skipped, src.line_no);
	if (!line.p)
		return false;
	// (The continuation line is decided with it, whatever becomes of it.)
	lp.decided_to = src.line_no + 1;
	std::size_t took = 0, rest = 0;
	if (first.bang < 0) {
		*written = convert_line(lp, line, i, &took, &rest);
	} else {
		// (With a comment, it is written whether rewritten or not.)
		for (int k = 0; k < first.bang; k++)
			put_char(' ');
		put(p + first.bang, std::size_t(first.n - first.bang));
		put_text(first.eol);
		if (!convert_line(lp, line, i, &took, &rest))
			copy_to_brace(line, 0);
		*written = true;
	}
	if (*written)
		*taken = skipped + took;
	return true;
}

} // namespace

bool convert_line(Loops &lp, const Source &src, int i, std::size_t *taken, std::size_t *line_rest)
{
	*taken = 0;
	*line_rest = 0;
	int at;
	long stmt_label;
	switch (quick_look(src, &at, &stmt_label)) {
	case Quick::unchanged:
		// A labelled statement ends the labelled loops that name it.
		if (stmt_label > 0)
			end_labelled(lp.stack, stmt_label);
		return false;
	case Quick::block_do:
		if (stack_full(lp.stack))
			break;
		return write_do(lp, src, at);
	case Quick::end_do:
		return end_do(lp, src, skip_blanks(src.p, src.len), at, false);
	case Quick::routine:
		lp.label = 0;
		return false;
	case Quick::judge:
		break;
	}
	Field f = field_of(src.p, src.len);
	if (f.kind != LineKind::initial)
		return false;
	// When columns 1 to 5 hold more than a label, the statement is read
	// from the line's first non-blank, as such lines always were.
	int from = f.label >= 0 ? f.from : i;
	// Each statement of the line, those behind a ";" too, judged before
	// any of them is decided: where one stops at a ";" on a continuation
	// line, the statements behind it lie beyond the line's own rewrite.
	std::array<Part, max_parts> parts;
	bool rewritten;
	int n = split_statements(src, from, lp.statement, parts, &rewritten, [](Part &, bool) {});
	const Judged &last = parts[std::size_t(n - 1)].st;
	// An END DO whose reading stops so: its rewrite would take with it the
	// continuation line that the statements behind begin on. And a DO or
	// END DO behind a ";" that ends the line, which begins on the
	// continuation line behind.
	bool stops_on_continuation =
	    last.kind == Kind::end_do && lp.statement.end < 0 && ends_at_semicolon(lp.statement);
	bool begins_on_continuation = n > 1 && last.keyword < 0 &&
	                              (last.kind == Kind::end_do || last.kind == Kind::do_loop);
	bool joined;
	if (n == 1 && last.keyword < 0 && f.label > 0 &&
	    (last.kind == Kind::end_do || last.kind == Kind::do_loop) &&
	    convert_joined(lp, src, i, taken, &joined))
		return joined;
	if ((stops_on_continuation || begins_on_continuation) &&
	    decide_parted(lp, src, from, stops_on_continuation ? n : 0, &rewritten)) {
		if (rewritten)
			write_parted(src, lp.split, lp.parted.data(), lp.statement, lp.closing, taken);
		return rewritten;
	}
	for (int k = 0; k < n; k++) {
		Part &part = parts[std::size_t(k)];
		part.act = decide(lp, src, part.st, k == 0, f.label);
		rewritten |= part.act.what != Act::none;
	}
	if (!rewritten)
		return false;
	std::size_t extent =
	    last.kind == Kind::end_do && last.continuation_lines > 0 ? last.extent : 0;
	// (A line of one statement that is rewritten.)
	if (n == 1)
		write_part(src, parts[0], lp.closing);
	else
		lp.closing.end = write_split(src, parts.data(), n);
	*taken = extent;
	if (extent > 0 && last.line_rest > 0)
		*line_rest = last.line_rest;
	else
		comment_out(src.after, extent);
	return true;
}

bool convert_continuation(Loops &lp, const Source &src, int field, Constant st,
                          std::size_t *taken)
{
	*taken = 0;
	const char *p = src.p;
	// (Not where the line's statement was parted and decided already.)
	// (A line with no line end only where it ends the input.)
	if (src.line_no <= lp.decided_to || src.len <= 0 || p + src.len != src.after ||
	    (p[src.len - 1] != '\n' && !(src.complete && src.after_len == 0)))
		return false;
	// The first ";" outside constants, before the remark (which the pass
	// cuts where it begins, in column 6 too) and any comment.
	Constant at = st;
	int cut = !src.brace            ? src.len
	          : in_constant(at) ? cut_from(p, src.len, field, at)
	                            : brace_cut_in(p, src.len, 0);
	int to = field_of(p, src.len).to;
	int j = first_semicolon(p, field, cut < to ? cut : to, st);
	if (j < 0)
		return false;
	// The statements behind it, as a line of their own that keeps their
	// columns, with the lines behind it; where nothing but blanks follows
	// the ";", they begin on the continuation line right behind.
	const char *text = p + j + 1, *text_end = p + src.len;
	int lead = column_at(p, j + 1) - 1;
	std::size_t skipped = 0; // the bytes of that continuation line
	if (std::all_of(text, text_end, [](char c) { return c == '\n' || is_blank(c); })) {
		const char *q = src.after;
		const void *nl = std::memchr(q, '\n', src.after_len);
		if (!nl)
			return false;
		const char *e = static_cast<const char *>(nl) + 1;
		Field next = field_of(q, int(e - q));
		if (next.kind != LineKind::continuation)
			return false;
		text = q + next.from;
		text_end = e;
		lead = column_at(q, next.from) - 1;
		skipped = std::size_t(e - q);
	}
	Source line = own_line(lp.continued, src, nullptr, lead, text, text_end, skipped,
	                       src.line_no + (skipped > 0));
	if (!line.p)
		return false;
	bool rewritten;
	if (!decide_parted(lp, line, 6, 0, &rewritten) || !rewritten)
		return false;
	// The line up to the ";" ends the statement it goes on with.
	int k = j;
	while (k > field && (p[k - 1] == ' ' || p[k - 1] == '\t'))
		k--;
	put(p, std::size_t(k));
	put_text(src.end());
	write_parted(line, lp.split, lp.parted.data(), lp.statement, lp.closing, taken);
	*taken += skipped;
	return true;
}

} // namespace looplab
