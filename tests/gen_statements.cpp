// Writes random valid fixed-form Fortran programs that are read in every way
// a compiler reads fixed form, for gfortran to judge against their converted
// copies.
//
//   gen_statements DIR COUNT SEED [FEATURES]
//
// FEATURES is a comma-separated list of these names; each program uses a
// random mix of them. The basic ones, which are the default ("basic" names
// them all):
//   spellings    block DO loops in every spelling a compiler accepts, and
//                END DO in every spelling
//   continued    statements continued onto continuation lines at any point,
//                with comment lines among them, TAB-format lines
//   assignments  assignments to variables named DO, DOI, DO10I, ENDDO,
//                FUNCTIONAL, DOWHILE and SUBROUTINES that look like loops
//   labels       blanks and leading zeros in labels, a 0 in column 6
//   comments     comment lines of every kind, ! comments behind statements
//   hollerith    Hollerith constants that hold a {, quotes or a !
//   strings      character constants that hold a {, a ! or a ;
//   remarks      { remarks behind statements
//   routines     subroutines and functions with loops of their own
// and the extra ones ("all" names them with the basic ones):
//   semicolons   statements behind a ; on one line, DO and END DO among them
//   contstrings  character and Hollerith constants continued onto the next
//                line, holding a { there
//   seqfields    sequence fields in columns 73 to 80, and DO statements that
//                end in column 71 or 72
//   preproc      #ifdef branches with a DO or an END DO in each (the macros
//                BRANCH_X and BRANCH_Y)
//   longlines    lines longer than 139 characters
// Every program is written twice: DIR/stmt<N>.f as the converter gets it,
// and DIR/stmt<N>.ref.f, the same program without its remarks, which a
// compiler reads as the original. A program that uses the preprocessor is
// named stmt<N>.F and stmt<N>.ref.F instead. Every program prints a trace of
// what it did, which must not change when its loops are converted.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

const char *const basic_features[] = {"spellings", "continued", "assignments",
				      "labels",    "comments",  "hollerith",
				      "strings",   "remarks",   "routines"};
const char *const extra_features[] = {"semicolons", "contstrings", "seqfields", "preproc",
				      "longlines"};

std::mt19937 rng;
std::set<std::string> enabled; // named on the command line
std::set<std::string> chosen;  // used by the program being written

int pick(int n) { return int(rng() % unsigned(n)); }
bool chance(int n) { return pick(n) == 0; }
bool has(const char *feature) { return chosen.count(feature) != 0; }

template <size_t N> const char *one(const char *const (&list)[N]) { return list[pick(int(N))]; }

std::string lower(std::string s)
{
	for (char &c : s)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	return s;
}

// A stretch of a program as both copies hold it: the converter's, with
// remarks, and the compiler's, without them.
struct Part {
	std::string text, ref;
};

// A program unit: its heading and declarations, its statements, and the
// labels it defines, each of which it may define only once.
struct Unit {
	Part decl, body;
	std::set<int> labels;
};

std::list<Unit> units; // the main program first, the routines behind it
Unit *unit;
Part *out;
int max_depth;
int trace_id, seq_number, construct_number, routine_count;
bool in_routine;
bool tight; // whether the program has DO statements that end in column 71 or 72

// Flags of a statement line.
enum { plain = 0, no_remark = 1, no_tail = 2, no_split = 4 };

// Appends a line to both copies as it stands.
void raw(const std::string &line)
{
	out->text += line + "\n";
	out->ref += line + "\n";
}

// The column at which a line ends, as a compiler counts: a TAB in the label
// field moves on to column 7, or to column 6 when a digit from 1 to 9
// follows it (a continuation line).
int width(const std::string &line)
{
	size_t tab = line.find('\t');
	if (tab == std::string::npos || tab > 5)
		return int(line.size());
	for (size_t k = 0; k < tab; k++)
		if (!std::isdigit(static_cast<unsigned char>(line[k])) && line[k] != ' ')
			return int(line.size());
	std::string rest = line.substr(tab + 1);
	bool continuation = tab == 0 && !rest.empty() && rest[0] >= '1' && rest[0] <= '9';
	return (continuation ? 5 : 6) + int(rest.size());
}

// Whether a line holds a TAB behind its label field, which compilers may
// count as more than one column.
bool inner_tab(const std::string &line)
{
	size_t tab = line.find('\t');
	if (tab == std::string::npos)
		return false;
	return line.find('\t', tab + 1) != std::string::npos || tab > 5 ||
	       line.find_first_not_of(" 0123456789") < tab;
}

std::string pad72(const std::string &line)
{
	std::string s = line;
	while (width(s) < 72)
		s += ' ';
	return s;
}

// Text a compiler never reads, for columns 73 and on.
std::string junk()
{
	static const char *const pieces[] = {"{'\"junk", "'{", "\"", "{ DO I = 1, N", "x'y{z",
					     "END DO", "' { '", "!{"};
	std::string s = one(pieces);
	if (chance(2))
		while (s.size() < 90)
			s += one(pieces);
	return s;
}

const char *const remarks[] = {"{ rows",	"{ it's",	"{ 'open",    "{ \"x",
			       "{ ! not a comment", "{ DO I = 1, 3", "{ END DO", "{{",
			       "{",		"{x}",		"{ ; S = 0",  "{ 5H{SET}",
			       "{ C = 'a'",	"{ &"};

// Appends a statement line, an initial line or a continuation line. The
// converter's copy sometimes gets a remark behind the statement; both copies
// may get a sequence field in columns 73 to 80, or junk from column 73 on,
// which a compiler passes over.
void put(const std::string &line, int flags = plain)
{
	if (!(flags & no_remark) && has("remarks") && chance(3)) {
		static const char *const gaps[] = {" ", "  ", "", "   ", " "};
		out->text += line + one(gaps) + one(remarks) + "\n";
		out->ref += line + "\n";
		return;
	}
	if (!(flags & no_tail) && width(line) <= 72 && !inner_tab(line)) {
		if (has("seqfields") && chance(3)) {
			char seq[16];
			std::snprintf(seq, sizeof seq, "SEQ%05d", seq_number += 10);
			raw(pad72(line) + seq);
			return;
		}
		if (has("longlines") && chance(4)) {
			raw(pad72(line) + junk());
			return;
		}
	}
	raw(line);
}

// A comment line of one of the kinds a compiler passes over; a ! never
// stands in column 6, where it would mark a continuation line.
std::string comment_line()
{
	static const char *const lines[] = {"C a comment",
					    "c lower case",
					    "* a star",
					    "C",
					    "*",
					    "",
					    "   ",
					    "! a bang in column 1",
					    "   ! a bang in column 4",
					    "      ! a bang in column 7",
					    "                  ! far in",
					    "C     DO I = 1, 3",
					    "*     END DO",
					    "c     ENDDO",
					    "!     DO 10 I = 1, 2",
					    "C { not a remark",
					    "C it's",
					    "*    &DO",
					    "C\tDO I = 1, 3",
					    "     ",
					    "\t! a bang behind a TAB",
					    "!",
					    "    !",
					    "C     END",
					    "c\"open"};
	return one(lines);
}

// Columns 1 to 5 of a line that carries a label: the number right-aligned,
// or with "labels" chosen, its digits spread over the field with blanks
// between them, sometimes behind leading zeros; a compiler reads the blanks
// as nothing.
std::string field(int label)
{
	if (label == 0)
		return "     ";
	std::string d = std::to_string(label);
	if (has("labels") && chance(2)) {
		if (d.size() < 5 && chance(3))
			d.insert(0, size_t(1 + pick(int(5 - d.size()))), '0');
		std::string f(5, ' ');
		// Choose the columns of the digits, in order.
		std::vector<int> cols;
		for (int c = 0; c < 5; c++)
			cols.push_back(c);
		while (cols.size() > d.size())
			cols.erase(cols.begin() + pick(int(cols.size())));
		for (size_t k = 0; k < d.size(); k++)
			f[size_t(cols[k])] = d[k];
		return f;
	}
	char buf[16];
	std::snprintf(buf, sizeof buf, "%5d", label);
	return buf;
}

// A label as a statement names it (GO TO, DO, WRITE): with "labels" chosen,
// sometimes with blanks among the digits or a leading zero.
std::string label_ref(int label)
{
	std::string d = std::to_string(label);
	if (!has("labels") || chance(2))
		return d;
	if (chance(3) && d.size() < 5)
		return "0" + d;
	std::string s;
	for (size_t k = 0; k < d.size(); k++)
		s += (k ? " " : "") + d.substr(k, 1);
	return s;
}

// A new label for the unit: mostly a small number, which the converter's own
// labels are likely to meet.
int new_label()
{
	for (;;) {
		int l = chance(8) ? 1 + pick(99999) : 1 + pick(40);
		if (unit->labels.insert(l).second)
			return l;
	}
}

// Continuation marks for column 6: any character but a blank or a zero.
const char marks[] = "&+1$*9.a!&&/";

// A continuation mark; the preprocessor would take a / followed by a * for
// the start of a C comment, so programs for it get none.
char mark()
{
	int n = int(sizeof marks - 1) - (has("preproc") ? 1 : 0);
	return marks[pick(n)];
}

// Writes a statement whose text is split into the given pieces: the first
// on the initial line (with the label, if any), each further one on a
// continuation line, sometimes behind comment lines. form is 1 for TAB
// format, 0 for columns, -1 for either.
void pieces(int label, const std::vector<std::string> &parts, int flags = plain, int form = -1,
	    bool zero = false)
{
	bool tabs = form == 1 ||
		    (form == -1 && (has("continued") || has("seqfields")) && chance(5) && !zero);
	std::string first;
	if (tabs)
		first = (label ? std::to_string(label) : "") + "\t";
	else
		first = field(label) + (zero || (has("labels") && chance(6)) ? "0" : " ");
	put(first + parts[0], flags);
	// looplab looks for the rest of a name or keyword that an initial line
	// begins on the line right behind it only: no comment lines there.
	bool name_only = parts[0].find_first_not_of(
			     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_ ") ==
			 std::string::npos;
	for (size_t k = 1; k < parts.size(); k++) {
		if (has("continued") && chance(3) && !(k == 1 && name_only)) {
			int n = 1 + pick(2);
			for (int c = 0; c < n; c++)
				raw(comment_line());
		}
		bool tab_line = (form == 1 || (form == -1 && has("continued") && chance(4)));
		if (tab_line)
			put("\t" + std::string(1, char('1' + pick(9))) + parts[k], flags);
		else
			put("     " + std::string(1, mark()) + parts[k], flags);
	}
}

// Writes a statement, with "continued" chosen now and then split at random
// points over continuation lines.
void statement(const std::string &s, int label = 0, int flags = plain)
{
	std::vector<std::string> parts;
	if (has("continued") && !(flags & no_split) && s.size() > 1 && chance(3)) {
		size_t lead = s.find_first_not_of(' ');
		size_t a = lead + 1 + size_t(pick(int(s.size() - lead - 1) + 1));
		parts.push_back(s.substr(0, a));
		std::string rest = s.substr(a);
		if (rest.size() > 1 && chance(3)) {
			size_t b = size_t(pick(int(rest.size())));
			parts.push_back(rest.substr(0, b));
			rest = rest.substr(b);
		}
		parts.push_back(rest);
	} else {
		parts.push_back(s);
	}
	pieces(label, parts, flags);
}

// A statement whose label field holds a 0 in column 6: an initial line.
void zero_statement(const std::string &s) { pieces(0, {s}, plain, 0, true); }

std::string loop_var(int depth) { return std::string(1, "IJKLM"[depth - 1]); }

// The variable of the loop around the statement, or of the last loop at the
// top level.
std::string outer_var(int depth) { return loop_var(depth > 1 ? depth - 1 : 1); }

void trace(const std::string &what = "S")
{
	statement("WRITE(*,*) " + std::to_string(++trace_id) + ", " + what);
}

std::string end_do_text()
{
	if (!has("spellings"))
		return chance(2) ? "END DO" : "ENDDO";
	static const char *const forms[] = {"END DO", "ENDDO",	    "enddo",	 "END  DO",
					    "END\tDO", "end do",    "End Do",	 "E N D D O",
					    "EN DDO",  "ENDdo",	    "END   DO"};
	return one(forms);
}

void end_loop(int label = 0) { statement(end_do_text(), label); }

void body(int depth);
void simple(int depth);

// Loops.

void plain_loop(int depth)
{
	std::string v = loop_var(depth);
	statement("DO " + v + (chance(2) ? " = 1, N" : " = 1, 2"));
	body(depth + 1);
	end_loop();
}

void spelled_loop(int depth)
{
	std::string v = loop_var(depth);
	std::string h;
	switch (pick(11)) {
	case 0: h = "DO " + v + " = 1, N"; break;
	case 1: h = "DO" + v + "=1,3"; break;
	case 2: h = "do" + lower(v) + "=1,3"; break;
	case 3: h = "DO, " + v + "=1,3"; break;
	case 4: h = "DO " + v + "=1,3,2"; break;
	case 5: h = "D O " + v + " = 1, 3"; break;
	case 6: h = "DO " + v + " = 3, 1, -1"; break;
	case 7: h = "DO " + v + " = MIN(1,2), MAX(2,3)"; break;
	case 8: h = "Do " + v + " = (1), (2)"; break;
	case 9: h = "D o" + v + "= 1 ,3 , 1"; break;
	default: h = "DO\t" + v + " = 1, 2"; break;
	}
	statement(h);
	body(depth + 1);
	end_loop();
}

void while_loop(int depth)
{
	std::string v = loop_var(depth);
	static const char *const forms[] = {"DO WHILE (# .LT. 3)",     "DOWHILE(#.LT.3)",
					    "do while (# .lt. 2)",     "D O W H I L E (# .LT. 2)",
					    "DO, WHILE (# .LT. 2)",    "DO WHILE(#<2)",
					    "dowhile (# .le. 1)",      "DO WHILE ((# .LT. 2))"};
	std::string h = one(forms);
	h.replace(h.find('#'), 1, v);
	statement(v + " = 0");
	statement(h);
	statement(v + " = " + v + " + 1");
	body(depth + 1);
	end_loop();
}

void bare_loop(int depth)
{
	std::string v = loop_var(depth);
	static const char *const forms[] = {"DO", "do", "D O", "Do"};
	statement(v + " = 0");
	statement(one(forms));
	statement(v + " = " + v + " + 1");
	statement("IF (" + v + " .GT. 2) EXIT");
	body(depth + 1);
	end_loop();
}

void named_loop(int depth)
{
	std::string v = loop_var(depth);
	std::string name = "LP" + std::to_string(++construct_number);
	statement(chance(2) ? name + ": DO " + v + " = 1, 3" : lower(name) + ":do " + v + "=1,3");
	statement("IF (" + v + " .EQ. 2) CYCLE " + name);
	body(depth + 1);
	statement((chance(2) ? "END DO " : "ENDDO ") + name);
}

void concurrent_loop(int depth)
{
	std::string v = loop_var(depth);
	statement(chance(2) ? "DO CONCURRENT (" + v + " = 1:3)" : "DOCONCURRENT(" + v + "=1:3)");
	statement("A(" + v + ") = " + v + " * " + std::to_string(1 + pick(5)));
	end_loop();
	statement("S = S + A(1) + A(2) + A(3)");
	trace();
}

// A loop whose DO is on a line of its own and whose label and control are
// on the continuation line: a classic labelled loop.
void split_classic_loop(int depth)
{
	std::string v = loop_var(depth);
	int l = new_label();
	pieces(0, {"DO", label_ref(l) + " " + v + "=1,3"});
	body(depth + 1);
	statement("CONTINUE", l);
}

// A loop in TAB format, continued by a TAB and a digit.
void tab_loop(int depth)
{
	std::string v = loop_var(depth);
	pieces(0, {"DO " + v + " = 1,", " 2"}, plain, 1);
	body(depth + 1);
	if (chance(2))
		pieces(0, {"END", "DO"}, plain, 1);
	else
		pieces(0, {"END", "DO"});
}

// A loop whose control or END DO is split over lines at a chosen point.
void split_loop(int depth)
{
	std::string v = loop_var(depth);
	switch (pick(4)) {
	case 0: pieces(0, {"DO " + v + " = 1", ", 3"}); break;
	case 1: pieces(0, {"D", "O " + v + " = 1, 2"}); break;
	case 2: pieces(0, {"DO", "", v + " = 1, 2"}); break;
	default: pieces(0, {"DO " + v, " =", " 1, 2"}); break;
	}
	body(depth + 1);
	switch (pick(4)) {
	case 0: pieces(0, {"END", "DO"}); break;
	case 1: pieces(0, {"EN", "D DO"}); break;
	case 2: pieces(0, {"E", "ND", "DO"}); break;
	default: pieces(0, {"END D", "O"}); break;
	}
}

// An IF block around statements; its END IF, sometimes split into END and
// IF, closes no loop.
void if_block(int depth)
{
	statement(chance(2) ? "IF (S .GE. 0) THEN" : "if (s .ge. 0) then");
	body(depth + 1);
	if (chance(2))
		pieces(0, {"END", "IF"});
	else
		statement(chance(2) ? "END IF" : "ENDIF");
}

void classic_loop(int depth)
{
	std::string v = loop_var(depth);
	int l = new_label();
	std::string r = label_ref(l);
	int kind = pick(4);
	if (kind == 3)
		statement(v + " = 0");
	switch (kind) {
	case 0: statement("DO " + r + " " + v + " = 1, 2"); break;
	case 1: statement("DO " + r + ", " + v + "=1,2"); break;
	case 2: statement("DO" + std::to_string(l) + v + "=1,2"); break;
	default: statement("DO " + r + " WHILE (" + v + " .LT. 2)"); break;
	}
	if (kind == 3)
		statement(v + " = " + v + " + 1");
	if (depth < max_depth && kind != 3 && chance(3)) {
		// A second loop ending on the same statement.
		std::string w = loop_var(depth + 1);
		statement("DO " + label_ref(l) + " " + w + " = 1, 2");
		statement("S = S + " + v + " * " + w);
		trace();
		statement("CONTINUE", l);
		return;
	}
	body(depth + 1);
	if (chance(3))
		statement(end_do_text(), l);
	else
		statement("CONTINUE", l);
}

// A block loop whose labelled END DO is the target of a jump.
void goto_end_loop(int depth)
{
	std::string v = loop_var(depth);
	int l = new_label();
	statement("DO " + v + " = 1, 3");
	statement("IF (MOD(S, 3) .EQ. 1) GO TO " + label_ref(l));
	body(depth + 1);
	statement(end_do_text(), l);
}

// A block loop with a statement label of its own.
void labelled_block_loop(int depth)
{
	std::string v = loop_var(depth);
	statement("DO " + v + " = 1, 2", new_label());
	body(depth + 1);
	end_loop();
}

// Loops whose variable has a name a loop statement could begin with.
void keyword_var_loop(int)
{
	static const char *const vars[] = {"DO", "ENDDO", "FUNCTIONAL", "DOI"};
	std::string v = one(vars);
	statement(chance(2) ? "DO " + v + " = 1, 2" : "DO" + v + "=1,2");
	statement("S = S + " + v);
	trace(v);
	end_loop();
}

// Loops whose DO and END DO lines carry ! comments.
void commented_loop(int depth)
{
	static const char *const comments[] = {"! a loop", "! it's {x}", "!{", "! END DO",
					       "!'", "! DO I = 1, 3"};
	std::string v = loop_var(depth);
	pieces(0, {"DO " + v + " = 1, 2 " + one(comments)}, no_remark);
	if (chance(2))
		raw(comment_line());
	body(depth + 1);
	if (chance(2))
		raw(comment_line());
	pieces(0, {end_do_text() + (chance(2) ? " " : "") + one(comments)}, no_remark);
}

// Loops with character constants in their control.
void string_loop(int depth)
{
	std::string v = loop_var(depth);
	switch (pick(4)) {
	case 0: statement("DO " + v + " = 1, LEN('a!b')", 0, no_split); break;
	case 1: statement("DO " + v + " = 1, INDEX('ab{c', '{')", 0, no_split); break;
	case 2: statement("DO " + v + " = LEN(\"{\"), 2", 0, no_split); break;
	default: {
		std::string w = "W(" + std::to_string(depth) + ")";
		statement(w + " = 'a'", 0, no_split);
		statement("DO WHILE (" + w + " .NE. '{!''')", 0, no_split);
		statement(w + " = '{!'''", 0, no_split);
		body(depth + 1);
		end_loop();
		return;
	}
	}
	body(depth + 1);
	end_loop();
}

void semicolon_loop(int depth)
{
	std::string v = loop_var(depth);
	switch (pick(4)) {
	case 0:
		statement("S = S + 1; DO " + v + " = 1, 2", 0, no_split);
		body(depth + 1);
		statement("S = S + " + v + "; END DO", 0, no_split);
		break;
	case 1:
		statement("DO " + v + " = 1, 2; S = S + " + v + "; END DO", 0, no_split);
		trace();
		break;
	case 2:
		statement("DO " + v + " = 1, 2; S = S + " + v, 0, no_split);
		body(depth + 1);
		statement("END DO; S = S + 1", 0, no_split);
		break;
	default:
		statement("A(1) = A(1); DO " + v + " = 1, 2;S = S + 2*" + v, 0, no_split);
		statement("ENDDO;", 0, no_split);
		trace();
		break;
	}
}

// A loop whose DO statement ends in column 71 or 72, so that a label put
// into it pushes its end past column 72; its end is such that losing it
// makes the statement wrong, not another statement. Its END DO lines carry
// sequence fields, in TAB format too.
void tight_loop(int depth)
{
	std::string v = loop_var(depth);
	bool tabs = chance(3);
	std::string lead = tabs ? "\t" : "      ";
	int end = 71 + pick(2);
	std::string h;
	if (chance(2)) {
		std::string head = lead + (chance(2) ? "DO " + v + " =" : "DO" + v + "=");
		std::string tail = "1, MIN(N,3)";
		h = head;
		while (width(h) + int(tail.size()) < end)
			h += ' ';
		h += tail;
	} else {
		std::string head = lead + "DO WHILE (" + v + " .LT.";
		std::string tail = " 2)";
		statement(v + " = 0");
		h = head;
		while (width(h) + int(tail.size()) < end)
			h += ' ';
		h += tail;
		put(h, no_remark | no_tail);
		statement(v + " = " + v + " + 1");
		body(depth + 1);
		end_loop();
		return;
	}
	put(h, no_remark | no_tail);
	body(depth + 1);
	char seq[16];
	std::snprintf(seq, sizeof seq, "SEQ%05d", seq_number += 10);
	static const char *const ends[] = {"END DO", "ENDDO", "enddo"};
	put(pad72((chance(2) ? "\t" : "      ") + std::string(one(ends))) + seq, no_remark | no_tail);
}

// Loops split over preprocessor branches: a DO in each branch and one END
// DO behind them, or an END DO in each branch, or nested groups.
void preproc_loop(int depth)
{
	std::string v = loop_var(depth);
	switch (pick(4)) {
	case 0:
		raw("#ifdef BRANCH_X");
		statement("DO " + v + " = 1, 3");
		raw("#else");
		statement("DO " + v + " = 1, 2");
		raw("#endif");
		body(depth + 1);
		end_loop();
		break;
	case 1:
		statement("DO " + v + " = 1, 2");
		body(depth + 1);
		raw("#ifdef BRANCH_X");
		statement("S = S + 100");
		end_loop();
		raw("#else");
		end_loop();
		raw("#endif");
		break;
	case 2:
		raw("#ifdef BRANCH_X");
		raw("#ifdef BRANCH_Y");
		statement("DO " + v + " = 1, 3");
		raw("#else");
		statement("DO " + v + " = 2, 3");
		raw("#endif");
		raw("#else");
		statement("DO " + v + " = 1, 1");
		raw("#endif");
		body(depth + 1);
		raw("#ifndef BRANCH_Y");
		end_loop();
		raw("#else");
		statement("S = S + " + v);
		end_loop();
		raw("#endif");
		break;
	default:
		raw("#ifdef BRANCH_X");
		plain_loop(depth);
		raw("#else");
		plain_loop(depth);
		raw("#endif");
		break;
	}
}

// Loops whose lines run on far past column 72 with comments and junk.
void long_loop(int depth)
{
	std::string v = loop_var(depth);
	std::string c = "! " + std::string(140 + size_t(pick(60)), 'c') + " { it's DO I = 1, N";
	if (chance(2))
		pieces(0, {"DO " + v + " = 1, 2 " + c}, no_remark);
	else
		put(pad72("      DO " + v + " = 1, 2") + junk() + std::string(80, 'j'), no_remark);
	body(depth + 1);
	if (chance(2))
		pieces(0, {end_do_text() + " " + c}, no_remark);
	else
		put(pad72("      END DO") + junk() + std::string(80, 'j') + "'", no_remark);
}

void loop(int depth)
{
	std::vector<void (*)(int)> kinds = {plain_loop};
	if (has("spellings")) {
		kinds.insert(kinds.end(), {spelled_loop, spelled_loop, spelled_loop, while_loop,
					   while_loop, bare_loop, named_loop, concurrent_loop});
	}
	if (has("continued"))
		kinds.insert(kinds.end(),
			     {split_classic_loop, tab_loop, split_loop, split_loop, if_block});
	if (has("labels"))
		kinds.insert(kinds.end(),
			     {classic_loop, classic_loop, goto_end_loop, labelled_block_loop});
	if (has("assignments"))
		kinds.push_back(keyword_var_loop);
	if (has("comments"))
		kinds.insert(kinds.end(), {commented_loop, commented_loop});
	if (has("strings"))
		kinds.insert(kinds.end(), {string_loop, string_loop});
	if (has("semicolons"))
		kinds.insert(kinds.end(), {semicolon_loop, semicolon_loop, semicolon_loop});
	if (has("seqfields") && tight)
		kinds.push_back(tight_loop);
	if (has("preproc"))
		kinds.insert(kinds.end(), {preproc_loop, preproc_loop, preproc_loop});
	if (has("longlines"))
		kinds.insert(kinds.end(), {long_loop, long_loop});
	kinds[size_t(pick(int(kinds.size())))](depth);
}

// Statements that are not loops.

void add_to_sum(int depth)
{
	statement("S = S + " + std::to_string(1 + pick(9)) + (depth > 1 ? " * " + outer_var(depth) : ""));
}

void trace_sum(int) { trace(); }

// Continued statements that are no loops.
void continued_statement(int depth)
{
	std::string v = outer_var(depth);
	switch (pick(3)) {
	case 0: pieces(0, {"S = S +", "1 +", " " + v}); break;
	case 1: pieces(0, {"S = S + 2 *", v}, plain, 1); break;
	default: pieces(0, {"S", "=", "S", "+", "3"}); break;
	}
	trace();
}

// Assignments that look like loops, or like END DO, FUNCTION or SUBROUTINE
// statements, to variables whose names begin so.
void look_alike(int)
{
	static const char *const forms[][2] = {
		{"DO = 5", "DO"},
		{"DO = DO + 1", "DO"},
		{"D O = 2", "DO"},
		{"DO I = 7", "DOI"},
		{"DO I = 1.5", "DOI"},
		{"DO I = 1 + 2", "DOI"},
		{"DO I = MAX(1, 4)", "DOI"},
		{"DOI = DO I + 1", "DOI"},
		{"DO I = 2.5E0", "DOI"},
		{"DO 10 I = 2", "DO10I"},
		{"DO10I = 3", "DO10I"},
		{"DO 1 0 I = 4", "DO10I"},
		{"DO 10 I = 2.7", "DO10I"},
		{"DOWHILE(2) = 4", "DOWHILE(2)"},
		{"DO WHILE (3) = 5", "DOWHILE(3)"},
		{"DOWHILE(1) = DOWHILE(2) + 1", "DOWHILE(1)"},
		{"ENDDO = 3", "ENDDO"},
		{"END DO = 4", "ENDDO"},
		{"ENDDO = ENDDO + 1", "ENDDO"},
		{"E N D D O = 7", "ENDDO"},
		{"FUNCTIONAL = 1", "FUNCTIONAL"},
		{"FUNCTION AL = 2", "FUNCTIONAL"},
		{"SUBROUTINES(1) = 0", "SUBROUTINES(1)"},
		{"SUBROUTINE S(2) = 5", "SUBROUTINES(2)"},
		{"IF (S .GE. 0) ENDDO = 9", "ENDDO"},
		{"IF (S .GE. 0) DO = 2", "DO"},
		{"DO I = 1.5 + DO", "DOI"},
	};
	const char *const *f = forms[pick(int(sizeof forms / sizeof forms[0]))];
	statement(chance(4) ? lower(f[0]) : f[0]);
	trace(f[1]);
}

// A jump forward to a label written with blanks among its digits.
void goto_forward(int)
{
	int l = new_label();
	if (chance(2))
		statement("IF (S .GE. 0) GO TO " + label_ref(l));
	else
		statement("GO TO " + label_ref(l));
	statement("S = S + 1000");
	statement(chance(2) ? "CONTINUE" : "S = S + 1", l);
	trace();
}

void zero_column(int depth)
{
	zero_statement("S = S + 1" + (depth > 1 ? " + " + outer_var(depth) : ""));
	trace();
}

void labelled_assignment(int)
{
	statement("S = S + 2", new_label());
	trace();
}

void comment_lines(int)
{
	int n = 1 + pick(3);
	for (int k = 0; k < n; k++)
		raw(comment_line());
}

void bang_comment(int)
{
	static const char *const comments[] = {"! add", "! it's {x}", "!{", "! END DO", "!'",
					       "!\"", "! DO I = 1, 3"};
	pieces(0, {"S = S + 1 " + std::string(one(comments))}, no_remark);
	trace();
}

// The text of a Hollerith constant that holds the given characters.
std::string hollerith(const std::string &s)
{
	return std::to_string(s.size()) + (chance(4) ? "h" : "H") + s;
}

void hollerith_format(int)
{
	static const char *const texts[] = {"{SET}",    "{",	      "'{'",	 "\"{!",
					    "!{",	"{;}",	      "END DO",	 "DO I=1,3",
					    "{ it's",	"a{b!c'd\"e", "{/}",	 "  {  ",
					    "{0123456789", "''{"};
	int l = new_label();
	bool value = chance(2);
	statement("WRITE(*," + label_ref(l) + ")" + (value ? " S" : ""), 0, no_split);
	std::string h = hollerith(one(texts));
	if (chance(3))
		h += ", " + hollerith(one(texts));
	statement("FORMAT(1X, " + h + (value ? ", I8)" : ")"), l, no_split);
}

void hollerith_data(int)
{
	std::string v = "IH" + std::to_string(1 + pick(3));
	if (chance(3))
		statement("IF (IH1 .EQ. IH2) WRITE(*,*) 'SAME'", 0, no_split);
	else
		statement("WRITE(*,'(1X,A4)') " + v, 0, no_split);
}

// Names that end in a digit and an H, which begin no Hollerith constant.
void not_hollerith(int)
{
	switch (pick(3)) {
	case 0: statement("S = S + M2H"); break;
	case 1: statement("K3H = K3H + M2H"); break;
	default: statement("S = S + 2*M2H"); break;
	}
	trace("K3H");
}

const char *const single_quoted[] = {"'a{b'",	   "'x!y{z'",	    "'it''s {'", "';{;'",
				     "'END DO'",   "' DO I = 1, 3'", "'{'",	  "'}{'",
				     "'2H{x'",	   "'\"{'",	    "''",	  "'!'"};
const char *const double_quoted[] = {"\"a{b!\"", "\"it\"\"s {\"", "\"'{'\"", "\"!{\"",
				     "\"{;\"",	 "\"ENDDO\""};

std::string string_constant()
{
	return chance(3) ? one(double_quoted) : one(single_quoted);
}

void string_statement(int)
{
	switch (pick(4)) {
	case 0: statement("WRITE(*,*) " + string_constant(), 0, no_split); break;
	case 1:
		statement("C = " + string_constant(), 0, no_split);
		statement("WRITE(*,*) C", 0, no_split);
		break;
	case 2:
		statement("IF (C .NE. " + string_constant() + ") S = S + 1", 0, no_split);
		trace();
		break;
	default:
		statement("WRITE(*,*) " + string_constant() + " // " + string_constant() + ", S", 0,
			  no_split);
		break;
	}
}

void make_routine();

void call_routine(int depth)
{
	if (in_routine || depth > 2)
		return add_to_sum(depth);
	if (routine_count < 3 && (routine_count == 0 || chance(2)))
		make_routine();
	int n = 1 + pick(routine_count);
	// Odd routines are subroutines, even ones functions.
	if (n % 2)
		statement(chance(3) ? "call sub" + std::to_string(n) + "(s)"
				    : "CALL SUB" + std::to_string(n) + "(S)");
	else
		statement("S = S + IFUN" + std::to_string(n) + "(2)");
	trace();
}

void semicolon_statement(int)
{
	switch (pick(3)) {
	case 0: statement("S = S + 1; S = S - 3", 0, no_split); break;
	case 1: statement("WRITE(*,*) 'a;b'; S = S + 1", 0, no_split); break;
	default: statement("S = S + 1;S = S + 2;", 0, no_split); break;
	}
	trace();
}

// A character constant continued onto further lines, holding a { in its
// continued part; the constant takes in the blanks up to column 72 of every
// line it leaves.
void continued_string(int)
{
	static const char *const heads[] = {"abc", "a{b", "it''s", "x!y", ""};
	static const char *const middles[] = {"de{f", "{", "de!f{g", "''{''", "{ not a remark",
					      "! no comment"};
	static const char *const tails[] = {"gh", "{", "}", "h''", ""};
	char q = chance(3) ? '"' : '\'';
	std::string head = one(heads), tail = one(tails);
	if (q == '"') {
		// Doubled apostrophes mean two in a double-quoted constant; keep
		// the text simple.
		head = "abc";
		tail = "gh";
	}
	put("      CL = " + std::string(1, q) + head, no_remark | no_tail);
	int n = 1 + pick(2);
	for (int k = 0; k < n; k++) {
		std::string m = one(middles);
		if (q == '"' && m.find('\'') != std::string::npos)
			m = "{";
		put("     " + std::string(1, marks[pick(4)]) + m, no_remark | no_tail);
	}
	put("     &" + tail + std::string(1, q));
	statement("WRITE(*,*) LEN_TRIM(CL), INDEX(CL, '{'), INDEX(CL, '!')", 0, no_split);
	statement("WRITE(*,*) TRIM(CL)", 0, no_split);
}

// A Hollerith edit descriptor continued onto the next line, holding a {
// there; it counts the blanks up to column 72 of its first line.
void continued_hollerith(int)
{
	int l = new_label();
	statement("WRITE(*," + std::to_string(l) + ")", 0, no_split);
	char buf[16];
	std::snprintf(buf, sizeof buf, "%5d", l);
	std::string first = std::string(buf) + " FORMAT(1X, ";
	std::string text = "ab{";
	std::string rest = chance(2) ? "cd{e" : "{!'";
	// The count has two digits: it begins in the column behind first.
	int start = width(first) + 4; // the column of the first character
	int count = (72 - start + 1) + int(rest.size());
	put(first + std::to_string(count) + "H" + text, no_remark | no_tail);
	put("     &" + rest + ")");
}

void seq_statement(int depth)
{
	char seq[16];
	std::snprintf(seq, sizeof seq, "SEQ%05d", seq_number += 10);
	std::string s = "      S = S + " + outer_var(depth);
	if (chance(2)) {
		// A statement that ends right in column 72.
		s = "      S = S +";
		while (width(s) < 71)
			s += ' ';
		s += "1";
	}
	put(pad72(s) + seq, no_remark | no_tail);
	trace();
}

// Where text that looks like a statement begins in a long line: right behind
// character 139, or somewhere later.
size_t long_start() { return chance(2) ? 139 : 140 + size_t(pick(60)); }

// Text behind character 139 of a long line that reads like a statement
// line of its own.
std::string statement_like()
{
	static const char *const lines[] = {"      DO I = 1, N", "      END DO", "      ENDDO",
					    "      DO 10 I = 1, 2", "      SUBROUTINE X",
					    "      S = S + 1 { a remark", "     &, 3"};
	return one(lines);
}

std::string filled(std::string s, size_t size, char c)
{
	while (s.size() < size)
		s += c;
	return s;
}

// Comment lines longer than 200 characters that hold DO and END DO text
// behind character 139, and statements with long comments, long remarks and
// junk.
void long_statement(int)
{
	static const char *const starts[] = {"C", "c", "*", "!", "   !", "      !"};
	switch (pick(5)) {
	case 0:
		raw(filled(filled(one(starts), long_start(), '-') + statement_like(), 230, '='));
		break;
	case 1:
		pieces(0, {filled("S = S + 1 ! ", long_start() - 6, 'x') + statement_like() +
			   " 'open {"},
		       no_remark);
		trace();
		break;
	case 2: {
		// A remark that runs on past character 139.
		std::string s = "      S = S + 3";
		std::string r = filled(" { a long remark ", long_start() - s.size(), 'r');
		out->text += s + r + statement_like() + "\n";
		out->ref += s + "\n";
		trace();
		break;
	}
	case 3:
		put(filled(pad72("      S = S + 4") + junk(), long_start(), 'z') + statement_like(),
		    no_remark | no_tail);
		trace();
		break;
	default:
		put(pad72("      S = S + 2") + junk() + std::string(100, 'z'), no_remark | no_tail);
		trace();
		break;
	}
}

// A FORMAT statement, for a label in every routine.
void format_label(int)
{
	int l = new_label();
	statement("WRITE(*," + std::to_string(l) + ") S");
	statement("FORMAT(1X, I9)", l);
}

void simple(int depth)
{
	std::vector<void (*)(int)> kinds = {add_to_sum, add_to_sum, trace_sum};
	if (has("continued"))
		kinds.insert(kinds.end(), {continued_statement, continued_statement});
	if (has("assignments"))
		kinds.insert(kinds.end(), {look_alike, look_alike, look_alike});
	if (has("labels"))
		kinds.insert(kinds.end(), {goto_forward, zero_column, labelled_assignment});
	if (has("comments"))
		kinds.insert(kinds.end(), {comment_lines, comment_lines, bang_comment});
	if (has("hollerith"))
		kinds.insert(kinds.end(), {hollerith_format, hollerith_format, hollerith_data,
					   not_hollerith});
	if (has("strings"))
		kinds.insert(kinds.end(), {string_statement, string_statement});
	if (has("routines")) {
		if (!in_routine)
			kinds.push_back(call_routine);
		kinds.push_back(format_label);
	}
	if (has("semicolons"))
		kinds.push_back(semicolon_statement);
	if (has("contstrings"))
		kinds.insert(kinds.end(), {continued_string, continued_string, continued_hollerith});
	if (has("seqfields"))
		kinds.push_back(seq_statement);
	if (has("longlines"))
		kinds.push_back(long_statement);
	kinds[size_t(pick(int(kinds.size())))](depth);
}

void body(int depth)
{
	int items = 1 + pick(3);
	for (int k = 0; k < items; k++) {
		if (depth <= max_depth && chance(2))
			loop(depth);
		else
			simple(depth);
	}
}

// The declarations every unit makes for the chosen features, and the
// statements that give its variables their first values.
void declare()
{
	statement("IMPLICIT NONE");
	statement("INTEGER S, N, I, J, K, L, M, A(3)");
	if (has("strings")) {
		statement("CHARACTER*40 C");
		statement("CHARACTER*8 W(5)");
	}
	if (has("contstrings"))
		statement("CHARACTER*200 CL");
	if (has("assignments")) {
		statement("INTEGER DO, DOI, DO10I, ENDDO, FUNCTIONAL");
		statement("INTEGER DOWHILE(3), SUBROUTINES(2)");
		statement("DATA DO, DOI, DO10I, ENDDO, FUNCTIONAL /5*0/");
		statement("DATA DOWHILE /3*0/, SUBROUTINES /2*0/");
	}
	if (has("hollerith")) {
		static const char *const texts[] = {"{AB}", "'{!\"", "{/}'", "!{{!",
						    "; {;", "{'''", "\"{\"'", "{   "};
		statement("INTEGER IH1, IH2, IH3, M2H, K3H");
		statement("DATA M2H, K3H /1, 2/");
		std::string a = one(texts);
		statement("DATA IH1 /4H" + a + "/, IH2 /4H" + (chance(2) ? a : one(texts)) + "/",
			  0, no_split);
		statement(std::string("DATA IH3 /4H") + one(texts) + "/", 0, no_split);
	}
	if (has("routines") && !in_routine)
		statement("INTEGER IFUN2");
}

void initialize()
{
	statement("N = 3");
	statement("I = 0");
	statement("J = 0");
	statement("K = 0");
	statement("L = 0");
	statement("M = 0");
	statement("A(1) = 0");
	statement("A(2) = 0");
	statement("A(3) = 0");
	if (has("strings")) {
		statement("C = ' '", 0, no_split);
		for (int d = 1; d <= 5; d++)
			statement("W(" + std::to_string(d) + ") = ' '", 0, no_split);
	}
	if (has("contstrings"))
		statement("CL = ' '", 0, no_split);
}

// Writes the next routine, called from the main program: odd ones are
// subroutines that add to the caller's sum, even ones functions.
void make_routine()
{
	int n = ++routine_count;
	Unit *saved_unit = unit;
	Part *saved_out = out;
	int saved_depth = max_depth;
	units.emplace_back();
	unit = &units.back();
	out = &unit->decl;
	in_routine = true;
	max_depth = 3;
	std::string name = std::to_string(n);
	if (n % 2) {
		static const char *const heads[] = {"SUBROUTINE SUB#(S)", "subroutine sub#(s)",
						    "SUB ROUTINE SUB# (S)", "SUBROUTINE SUB#( S )"};
		std::string h = one(heads);
		h.replace(h.find('#'), 1, name);
		raw(chance(5) ? "C A subroutine." : "* A subroutine.");
		put("      " + h, no_tail);
		declare();
		out = &unit->body;
		initialize();
	} else {
		static const char *const heads[] = {"INTEGER FUNCTION IFUN#(NARG)",
						    "FUNCTION IFUN#(NARG)",
						    "integer function ifun#(narg)",
						    "F U N C T I O N IFUN#(NARG)"};
		std::string h = one(heads);
		h.replace(h.find('#'), 1, name);
		raw("C A function.");
		put("      " + h, no_tail);
		declare();
		statement("INTEGER NARG");
		if (h.find("INTEGER") == std::string::npos && h.find("integer") == std::string::npos)
			statement("INTEGER IFUN" + name);
		out = &unit->body;
		initialize();
		statement("S = NARG");
	}
	int items = 2 + pick(3);
	for (int k = 0; k < items; k++) {
		if (chance(2))
			loop(1);
		else
			simple(1);
	}
	if (n % 2) {
		statement("WRITE(*,*) 'SUB" + name + "', S", 0, no_split);
		if (chance(2))
			statement("RETURN");
		static const char *const ends[] = {"END", "END SUBROUTINE", "END SUBROUTINE SUB#",
						   "ENDSUBROUTINE", "end"};
		std::string e = one(ends);
		if (e.find('#') != std::string::npos)
			e.replace(e.find('#'), 1, name);
		raw("      " + e);
	} else {
		statement("IFUN" + name + " = S");
		static const char *const ends[] = {"END", "END FUNCTION", "END FUNCTION IFUN#",
						   "end"};
		std::string e = one(ends);
		if (e.find('#') != std::string::npos)
			e.replace(e.find('#'), 1, name);
		raw("      " + e);
	}
	in_routine = false;
	max_depth = saved_depth;
	unit = saved_unit;
	out = saved_out;
}

bool write_file(const std::string &path, const std::string &text)
{
	std::FILE *f = std::fopen(path.c_str(), "wb");
	if (!f)
		return false;
	bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
	return std::fclose(f) == 0 && ok;
}

bool known(const std::string &name)
{
	for (const char *f : basic_features)
		if (name == f)
			return true;
	for (const char *f : extra_features)
		if (name == f)
			return true;
	return false;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 4 && argc != 5) {
		std::fputs("usage: gen_statements DIR COUNT SEED [FEATURES]\n", stderr);
		return 2;
	}
	std::string list = argc == 5 ? argv[4] : "basic";
	size_t at = 0;
	while (at <= list.size()) {
		size_t comma = list.find(',', at);
		if (comma == std::string::npos)
			comma = list.size();
		std::string name = list.substr(at, comma - at);
		at = comma + 1;
		if (name == "basic" || name == "all") {
			enabled.insert(std::begin(basic_features), std::end(basic_features));
			if (name == "all")
				enabled.insert(std::begin(extra_features), std::end(extra_features));
		} else if (known(name)) {
			enabled.insert(name);
		} else if (!name.empty()) {
			std::fprintf(stderr, "gen_statements: unknown feature \"%s\"\n", name.c_str());
			return 2;
		}
	}
	if (enabled.empty()) {
		std::fputs("gen_statements: no features\n", stderr);
		return 2;
	}
	int count = std::atoi(argv[2]);
	rng.seed(unsigned(std::atoi(argv[3])));
	for (int p = 0; p < count; p++) {
		// A random mix of the enabled features, at least one of them.
		chosen.clear();
		while (chosen.empty())
			for (const std::string &f : enabled)
				if (chance(2))
					chosen.insert(f);
		units.clear();
		units.emplace_back();
		unit = &units.front();
		out = &unit->decl;
		trace_id = seq_number = construct_number = routine_count = 0;
		in_routine = false;
		tight = chance(2);
		max_depth = 4;
		std::string names;
		for (const std::string &f : chosen)
			names += " " + f;
		raw("C Generated program " + std::to_string(p) + ":" + names + ".");
		put("      PROGRAM STMT", no_tail);
		declare();
		out = &unit->body;
		initialize();
		statement("S = 0");
		int items = 4 + pick(5);
		for (int k = 0; k < items; k++) {
			if (chance(2))
				loop(1);
			else
				simple(1);
		}
		statement("WRITE(*,*) 'TOTAL', S", 0, no_split);
		raw("      END");
		Part whole;
		for (const Unit &u : units) {
			whole.text += u.decl.text + u.body.text;
			whole.ref += u.decl.ref + u.body.ref;
		}
		std::string ext = has("preproc") ? ".F" : ".f";
		std::string base = std::string(argv[1]) + "/stmt" + std::to_string(p);
		if (!write_file(base + ext, whole.text) || !write_file(base + ".ref" + ext, whole.ref)) {
			std::fprintf(stderr, "gen_statements: cannot write %s\n", (base + ext).c_str());
			return 1;
		}
	}
	return 0;
}
