// Writing a rewritten statement line that may reach past column 72: it
// goes on onto continuation lines, broken where a compiler reads the
// statement the same, and what stood past column 72 in the input stays
// past column 72 of its first line.
#pragma once

#include "line_rules.h"

namespace looplab {

// Whether the n characters at text end by column 72: the line is written
// as it stands.
bool ends_by_72(const char *text, int n);

// The continuation lines that writing the line takes, without writing it.
// text is the line's n characters (label field, column 6 or TAB, the
// statement) before any sequence field and line end; its statement field
// begins at from, in the constant state st.
int continuations_for(const char *text, int n, int from, Constant st);

// Writes that line, broken where needed, with seq (seq_n characters that
// stood past column 72) behind column 72 of its first line and eol ending
// each line it writes.
void write_laid_out(const char *text, int n, int from, Constant st, const char *seq, int seq_n,
                    const char *eol);

// A line put together for writing: at most this many characters.
constexpr int max_laid_out = 2048;

} // namespace looplab
