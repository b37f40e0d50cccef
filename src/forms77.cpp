/*
 * Sorts one statement into the loop forms that matter here and notes where its keyword, name and
 * condition stand. look77 takes the kind from judge, then gathers the text into w only if
 * gather_all is set, the kind is a loop or END DO, or the first two characters could begin a
 * keyword it looks for. Positions in the result are indexes into w.sig, so they hold only while w
 * keeps this statement.
 */
#include "forms77.h"

#include <cstring>

namespace looplab {

bool Name::operator==(const Name &o) const
{
	return len == o.len && std::memcmp(text, o.text, len) == 0;
}

namespace {

// Whether the significant characters from k to the end are a name (or
// nothing); the name goes to *name. False when it is too long.
bool name_to_end(const WholeStatement &w, int k, Name *name)
{
	int n = w.count_sig - k;
	// The length is checked before the copy below. No characters at all count as success with
	// length 0, which callers take as unnamed.
	if (n > max_name || (n > 0 && !is_letter(w.sig[std::size_t(k)])))
		return false;
	for (int j = k; j < w.count_sig; j++)
		if (!is_name_char(w.sig[std::size_t(j)]))
			return false;
	name->len = uint8_t(n);
	std::memcpy(name->text, w.sig.data() + k, std::size_t(n));
	return true;
}

// EXIT or CYCLE and a name, from k to the end.
bool exit_or_cycle(const WholeStatement &w, int k, Look77 &r)
{
	int after;
	if (w.is(k, "EXIT")) {
		r.form = Form77::exit_loop;
		after = k + 4;
	} else if (w.is(k, "CYCLE")) {
		r.form = Form77::cycle_loop;
		after = k + 5;
	} else {
		return false;
	}
	if (!name_to_end(w, after, &r.name)) {
		// A variable can begin like the keyword: EXITCODE=1 matches EXIT, but the '=' in the rest
		// is no name character, so the form set above is taken back.
		r.form = Form77::other;
		return false;
	}
	r.named = r.name.len > 0;
	r.key = k;
	r.key_end = w.count_sig;
	return true;
}

} // namespace

Look77 look77(const Source &src, int from, long label, WholeStatement &w, bool gather_all)
{
	Look77 r;
	r.label = label;
	r.st = judge(src, from);
	if (r.st.kind == Kind::do_loop)
		r.do_label = r.st.do_label;
	bool maybe = gather_all || r.st.kind == Kind::do_loop || r.st.kind == Kind::end_do;
	if (!maybe) {
		int j = from;
		while (j < src.len && is_blank(src.p[j]))
			j++;
		char c = j < src.len ? uppercase(src.p[j]) : 0;
		// Fixed form allows blanks inside a keyword, so a blank second character, or none at hand,
		// leaves the statement possible.
		char second = j + 1 < src.len ? uppercase(src.p[j + 1]) : ' ';
		bool blank = is_blank(second);
		// EXIT, CYCLE, CONTINUE, or IF with an X or Y (of EXIT or CYCLE).
		if (c == 'E')
			maybe = blank || second == 'X';
		else if (c == 'C')
			maybe = blank || second == 'Y' || second == 'O';
		else if (c == 'I')
			maybe = blank || second == 'F';
	}
	if (r.st.kind == Kind::routine)
		r.form = Form77::routine;
	if (!maybe)
		return r;
	gather(src, w);
	// Without the whole text, or with a negative label, only the loop or END DO form is reported,
	// with no name or positions.
	r.whole = w.whole && label >= 0;
	if (!r.whole) {
		if (r.st.kind == Kind::do_loop)
			r.form = Form77::do_other;
		else if (r.st.kind == Kind::end_do)
			r.form = Form77::end_do;
		return r;
	}
	int s = 0;
	int colon = w.name_colon();
	if (r.st.kind == Kind::do_loop) {
		r.form = Form77::do_other;
		if (colon > 0) {
			if (colon > max_name)
				return r;
			r.named = true;
			r.name.len = uint8_t(colon);
			std::memcpy(r.name.text, w.sig.data(), std::size_t(colon));
			s = colon + 1;
		}
		if (!w.is(s, "DO"))
			return r;
		r.start = 0;
		r.key = s;
		// Skips the label digits: in DO10WHILE(X) k becomes 4, so open is 9 and close is 11.
		int k = s + 2;
		while (k < w.count_sig && is_digit(w.sig[std::size_t(k)]))
			k++;
		switch (r.st.form) {
		case DoForm::counted:
			r.form = Form77::do_counted;
			r.key_end = s + 2;
			break;
		case DoForm::bare:
			r.form = Form77::do_bare;
			r.key_end = w.count_sig;
			break;
		case DoForm::cond:
			if (k < w.count_sig && w.sig[std::size_t(k)] == ',')
				k++;
			if (!w.is(k, "WHILE(") || w.sig[std::size_t(w.count_sig - 1)] != ')')
				return r;
			r.form = Form77::do_cond;
			r.open = k + 5;
			r.close = w.count_sig - 1;
			r.key_end = r.open;
			break;
		case DoForm::concurrent:
			break;
		}
		return r;
	}
	if (r.st.kind == Kind::end_do) {
		r.form = Form77::end_do;
		r.key = 0;
		r.key_end = w.count_sig;
		if (w.is(0, "ENDDO") && !name_to_end(w, 5, &r.name))
			r.whole = false;
		r.named = r.name.len > 0;
		return r;
	}
	if (colon > 0)
		return r;
	if (exit_or_cycle(w, 0, r))
		return r;
	// The exact length keeps out names that merely begin so, as in CONTINUED=1.
	if (w.is(0, "CONTINUE") && w.count_sig == 8) {
		r.form = Form77::cont;
		return r;
	}
	// A logical IF whose action is EXIT or CYCLE.
	if (w.is(0, "IF(")) {
		// Finds the parenthesis that closes the condition: in IF(A(1))EXIT the depth returns to 0
		// at 7, so the action is tried from 8.
		int depth = 0, k = 2;
		for (; k < w.count_sig; k++) {
			char c = w.sig[std::size_t(k)];
			if (c == '(')
				depth++;
			else if (c == ')' && --depth == 0)
				break;
		}
		if (k < w.count_sig && exit_or_cycle(w, k + 1, r))
			r.in_if = true;
	}
	return r;
}

} // namespace looplab
