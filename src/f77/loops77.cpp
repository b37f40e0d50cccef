#include "f77/loops77.h"

#include <cstring>

#include "f77/candidates77.h"
#include "f77/named77.h"
#include "layout.h"
#include "output.h"
#include "rewrite.h"
#include "statements.h"

namespace looplab {

void start_loops77(Loops77 &lp, const Labels &labels, const Findings &findings)
{
	lp.labels = &labels;
	lp.findings = &findings;
	clear_loops77(lp.open);
	lp.counter = 0;
	lp.closers.n = 0;
}

[[gnu::noinline]] const char *closers_at(const Loops77 &lp) { return lp.closers.n > 0 ? lp.closers.at : nullptr; }

[[gnu::noinline]] void put_closers_now(Loops77 &lp) { before_line77(lp, lp.closers.after + 1); }

[[gnu::noinline]] void end_loops77(Loops77 &lp)
{
	if (lp.closers.n > 0)
		before_line77(lp, lp.closers.after + 1);
	for (int k = 0; k < lp.open.stack.depth; k++)
		say_line("Unclosed DO at line ", lp.open.stack[k].line, "\n");
	lp.open.stack.depth = 0;
}

[[gnu::noinline]] void preprocessor77(Loops77 &lp, const char *p, int n, long line_no)
{
	preprocessor_groups77(lp.open, p, n, line_no, lp.counter);
}

namespace {

// The lines the quick look settles, as reading them whole would have them:
// 1 when the line is written, 0 when it is to be copied, -1 when it is to
// be read whole after all (nothing is changed then).
int quick_line(Loops77 &lp, const Source &src, const QuickLook &q)
{
	const char *p = src.p;
	char out[max_laid_out];
	int n = 0;
	auto add = [&](const char *text, int count) {
		std::memcpy(out + n, text, std::size_t(count));
		n += count;
	};
	// The label in columns 1 to 5, then the line's text up to the keyword.
	auto labelled_up_to_keyword = [&](int32_t label) {
		label_field5(label, out);
		n = 5;
		add(p + 5, q.keyword - 5);
	};
	// (Tests in turn rather than a switch, the commonest first: the
	// branches are then foreseen.)
	if (q.what == Quick77::look)
		return -1;
	if (q.what == Quick77::routine) {
		// Labels begin again.
		lp.counter = 0;
		return 0;
	}
	if (q.what == Quick77::block_do) {
		// DO and a new label behind it, as the default conversion writes
		// it where that stays by column 72; else laid out.
		if (lp.open.stack.depth >= max_open77) {
			push(lp, Kind77::kept, src.line_no);
			return 0;
		}
		int32_t top = next_label(lp);
		Open *e = push(lp, top > 0 ? Kind77::counted : Kind77::kept, src.line_no);
		if (top == 0)
			return 0;
		e->top = top;
		e->indent = int16_t(q.keyword + 1);
		if (top <= max_label && q.last_sig + 1 + digits_in(top) <= last_column) {
			write_labelled_do(src, q.after_keyword, top);
			return 1;
		}
		add(p, q.after_keyword);
		add(" ", 1);
		n += digits_of(top, out + n);
		add(p + q.after_keyword, q.text - q.after_keyword);
		write_laid_out(new_line(out, n, src.end()));
		return 1;
	}
	if (q.what == Quick77::end_do) {
		// The end of a DO WHILE, of a loop that stays as it stands, or of
		// one that became a counted one (a labelled CONTINUE).
		if (lp.open.stack.uncounted > 0) {
			lp.open.stack.uncounted--;
			return 0;
		}
		if (lp.open.stack.depth == 0)
			return -1;
		const Open &e = lp.open.stack[lp.open.stack.depth - 1];
		if (e.kind == Kind77::cond && e.exit > 0) {
			// GO TO n1 where END DO stood, then n2 CONTINUE.
			lp.open.stack.depth--;
			add(p, q.keyword);
			add("GO TO ", 6);
			n += digits_of(e.top, out + n);
			add(p + q.after_keyword, q.text - q.after_keyword);
			const char *eol = src.end();
			write_laid_out(new_line(out, n, eol));
			put_new_line(e.exit, q.keyword + 1, "CONTINUE", 0, eol[0] == '\r');
			return 1;
		}
		if (e.kind == Kind77::kept) {
			lp.open.stack.depth--;
			return 0;
		}
		if (e.kind != Kind77::counted || e.exit != 0)
			return -1;
		lp.open.stack.depth--;
		if (e.top <= max_label && q.keyword + 8 <= last_column) {
			write_continue(e.top, src, q.keyword, q.after_keyword);
			return 1;
		}
		// n CONTINUE, n in columns 1 to 5, laid out.
		labelled_up_to_keyword(e.top);
		add("CONTINUE", 8);
		add(p + q.after_keyword, q.text - q.after_keyword);
		write_laid_out(new_line(out, n, src.end()));
		return 1;
	}
	if (q.what == Quick77::while_do) {
		// n1 IF (.NOT.(c)) GO TO n2, n1 in columns 1 to 5.
		if (lp.open.stack.depth >= max_open77) {
			push(lp, Kind77::kept, src.line_no);
			return 0;
		}
		int32_t top = free_label(*lp.labels, lp.counter),
		        exit = top > 0 ? free_label(*lp.labels, top) : 0;
		if (exit == 0 || terminal_of(*lp.findings, src.line_no) == Terminal::unsafe)
			return -1;
		lp.counter = exit;
		labelled_up_to_keyword(top);
		add("IF (.NOT.", 9);
		add(p + q.open, q.close + 1 - q.open);
		add(") GO TO ", 8);
		n += digits_of(exit, out + n);
		add(p + q.close + 1, q.text - (q.close + 1));
		write_laid_out(new_line(out, n, src.end()));
		Open *e = push(lp, Kind77::cond, src.line_no);
		e->top = top;
		e->exit = exit;
		e->indent = int16_t(q.keyword + 1);
		return 1;
	}
	if (q.what == Quick77::classic_do) {
		// Kept as it stands unless its loop needs a fresh terminal.
		Terminal t = terminal_of(*lp.findings, src.line_no);
		if (lp.open.stack.depth < max_open77 && t == Terminal::fresh)
			return -1;
		// (With no room left it stays as it stands, not pushed.)
		if (Open *e = push(lp, Kind77::classic, src.line_no)) {
			e->top = int32_t(q.do_label);
			e->ends_at = q.do_label;
			e->indent = int16_t(q.keyword + 1);
			e->unsafe = t == Terminal::unsafe;
		}
	}
	if (q.label > 0)
		close_labelled(lp, q.label, src.line_no, std::strcmp(src.end(), "\r\n") == 0, false,
		               src.after);
	return 0;
}

// The quick look at the line of src, whose first significant position is
// i, into q, a look not yet taken: at once for the commonest DO and END DO
// lines. (Filled in where it stands: a look put together field by field
// and then copied whole waits for its fields to be stored.)
void common_look(const Source &src, int i, QuickLook &q, bool constructs_open)
{
	const char *p = src.p;
	int text = quick_text(p, src.len);
	if (text >= 0) {
		Quick77 what = common77(p, text, &q.keyword, &q.after_keyword);
		if (what != Quick77::look) {
			if (goes_on(src))
				return;
			q.what = what;
			q.text = text;
			while (p[text - 1] == ' ' || p[text - 1] == '\t')
				text--;
			q.last_sig = text;
			return;
		}
	}
	// Unlabelled statements that the scan picks and that matter not here:
	// a named construct's while none is open, CALL (picked for CASE). (Most
	// are told by their first two letters.)
	if (i >= 6 && is_letter(p[i])) {
		constexpr Keywords mine = keywords_of(by_f77, Which::unlabelled_too);
		Keywords k = Keywords(keywords_begun(p[i], p[i + 1]) & mine);
		if (k & ~construct_keywords)
			k = keywords_at(p, i, src.len);
		if (k == 0 || (!constructs_open && !(k & ~construct_keywords))) {
			q.what = Quick77::other;
			return;
		}
	}
	q = quick77(src, i, false);
}

} // namespace

namespace {

// may_convert77, where the statements of IF and SELECT CASE constructs
// count only with constructs set.
bool candidate(const char *p, int raw, const char *end, int i, bool may_go_on, bool separator,
               bool plain, bool constructs)
{
	return survey_candidate(p, raw, end, i, may_go_on, separator, constructs) ||
	       (!plain && raw > 0 && std::memchr(p, '!', std::size_t(raw)));
}

} // namespace

[[gnu::noinline]] bool may_convert77(const char *p, int raw, const char *end, int i, bool may_go_on,
                                     bool separator, bool plain)
{
	return candidate(p, raw, end, i, may_go_on, separator, plain, true);
}

namespace {

// The statement read as lk (into lp.w) from the initial line in src, whose
// statement label is label: restructured and written, true, with *taken
// what it wrote of src.after; or false, to be copied.
bool convert_statement(Loops77 &lp, const Source &src, long label, const Look77 &lk,
                       std::size_t *taken)
{
	bool done = false;
	switch (lk.form) {
	case Form77::routine:
		lp.counter = 0;
		break;
	case Form77::do_counted:
	case Form77::do_cond:
	case Form77::do_bare:
	case Form77::do_other:
		done = open_loop(lp, src, lk);
		break;
	case Form77::end_do:
		done = close_loop(lp, src, lk);
		break;
	case Form77::exit_loop:
	case Form77::cycle_loop:
		done = jump(lp, src, lk);
		break;
	case Form77::if_construct:
	case Form77::select_construct:
		done = open_construct(lp, src, lk);
		break;
	case Form77::else_part:
	case Form77::case_part:
	case Form77::end_if:
	case Form77::end_select:
		done = construct_statement(lp, src, lk);
		break;
	default:
		break;
	}
	if (!done && lk.whole && lp.w.any_bang) {
		Rewrite none(lp.w);
		done = write_rewrite(none, src.line_no);
	}
	if (label > 0 && lk.form != Form77::end_do) {
		std::size_t extent = lk.whole ? lp.w.written : lp.w.extent;
		std::size_t rest = lp.w.rest;
		if (rest > extent)
			rest = extent; // the long line's rest only, no continuation line
		const char *last = extent > 0 ? src.after + extent : src.p + src.len;
		bool open_end = src.complete && extent == src.after_len && last > src.p &&
		                last[-1] != '\n' && (extent > 0 || src.p + src.len == src.after);
		close_labelled(lp, label, src.line_no + count_newlines(src.after + rest, extent - rest),
		               std::strcmp(src.end(), "\r\n") == 0, open_end,
		               src.after + extent);
	}
	if (done)
		*taken = lp.w.written;
	return done;
}

// A line of several statements: each written as a line of its own and
// restructured as any other; or, where they cannot be parted safely, as
// the default conversion writes them, and said.
bool convert_parted(Loops77 &lp, const Source &src, int from, long label, std::size_t *taken)
{
	Split77 &sp = lp.split;
	if (!part_line(src, from, lp.w, sp)) {
		cannot("split", src.line_no);
		return convert_parts(lp, src, from, label);
	}
	if (sp.n == 0) {
		// No statement: a comment line, with what comment it holds.
		Source b = blanked_line(src, sp);
		int at = skip_blanks(b.p, b.len);
		if (at < b.len && b.p[at] == '!')
			write_bang_line(b.p, b.len);
		else
			put_text(src.p[src.len - 1] == '\n' ? src.end() : "");
	}
	for (int k = 0; k < sp.n; k++) {
		Source ps = part_source(src, sp, k);
		Field f = field_of(ps.p, ps.len);
		int at = k == 0 ? from : f.from;
		Look77 lk = look77(ps, at, f.label, lp.w, true);
		std::size_t written;
		if (!convert_statement(lp, ps, f.label, lk, &written)) {
			Rewrite none(lp.w);
			write_rewrite(none, src.line_no);
		}
		// What ends loops behind the first statement goes before the next.
		if (closers_at(lp))
			put_closers_now(lp);
	}
	*taken = parted_extent(src, sp);
	return true;
}

} // namespace

[[gnu::noinline]] bool convert_line77(Loops77 &lp, const Source &src, int i, std::size_t *taken,
                                      bool plain)
{
	*taken = 0;
	// The statements of IF and SELECT CASE constructs matter only while a
	// named one is open.
	bool constructs = named_constructs_open(lp);
	// Where the statement's letters begin, as survey_candidate reads them:
	// behind a 0 that marks an initial line too.
	int s = i == 5 && src.p[5] == '0' ? skip_blanks(src.p + 6, src.len - 6) + 6 : i;
	// A plain line with no continuation line right behind may have one
	// behind comment lines: then it is taken as the reading piece by piece
	// takes it, which asks may_convert77 first.
	if (plain && !src.may_go_on && goes_on(src)) {
		if (!may_convert77(src.p, src.len, src.limit, i, false, src.separator, false))
			return false;
		plain = false;
	}
	if (plain && !src.may_go_on) {
		// (IF goes to the whole reading at once.)
		int quick = -1;
		if (!same_letter(src.p[i], 'I')) {
			QuickLook q;
			common_look(src, i, q, constructs);
			quick = quick_line(lp, src, q);
		}
		if (quick >= 0)
			return quick > 0;
		if (!candidate(src.p, src.len, src.limit, i, false, false, true, constructs))
			return false;
	} else if (!constructs && s < src.len && is_letter(src.p[s]) &&
	           (keywords_at(src.p, s, src.len) & construct_keywords) &&
	           !candidate(src.p, src.len, src.limit, i, src.may_go_on, src.separator, plain,
	                      false)) {
		return false;
	}
	Field f = field_of(src.p, src.len);
	if (f.kind != LineKind::initial)
		return false;
	int from = f.label >= 0 ? f.from : i;
	bool bang = src.len > 0 && std::memchr(src.p, '!', std::size_t(src.len)) != nullptr;
	int first = skip_blanks(src.p + from, src.len - from) + from;
	bool construct = constructs && (keywords_at(src.p, first, src.len) & construct_keywords);
	Look77 lk = look77(src, from, f.label, lp.w, bang || src.may_go_on || construct);
	if (ends_at_semicolon(lp.w))
		return convert_parted(lp, src, from, f.label, taken);
	return convert_statement(lp, src, f.label, lk, taken);
}

} // namespace looplab
