#include "f77/named77.h"

#include <cstring>

#include "f77/rewrite77.h"
#include "output.h"
#include "statements.h"

namespace looplab {

namespace {

bool in_select(Form77 form) { return form == Form77::case_part || form == Form77::end_select; }

// A statement not read whole that stands on its line alone with all its
// significant characters (a line longer than a piece, or one cut short by
// a zero byte): its line written with the characters from a to b taken
// off. What stands behind the piece is written by the pass, as ever.
void write_without(const Source &src, int a, int b)
{
	put(src.p, std::size_t(a));
	copy_to_brace(src, b);
}

// Where the name behind the statement in w, from significant character k
// on, is to be taken off on a line read alone: with the blanks before it.
int name_start(const Statement &w, int k)
{
	if (k > 0 && w.sig_line[std::size_t(k - 1)] == w.sig_line[std::size_t(k)])
		return w.sig_at[std::size_t(k - 1)] + 1;
	return w.sig_at[std::size_t(k)];
}

// The same in a rewrite: the name from k to the statement's end, and the
// blanks before it on its line.
void drop_trailing_name(const Statement &w, Rewrite &rw, int k)
{
	int first = rw.n_edits;
	rw.replace(k, w.count_sig, "");
	rw.edits[std::size_t(first)].from = name_start(w, k);
}

} // namespace

bool open_construct(Loops77 &lp, const Source &src, const Look77 &lk)
{
	Constructs77 &c = lp.open.constructs;
	if (c.deeper > 0 || c.depth == max_constructs77) {
		c.deeper++;
		cannot("name", src.line_no);
		return false;
	}
	Construct77 &e = c.open[std::size_t(c.depth++)];
	e.name = lk.name;
	e.select = lk.form == Form77::select_construct;
	e.kept = false;
	e.exit = 0;
	e.line = src.line_no;
	const Statement &w = lp.w;
	bool written = false;
	if (lk.whole) {
		Rewrite rw(w);
		e.indent = int16_t(keyword_column(w, lk));
		drop_name(w, rw, lk);
		written = write_rewrite(rw, src.line_no);
	} else if (lk.st.continuation_lines == 0) {
		e.indent = int16_t(column_at(src.p, w.sig_at[0]));
		write_without(src, w.sig_at[0], w.sig_at[std::size_t(lk.key)]);
		written = true;
	}
	if (!written) {
		e.kept = true;
		cannot("name", src.line_no);
	}
	return written;
}

bool construct_statement(Loops77 &lp, const Source &src, const Look77 &lk)
{
	// Only a named construct's statements may carry its name, and its END
	// must: an unnamed END IF ends an unnamed IF inside it.
	if (!lk.named)
		return false;
	Constructs77 &c = lp.open.constructs;
	bool end = lk.form == Form77::end_if || lk.form == Form77::end_select;
	if (c.deeper > 0) {
		// Of a construct nested too deep, whose name stays.
		c.deeper -= end;
		return false;
	}
	if (c.depth == 0)
		return false;
	Construct77 &e = c.open[std::size_t(c.depth - 1)];
	if (!(e.name == lk.name) || e.select != in_select(lk.form))
		return false;
	if (end)
		c.depth--;
	if (e.kept)
		return false;
	const Statement &w = lp.w;
	if (lk.whole) {
		Rewrite rw(w);
		rw.indent = e.indent;
		drop_trailing_name(w, rw, lk.key);
		if (end && e.exit > 0)
			rw.add_after(e.exit, "CONTINUE");
		if (write_rewrite(rw, src.line_no))
			return true;
	} else if (lk.st.continuation_lines == 0) {
		write_without(src, name_start(w, lk.key),
		              w.sig_at[std::size_t(w.count_sig - 1)] + 1);
		if (end && e.exit > 0) {
			// Behind the rest of the line, which the pass writes.
			Open after{};
			after.kind = Kind77::counted;
			after.exit = e.exit;
			after.indent = e.indent;
			const char *last = src.after + w.rest;
			bool open_end = src.complete && w.rest == src.after_len && last[-1] != '\n';
			wait_behind(lp, after, src.line_no, std::strcmp(src.end(), "\r\n") == 0,
			            open_end, last);
		}
		return true;
	}
	cannot("name", src.line_no);
	return false;
}

int32_t construct_exit(Loops77 &lp, const Name &name, long line_no)
{
	Constructs77 &c = lp.open.constructs;
	int k = c.depth - 1;
	while (k >= 0 && !(c.open[std::size_t(k)].name == name))
		k--;
	if (k < 0)
		return 0;
	Construct77 &e = c.open[std::size_t(k)];
	if (e.kept) {
		cannot("EXIT", line_no);
		return -1;
	}
	if (e.exit == 0) {
		e.exit = next_label(lp);
		if (e.exit == 0)
			return -1;
		share_construct_exit(lp.open, k);
	}
	return e.exit;
}

} // namespace looplab
