#include "f77/statement77.h"

#include <array>
#include <cstring>

#include "keywords.h"
#include "loop_control.h"

namespace looplab {

bool Name::operator==(const Name &o) const
{
	return len == o.len && std::memcmp(text, o.text, len) == 0;
}

namespace {

// Whether the significant characters from k to the end are a name (or
// nothing); the name goes to *name. False when it is too long.
bool name_to_end(const Statement &w, int k, Name *name)
{
	int n = w.count_sig - k;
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
bool exit_or_cycle(const Statement &w, int k, Look77 &r)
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
		r.form = Form77::other;
		return false;
	}
	r.named = r.name.len > 0;
	r.key = k;
	r.key_end = w.count_sig;
	return true;
}

// Whether the characters from k to the line's text end (text) are blanks.
bool blanks_to(const char *p, int k, int text)
{
	for (; k < text; k++)
		if (p[k] != ' ')
			return false;
	return true;
}

// Whether the characters at p from k on, before text, spell word (in
// upper case) in either case. (All its letters are compared at once.)
template <std::size_t n> bool spells(const char *p, int k, int text, const char (&word)[n])
{
	if (k + int(n) - 1 > text)
		return false;
	int differ = 0;
	for (std::size_t j = 0; j + 1 < n; j++)
		differ |= (p[k + int(j)] | 0x20) ^ (word[j] | 0x20);
	return differ == 0;
}

// Where the parenthesis that opens at k closes, -1 when it does not.
int closing(const Statement &w, int k)
{
	int depth = 0;
	for (; k < w.count_sig; k++) {
		char c = w.sig[std::size_t(k)];
		if (c == '(')
			depth++;
		else if (c == ')' && --depth == 0)
			return k;
	}
	return -1;
}

// Whether the significant characters from k are word, a parenthesis and
// what it holds, and then tail; *behind gets where tail ends.
bool word_in_parentheses(const Statement &w, int k, const char *word, const char *tail, int *behind)
{
	int open = k + int(std::strlen(word));
	if (!w.is(k, word) || open >= w.count_sig || w.sig[std::size_t(open)] != '(')
		return false;
	int close = closing(w, open);
	if (close < 0 || !w.is(close + 1, tail))
		return false;
	*behind = close + 1 + int(std::strlen(tail));
	return true;
}

// A statement of an IF or SELECT CASE construct, read into w, as r: the
// start of a named one (its name before it), or one that may carry the
// construct's name behind it. Any other statement leaves r as it is.
void construct_form(const Statement &w, Look77 &r)
{
	int colon = w.name_colon();
	int behind;
	if (colon > 0) {
		if (colon > max_name)
			return;
		int k = colon + 1;
		if (word_in_parentheses(w, k, "IF", "THEN", &behind) && behind == w.count_sig)
			r.form = Form77::if_construct;
		else if (word_in_parentheses(w, k, "SELECTCASE", "", &behind) &&
		         behind == w.count_sig)
			r.form = Form77::select_construct;
		else
			return;
		r.named = true;
		r.name.len = uint8_t(colon);
		std::memcpy(r.name.text, w.sig.data(), std::size_t(colon));
		r.key = k;
		return;
	}
	Form77 form;
	if (word_in_parentheses(w, 0, "ELSEIF", "THEN", &behind)) {
		form = Form77::else_part;
	} else if (w.is(0, "ELSE")) {
		form = Form77::else_part;
		behind = 4;
	} else if (word_in_parentheses(w, 0, "CASE", "", &behind)) {
		form = Form77::case_part;
	} else if (w.is(0, "CASEDEFAULT")) {
		form = Form77::case_part;
		behind = 11;
	} else if (w.is(0, "ENDIF")) {
		form = Form77::end_if;
		behind = 5;
	} else if (w.is(0, "ENDSELECT")) {
		form = Form77::end_select;
		behind = 9;
	} else {
		return;
	}
	Name name{};
	if (!name_to_end(w, behind, &name))
		return;
	r.form = form;
	r.name = name;
	r.named = name.len > 0;
	r.key = behind;
}

// lead_within[n]: the keywords whose lead is at most n letters long.
constexpr std::array<Keywords, max_letters + 1> lead_within = [] {
	std::array<Keywords, max_letters + 1> t{};
	for (int n = 0; n <= max_letters; n++)
		for (int j = 0; j < n_keywords; j++)
			if (keywords[j].lead <= n)
				t[std::size_t(n)] = Keywords(t[std::size_t(n)] | 1u << j);
	return t;
}();

} // namespace

Keywords keywords_at(const char *p, int i, int text)
{
	Keywords m = keywords_of(by_f77, Which::unlabelled_too);
	int n = 0, k = i;
	for (; k < text && n < max_letters; k++) {
		if (is_blank(p[k]))
			continue;
		if (!is_letter(p[k]))
			break;
		// (A keyword whose lead is read already agrees whatever follows.)
		m &= Keywords(letter_at[std::size_t(n)][static_cast<unsigned char>(p[k])] |
		              lead_within[std::size_t(n)]);
		n++;
	}
	bool all = k == text && n < max_letters;
	return all ? m : Keywords(m & lead_within[std::size_t(n)]);
}

QuickLook quick77(const Source &src, int i, bool survey)
{
	// (What is left to the whole reading is an empty look: its fields but
	// what are not read.)
	const QuickLook look;
	QuickLook r;
	const char *p = src.p;
	// What stands past column 72 is left to the whole reading.
	int text = quick_text(p, src.len);
	if (text < 0 || p[5] != ' ')
		return look;
	if (!six_spaces(p))
		for (int k = 0; k < 5; k++) {
			if (is_digit(p[k]))
				r.label = r.label * 10 + (p[k] - '0');
			else if (p[k] != ' ')
				return look;
		}
	r.text = text;
	for (i = 6; i < text && p[i] == ' ';)
		i++;
	// IF is read whole (it may hold EXIT or CYCLE); a statement begins with
	// a letter.
	if (i == text || same_letter(p[i], 'I') || !is_letter(p[i]))
		return look;
	while (text > i && (p[text - 1] == ' ' || p[text - 1] == '\t'))
		text--;
	// Columns are positions here: no TAB stands before the statement, and
	// behind it one counts as a column. (The forms taken below hold none
	// where it would change their reading.)
	r.last_sig = text;
	char a = uppercase(p[i]);
	// (Tests in turn rather than a switch: the branch on the first letter
	// is then one that is foreseen.)
	if (a == 'D') {
		// DO and a word that is no WHILE or CONCURRENT, with no "=": a
		// declaration such as DOUBLE PRECISION.
		if (same_letter(p[i + 1], 'O') && is_letter(p[i + 2]) && !same_letter(p[i + 2], 'W') &&
		    !same_letter(p[i + 2], 'C') && !std::memchr(p + i, '=', std::size_t(text - i))) {
			r.what = Quick77::other;
		} else {
			if (!same_letter(p[i + 1], 'O') || p[i + 2] != ' ')
				return look;
			int k = control_after_label(p, i + 3, text, &r.do_label);
			if (k < 0)
				return look;
			if (r.label == 0 && r.do_label == 0 && same_letter(p[k], 'W') &&
			    while_control(p, k, text, &r.open, &r.close)) {
				r.what = Quick77::while_do;
			} else {
				if (!counted_control(p, k, text, false))
					return look;
				if (r.do_label == 0 && r.label > 0)
					return look;
				r.what = r.do_label > 0 ? Quick77::classic_do : Quick77::block_do;
			}
			r.keyword = i;
			r.after_keyword = i + 2;
		}
	} else if (a == 'E') {
		int k = i + 3;
		if (r.label > 0 || !spells(p, i, text, "END"))
			return look;
		while (k < text && p[k] == ' ')
			k++;
		if (k == text) {
			r.what = Quick77::other; // END
		} else {
			if (!spells(p, k, text, "DO") || !blanks_to(p, k + 2, text))
				return look;
			r.what = Quick77::end_do;
			r.keyword = i;
			r.after_keyword = k + 2;
		}
	} else if (a == 'C') {
		if (!spells(p, i, text, "CONTINUE") || !blanks_to(p, i + 8, text))
			return look;
		r.what = Quick77::cont;
	} else if ((a == 'S' || a == 'F') && r.label == 0 && plain_routine_start(p, i, text)) {
		r.what = Quick77::routine;
	} else {
		// A keyword of this mode with no quick look of its own; blanks
		// inside a keyword mean nothing.
		if (keywords_begun(p[i], p[i + 1]) & keywords_of(by_f77, Which::unlabelled_too))
			return look;
		r.what = Quick77::other;
	}
	// A statement that is more than a name, which no line behind can make
	// a loop statement or a name: unlabelled, nothing is to be done; for
	// the survey, its label is all that counts. A DO with no label behind
	// it, "=" and "," stays such a DO whatever a line behind adds, and that
	// is all the survey reads of it.
	if (r.what == Quick77::other && (r.label == 0 || survey)) {
		int k = i;
		while (k < text && (is_name_char(p[k]) || p[k] == ' '))
			k++;
		if (k < text)
			return r;
	}
	if (survey && r.what == Quick77::block_do)
		return r;
	if (goes_on(src))
		return look;
	return r;
}

Look77 look77(const Source &src, int from, long label, Statement &w, bool gather_all)
{
	Look77 r;
	r.label = label;
	r.st = judge(src, from, w);
	if (r.st.kind == Kind::do_loop)
		r.do_label = r.st.do_label;
	bool maybe = gather_all || r.st.kind == Kind::do_loop || r.st.kind == Kind::end_do;
	if (!maybe) {
		// A keyword of this mode that judge does not tell: EXIT, CYCLE,
		// CONTINUE, or IF with an X or Y (of EXIT or CYCLE); those of
		// constructs only when asked (gather_all), or behind a name.
		constexpr Keywords unjudged =
		    Keywords(keywords_of(by_f77, Which::not_judged) & ~construct_keywords);
		int j = from;
		while (j < src.len && is_blank(src.p[j]))
			j++;
		char c = j < src.len ? src.p[j] : 0;
		char second = j + 1 < src.len ? src.p[j + 1] : ' ';
		maybe = (keywords_begun(c, second) & unjudged) != 0 || w.name_colon() > 0;
	}
	if (r.st.kind == Kind::routine)
		r.form = Form77::routine;
	if (!maybe)
		return r;
	r.gathered = true;
	r.whole = w.whole && label >= 0;
	if (!r.whole) {
		if (r.st.kind == Kind::do_loop)
			r.form = Form77::do_other;
		else if (r.st.kind == Kind::end_do)
			r.form = Form77::end_do;
		else if (w.known && w.continuation_lines == 0 && w.end < 0 &&
		         w.count_sig == w.total_sig && label >= 0)
			// A line longer than a piece, or cut short by a zero byte: a
			// construct name on it may still be taken off.
			construct_form(w, r);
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
			// (It stays a DO of no Fortran 77 form; the default rewrite
			// puts its label behind DO.)
			r.key_end = s + 2;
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
	construct_form(w, r);
	if (colon > 0 || r.form != Form77::other)
		return r;
	if (exit_or_cycle(w, 0, r))
		return r;
	if (w.is(0, "CONTINUE") && w.count_sig == 8) {
		r.form = Form77::cont;
		return r;
	}
	// A logical IF whose action is EXIT or CYCLE.
	if (w.is(0, "IF(")) {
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
