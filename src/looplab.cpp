// looplab: turns the block DO loops of a fixed-form Fortran source into
// labelled loops closed by labelled CONTINUE statements.
//
//   looplab [OPTION]... <infile> <outfile>
//   looplab [OPTION]... -d DIR FILE...
//
// The entry: the command line, the include folders, then one file or many.

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "command_line.h"
#include "many_files.h"
#include "one_file.h"
#include "output.h"

using namespace looplab;

int main(int argc, char **argv)
{
	start_messages(stdout);
	Command c = read_command_line(argc, argv);
	switch (c.action) {
	case Command::Action::refused:
		finish_messages();
		return 1;
	case Command::Action::help:
		say_text(help, std::strlen(help));
		return finish_messages() ? 0 : 1;
	case Command::Action::version:
		say("looplab " LOOPLAB_VERSION "\n");
		return finish_messages() ? 0 : 1;
	case Command::Action::convert:
		break;
	}

	// A folder of -I that is not there would hide the labels of the files
	// the user meant it for.
	for (const char *dir : c.include_dirs) {
		int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (fd < 0) {
			say_with("Cannot open \"", dir, "\"\n");
			finish_messages();
			return 1;
		}
		c.include_fds.push_back(fd);
	}

	if (c.out_dir)
		return convert_many(c);
	FileJob job;
	job.in_path = c.files[0];
	job.out_path = c.files[1];
	job.f77 = c.f77;
	job.fixed_form = c.fixed_form;
	job.include_dirs = c.include_fds.data();
	job.n_include_dirs = int(c.include_fds.size());
	return convert_file(job);
}
