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

// Calls take(value) with the label of every line of the file that the
// INCLUDE line at p (n characters) names, and of the files that it
// includes in turn, nested a few deep. The file is looked for in the
// folder dir (an open folder, -1 for none), then in the folders of
// look_in_folders in their order, and only when its name stays inside the
// folder: no absolute name, no "..". The first folder where the name is a
// regular file gives the labels; a file that is nowhere, or cannot be read,
// gives none.
void for_included_labels(int dir, const char *p, int n, void (*take)(long value));

// The open folders that included files are looked for in after the
// input's own, in this order (a compiler's -I path); the caller keeps them
// open. None until this is called.
void look_in_folders(const int *folders, int n);

} // namespace looplab
