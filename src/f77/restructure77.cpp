#include "f77/restructure77.h"

#include <cstring>

#include "f77/named77.h"
#include "layout.h"
#include "output.h"
#include "rewrite.h"
#include "statements.h"

namespace looplab {

int32_t next_label(Loops77 &lp)
{
	int32_t n = new_label(*lp.labels, lp.counter);
	if (n > 0)
		lp.counter = n;
	return n;
}

[[gnu::cold]] void cannot(const char *what, long line_no)
{
	if (std::strcmp(what, "EXIT") == 0)
		say_line("Cannot restructure EXIT at line ", line_no, "\n");
	else if (std::strcmp(what, "CYCLE") == 0)
		say_line("Cannot restructure CYCLE at line ", line_no, "\n");
	else if (std::strcmp(what, "name") == 0)
		say_line("Cannot take off construct name at line ", line_no, "\n");
	else if (std::strcmp(what, "split") == 0)
		say_line("Cannot split statements at line ", line_no, "\n");
	else
		say_line("Cannot restructure loop at line ", line_no, "\n");
}

Open *push(Loops77 &lp, Kind77 kind, long line_no)
{
	if (lp.open.stack.depth >= max_open77) {
		say_line("Too many nested loops at line ", line_no, "\n");
		lp.open.stack.uncounted++;
		return nullptr;
	}
	// A loop with control and no label behind DO that a jump from outside
	// enters is written as the default mode writes it anyway: it is only
	// said.
	if (kind == Kind77::counted && terminal_of(*lp.findings, line_no) == Terminal::unsafe)
		cannot("loop", line_no);
	Open *e = lp.open.stack.push();
	e->kind = kind;
	e->line = line_no;
	return e;
}

void drop_name(const Statement &w, Rewrite &rw, const Look77 &lk)
{
	if (!lk.named)
		return;
	int colon = lk.key - 1;
	if (w.sig_line[std::size_t(lk.key)] == w.sig_line[0])
		rw.edit(w.sig_line[0], w.sig_at[0], w.sig_at[std::size_t(lk.key)], "");
	else
		rw.replace(0, colon + 1, "");
}

int keyword_column(const Statement &w, const Look77 &lk)
{
	int line = w.sig_line[std::size_t(lk.start)];
	if (line != 0)
		return 7;
	return column_at(w.lines[0].p, w.sig_at[std::size_t(lk.start)]);
}

namespace {

// DO and a label behind it on the initial line of the statement in lp.w,
// as the default conversion writes it: its continuation lines, and the
// rest of a line longer than a piece, are the pass's to write as they
// stand.
void write_initial_do(Loops77 &lp, const Source &src, int after_keyword, int32_t label)
{
	write_labelled_do(src, after_keyword, label);
	if (lp.w.written > lp.w.rest)
		lp.w.written = lp.w.rest;
}

} // namespace

// A DO statement.
bool open_loop(Loops77 &lp, const Source &src, const Look77 &lk)
{
	// DO 0 names no statement: a label put in before the 0 would make
	// another one of it.
	if (lk.st.zero_label) {
		cannot("loop", src.line_no);
		push(lp, Kind77::kept, src.line_no);
		return false;
	}
	// A DO CONCURRENT has no Fortran 77 form (a counted loop would change
	// the variable of its index's name outside it): written as the default
	// conversion writes it, DO n CONCURRENT ... n CONTINUE, and said.
	bool concurrent = lk.st.form == DoForm::concurrent;
	bool block_concurrent = concurrent && lk.whole && lk.do_label == 0;
	if (concurrent && terminal_of(*lp.findings, src.line_no) != Terminal::unsafe)
		cannot("loop", src.line_no); // (else push says it)
	if (!lk.whole || (lk.form == Form77::do_other && !block_concurrent)) {
		// Not read whole (a long line, a zero byte, several statements)
		// or a form with no Fortran 77 rewrite: a plain DO is rewritten
		// as the default mode does, any other is left as it is.
		const Judged &st = lk.st;
		if ((st.form == DoForm::counted || concurrent) && st.do_label == 0 && !st.named &&
		    st.end < 0 && st.after_keyword >= 0 && lk.label >= 0) {
			Open *e = push(lp, Kind77::counted, src.line_no);
			if (!e)
				return false;
			e->top = next_label(lp);
			e->indent = 7;
			e->concurrent = concurrent;
			if (e->top == 0) {
				e->kind = Kind77::kept;
				return false;
			}
			if (lp.w.any_bang && !concurrent)
				cannot("loop", src.line_no);
			write_initial_do(lp, src, st.after_keyword, e->top);
			return true;
		}
		// A labelled loop needs no rewrite unless a jump aims at it.
		bool classic = st.form == DoForm::counted && st.do_label > 0 && st.do_label < 100000;
		bool say = classic ? terminal_of(*lp.findings, src.line_no) != Terminal::as_is
		                    : !concurrent;
		if (say)
			cannot("loop", src.line_no);
		Open *e = push(lp, classic ? Kind77::classic : Kind77::kept, src.line_no);
		if (e) {
			e->top = int32_t(st.do_label);
			e->ends_at = st.do_label;
			e->unsafe = true;
		}
		return false;
	}
	// With no room left the loop stays as it stands: it is not pushed, so
	// nothing would end what a rewrite begins.
	if (lp.open.stack.depth >= max_open77) {
		push(lp, Kind77::kept, src.line_no);
		return false;
	}
	// (A DO WHILE or DO with no control that a jump enters from outside is
	// not to be restructured either.)
	bool body = lk.form == Form77::do_cond || lk.form == Form77::do_bare;
	Terminal t = lk.do_label > 0 || body ? terminal_of(*lp.findings, src.line_no) : Terminal::as_is;
	if (t == Terminal::unsafe && lk.form != Form77::do_counted) {
		cannot("loop", src.line_no);
		Open *e = push(lp, Kind77::kept, src.line_no);
		if (e)
			e->ends_at = lk.do_label;
		return false;
	}
	Rewrite rw(lp.w);
	rw.indent = keyword_column(lp.w, lk);
	Kind77 kind = Kind77::kept;
	int32_t top = 0, exit = 0, fresh = 0, counter = lp.counter;
	int after_do = lp.w.sig_at[std::size_t(lk.key + 1)] + 1;
	switch (block_concurrent ? Form77::do_counted : lk.form) {
	case Form77::do_counted:
		if (lk.do_label > 0) {
			kind = Kind77::classic;
			top = int32_t(lk.do_label);
			if (t == Terminal::fresh) {
				fresh = next_label(lp);
				// With no label left the loop stays as it stands, and so
				// do the EXIT and CYCLE that needed the fresh one.
				if (fresh == 0) {
					if (Open *e = push(lp, Kind77::classic, src.line_no)) {
						e->top = top;
						e->ends_at = lk.do_label;
						e->unsafe = true;
					}
					return false;
				}
				// The label behind DO becomes the fresh one.
				int a = lk.key + 2, b = a;
				while (b < lp.w.count_sig && is_digit(lp.w.sig[std::size_t(b)]))
					b++;
				rw.replace(a, b, "", fresh);
			}
		} else {
			kind = Kind77::counted;
			top = next_label(lp);
			// As the default rewrite puts it: a SPACE and the label
			// behind DO, and a SPACE behind that where none follows.
			int o_line = lp.w.sig_line[std::size_t(lk.key + 1)];
			const StatementLine &l = lp.w.lines[std::size_t(o_line)];
			bool more = after_do < l.n && l.p[after_do] != ' ';
			rw.edit(o_line, after_do, after_do, " ", top, more ? " " : "");
		}
		break;
	case Form77::do_cond: {
		kind = Kind77::cond;
		top = lk.label > 0 ? int32_t(lk.label) : next_label(lp);
		exit = top > 0 ? next_label(lp) : 0;
		// Both or neither: a GO TO must name a label.
		if (exit == 0)
			top = 0;
		if (lk.label == 0)
			rw.set_label = top;
		// DO [label] WHILE (c) -> IF (.NOT.(c)) GO TO exit
		int open_line = lp.w.sig_line[std::size_t(lk.open)];
		int b = lk.open;
		if (lp.w.sig_line[std::size_t(lk.start)] == open_line) {
			rw.edit(open_line, lp.w.sig_at[std::size_t(lk.start)], lp.w.sig_at[std::size_t(lk.open)],
			        "IF (.NOT.");
		} else {
			rw.replace(lk.start, b, "IF (.NOT.");
		}
		int close_at = lp.w.sig_at[std::size_t(lk.close)] + 1;
		rw.edit(lp.w.sig_line[std::size_t(lk.close)], close_at, close_at, ") GO TO ", exit);
		break;
	}
	case Form77::do_bare:
		kind = Kind77::bare;
		top = lk.label > 0 ? int32_t(lk.label) : next_label(lp);
		if (lk.label == 0)
			rw.set_label = top;
		rw.replace(lk.start, lp.w.count_sig, "CONTINUE");
		break;
	default:
		break;
	}
	if (lk.form == Form77::do_counted || block_concurrent)
		drop_name(lp.w, rw, lk);
	if (top == 0 && kind != Kind77::classic) {
		Open *e = push(lp, Kind77::kept, src.line_no);
		if (e)
			e->ends_at = lk.do_label;
		return false;
	}
	bool written;
	if (kind == Kind77::counted && !lk.named && lk.st.after_keyword >= 0 && top <= max_label &&
	    fits(rw)) {
		write_labelled_do(src, lk.st.after_keyword, top);
		written = true;
	} else if (rw.n_edits == 0 && rw.set_label == 0 && !lp.w.any_bang) {
		written = false;
	} else {
		written = write_rewrite(rw, src.line_no);
		if (!written && kind != Kind77::classic) {
			// Too long once rewritten: as the default conversion writes
			// it, a label behind DO where it stands whole on the first
			// line, else as it stands.
			const Judged &st = lk.st;
			bool plain = lk.do_label == 0 && !st.named && st.after_keyword >= 0 &&
			             lk.label == 0;
			// The labels the rewrite took are free again.
			lp.counter = counter;
			Open *e = push(lp, plain ? Kind77::counted : Kind77::kept, src.line_no);
			if (!e)
				return false;
			e->ends_at = lk.do_label;
			e->concurrent = concurrent;
			if (!plain)
				return false;
			e->top = next_label(lp);
			if (e->top == 0) {
				e->kind = Kind77::kept;
				return false;
			}
			e->indent = int16_t(rw.indent);
			write_initial_do(lp, src, st.after_keyword, e->top);
			return true;
		}
		if (!written)
			fresh = 0;
	}
	Open *e = push(lp, kind, src.line_no);
	if (e) {
		e->top = top;
		e->exit = exit;
		e->fresh = fresh;
		e->ends_at = lk.do_label;
		e->indent = int16_t(rw.indent);
		e->name = lk.name;
		e->unsafe = t == Terminal::unsafe;
		e->concurrent = concurrent;
	}
	return written;
}

// An END DO statement.
bool close_loop(Loops77 &lp, const Source &src, const Look77 &lk)
{
	if (lp.open.stack.uncounted > 0) {
		lp.open.stack.uncounted--;
		return false;
	}
	Rewrite rw(lp.w);
	if (lk.whole) {
		rw.indent = keyword_column(lp.w, lk);
		rw.replace(lk.key, lk.key_end, "CONTINUE");
	}
	bool labelled = lk.label > 0;
	bool one_line = lk.whole && lp.w.count == 1 && !lp.w.any_bang && !lk.named &&
	                lk.st.keyword >= 0 && lk.st.continuation_lines == 0;
	if (lp.open.stack.depth == 0) {
		if (labelled)
			return false;
		say_line("Unmatched END DO at line ", src.line_no, "\n");
		if (one_line && fits(rw)) {
			write_continue(-1, src, lk.st.keyword, lk.st.after_keyword);
			return true;
		}
		return lk.whole && write_rewrite(rw, src.line_no);
	}
	Open e = lp.open.stack[--lp.open.stack.depth];
	if (!lk.whole) {
		// Not read whole: the default rewrite of a converted loop's end,
		// when its keyword stands on this line.
		if (e.kind == Kind77::counted && lk.st.keyword >= 0) {
			// A "!" comment stays on such a line.
			if (lp.w.any_bang)
				cannot("loop", src.line_no);
			if (labelled)
				lp.closing.end =
				    write_labelled_end(src, lk.st.keyword, lk.st.after_keyword,
				                       e.top, rest_follows(src));
			else
				write_continue(e.top, src, lk.st.keyword, lk.st.after_keyword);
			// The exit label of an EXIT goes behind the line, and behind the
			// rest of one longer than a piece.
			std::size_t extent = lk.st.continuation_lines > 0 ? lk.st.extent : 0;
			if (e.exit > 0 && rest_follows(src))
				lp.closing.exit = e.exit;
			else if (e.exit > 0)
				put_closing_line(e.exit, src.end());
			// Its continuation lines become comment lines, behind the rest
			// of a line longer than a piece, which the pass writes.
			if (extent > 0 && lk.st.line_rest > 0)
				lp.line_rest = lk.st.line_rest;
			else
				comment_out(src.after, extent, true);
			lp.w.written = extent;
			return true;
		}
		if (e.kind != Kind77::kept)
			cannot("loop", src.line_no);
		return false;
	}
	switch (e.kind) {
	case Kind77::kept: {
		if (!lp.w.any_bang)
			return false;
		Rewrite none(lp.w);
		return write_rewrite(none, src.line_no);
	}
	case Kind77::counted:
		if (one_line && e.exit == 0 && e.top <= max_label) {
			int32_t set = rw.set_label;
			if (!labelled)
				rw.set_label = e.top;
			bool one = fits(rw);
			rw.set_label = set;
			if (one) {
				if (labelled)
					lp.closing.end = write_labelled_end(
					    src, lk.st.keyword, lk.st.after_keyword, e.top,
					    rest_follows(src));
				else
					write_continue(e.top, src, lk.st.keyword, lk.st.after_keyword);
				return true;
			}
		}
		if (labelled)
			rw.add_after(e.top, "CONTINUE");
		else
			rw.set_label = e.top;
		break;
	case Kind77::classic:
		// DO 10 ... 10 END DO: only its own label may end it.
		if (lk.label != e.top) {
			cannot("loop", src.line_no);
			return false;
		}
		if (e.fresh > 0)
			rw.add_after(e.fresh, "CONTINUE");
		break;
	case Kind77::cond:
	case Kind77::bare:
		if (labelled) {
			rw.add_after(0, "GO TO ", e.top);
		} else {
			rw = Rewrite(lp.w);
			rw.indent = keyword_column(lp.w, lk);
			rw.replace(lk.key, lk.key_end, "GO TO ", e.top);
		}
		break;
	}
	if (e.exit > 0)
		rw.add_after(e.exit, "CONTINUE");
	if (!write_rewrite(rw, src.line_no)) {
		// Written as it stands: the loop is then open no more here, but
		// its jumps have lost their target.
		cannot("loop", src.line_no);
		return false;
	}
	return true;
}

// An EXIT or CYCLE, alone or in a logical IF.
bool jump(Loops77 &lp, const Source &src, const Look77 &lk)
{
	bool is_exit = lk.form == Form77::exit_loop;
	const char *what = is_exit ? "EXIT" : "CYCLE";
	if (!lk.whole) {
		cannot(what, src.line_no);
		return false;
	}
	int k = lp.open.stack.depth - 1;
	if (lk.named)
		while (k >= 0 && !(lp.open.stack[k].name == lk.name))
			k--;
	if (k < 0 && lk.named && is_exit) {
		// An EXIT may leave a named IF or SELECT CASE construct.
		int32_t target = construct_exit(lp, lk.name, src.line_no);
		if (target < 0)
			return false;
		if (target > 0) {
			Rewrite rw(lp.w);
			rw.replace(lk.key, lk.key_end, "GO TO ", target);
			return write_rewrite(rw, src.line_no);
		}
	}
	if (k < 0 || lp.open.stack.uncounted > 0) {
		if (is_exit)
			say_line("No loop for EXIT at line ", src.line_no, "\n");
		else
			say_line("No loop for CYCLE at line ", src.line_no, "\n");
		return false;
	}
	Open &e = lp.open.stack[k];
	// (No EXIT may leave a DO CONCURRENT; a CYCLE of one goes to its end.)
	if (e.kind == Kind77::kept || e.unsafe || (is_exit && e.concurrent)) {
		cannot(what, src.line_no);
		return false;
	}
	int32_t target;
	// A fresh exit label is the loop's only once the EXIT is rewritten:
	// one that stays as it stands leaves no CONTINUE behind the loop.
	bool fresh_exit = is_exit && e.exit == 0;
	int32_t counter = lp.counter;
	if (is_exit) {
		target = fresh_exit ? next_label(lp) : e.exit;
	} else {
		target = e.kind == Kind77::classic && e.fresh > 0 ? e.fresh : e.top;
	}
	// No label left for its target: it stays as it stands.
	if (target == 0) {
		cannot(what, src.line_no);
		return false;
	}
	Rewrite rw(lp.w);
	rw.replace(lk.key, lk.key_end, "GO TO ", target);
	if (!write_rewrite(rw, src.line_no)) {
		lp.counter = counter;
		return false;
	}
	if (fresh_exit) {
		e.exit = target;
		share_exit(lp.open, k);
	}
	return true;
}

// The statements of a line parted by ";": the DO and END DO of plain
// loops are rewritten as the default mode does; other loop statements are
// left as they stand, with a message.
bool convert_parts(Loops77 &lp, const Source &src, int from, long label)
{
	std::array<Part, max_parts> parts;
	bool rewritten;
	bool crlf = std::strcmp(src.end(), "\r\n") == 0;
	int n = split_statements(src, from, lp.w, parts, &rewritten, [&](Part &part, bool first) {
		const Judged &st = part.st;
		bool has_label = first && label > 0;
		if (st.kind == Kind::do_loop) {
			if (st.form == DoForm::counted && st.do_label == 0 && !st.zero_label && !st.named &&
			    !has_label && st.after_keyword >= 0) {
				Open *e = push(lp, Kind77::counted, src.line_no);
				if (e) {
					e->top = next_label(lp);
					e->indent = 7;
					if (e->top > 0)
						part.act = {Act::do_label, e->top};
					else
						e->kind = Kind77::kept;
				}
			} else if (st.form == DoForm::counted && st.do_label > 0 && st.do_label < 100000) {
				// A labelled loop stays as it is; EXIT and CYCLE are not
				// rewritten into it.
				Open *e = push(lp, Kind77::classic, src.line_no);
				if (e) {
					e->top = int32_t(st.do_label);
					e->ends_at = st.do_label;
					e->unsafe = true;
				}
			} else {
				cannot("loop", src.line_no);
				Open *e = push(lp, Kind77::kept, src.line_no);
				if (e) {
					e->ends_at = st.do_label;
					e->unsafe = true;
				}
			}
		} else if (st.kind == Kind::end_do && st.keyword >= 0) {
			if (lp.open.stack.uncounted > 0) {
				lp.open.stack.uncounted--;
			} else if (lp.open.stack.depth > 0) {
				const Open &e = lp.open.stack[--lp.open.stack.depth];
				if (e.kind == Kind77::counted && e.exit == 0)
					part.act = {has_label ? Act::labelled_end : Act::end, e.top};
				else if (e.kind != Kind77::kept)
					cannot("loop", src.line_no);
			} else if (!has_label) {
				say_line("Unmatched END DO at line ", src.line_no, "\n");
				part.act = {Act::end, -1};
			}
		} else if (st.kind == Kind::routine) {
			lp.counter = 0;
		}
		// The label is the first statement's: the loops it ends end before
		// the statements behind it, as the survey reads them.
		if (has_label)
			close_labelled(lp, label, src.line_no, crlf, false, src.after);
	});
	if (!rewritten)
		return false;
	write_split(src, parts.data(), n);
	return true;
}

} // namespace looplab
