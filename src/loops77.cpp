#include "loops77.h"

#include <array>
#include <cstring>
#include <utility>

#include "forms77.h"
#include "labels.h"
#include "layout.h"
#include "loop_stack.h"
#include "output.h"
#include "rewrite.h"
#include "statements.h"
#include "survey.h"
#include "whole_statement.h"

namespace looplab {

namespace {

enum class Kind77 : uint8_t {
	counted, // a block loop with control, given label top
	cond,    // DO WHILE: its test has label top, exit its end
	bare,    // DO with no control: it begins at label top
	classic, // DO top ... top: a loop ended by a labelled statement
	kept,    // left as it stands
};

struct Open {
	Kind77 kind;
	bool unsafe;     // EXIT and CYCLE are not to be rewritten into it
	int16_t indent;  // the column of its DO
	int32_t top;     // see Kind77
	int32_t fresh;   // classic: the fresh terminal, 0 when it keeps top
	int32_t exit;    // the label behind the loop, 0 until a jump needs it
	long ends_at;    // the label of the statement that ends it, 0 for END DO
	long line;       // its DO's line
	Name name;
};

std::array<Open, max_open77> stack;
int depth = 0;
long uncounted = 0; // loops opened while the stack was full
int32_t counter = 0;

// Loops ended by a labelled statement, innermost first, whose closing
// lines are written once the statement's last line is: behind line
// pending_after.
std::array<Open, max_open77> pending;
int n_pending = 0;
long pending_after = 0;
bool pending_crlf = false;
bool pending_newline = false; // the statement ended the input with no line end
const char *pending_at = nullptr; // where in the input's bytes it ends

WholeStatement w;
const Labels *labels;

int32_t next_label()
{
	int32_t n = new_wide_label(*labels, counter);
	if (n > 0)
		counter = n;
	return n;
}

// The number n as "%5d" writes it, into out[0..5).
void label_field5(int32_t n, char *out)
{
	std::memset(out, ' ', 5);
	for (int k = 4; n > 0 && k >= 0; k--, n /= 10)
		out[k] = char('0' + n % 10);
}

// The digits of n at out; returns how many.
int digits_of(int32_t n, char *out)
{
	char t[12];
	int k = 0;
	do {
		t[k++] = char('0' + n % 10);
		n /= 10;
	} while (n > 0);
	for (int j = 0; j < k; j++)
		out[j] = t[k - 1 - j];
	return k;
}

// A line this mode adds: label (none when 0) in columns 1 to 5, the
// statement from column indent on.
void put_new_line(int32_t label, int indent, const char *stmt, int32_t target, bool crlf)
{
	char text[32];
	int s = int(std::strlen(stmt));
	std::memcpy(text, stmt, std::size_t(s));
	if (target > 0)
		s += digits_of(target, text + s);
	// It ends by column 72: the statement it closes may stand far right.
	if (indent + s - 1 > last_column)
		indent = last_column + 1 - s;
	if (indent < 7)
		indent = 7;
	char line[max_laid_out];
	label_field5(label, line);
	int n = 5;
	while (n < indent - 1)
		line[n++] = ' ';
	std::memcpy(line + n, text, std::size_t(s));
	n += s;
	write_laid_out(line, n, 6, Constant(), nullptr, 0, crlf ? "\r\n" : "\n");
}

// The lines that end a loop behind its last statement: a fresh terminal,
// the jump back of a DO WHILE or DO with no control, the exit label.
void put_closers(const Open &e, bool crlf)
{
	switch (e.kind) {
	case Kind77::classic:
		if (e.fresh > 0)
			put_new_line(e.fresh, e.indent, "CONTINUE", 0, crlf);
		break;
	case Kind77::cond:
	case Kind77::bare:
		put_new_line(0, e.indent, "GO TO ", e.top, crlf);
		break;
	default:
		break;
	}
	if (e.exit > 0 && e.kind != Kind77::kept)
		put_new_line(e.exit, e.indent, "CONTINUE", 0, crlf);
}

// Preprocessor groups: each branch starts from the loops open at the #if,
// and from the label numbers given by then, so that the loops a branch
// leaves open have the same labels as those of the branch before; after
// the #endif those of the first branch stand.
struct Group77 {
	int at_if;
	int first_depth;
	int branches;
	bool differ;
	// A label given in a branch to a loop open at the #if (its exit label)
	// stands behind the group: the branches behind take no label again.
	bool escaped;
	int32_t counter_at_if, counter_max;
	std::array<Open, max_open77> saved, first;
};
std::array<Group77, max_groups77> groups;
int n_groups = 0, deeper = 0;

// An exit label given to the loop at index k holds in the copies of the
// groups too, so that a branch taken back keeps it.
void share_exit(int k)
{
	for (int g = 0; g < n_groups; g++) {
		Group77 &gr = groups[std::size_t(g)];
		gr.escaped |= k < gr.at_if;
		if (k < gr.at_if && gr.saved[std::size_t(k)].line == stack[std::size_t(k)].line)
			gr.saved[std::size_t(k)].exit = stack[std::size_t(k)].exit;
		if (gr.branches > 1 && k < gr.first_depth &&
		    gr.first[std::size_t(k)].line == stack[std::size_t(k)].line)
			gr.first[std::size_t(k)].exit = stack[std::size_t(k)].exit;
	}
}

// A rewrite of the statement in w: edits of its lines, a label for its
// initial line, lines to write behind it.
struct Edit {
	int line, from, to;
	char text[32];
	int n;
};

struct After {
	int32_t label;
	const char *stmt;
	int32_t target;
};

struct Rewrite {
	// The edits of one statement replace ranges of its significant
	// characters that do not overlap, one edit for each line a range runs
	// over, and insert at a few places: no more than one edit a line and a
	// few more.
	std::array<Edit, max_statement_lines + 8> edits;
	int n_edits = 0;
	int32_t set_label = 0;
	std::array<After, 4> after;
	int n_after = 0;
	int indent = 7;

	void edit(int line, int from, int to, const char *text, int32_t number = 0,
	          const char *suffix = "")
	{
		Edit &e = edits[std::size_t(n_edits++)];
		e.line = line;
		e.from = from;
		e.to = to;
		e.n = int(std::strlen(text));
		std::memcpy(e.text, text, std::size_t(e.n));
		if (number > 0)
			e.n += digits_of(number, e.text + e.n);
		std::size_t x = std::strlen(suffix);
		std::memcpy(e.text + e.n, suffix, x);
		e.n += int(x);
	}
	// Replaces the significant characters a to b - 1 of w, with the
	// blanks between them, by text and number.
	void replace(int a, int b, const char *text, int32_t number = 0)
	{
		int line = w.sig_line[std::size_t(a)];
		int k = a;
		while (k + 1 < b && w.sig_line[std::size_t(k + 1)] == line)
			k++;
		edit(line, w.sig_at[std::size_t(a)], w.sig_at[std::size_t(k)] + 1, text, number);
		// The rest of them, on the lines behind.
		while (++k < b) {
			int l = w.sig_line[std::size_t(k)], j = k;
			while (j + 1 < b && w.sig_line[std::size_t(j + 1)] == l)
				j++;
			edit(l, w.sig_at[std::size_t(k)], w.sig_at[std::size_t(j)] + 1, "");
			k = j;
		}
	}
	// Puts the edits in the order of their places, those at one place in
	// the order they were made.
	void sort()
	{
		for (int k = 1; k < n_edits; k++)
			for (int j = k; j > 0; j--) {
				Edit &a = edits[std::size_t(j - 1)], &b = edits[std::size_t(j)];
				if (a.line < b.line || (a.line == b.line && a.from <= b.from))
					break;
				std::swap(a, b);
			}
	}
	void add_after(int32_t label, const char *stmt, int32_t target = 0)
	{
		after[std::size_t(n_after++)] = {label, stmt, target};
	}
};

// Line k of w as rewritten, before its sequence field: into out, with the
// position where its statement field begins there. Sets *emptied when a
// continuation line has no statement text left.
int build_line(const Rewrite &rw, int k, char *out, int *from_out, bool *emptied)
{
	const StatementLine &l = w.lines[std::size_t(k)];
	int stop = l.bang >= 0 ? l.bang : l.cut;
	int fe = l.to < stop ? l.to : stop;
	int n = 0;
	if (k == 0 && rw.set_label > 0) {
		label_field5(rw.set_label, out);
		n = 5;
		int head = l.from < 6 ? l.from : 6;
		const void *tab = head > 0 ? std::memchr(l.p, '\t', std::size_t(head)) : nullptr;
		int rest = tab ? int(static_cast<const char *>(tab) - l.p) : 5;
		if (rest < l.from) {
			std::memcpy(out + n, l.p + rest, std::size_t(l.from - rest));
			n += l.from - rest;
		}
	} else {
		// A remark may begin before the statement field.
		n = l.from < stop ? l.from : stop;
		std::memcpy(out, l.p, std::size_t(n));
	}
	*from_out = n;
	int j = l.from;
	bool had = false, has = false;
	for (int e = 0; e < rw.n_edits; e++) {
		const Edit &ed = rw.edits[std::size_t(e)];
		if (ed.line != k)
			continue;
		for (; j < ed.from && j < fe; j++) {
			has |= !is_blank(l.p[j]);
			out[n++] = l.p[j];
		}
		for (int q = j; q < ed.to; q++)
			had |= !is_blank(l.p[q]);
		std::memcpy(out + n, ed.text, std::size_t(ed.n));
		n += ed.n;
		has |= ed.n > 0;
		j = ed.to;
	}
	for (; j < fe; j++) {
		has |= !is_blank(l.p[j]);
		out[n++] = l.p[j];
	}
	// Blanks behind the statement go where a comment was taken off, and
	// before a sequence field, which is written from column 73 again.
	if (l.bang >= 0 || l.cut > l.to)
		while (n > *from_out && is_blank(out[n - 1]))
			n--;
	*emptied = l.kind == LineKind::continuation && had && !has;
	return n;
}

// Where line k of w has its sequence field: characters that stood past
// column 72 before a remark or comment.
int sequence_of(int k, const char **seq)
{
	const StatementLine &l = w.lines[std::size_t(k)];
	int stop = l.bang >= 0 ? l.bang : l.cut;
	*seq = l.p + l.to;
	return stop > l.to ? stop - l.to : 0;
}

// A comment line of a statement rewritten whole.
void put_comment_line(const StatementLine &l)
{
	if (l.p[0] == '*') {
		put_char('C');
		put(l.p + 1, std::size_t(l.n - 1));
	} else {
		int i = skip_blanks(l.p, l.n);
		if (i < l.n && l.p[i] == '!' && !is_comment_mark(l.p[0]) && l.p[0] != '#') {
			write_bang_line(l.p, l.n);
			put_text(l.eol);
			return;
		}
		put(l.p, std::size_t(l.n));
	}
	put_text(l.eol);
}

// The comment of line l, from its "!", on a comment line of its own with
// C in column 1 and the comment in the columns where it stood.
void put_moved_comment(const StatementLine &l)
{
	put_char('C');
	for (int j = l.p[0] == '\t' ? 0 : 1; j < l.bang; j++)
		put_char(l.p[j] == '\t' ? '\t' : ' ');
	put(l.p + l.bang, std::size_t(l.cut - l.bang));
	// Its statement follows on a line of its own, even at the input's end.
	put_text(*l.eol ? l.eol : "\n");
}

// Writes the statement in w as rw says (putting its edits in order);
// false, having written nothing, when it would take more than 19
// continuation lines.
bool write_rewrite(Rewrite &rw, long line_no)
{
	rw.sort();
	char out[max_laid_out];
	int total = 0;
	for (int k = 0; k < w.count; k++) {
		const StatementLine &l = w.lines[std::size_t(k)];
		if (l.kind == LineKind::comment)
			continue;
		int from;
		bool emptied;
		int n = build_line(rw, k, out, &from, &emptied);
		if (emptied)
			continue;
		total += (k > 0) + continuations_for(out, n, from, l.at_from);
	}
	if (total > 19) {
		say_line("Too many continuation lines at line ", line_no, "\n");
		return false;
	}
	for (int k = 0; k < w.count; k++) {
		const StatementLine &l = w.lines[std::size_t(k)];
		if (l.kind != LineKind::comment && l.bang >= 0)
			put_moved_comment(l);
	}
	// An initial line left with blanks alone (a construct name taken off)
	// would be a comment line, and the line behind it would go on the
	// statement before: it is written as a comment line, and the first
	// continuation line with text left as the initial line.
	int initial = 0;
	if (w.count > 1) {
		int from;
		bool emptied;
		int n = build_line(rw, 0, out, &from, &emptied);
		bool blank = true;
		for (int j = 0; j < n && blank; j++)
			blank = is_blank(out[j]);
		for (int k = 1; blank && k < w.count && initial == 0; k++) {
			if (w.lines[std::size_t(k)].kind == LineKind::comment)
				continue;
			build_line(rw, k, out, &from, &emptied);
			if (!emptied)
				initial = k;
		}
	}
	for (int k = 0; k < w.count; k++) {
		const StatementLine &l = w.lines[std::size_t(k)];
		if (l.kind == LineKind::comment) {
			put_comment_line(l);
			continue;
		}
		int from;
		bool emptied;
		int n = build_line(rw, k, out, &from, &emptied);
		const char *eol = l.eol;
		// The last line of the input may end with no line end; a line
		// written behind it needs one.
		if (*eol == 0 && (k + 1 < w.count || rw.n_after > 0))
			eol = "\n";
		if (k == initial && k > 0) {
			// Its continuation mark goes: a blank in column 6, or the
			// digit behind a TAB taken off.
			const void *tab = std::memchr(out, '\t', std::size_t(from < 6 ? from : 6));
			if (tab) {
				int at = int(static_cast<const char *>(tab) - out) + 1;
				std::memmove(out + at, out + at + 1, std::size_t(n - at - 1));
				n--;
				from--;
			} else {
				out[5] = ' ';
			}
		}
		if (emptied || (k == 0 && initial > 0)) {
			// As the continuation lines of a rewritten END DO: a comment.
			put_char('C');
			if (l.p[0] == '\t')
				put(l.p, std::size_t(l.cut));
			else
				put(l.p + 1, std::size_t(l.cut - 1));
			put_text(eol);
			continue;
		}
		const char *seq;
		int seq_n = sequence_of(k, &seq);
		write_laid_out(out, n, from, l.at_from, seq, seq_n, eol);
	}
	bool crlf = std::strcmp(w.lines[0].eol, "\r\n") == 0;
	for (int k = 0; k < rw.n_after; k++) {
		const After &a = rw.after[std::size_t(k)];
		put_new_line(a.label, rw.indent, a.stmt, a.target, crlf);
	}
	return true;
}

// Whether the statement in w, rewritten as rw says (its edits put in
// order), stays on one line.
bool fits(Rewrite &rw)
{
	rw.sort();
	if (w.count != 1 || w.any_bang)
		return false;
	char out[max_laid_out];
	int from;
	bool emptied;
	int n = build_line(rw, 0, out, &from, &emptied);
	return ends_by_72(out, n);
}

[[gnu::cold]] void cannot(const char *what, long line_no)
{
	if (std::strcmp(what, "EXIT") == 0)
		say_line("Cannot restructure EXIT at line ", line_no, "\n");
	else if (std::strcmp(what, "CYCLE") == 0)
		say_line("Cannot restructure CYCLE at line ", line_no, "\n");
	else
		say_line("Cannot restructure loop at line ", line_no, "\n");
}

Open *push(Kind77 kind, long line_no)
{
	if (depth >= max_open77) {
		say_line("Too many nested loops at line ", line_no, "\n");
		uncounted++;
		return nullptr;
	}
	// A loop with control and no label behind DO that a jump from outside
	// enters is written as the default mode writes it anyway: it is only
	// said.
	if (kind == Kind77::counted && terminal_of(line_no) == Terminal::unsafe)
		cannot("loop", line_no);
	Open &e = stack[std::size_t(depth++)];
	e = Open();
	e.kind = kind;
	e.line = line_no;
	return &e;
}

// Removes the construct name of a DO, the blanks behind its ":" too.
void drop_name(Rewrite &rw, const Look77 &lk)
{
	if (!lk.named)
		return;
	int colon = lk.key - 1;
	if (w.sig_line[std::size_t(lk.key)] == w.sig_line[0])
		rw.edit(w.sig_line[0], w.sig_at[0], w.sig_at[std::size_t(lk.key)], "");
	else
		rw.replace(0, colon + 1, "");
}

// The column where the statement's keyword stands, for the lines written
// behind it.
int keyword_column(const Look77 &lk)
{
	int line = w.sig_line[std::size_t(lk.start)];
	if (line != 0)
		return 7;
	return column_at(w.lines[0].p, w.sig_at[std::size_t(lk.start)]);
}

// A DO statement. Returns true when it has written the statement.
bool open_loop(const Source &src, const Look77 &lk)
{
	// DO 0 names no statement: a label put in before the 0 would make
	// another one of it.
	if (lk.st.zero_label) {
		cannot("loop", src.line_no);
		push(Kind77::kept, src.line_no);
		return false;
	}
	if (!lk.whole || lk.form == Form77::do_other) {
		// Not read whole (a long line, a zero byte, several statements)
		// or a form with no Fortran 77 rewrite: a plain DO is rewritten
		// as the default mode does, any other is left as it is.
		const Judged &st = lk.st;
		if (st.form == DoForm::counted && st.do_label == 0 && !st.named && st.end < 0 &&
		    counter < max_label &&
		    st.after_keyword >= 0 && st.continuation_lines == 0 && lk.label >= 0) {
			Open *e = push(Kind77::counted, src.line_no);
			if (!e)
				return false;
			e->top = next_label();
			e->indent = 7;
			if (e->top == 0) {
				e->kind = Kind77::kept;
				return false;
			}
			if (w.any_bang)
				cannot("loop", src.line_no);
			write_labelled_do(src, st.after_keyword, int16_t(e->top));
			return true;
		}
		// A labelled loop needs no rewrite unless a jump aims at it.
		bool classic = st.form == DoForm::counted && st.do_label > 0 && st.do_label < 100000;
		if (classic ? terminal_of(src.line_no) != Terminal::as_is : true)
			cannot("loop", src.line_no);
		Open *e = push(classic ? Kind77::classic : Kind77::kept, src.line_no);
		if (e) {
			e->top = int32_t(st.do_label);
			e->ends_at = st.do_label;
			e->unsafe = true;
		}
		return false;
	}
	// With no room left the loop stays as it stands: it is not pushed, so
	// nothing would end what a rewrite begins.
	if (depth >= max_open77) {
		push(Kind77::kept, src.line_no);
		return false;
	}
	// (A DO WHILE or DO with no control that a jump enters from outside is
	// not to be restructured either.)
	bool body = lk.form == Form77::do_cond || lk.form == Form77::do_bare;
	Terminal t = lk.do_label > 0 || body ? terminal_of(src.line_no) : Terminal::as_is;
	if (t == Terminal::unsafe && lk.form != Form77::do_counted) {
		cannot("loop", src.line_no);
		Open *e = push(Kind77::kept, src.line_no);
		if (e)
			e->ends_at = lk.do_label;
		return false;
	}
	Rewrite rw;
	rw.indent = keyword_column(lk);
	Kind77 kind = Kind77::kept;
	int32_t top = 0, exit = 0, fresh = 0;
	int after_do = w.sig_at[std::size_t(lk.key + 1)] + 1;
	switch (lk.form) {
	case Form77::do_counted:
		if (lk.do_label > 0) {
			kind = Kind77::classic;
			top = int32_t(lk.do_label);
			if (t == Terminal::fresh) {
				fresh = next_label();
				// The label behind DO becomes the fresh one.
				int a = lk.key + 2, b = a;
				while (b < w.count_sig && is_digit(w.sig[std::size_t(b)]))
					b++;
				rw.replace(a, b, "", fresh);
			}
		} else {
			kind = Kind77::counted;
			top = next_label();
			// As the default rewrite puts it: a SPACE and the label
			// behind DO, and a SPACE behind that where none follows.
			int o_line = w.sig_line[std::size_t(lk.key + 1)];
			const StatementLine &l = w.lines[std::size_t(o_line)];
			bool more = after_do < l.n && l.p[after_do] != ' ';
			rw.edit(o_line, after_do, after_do, " ", top, more ? " " : "");
		}
		break;
	case Form77::do_cond: {
		kind = Kind77::cond;
		top = lk.label > 0 ? int32_t(lk.label) : next_label();
		exit = next_label();
		if (lk.label == 0)
			rw.set_label = top;
		// DO [label] WHILE (c) -> IF (.NOT.(c)) GO TO exit
		int open_line = w.sig_line[std::size_t(lk.open)];
		int b = lk.open;
		if (w.sig_line[std::size_t(lk.start)] == open_line) {
			rw.edit(open_line, w.sig_at[std::size_t(lk.start)], w.sig_at[std::size_t(lk.open)],
			        "IF (.NOT.");
		} else {
			rw.replace(lk.start, b, "IF (.NOT.");
		}
		int close_at = w.sig_at[std::size_t(lk.close)] + 1;
		rw.edit(w.sig_line[std::size_t(lk.close)], close_at, close_at, ") GO TO ", exit);
		break;
	}
	case Form77::do_bare:
		kind = Kind77::bare;
		top = lk.label > 0 ? int32_t(lk.label) : next_label();
		if (lk.label == 0)
			rw.set_label = top;
		rw.replace(lk.start, w.count_sig, "CONTINUE");
		break;
	default:
		break;
	}
	if (lk.form == Form77::do_counted)
		drop_name(rw, lk);
	if (top == 0 && kind != Kind77::classic) {
		Open *e = push(Kind77::kept, src.line_no);
		if (e)
			e->ends_at = lk.do_label;
		return false;
	}
	bool written;
	if (kind == Kind77::counted && !lk.named && lk.st.after_keyword >= 0 && top <= max_label &&
	    fits(rw)) {
		write_labelled_do(src, lk.st.after_keyword, int16_t(top));
		written = true;
	} else if (rw.n_edits == 0 && rw.set_label == 0 && !w.any_bang) {
		written = false;
	} else {
		written = write_rewrite(rw, src.line_no);
		if (!written && kind != Kind77::classic) {
			// Too long once rewritten: as the default conversion writes
			// it, a label behind DO where it stands whole on the first
			// line, else as it stands.
			const Judged &st = lk.st;
			bool plain = lk.do_label == 0 && !st.named && st.after_keyword >= 0 &&
			             lk.label == 0 && counter < max_label;
			Open *e = push(plain ? Kind77::counted : Kind77::kept, src.line_no);
			if (!e)
				return false;
			e->ends_at = lk.do_label;
			if (!plain)
				return false;
			e->top = next_label();
			e->indent = int16_t(rw.indent);
			write_labelled_do(src, st.after_keyword, int16_t(e->top));
			return true;
		}
		if (!written)
			fresh = 0;
	}
	Open *e = push(kind, src.line_no);
	if (e) {
		e->top = top;
		e->exit = exit;
		e->fresh = fresh;
		e->ends_at = lk.do_label;
		e->indent = int16_t(rw.indent);
		e->name = lk.name;
		e->unsafe = t == Terminal::unsafe;
	}
	return written;
}

// An END DO statement.
bool close_loop(const Source &src, const Look77 &lk)
{
	if (uncounted > 0) {
		uncounted--;
		return false;
	}
	Rewrite rw;
	if (lk.whole) {
		rw.indent = keyword_column(lk);
		rw.replace(lk.key, lk.key_end, "CONTINUE");
	}
	bool labelled = lk.label > 0;
	bool one_line = lk.whole && w.count == 1 && !w.any_bang && !lk.named &&
	                lk.st.keyword >= 0 && lk.st.continuation_lines == 0;
	if (depth == 0) {
		if (labelled)
			return false;
		say_line("Unmatched END DO at line ", src.line_no, "\n");
		if (one_line && fits(rw)) {
			write_continue(-1, src, lk.st.keyword, lk.st.after_keyword);
			return true;
		}
		return lk.whole && write_rewrite(rw, src.line_no);
	}
	Open e = stack[std::size_t(--depth)];
	if (!lk.whole) {
		// Not read whole: the default rewrite of a converted loop's end,
		// when its keyword stands on this line.
		if (e.kind == Kind77::counted && lk.st.keyword >= 0 && lk.st.continuation_lines == 0 &&
		    e.top <= max_label && e.exit == 0) {
			// A "!" comment stays on such a line.
			if (w.any_bang)
				cannot("loop", src.line_no);
			if (labelled)
				write_labelled_end(src, lk.st.keyword, lk.st.after_keyword, e.top);
			else
				write_continue(e.top, src, lk.st.keyword, lk.st.after_keyword);
			return true;
		}
		if (e.kind != Kind77::kept)
			cannot("loop", src.line_no);
		return false;
	}
	switch (e.kind) {
	case Kind77::kept: {
		if (!w.any_bang)
			return false;
		Rewrite none;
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
					write_labelled_end(src, lk.st.keyword, lk.st.after_keyword, e.top);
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
			rw = Rewrite();
			rw.indent = keyword_column(lk);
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
bool jump(const Source &src, const Look77 &lk)
{
	bool is_exit = lk.form == Form77::exit_loop;
	const char *what = is_exit ? "EXIT" : "CYCLE";
	if (!lk.whole) {
		cannot(what, src.line_no);
		return false;
	}
	int k = depth - 1;
	if (lk.named)
		while (k >= 0 && !(stack[std::size_t(k)].name == lk.name))
			k--;
	if (k < 0 || uncounted > 0) {
		if (is_exit)
			say_line("No loop for EXIT at line ", src.line_no, "\n");
		else
			say_line("No loop for CYCLE at line ", src.line_no, "\n");
		return false;
	}
	Open &e = stack[std::size_t(k)];
	if (e.kind == Kind77::kept || e.unsafe) {
		cannot(what, src.line_no);
		return false;
	}
	int32_t target;
	if (is_exit) {
		if (e.exit == 0) {
			e.exit = next_label();
			share_exit(k);
		}
		target = e.exit;
	} else {
		target = e.kind == Kind77::classic && e.fresh > 0 ? e.fresh : e.top;
	}
	if (target == 0)
		return false;
	Rewrite rw;
	rw.replace(lk.key, lk.key_end, "GO TO ", target);
	return write_rewrite(rw, src.line_no);
}

// A statement with label ends the labelled loops that name it: their
// closing lines go behind its last line.
void close_labelled(long label, long last_line, bool crlf, bool open_end, const char *end_at)
{
	// Loops opened while the stack was full stand inside its top: when
	// that one ends here, they end here or before.
	if (uncounted > 0) {
		if (depth == 0 || stack[std::size_t(depth - 1)].ends_at != label)
			return;
		uncounted = 0;
	}
	while (depth > 0 && stack[std::size_t(depth - 1)].ends_at == label) {
		const Open &e = stack[std::size_t(--depth)];
		// Only loops with lines to end them wait: a labelled one with a
		// fresh terminal or exit label, a DO WHILE or DO with no control.
		bool lines = e.kind == Kind77::cond || e.kind == Kind77::bare ||
		             (e.kind == Kind77::classic && (e.fresh > 0 || e.exit > 0));
		if (!lines)
			continue;
		pending[std::size_t(n_pending++)] = e;
		pending_after = last_line;
		pending_crlf = crlf;
		pending_newline = open_end;
		pending_at = end_at;
	}
}

// The statements of a line parted by ";": the DO and END DO of plain
// loops are rewritten as the default mode does; other loop statements are
// left as they stand, with a message.
bool convert_parts(const Source &src, int from, long label)
{
	constexpr int max_parts = 16;
	std::array<Part, max_parts> parts;
	int n = 0;
	bool rewritten = false;
	for (int start = from; n < max_parts;) {
		Part &part = parts[std::size_t(n++)];
		part.start = start;
		part.st = judge(src, start);
		part.act = Act();
		const Judged &st = part.st;
		bool has_label = n == 1 && label > 0;
		if (st.kind == Kind::do_loop) {
			if (st.form == DoForm::counted && st.do_label == 0 && !st.zero_label && !st.named &&
			    !has_label &&
			    st.after_keyword >= 0 && counter < max_label) {
				Open *e = push(Kind77::counted, src.line_no);
				if (e) {
					e->top = next_label();
					e->indent = 7;
					part.act = {Act::do_label, e->top};
				}
			} else if (st.form == DoForm::counted && st.do_label > 0 && st.do_label < 100000) {
				// A labelled loop stays as it is; EXIT and CYCLE are not
				// rewritten into it.
				terminal_of(src.line_no);
				Open *e = push(Kind77::classic, src.line_no);
				if (e) {
					e->top = int32_t(st.do_label);
					e->ends_at = st.do_label;
					e->unsafe = true;
				}
			} else {
				cannot("loop", src.line_no);
				Open *e = push(Kind77::kept, src.line_no);
				if (e) {
					e->ends_at = st.do_label;
					e->unsafe = true;
				}
			}
		} else if (st.kind == Kind::end_do && st.keyword >= 0) {
			if (uncounted > 0) {
				uncounted--;
			} else if (depth > 0) {
				const Open &e = stack[std::size_t(--depth)];
				if (e.kind == Kind77::counted && e.exit == 0 && e.top <= max_label)
					part.act = {has_label ? Act::labelled_end : Act::end, e.top};
				else if (e.kind != Kind77::kept)
					cannot("loop", src.line_no);
			} else if (!has_label) {
				say_line("Unmatched END DO at line ", src.line_no, "\n");
				part.act = {Act::end, -1};
			}
		}
		rewritten |= part.act.what != Act::none;
		if (st.end < 0)
			break;
		start = st.end + 1;
	}
	if (!rewritten)
		return false;
	write_split(src, parts.data(), n);
	return true;
}

} // namespace

void start_loops77(const Labels &taken)
{
	labels = &taken;
	start_rewrites();
	depth = 0;
	uncounted = 0;
	counter = 0;
	n_pending = 0;
	n_groups = deeper = 0;
}

[[gnu::noinline]] void before_line77(long line_no)
{
	if (n_pending == 0 || line_no <= pending_after)
		return;
	if (pending_newline)
		put_text(pending_crlf ? "\r\n" : "\n");
	pending_newline = false;
	for (int k = 0; k < n_pending; k++)
		put_closers(pending[std::size_t(k)], pending_crlf);
	n_pending = 0;
}

[[gnu::noinline]] const char *closers_at() { return n_pending > 0 ? pending_at : nullptr; }

[[gnu::noinline]] void put_closers_now() { before_line77(pending_after + 1); }

[[gnu::noinline]] void end_loops77()
{
	if (n_pending > 0)
		before_line77(pending_after + 1);
	for (int k = 0; k < depth; k++)
		say_line("Unclosed DO at line ", stack[std::size_t(k)].line, "\n");
	depth = 0;
}

[[gnu::noinline]] void preprocessor77(const char *p, int n, long line_no)
{
	Branch what = group_step(branch_directive(p, n), n_groups, deeper, max_groups77);
	if (what == Branch::open) {
		Group77 &gr = groups[std::size_t(n_groups++)];
		gr.at_if = depth;
		gr.branches = 1;
		gr.differ = gr.escaped = false;
		gr.counter_at_if = gr.counter_max = counter;
		std::copy(stack.begin(), stack.begin() + depth, gr.saved.begin());
		return;
	}
	if (what == Branch::none)
		return;
	bool next = what == Branch::next;
	Group77 &gr = groups[std::size_t(n_groups - 1)];
	if (gr.branches == 1) {
		gr.first_depth = depth;
		std::copy(stack.begin(), stack.begin() + depth, gr.first.begin());
	} else if (depth != gr.first_depth) {
		gr.differ = true;
	} else {
		// The same loops, with the same labels, as the first branch left:
		// their ends behind the #endif are written for those.
		for (int k = 0; k < depth && !gr.differ; k++) {
			const Open &a = stack[std::size_t(k)], &b = gr.first[std::size_t(k)];
			gr.differ = a.kind != b.kind || a.unsafe != b.unsafe || a.top != b.top ||
			            a.fresh != b.fresh || a.exit != b.exit ||
			            a.ends_at != b.ends_at || !(a.name == b.name);
		}
	}
	if (counter > gr.counter_max)
		gr.counter_max = counter;
	if (next) {
		std::copy(gr.saved.begin(), gr.saved.begin() + gr.at_if, stack.begin());
		depth = gr.at_if;
		gr.branches++;
		if (!gr.escaped)
			counter = gr.counter_at_if;
		return;
	}
	counter = gr.counter_max;
	if (gr.branches > 1) {
		std::copy(gr.first.begin(), gr.first.begin() + gr.first_depth, stack.begin());
		depth = gr.first_depth;
	} else if (depth != gr.at_if) {
		gr.differ = true;
	}
	if (gr.differ)
		say_line("Preprocessor branches open different loops at line ", line_no, "\n");
	n_groups--;
}

namespace {

// The lines the quick look settles, as reading them whole would have them:
// 1 when the line is written, 0 when it is to be copied, -1 when it is to
// be read whole after all (nothing is changed then).
int quick_line(const Source &src, const QuickLook &q)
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
	if (q.what == Quick77::block_do) {
		// DO and a new label behind it, as the default conversion writes
		// it where that stays by column 72; else laid out.
		if (depth >= max_open77) {
			push(Kind77::kept, src.line_no);
			return 0;
		}
		int32_t top = next_label();
		Open *e = push(top > 0 ? Kind77::counted : Kind77::kept, src.line_no);
		if (top == 0)
			return 0;
		e->top = top;
		e->indent = int16_t(q.keyword + 1);
		char digits[8];
		int d = digits_of(top, digits);
		if (top <= max_label && q.last_sig + 1 + d <= last_column) {
			write_labelled_do(src, q.after_keyword, int16_t(top));
			return 1;
		}
		add(p, q.after_keyword);
		add(" ", 1);
		add(digits, d);
		add(p + q.after_keyword, q.text - q.after_keyword);
		write_laid_out(out, n, 6, Constant(), nullptr, 0, src.end());
		return 1;
	}
	if (q.what == Quick77::end_do) {
		// The end of a DO WHILE, of a loop that stays as it stands, or of
		// one that became a counted one (a labelled CONTINUE).
		if (uncounted > 0) {
			uncounted--;
			return 0;
		}
		if (depth == 0)
			return -1;
		const Open &e = stack[std::size_t(depth - 1)];
		if (e.kind == Kind77::cond && e.exit > 0) {
			// GO TO n1 where END DO stood, then n2 CONTINUE.
			depth--;
			add(p, q.keyword);
			add("GO TO ", 6);
			n += digits_of(e.top, out + n);
			add(p + q.after_keyword, q.text - q.after_keyword);
			const char *eol = src.end();
			write_laid_out(out, n, 6, Constant(), nullptr, 0, eol);
			put_new_line(e.exit, q.keyword + 1, "CONTINUE", 0, eol[0] == '\r');
			return 1;
		}
		if (e.kind == Kind77::kept) {
			depth--;
			return 0;
		}
		if (e.kind != Kind77::counted || e.exit != 0)
			return -1;
		depth--;
		if (e.top <= max_label && q.keyword + 8 <= last_column) {
			write_continue(e.top, src, q.keyword, q.after_keyword);
			return 1;
		}
		// n CONTINUE, n in columns 1 to 5, laid out.
		labelled_up_to_keyword(e.top);
		add("CONTINUE", 8);
		add(p + q.after_keyword, q.text - q.after_keyword);
		write_laid_out(out, n, 6, Constant(), nullptr, 0, src.end());
		return 1;
	}
	if (q.what == Quick77::while_do) {
		// n1 IF (.NOT.(c)) GO TO n2, n1 in columns 1 to 5.
		if (depth >= max_open77) {
			push(Kind77::kept, src.line_no);
			return 0;
		}
		int32_t top = free_wide_label(*labels, counter),
		        exit = top > 0 ? free_wide_label(*labels, top) : 0;
		if (exit == 0 || terminal_of(src.line_no) == Terminal::unsafe)
			return -1;
		counter = exit;
		labelled_up_to_keyword(top);
		add("IF (.NOT.", 9);
		add(p + q.open, q.close + 1 - q.open);
		add(") GO TO ", 8);
		n += digits_of(exit, out + n);
		add(p + q.close + 1, q.text - (q.close + 1));
		write_laid_out(out, n, 6, Constant(), nullptr, 0, src.end());
		Open *e = push(Kind77::cond, src.line_no);
		e->top = top;
		e->exit = exit;
		e->indent = int16_t(q.keyword + 1);
		return 1;
	}
	if (q.what == Quick77::classic_do) {
		// Kept as it stands unless its loop needs a fresh terminal.
		Terminal t = terminal_of(src.line_no);
		if (depth < max_open77 && t == Terminal::fresh)
			return -1;
		// (With no room left it stays as it stands, not pushed.)
		if (Open *e = push(Kind77::classic, src.line_no)) {
			e->top = int32_t(q.do_label);
			e->ends_at = q.do_label;
			e->indent = int16_t(q.keyword + 1);
			e->unsafe = t == Terminal::unsafe;
		}
	}
	if (q.label > 0)
		close_labelled(q.label, src.line_no, std::strcmp(src.end(), "\r\n") == 0, false,
		               src.after);
	return 0;
}

// The quick look at the line of src, whose first significant position is
// i, into q, a look not yet taken: at once for the commonest DO and END DO
// lines. (Filled in where it stands: a look put together field by field
// and then copied whole waits for its fields to be stored.)
void common_look(const Source &src, int i, QuickLook &q)
{
	const char *p = src.p;
	int text = quick_text(p, src.len);
	if (text >= 0) {
		Quick77 what = common77(p, text, &q.keyword, &q.after_keyword);
		if (what != Quick77::look) {
			if (!next_is_initial(src))
				return;
			q.what = what;
			q.text = text;
			while (p[text - 1] == ' ' || p[text - 1] == '\t')
				text--;
			q.last_sig = text;
			return;
		}
	}
	q = quick77(src, i, false);
}

} // namespace

[[gnu::noinline]] bool may_convert77(const char *p, int raw, const char *end, int i, bool goes_on,
                                     bool separator, bool plain)
{
	return survey_candidate(p, raw, end, i, goes_on, separator) ||
	       (!plain && raw > 0 && std::memchr(p, '!', std::size_t(raw)));
}

[[gnu::noinline]] bool convert_line77(const Source &src, int i, std::size_t *taken, bool plain)
{
	*taken = 0;
	if (plain && !src.goes_on) {
		// (IF goes to the whole reading at once.)
		int quick = -1;
		if (!same_letter(src.p[i], 'I')) {
			QuickLook q;
			common_look(src, i, q);
			quick = quick_line(src, q);
		}
		if (quick >= 0)
			return quick > 0;
		if (!may_convert77(src.p, src.len, src.limit, i, false, false, true))
			return false;
	}
	Field f = field_of(src.p, src.len);
	if (f.kind != LineKind::initial)
		return false;
	int from = f.label >= 0 ? f.from : i;
	bool bang = src.len > 0 && std::memchr(src.p, '!', std::size_t(src.len)) != nullptr;
	Look77 lk = look77(src, from, f.label, w, bang || src.goes_on);
	bool done = false;
	if (lk.st.end >= 0) {
		// Several statements on the line.
		done = convert_parts(src, from, f.label);
		if (f.label > 0)
			close_labelled(f.label, src.line_no, std::strcmp(src.end(), "\r\n") == 0, false,
			               src.after);
		return done;
	}
	switch (lk.form) {
	case Form77::routine:
		counter = 0;
		break;
	case Form77::do_counted:
	case Form77::do_cond:
	case Form77::do_bare:
	case Form77::do_other:
		done = open_loop(src, lk);
		break;
	case Form77::end_do:
		done = close_loop(src, lk);
		break;
	case Form77::exit_loop:
	case Form77::cycle_loop:
		done = jump(src, lk);
		break;
	default:
		break;
	}
	if (!done && lk.whole && w.any_bang) {
		Rewrite none;
		done = write_rewrite(none, src.line_no);
	}
	if (f.label > 0 && lk.form != Form77::end_do) {
		std::size_t extent = lk.whole ? w.extent : lk.st.extent;
		std::size_t rest = lk.whole ? w.rest : lk.st.line_rest;
		if (rest > extent)
			rest = extent; // the long line's rest only, no continuation line
		const char *last = extent > 0 ? src.after + extent : src.p + src.len;
		bool open_end = src.complete && extent == src.after_len && last > src.p &&
		                last[-1] != '\n' && (extent > 0 || src.p + src.len == src.after);
		close_labelled(f.label, src.line_no + count_newlines(src.after + rest, extent - rest),
		               std::strcmp(src.end(), "\r\n") == 0, open_end,
		               src.after + extent);
	}
	if (done)
		*taken = w.extent;
	return done;
}

[[gnu::noinline]] void write_bang_line(const char *p, int n)
{
	put_char('C');
	if (p[0] == '\t')
		put(p, std::size_t(n));
	else if (n > 1)
		put(p + 1, std::size_t(n - 1));
}

[[gnu::noinline]] bool continuation_bang77(const char *p, int n, int from, Constant st)
{
	StatementLine l;
	l.p = p;
	l.n = n;
	while (l.n > 0 && (p[l.n - 1] == '\n' || p[l.n - 1] == '\r'))
		l.n--;
	l.eol = l.n + 2 == n ? "\r\n" : l.n + 1 == n ? "\n" : "";
	Field f = field_of(p, n);
	Constant at = st;
	l.cut = st.quote != 0 || st.hollerith > 0 ? cut_from(p, l.n, from, at) : brace_cut_in(p, l.n, 0);
	at = st;
	int to = l.cut < f.to ? l.cut : f.to;
	l.bang = bang_in(p, from, to, at);
	// A piece of a longer line is taken only when its remark cuts the
	// rest off: then nothing of the rest is written.
	bool ends = n > 0 && p[n - 1] == '\n';
	if (l.bang < 0 || (!ends && l.cut >= l.n))
		return false;
	if (!ends)
		l.eol = "\n";
	put_moved_comment(l);
	int e = l.bang;
	while (e > from && is_blank(p[e - 1]))
		e--;
	put(p, std::size_t(e));
	put_text(l.eol);
	return true;
}

} // namespace looplab
