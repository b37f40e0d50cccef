// Writes Fortran programs of randomly nested loops in every form the
// converter meets (block DO, DO WHILE, ENDDO, a labelled END DO that is
// jumped to, a bare DO left by EXIT, DO and a TAB, a block DO with a label of
// its own, named constructs with CYCLE, classic labelled loops, some sharing
// a terminal statement, TAB-format lines, lower case, comments and remarks),
// for gfortran to judge against their converted copies. With f77 behind the
// seed, it writes programs for the --f77 conversion instead (see f77 below).
//
//   gen_programs DIR COUNT SEED [f77]

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

std::mt19937 rng;
std::string text;
int next_label;

int pick(int n) { return int(rng() % unsigned(n)); }

std::string var(int depth) { return "I" + std::to_string(depth); }

// A statement line: six blanks (or a TAB), then the statement, sometimes a
// remark after it.
void stmt(const std::string &s, bool tab = false)
{
	text += (tab ? "\t" : "      ") + s;
	if (pick(8) == 0)
		text += " { remark";
	text += "\n";
}

void labelled(int label, const std::string &s)
{
	char field[8];
	std::snprintf(field, sizeof field, "%5d ", label);
	text += field + s + "\n";
}

void body(int depth);

void loop(int depth)
{
	std::string v = var(depth);
	bool tab = pick(5) == 0;
	bool lower = pick(4) == 0;
	auto c = [&](std::string s) {
		if (lower)
			for (char &ch : s)
				ch = char(std::tolower(static_cast<unsigned char>(ch)));
		return s;
	};
	switch (pick(10)) {
	case 0: // block DO, END DO or ENDDO
		stmt(c("DO " + v + " = 1, 3"), tab);
		body(depth + 1);
		stmt(c(pick(2) ? "END DO" : "ENDDO"), tab);
		break;
	case 1: // DO WHILE
		stmt(v + " = 0", tab);
		stmt(c("DO WHILE (" + v + " .LT. 2)"), tab);
		stmt(v + " = " + v + " + 1", tab);
		body(depth + 1);
		stmt(c("END DO"), tab);
		break;
	case 2: { // a labelled END DO, the target of a jump
		int l = next_label++;
		stmt(c("DO " + v + " = 1, 3"), tab);
		stmt("IF (MOD(S, 3) .EQ. 1) GO TO " + std::to_string(l), tab);
		body(depth + 1);
		labelled(l, c(pick(2) ? "END DO" : "ENDDO"));
		break;
	}
	case 3: // a bare DO left by EXIT
		stmt(v + " = 0", tab);
		stmt(c("DO"), tab);
		stmt(v + " = " + v + " + 1", tab);
		stmt("IF (" + v + " .GT. 2) EXIT", tab);
		body(depth + 1);
		stmt(c("END DO"), tab);
		break;
	case 4: // DO and a TAB
		text += "      " + c("DO") + "\t" + v + " = 1, 2\n";
		body(depth + 1);
		stmt(c("END DO"), tab);
		break;
	case 5: // a block DO with a label of its own
		labelled(next_label++, c("DO " + v + " = 1, 2"));
		body(depth + 1);
		stmt(c("END DO"), tab);
		break;
	case 6: { // a named construct, with CYCLE
		std::string name = "n" + std::to_string(next_label++);
		stmt(name + ": " + c("do " + v + " = 1, 3"), tab);
		stmt("if (" + v + " .eq. 2) cycle " + name, tab);
		body(depth + 1);
		stmt(c("end do ") + name, tab);
		break;
	}
	case 7: { // classic labelled loops sharing a terminal statement
		int l = next_label++;
		stmt(c("DO " + std::to_string(l) + " " + v + " = 1, 2"), tab);
		stmt(c("DO " + std::to_string(l) + ", " + var(depth + 10) + " = 1, 2"), tab);
		stmt("S = S + " + v + " * " + var(depth + 10), tab);
		labelled(l, "CONTINUE");
		break;
	}
	case 8: { // a classic labelled loop ended by a labelled END DO
		int l = next_label++;
		stmt(c("DO " + std::to_string(l) + " " + v + " = 1, 2"), tab);
		body(depth + 1);
		labelled(l, c("END DO"));
		break;
	}
	default: { // a classic labelled loop around block loops
		int l = next_label++;
		stmt(c("DO " + std::to_string(l) + " " + v + " = 1, 2"), tab);
		body(depth + 1);
		labelled(l, "CONTINUE");
	}
	}
}

void body(int depth)
{
	int items = 1 + pick(3);
	for (int k = 0; k < items; k++) {
		if (depth < 5 && pick(3) != 0) {
			if (pick(6) == 0)
				text += "* a loop follows\n";
			loop(depth);
		} else {
			stmt("S = S + " + std::to_string(1 + pick(9)) +
			     (depth > 1 ? " * " + var(depth - 1) : ""));
			if (pick(4) == 0)
				stmt("WRITE(*,*) S");
		}
	}
}

// The programs for --f77, which rewrites every loop into IF and GO TO: DO
// WHILE (its condition sometimes continued over several lines), a bare DO
// left by EXIT, counted block DO, named constructs that inner loops leave
// or cycle by name, EXIT and CYCLE in logical IF and IF blocks, classic
// labelled loops (several sharing a terminal statement, terminals that are
// not CONTINUE, a labelled END DO) that EXIT and CYCLE aim at, GO TO an END
// DO or a terminal from inside its loop, labels of every size for the new
// ones to avoid, a subroutine whose labels may repeat the program's. The
// lines: ! comments behind statements and on lines of their own, statements
// pushed to column 72 so that their rewriting must be continued, statements
// continued at a blank or anywhere, comment lines among their lines, TAB
// format, a 0 in column 6, lower case. Every loop is bounded, by its control
// or by a counter G<depth>, and every program prints a trace of where it
// went; no variable name begins with DO or holds EXIT or CYCLE, so that the
// judge may look for them.
namespace f77 {

bool chance(int n) { return pick(n) == 0; }

struct Open {
	std::string name; // construct name, empty when it has none
	std::string var;  // the DO variable, or the counter that bounds the loop
	int jump;         // a label inside it that its range may GO TO, or 0
};

const int deepest = 6; // loop variables I1 to I6, counters G1 to G6

std::string out;                  // the program being written
std::vector<Open> open;           // the loops around this point, innermost last
std::set<int> labels;             // the labels of this program unit
std::set<std::string> names;      // its construct names, upper case
std::vector<std::string> formats; // its FORMAT statements, written before END
int nest;                         // IF blocks and loops around this point
int loops_left;                   // loops the program may still open
int blocks_left;                  // IF blocks it may still open
int point;                        // numbers the trace points

std::string lower(std::string s)
{
	for (char &ch : s)
		ch = char(std::tolower(static_cast<unsigned char>(ch)));
	return s;
}

// A statement without character constants, in lower case now and then.
std::string cased(const std::string &s) { return chance(4) ? lower(s) : s; }

std::string num(int n) { return std::to_string(n); }

int fresh_label()
{
	for (;;) {
		int l;
		switch (pick(4)) {
		case 0: l = 1 + pick(9); break;
		case 1: l = 10 * (1 + pick(20)); break;
		case 2: l = 1 + pick(99999); break;
		default: l = 100 + pick(900);
		}
		if (labels.insert(l).second)
			return l;
	}
}

std::string fresh_name()
{
	static const char *const stems[] = {"OUTER", "INNER", "SCAN", "ROW", "COL", "LP", "WALK", "L"};
	for (;;) {
		std::string n = stems[pick(8)] + num(pick(100));
		if (names.insert(n).second)
			return chance(3) ? lower(n) : n;
	}
}

std::string note()
{
	static const char *const notes[] = {"count it",   "next row", "leave early", "exit here",
					    "do while ok", "cycle on", "end do",      "the guard",
					    "it's done",   "x = 1",    "go to 10",    "!!"};
	return notes[pick(12)];
}

std::string label_field(int label)
{
	if (!label)
		return "     ";
	char field[8];
	std::snprintf(field, sizeof field, chance(4) ? "%-5d" : "%5d", label);
	return field;
}

void comment_line()
{
	switch (pick(5)) {
	case 0: out += "C " + note() + "\n"; break;
	case 1: out += "c " + note() + "\n"; break;
	case 2: out += "* " + note() + "\n"; break;
	case 3: out += std::string(pick(5), ' ') + "! " + note() + "\n"; break;
	default: out += std::string(6 + std::min(2 * nest, 40), ' ') + "! " + note() + "\n";
	}
}

// One line: the label field and mark in column 6 (or a TAB, and a digit on
// a continuation line), then text indented by the nesting, or pushed right
// to end in column 69 to 72 when far; sometimes a ! comment behind it, where
// it fits within column 72. A statement too long for one line goes on on
// continuation lines.
void put_continued(int label, const std::string &text, int pieces);

void put(int label, char mark, const std::string &text, bool far = false)
{
	int room = 66 - int(text.size());
	if (room < 0 && mark == ' ') {
		put_continued(label, text, 2);
		return;
	}
	if (room < 0) {
		std::fprintf(stderr, "gen_programs: too long for a line: %s\n", text.c_str());
		std::exit(1);
	}
	int indent = far ? room - pick(std::min(room, 3) + 1) : std::min(2 * nest, room);
	std::string head;
	if (chance(12)) { // TAB format: the text begins in column 7
		head = (label ? num(label) : "") + "\t";
		if (mark != ' ')
			head += std::isdigit(static_cast<unsigned char>(mark)) ? mark : '1';
	} else {
		if (mark == ' ' && chance(40))
			mark = '0';
		head = label_field(label) + mark;
	}
	std::string l = head + std::string(std::size_t(indent), ' ') + text;
	if (chance(7)) {
		std::string remark = std::string(std::size_t(1 + pick(3)), ' ') + "! " + note();
		if (6 + std::size_t(indent) + text.size() + remark.size() <= 72)
			l += remark;
	}
	out += l + "\n";
}

void put(const std::string &text, bool far = false) { put(0, ' ', text, far); }

// A statement cut into pieces lines, mostly at blanks, sometimes anywhere
// (fixed form reads blanks and line ends outside constants as nothing),
// each further piece on a continuation line, comment lines among them.
void put_continued(int label, const std::string &text, int pieces)
{
	int n = int(text.size());
	pieces = std::max(pieces, (n + 59) / 60);
	std::vector<int> cuts;
	for (int tries = 0; tries < 200; tries++) {
		cuts.clear();
		cuts.push_back(0);
		for (int k = 1; k < pieces; k++) {
			int at = 1 + pick(n - 1);
			if (!chance(4)) // at a blank when there is one behind
				while (at < n - 1 && text[std::size_t(at)] != ' ')
					at++;
			cuts.push_back(at);
		}
		cuts.push_back(n);
		std::sort(cuts.begin(), cuts.end());
		bool fits = true;
		for (std::size_t k = 1; k < cuts.size(); k++)
			if (cuts[k] == cuts[k - 1] || cuts[k] - cuts[k - 1] > 66)
				fits = false;
		if (fits)
			break;
		cuts.clear();
	}
	if (cuts.empty()) { // even pieces
		for (int k = 0; k <= pieces; k++)
			cuts.push_back(n * k / pieces);
	}
	static const char marks[] = "&+1*$.9";
	for (std::size_t k = 1; k < cuts.size(); k++) {
		std::string piece = text.substr(std::size_t(cuts[k - 1]), std::size_t(cuts[k] - cuts[k - 1]));
		if (k == 1) {
			put(label, ' ', piece, chance(3));
		} else {
			if (chance(5))
				comment_line();
			put(0, marks[pick(7)], piece, chance(3));
		}
	}
}

// A variable that holds a value here: mostly that of one of the innermost
// loops, which changes from one trip to the next, else S or K.
std::string some_var()
{
	if (!open.empty() && !chance(4))
		return open[open.size() - 1 - std::size_t(pick(std::min(int(open.size()), 2)))].var;
	return chance(2) ? "S" : "K";
}

// A condition that holds about as often as not.
std::string simple_cond()
{
	std::string v = some_var();
	std::string sum = v == "S" ? v : "S + " + v;
	switch (pick(6)) {
	case 0: return "MOD(" + v + ", 2) .EQ. " + num(pick(2));
	case 1: return "MOD(" + sum + ", 3) .NE. 0";
	case 2: return v == "S" ? "S .GT. " + num(pick(30)) : v + " .GE. 2";
	case 3: return v + " .EQ. " + num(1 + pick(2));
	case 4: return "MOD(" + sum + ", 3) .EQ. " + num(pick(3));
	default: return v + " .LE. " + num(1 + pick(2));
	}
}

std::string cond()
{
	if (chance(3))
		return simple_cond() + (chance(2) ? " .AND. " : " .OR. ") + simple_cond();
	return simple_cond();
}

// A statement that prints a trace point: its number, S, the variable also
// when there is one and the variables of the loops around.
std::string trace(const std::string &also = "")
{
	std::string items = "'T', " + num(++point) + ", S";
	if (!also.empty())
		items += ", " + also;
	for (std::size_t k = open.size(), m = 0; k > 0 && m < 2; k--, m++)
		items += ", " + open[k - 1].var;
	if (chance(2))
		items += ", K";
	switch (pick(3)) {
	case 0: return "PRINT *, " + items;
	case 1: return "WRITE(*,*) " + items;
	default: {
		int l = fresh_label();
		formats.push_back(label_field(l) + " FORMAT(1X, A, 6I8)");
		return "WRITE(*," + num(l) + ") " + items;
	}
	}
}

void simple()
{
	switch (pick(8)) {
	case 0:
	case 1: put("S = S + " + num(1 + pick(9))); break;
	case 2: put(open.empty() ? "K = K + 2" : "S = S + " + open.back().var); break;
	case 3: put("K = K + 1"); break;
	case 4:
	case 5:
	case 6: put(trace(), chance(5)); break;
	default: comment_line();
	}
}

void body(int items);

// EXIT or CYCLE for the innermost loop or a named one around it, or GO TO
// a label of a loop around that its range may branch to; in a logical IF,
// in an IF block, now and then alone.
void leave()
{
	std::vector<std::size_t> named, jumps;
	for (std::size_t k = 0; k < open.size(); k++) {
		if (!open[k].name.empty())
			named.push_back(k);
		if (open[k].jump)
			jumps.push_back(k);
	}
	bool exit = chance(2);
	std::string what = exit ? "EXIT" : "CYCLE";
	bool jump = false;
	int r = pick(10);
	if (r < 3 && !named.empty()) {
		what += " " + open[named[std::size_t(pick(int(named.size())))]].name;
	} else if (r == 3 && !jumps.empty()) {
		what = "GO TO " + num(open[jumps[std::size_t(pick(int(jumps.size())))]].jump);
		jump = true;
	}
	what = cased(what);
	int form = pick(20);
	// A CYCLE is taken as often as not; an EXIT or a GO TO in a logical IF
	// now and then, in an IF block as often as not, so that most of the loop
	// runs and most of the IF blocks that leave it are entered.
	std::string c = !exit && !jump ? cond()
			: form < 10 ? simple_cond() + " .AND. " + simple_cond() : simple_cond();
	if (form == 0) { // alone: the rest of the body is not reached
		put(what);
	} else if (form < 3) {
		put_continued(0, cased("IF (" + c + ") " + what), 2 + pick(2));
	} else if (form < 10) {
		put(cased("IF (" + c + ") " + what), chance(3));
	} else if (form < 15) {
		put(cased("IF (" + c + ") THEN"));
		nest++;
		if (chance(2))
			put(trace());
		put(what, chance(4));
		nest--;
		put(cased(chance(3) ? "ENDIF" : "END IF"));
	} else {
		put(cased("IF (" + c + ") THEN"));
		nest++;
		simple();
		nest--;
		put(cased("ELSE"));
		nest++;
		if (chance(2))
			put(trace());
		put(what, chance(4));
		nest--;
		put(cased("END IF"));
	}
}

std::string bounds()
{
	switch (pick(6)) {
	case 0: return "1, 3";
	case 1: return "3, 1, -1";
	case 2: return "1, 5, 2";
	case 3: return "2, 3";
	default: return "1, 2";
	}
}

std::string name_prefix(const std::string &name)
{
	if (name.empty())
		return "";
	static const char *const colons[] = {": ", ":", " : "};
	return name + colons[pick(3)];
}

void end_do(const Open &o, int label)
{
	std::string e = chance(3) ? "ENDDO" : "END DO";
	if (!o.name.empty())
		e += " " + o.name;
	e = cased(e);
	if (chance(15))
		put_continued(label, e, 2);
	else
		put(label, ' ', e, chance(4));
}

// The body of a loop: the loop is open around it.
void loop_body(const Open &o, const std::string &first)
{
	open.push_back(o);
	nest++;
	if (!first.empty())
		put(first);
	if (chance(2))
		put(trace());
	body(1 + pick(3));
	nest--;
	open.pop_back();
}

void counted(int d)
{
	Open o{chance(3) ? fresh_name() : "", "I" + num(d), 0};
	int own = chance(10) ? fresh_label() : 0;
	int end = chance(4) ? fresh_label() : 0;
	o.jump = end;
	put(own, ' ', cased(name_prefix(o.name) + "DO " + o.var + " = " + bounds()), chance(5));
	loop_body(o, "");
	end_do(o, end);
}

void while_loop(int d)
{
	std::string g = "G" + num(d);
	put(g + " = 0");
	// Mostly a loop that is entered at least once.
	std::string more = chance(4) ? cond() : cond() + " .OR. " + g + " .EQ. 0";
	std::string c = g + " .LT. " + num(2 + pick(2));
	if (chance(3))
		c = "(" + more + ") .AND. " + c;
	else if (!chance(4))
		c += " .AND. (" + more + ")";
	static const char *const spellings[] = {"DO WHILE (", "DO WHILE(", "DOWHILE (", "DO  WHILE ("};
	std::string spelling = spellings[pick(4)];
	if (chance(8)) { // a labelled DO WHILE, ended by CONTINUE or END DO
		Open o{"", g, fresh_label()};
		std::string text = "DO " + num(o.jump) + (chance(3) ? ", " : " ") + "WHILE (" + c + ")";
		if (text.size() > 60 || chance(3))
			put_continued(0, cased(text), 2 + pick(3));
		else
			put(0, ' ', cased(text), chance(3));
		loop_body(o, g + " = " + g + " + 1");
		put(o.jump, ' ', cased(chance(2) ? "CONTINUE" : "END DO"));
		return;
	}
	Open o{chance(3) ? fresh_name() : "", g, 0};
	int own = chance(10) ? fresh_label() : 0;
	int end = chance(5) ? fresh_label() : 0;
	o.jump = end;
	std::string text = cased(name_prefix(o.name) + spelling + c + ")");
	if (text.size() > 60 || chance(3))
		put_continued(own, text, 2 + pick(3));
	else
		put(own, ' ', text, chance(3));
	loop_body(o, g + " = " + g + " + 1");
	end_do(o, end);
}

void bare(int d)
{
	std::string g = "G" + num(d);
	put(g + " = 0");
	Open o{chance(3) ? fresh_name() : "", g, 0};
	int own = chance(10) ? fresh_label() : 0;
	int end = chance(5) ? fresh_label() : 0;
	o.jump = end;
	put(own, ' ', cased(name_prefix(o.name) + "DO"), chance(5));
	open.push_back(o);
	nest++;
	put(g + " = " + g + " + 1");
	std::string out_of = "EXIT";
	if (!o.name.empty() && chance(2))
		out_of += " " + o.name;
	std::string test = g + " .GT. " + num(2 + pick(2));
	if (chance(4)) {
		put(cased("IF (" + test + ") THEN"));
		nest++;
		put(cased(out_of), chance(3));
		nest--;
		put(cased("END IF"));
	} else {
		put(cased("IF (" + test + ") " + out_of), chance(3));
	}
	if (chance(2))
		put(trace());
	body(1 + pick(3));
	nest--;
	open.pop_back();
	end_do(o, end);
}

// The statement that ends classic loops: CONTINUE, or one that does work,
// or leaves the innermost of them.
std::string terminal()
{
	const std::string &v = open.back().var;
	switch (pick(9)) {
	case 0:
	case 1:
	case 2: return "CONTINUE";
	case 3: return "K = K + 1";
	case 4: return "S = S + " + v;
	case 5: return trace();
	case 6: return "IF (" + simple_cond() + ") K = K + " + v;
	case 7: return "IF (" + simple_cond() + ") " + trace();
	default: return "IF (" + simple_cond() + ") " + (chance(2) ? "EXIT" : "CYCLE");
	}
}

// Classic loops, one to three of them nested and ending at one statement;
// the outer ones may do work before the next begins.
void classic_group(int d)
{
	int k = std::min(1 + pick(3), deepest + 1 - d);
	int l = fresh_label();
	for (int m = 0; m < k; m++) {
		Open o{"", "I" + num(d + m), m == k - 1 ? l : 0};
		put(cased("DO " + num(l) + (chance(4) ? ", " : " ") + o.var + " = " + bounds()),
		    chance(6));
		open.push_back(o);
		nest++;
		if (m == k - 1 && chance(2))
			put(trace());
		body(m < k - 1 ? pick(3) : 1 + pick(3));
	}
	nest -= k;
	std::string t = terminal();
	put(l, ' ', t.find('\'') == std::string::npos ? cased(t) : t);
	open.resize(open.size() - std::size_t(k));
}

// A labelled DO closed by a labelled END DO, named now and then.
void classic_end_do(int d)
{
	Open o{chance(3) ? fresh_name() : "", "I" + num(d), fresh_label()};
	put(cased(name_prefix(o.name) + "DO " + num(o.jump) + " " + o.var + " = " + bounds()),
	    chance(6));
	loop_body(o, "");
	std::string e = chance(3) ? "ENDDO" : "END DO";
	if (!o.name.empty())
		e += " " + o.name;
	put(o.jump, ' ', cased(e));
}

void loop()
{
	loops_left--;
	int d = int(open.size()) + 1;
	if (chance(8))
		comment_line();
	int kind = pick(12);
	switch (kind) {
	case 0:
	case 1:
	case 2: counted(d); break;
	case 3:
	case 4:
	case 5: while_loop(d); break;
	case 6:
	case 7: bare(d); break;
	case 8:
	case 9:
	case 10: classic_group(d); break;
	default: classic_end_do(d);
	}
	// Where the loop left its variable or counter shows how it ended.
	if (chance(2))
		put(trace((kind >= 3 && kind <= 7 ? "G" : "I") + num(d)));
}

void if_block()
{
	blocks_left--;
	// Mostly true: what the block holds runs, and the ELSE block now and then.
	put(cased("IF (" + simple_cond() + " .OR. " + simple_cond() + ") THEN"));
	nest++;
	body(1 + pick(2));
	nest--;
	if (chance(3)) {
		put(cased("ELSE"));
		nest++;
		body(1 + pick(2));
		nest--;
	}
	put(cased(chance(3) ? "ENDIF" : "END IF"));
}

// A jump forward over a statement or two, to a label in the same list.
void forward_jump()
{
	int l = fresh_label();
	put(cased("IF (" + cond() + ") GO TO " + num(l)));
	body(1);
	put(l, ' ', chance(2) ? "CONTINUE" : "K = K + 1");
}

void item()
{
	// Outside loops, mostly a loop: in them the conditions change from one
	// trip to the next, so that most of the program runs.
	int r = open.empty() && !chance(4) ? 0 : pick(20);
	if (r < 8 && loops_left > 0 && int(open.size()) < deepest)
		loop();
	else if (r < 13 && !open.empty())
		leave();
	else if (r < 15 && blocks_left > 0)
		if_block();
	else if (r == 15)
		forward_jump();
	else
		simple();
}

void body(int items)
{
	for (int k = 0; k < items; k++)
		item();
}

void unit_start()
{
	labels.clear();
	names.clear();
	formats.clear();
	nest = 0;
	out += "      INTEGER I1, I2, I3, I4, I5, I6\n";
	out += "      INTEGER G1, G2, G3, G4, G5, G6\n";
	out += "      DATA I1, I2, I3, I4, I5, I6 /6*0/\n";
	out += "      DATA G1, G2, G3, G4, G5, G6 /6*0/\n";
}

void unit_end()
{
	for (const std::string &f : formats)
		out += f + "\n";
	out += "      END\n";
}

std::string program(int p)
{
	out = "C Generated program " + num(p) + ", every loop in a form that --f77 rewrites.\n";
	point = 0;
	bool sub = chance(3);
	out += "      PROGRAM GEN\n      INTEGER S, K\n";
	unit_start();
	out += "      S = 0\n      K = 0\n";
	loops_left = 4 + pick(10);
	blocks_left = 6;
	body(2 + pick(3));
	if (sub)
		out += "      CALL WORK(S, K)\n";
	body(1);
	out += "      WRITE(*,*) 'TOTAL', S, K\n";
	unit_end();
	if (sub) {
		out += "      SUBROUTINE WORK(S, K)\n      INTEGER S, K\n";
		unit_start();
		loops_left = 2 + pick(6);
		blocks_left = 4;
		body(1 + pick(3));
		out += "      WRITE(*,*) 'WORK', S, K\n";
		unit_end();
	}
	return out;
}

} // namespace f77

} // namespace

int main(int argc, char **argv)
{
	bool f77 = argc == 5 && std::strcmp(argv[4], "f77") == 0;
	if (argc != 4 && !f77) {
		std::fputs("usage: gen_programs DIR COUNT SEED [f77]\n", stderr);
		return 2;
	}
	int count = std::atoi(argv[2]);
	rng.seed(unsigned(std::atoi(argv[3])));
	for (int p = 0; p < count; p++) {
		if (f77) {
			text = f77::program(p);
		} else {
			text.clear();
			next_label = 100;
			text += "C Generated program " + std::to_string(p) + ".\n";
			text += "      PROGRAM GEN\n";
			text += "      INTEGER S, I1, I2, I3, I4, I5, I6\n";
			text += "      INTEGER I11, I12, I13, I14, I15, I16\n";
			text += "      S = 0\n";
			body(1);
			text += "      WRITE(*,*) 'TOTAL', S\n      END\n";
		}
		std::string path = std::string(argv[1]) + "/gen" + std::to_string(p) + ".f";
		std::FILE *f = std::fopen(path.c_str(), "wb");
		if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
		    std::fclose(f))
			return 1;
	}
	return 0;
}
