#include "loops.h"

#include <cstring>

#include "labels.h"

namespace looplab {

std::array<int32_t, max_open> numbers;
std::array<Loop, max_open> kinds;
int index = -1;
int16_t label = 0;

namespace {

// Loops opened while the stack was full: counted, with no place on it.
long uncounted = 0;

constexpr long number_cap = 100000;

// True when buf from position i begins with word. Letters are compared after
// case folding; a blank inside word must be a SPACE. The zero behind the
// line matches nothing, so the test never reads past it.
bool begins(int i, const char *word)
{
	for (; *word; word++, i++)
		if ((*word == ' ' ? buf[i] : uppercase(buf[i])) != *word)
			return false;
	return true;
}

bool is_letter(char c)
{
	char u = uppercase(c);
	return u >= 'A' && u <= 'Z';
}

// Position of the statement behind a construct name ("loop1: "), or -1 when
// no construct name starts at s.
int after_name(int s)
{
	if (!is_letter(buf[s]))
		return -1;
	int j = s + 1;
	while (is_letter(buf[j]) || is_digit(buf[j]) || buf[j] == '_')
		j++;
	while (is_blank(buf[j]))
		j++;
	if (buf[j] != ':')
		return -1;
	j++;
	while (is_blank(buf[j]))
		j++;
	return j;
}

constexpr int last_column = 72;

// Where the last non-blank character of an output line stands, the line
// given as the parts it is written in. A TAB within the first six columns
// moves on to column 7, so a line reaches at most 5 columns further than
// it has characters.
struct Ruler {
	std::array<const char *, 4> part;
	std::array<int, 4> size;
	int parts = 0, chars = 0;

	void feed(const char *p, int n)
	{
		part[parts] = p;
		size[parts++] = n;
		chars += n;
	}
	// The tail that copy_to_brace(k) writes.
	void feed_tail(int k) { feed(&buf[k], brace_cut(k) - k); }

	bool past_last_column() const { return chars + 5 > last_column && last() > last_column; }

	int last() const
	{
		int col = 0, at = 0;
		for (int k = 0; k < parts; k++)
			for (int j = 0; j < size[k]; j++) {
				char c = part[k][j];
				col = c == '\t' && col < 6 ? 6 : col + 1;
				if (!is_blank(c))
					at = col;
			}
		return at;
	}
};

// Reports a rewritten line that reaches past column 72 when the line as it
// stood did not.
void check_width(const Ruler &rewritten)
{
	if (!rewritten.past_last_column())
		return;
	Ruler plain;
	plain.feed_tail(0);
	if (plain.last() <= last_column)
		std::fprintf(msg_out, "Line %ld extends past column 72\n", line_no);
}

// The rewrite of an END DO whose keyword (fe characters) starts at i, with
// field as columns 1 to 5.
void write_continue(const char *field, int i, int fe)
{
	Ruler r;
	put(field, 5);
	r.feed(field, 5);
	if (i <= 5) {
		// CONTINUE must not start in column 6, which marks a continuation.
		put_char(' ');
		r.feed(" ", 1);
	} else {
		put(&buf[5], i - 5);
		r.feed(&buf[5], i - 5);
	}
	put("CONTINUE", 8);
	r.feed("CONTINUE", 8);
	copy_to_brace(i + fe);
	r.feed_tail(i + fe);
	check_width(r);
}

// A labelled END DO (keyword at s) that closes the converted loop n: the
// line keeps its label on a CONTINUE, and a second line ends the loop.
void write_labelled_end(int s, int fe, int32_t n)
{
	Ruler r;
	put(&buf[0], s);
	r.feed(&buf[0], s);
	put("CONTINUE", 8);
	r.feed("CONTINUE", 8);
	copy_to_brace(s + fe);
	r.feed_tail(s + fe);
	int cut = brace_cut(s + fe);
	if (cut == len && (len == 0 || buf[len - 1] != '\n'))
		put_char('\n');
	put_number(n, 5);
	put(" CONTINUE", 9);
	put_text(line_end());
	check_width(r);
}

// An END DO line; s is where its statement starts, has_label whether it
// carries a statement label. Returns true when it has written the line.
bool end_do(int s, int fe, bool has_label)
{
	if (uncounted > 0) {
		uncounted--;
		return false;
	}
	if (index < 0) {
		if (has_label)
			return false;
		std::fprintf(msg_out, "Unmatched END DO at line %ld\n", line_no);
		write_continue("     ", s, fe);
		return true;
	}
	Loop kind = kinds[index];
	int32_t n = numbers[index];
	index--;
	if (kind != converted)
		return false;
	if (has_label) {
		write_labelled_end(s, fe, n);
	} else {
		char field[32];
		format_number(n, 5, field);
		write_continue(field, s, fe);
	}
	return true;
}

bool full() { return index + 1 >= max_open; }

// Opens a loop. When the stack is full, says so and counts a block loop as
// open without a place.
void push(Loop kind, int32_t n)
{
	if (full()) {
		std::fprintf(msg_out, "Too many nested loops at line %ld\n", line_no);
		if (kind != labelled)
			uncounted++;
		return;
	}
	index++;
	kinds[index] = kind;
	numbers[index] = n;
}

// The DO rewrite of the block loop whose keyword stands at i.
void write_do(int i)
{
	Ruler r;
	put(&buf[0], i + 3);
	r.feed(&buf[0], i + 3);
	label = new_label(label);
	push(converted, label);
	char text[32];
	int n = format_number(label, 0, text);
	put(text, n);
	r.feed(text, n);
	copy_to_brace(i + 2);
	r.feed_tail(i + 2);
	check_width(r);
}

} // namespace

void start_loops()
{
	index = -1;
	uncounted = 0;
	label = 0;
}

int new_routine(int i) { return begins(i, "SUBROUTINE") || begins(i, "FUNCTION"); }

int found_end(int i)
{
	if (begins(i, "END DO"))
		return 6;
	if (begins(i, "ENDDO"))
		return 5;
	return 0;
}

long next_is_num(int n)
{
	while (buf[n] == ' ' || buf[n] == '\t')
		n++;
	bool minus = false;
	if (buf[n] == '+' || buf[n] == '-')
		minus = buf[n++] == '-';
	long v = 0;
	for (; is_digit(buf[n]); n++)
		if ((v = v * 10 + (buf[n] - '0')) > number_cap)
			v = number_cap;
	return minus ? -v : v;
}

bool convert_line(int i)
{
	char first = uppercase(buf[i]);
	if ((first == 'S' || first == 'F') && new_routine(i))
		label = 0;

	// A statement label: digits in columns 1 to 5, with no TAB before them
	// (a TAB there moves the line on to column 7).
	bool has_label = false;
	long stmt_label = 0;
	int s = i;
	if (i <= 4 && is_digit(buf[i]) && !std::memchr(&buf[0], '\t', i)) {
		has_label = true;
		for (s = i; s <= 4 && is_digit(buf[s]); s++)
			stmt_label = stmt_label * 10 + (buf[s] - '0');
		while (is_blank(buf[s]))
			s++;
	}

	int t = after_name(s);
	bool named = t >= 0;
	if (!named) {
		t = s;
		if (int fe = uppercase(buf[s]) == 'E' ? found_end(s) : 0)
			return end_do(s, fe, has_label);
	}

	if (has_label && uncounted == 0)
		while (index >= 0 && kinds[index] == labelled && numbers[index] == stmt_label)
			index--;

	if (uppercase(buf[t]) != 'D' || uppercase(buf[t + 1]) != 'O')
		return false;
	char c = buf[t + 2];
	if (c == ' ' || c == '\t') {
		long n = next_is_num(t + 3);
		if (n == 0) {
			// The block loop that gets a label; when no loop more can
			// be open, it stays as it is.
			if (c == ' ' && !has_label && !named && !full()) {
				write_do(t);
				return true;
			}
			push(kept, 0);
		} else if (n >= 1 && n < number_cap) {
			push(labelled, int32_t(n));
		}
		return false;
	}
	// A bare DO: nothing but blanks up to the end, a "!" or a "{".
	int j = t + 2;
	while (is_blank(buf[j]))
		j++;
	if (buf[j] == 0 || buf[j] == '!' || buf[j] == '{')
		push(kept, 0);
	return false;
}

} // namespace looplab
