// The labels of included files: a line INCLUDE 'name' brings in a file
// whose labels belong to the routine that includes it, so new labels must
// keep clear of them too. Included files are looked for beside the input.
#pragma once

namespace looplab {

// The longest name of an included file that is looked for.
constexpr int max_include_name = 255;

// The name of the file that the line at p, the n characters of its first
// piece, includes: when it is an INCLUDE line (the keyword in one piece,
// in either case, in the statement field, then a character constant and
// nothing but blanks or a "!" comment), the name is copied to name, which
// has room for max_include_name characters and a zero, and its length is
// returned; else -1.
int include_name(const char *p, int n, char *name);

// Calls take(ctx, value) with the label of every line of the file that the
// INCLUDE line at p (n characters) names, and of the files that it
// includes in turn, nested a few deep. The file is opened relative to the
// folder dir (an open folder, -1 for none) and only when its name stays
// inside that folder: no absolute name, no "..". Anything but a regular
// file, and a file that cannot be opened or read, gives no labels.
void for_included_labels(int dir, const char *p, int n, void (*take)(void *ctx, long value),
                         void *ctx);

} // namespace looplab
