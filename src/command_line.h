// The command line: options wherever they stand before "--", then the
// file names.
#pragma once

#include <vector>

namespace looplab {

struct Command {
	enum class Action { convert, help, version, refused };
	Action action = Action::convert;
	bool f77 = false;
	bool fixed_form = false;                // convert a file named as free form all the same
	const char *out_dir = nullptr;          // -d: the many-files form
	int jobs = 0;                           // -j: files converted at a time, 0 for one per CPU
	std::vector<const char *> include_dirs; // -I, in the order given
	std::vector<int> include_fds;           // those folders, opened by the entry
	std::vector<const char *> files;
};

// The most files converted at a time that -j accepts.
constexpr int max_jobs = 1024;

// Reads the arguments. When they cannot be run, the messages that say why
// are said and the action is refused; help and version are not said here.
Command read_command_line(int argc, char **argv);

extern const char usage[];
extern const char help[];

} // namespace looplab
