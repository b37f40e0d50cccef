// The labels the source already uses, and free label numbers for new loops.
#pragma once

#include "looplab.h"

namespace looplab {

// Label numbers run from 1 to max_label; 0 stands for no label.
constexpr int max_label = 9999;

// used[n] is 2 when a label field of the file holds n, 1 when n is free.
extern std::array<int8_t, max_label + 1> used;

// Pass 1: reads the whole input and marks every label field's number.
void pick_labels(Input &fp);

// Value of a label field: the first five characters of text (fewer when
// n is smaller), blanks of SPACE and TAB, one sign, then digits.
long label_value(const char *text, int n);

// The smallest free number above old, or 0 with a message when none is left.
int16_t new_label(int16_t old);

} // namespace looplab
