#include "labels.h"

namespace looplab {

std::array<int8_t, max_label + 1> used;

namespace {

constexpr int8_t is_free = 1, taken = 2;

// next_free[n]: the smallest free number from n on, or max_label + 1 when
// every one is taken. Built once after pass 1, so a request costs one look-up
// however densely the source uses the numbers.
std::array<int16_t, max_label + 2> next_free;

void build_next_free()
{
	next_free[max_label + 1] = max_label + 1;
	for (int n = max_label; n >= 1; n--)
		next_free[n] = used[n] == taken ? next_free[n + 1] : int16_t(n);
}

} // namespace

long label_value(const char *text, int n)
{
	if (n > 5)
		n = 5;
	int j = 0;
	while (j < n && (text[j] == ' ' || text[j] == '\t'))
		j++;
	bool minus = false;
	if (j < n && (text[j] == '+' || text[j] == '-'))
		minus = text[j++] == '-';
	long v = 0;
	while (j < n && is_digit(text[j]))
		v = v * 10 + (text[j++] - '0');
	return minus ? -v : v;
}

void pick_labels(Input &fp)
{
	for (int n = 1; n <= max_label; n++)
		used[n] = is_free;
	for_each_field_piece(fp, [](Piece piece) {
		long v = label_value(piece.text, piece.len);
		if (v >= 1 && v <= max_label)
			used[v] = taken;
	});
	build_next_free();
}

int16_t new_label(int16_t old)
{
	int candidate = old < 0 ? 1 : old + 1;
	if (candidate <= max_label && next_free[candidate] <= max_label)
		return next_free[candidate];
	say("Insufficient label numbers.\n");
	return 0;
}

} // namespace looplab
