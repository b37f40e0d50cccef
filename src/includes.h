// The labels of included files: a line INCLUDE 'name' brings in a file
// whose labels belong to the routine that includes it, so new labels must
// keep clear of them too. Included files are looked for beside the input,
// then in the folders given with -I.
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

// The open folders that an included file is looked for in, in this order:
// the input's own (-1 when not known), then those of -I (a compiler's
// include path).
struct Folders {
	int own = -1;
	const int *more = nullptr;
	int n_more = 0;
};

// Calls take(ctx, value) with the label of every line of the file that the
// INCLUDE line at p (n characters) names, and of the files that it
// includes in turn, nested a few deep. The file is looked for in each of
// the folders in turn, and only when its name stays inside the folder: no
// absolute name, no "..". The first folder where the name is a regular
// file gives the labels; a file that is nowhere, or cannot be read, gives
// none.
void for_included_labels(const Folders &in, const char *p, int n,
                         void (*take)(void *ctx, long value), void *ctx);

} // namespace looplab
