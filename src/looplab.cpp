// looplab: turns the block DO loops of a fixed-form Fortran source into
// labelled loops closed by labelled CONTINUE statements.
//
//   looplab [--f77] [--help] [--version] [--] <infile> <outfile>
//
// The entry: the command line, the two files, the passes, the exit status.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "input.h"
#include "output.h"
#include "passes.h"

namespace {

using namespace looplab;

// Ends the run with status 1 after the message before, path, after.
[[noreturn]] void fail(const char *before, const char *path, const char *after)
{
	say_with(before, path, after);
	finish_messages();
	std::_Exit(1);
}

// The folder that holds the file at path, opened for looking files up in
// it; -1 when it cannot be opened.
int open_folder_of(const char *path)
{
	const char *slash = std::strrchr(path, '/');
	if (!slash)
		return ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (slash == path)
		return ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	std::size_t n = std::size_t(slash - path);
	char *folder = static_cast<char *>(std::malloc(n + 1));
	if (!folder)
		return -1;
	std::memcpy(folder, path, n);
	folder[n] = 0;
	int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	std::free(folder);
	return fd;
}

const char usage[] = "Usage: looplab <infile> <outfile>\n";

const char help[] = "Usage: looplab [--f77] <infile> <outfile>\n"
                    "  --f77      write every loop in Fortran 77 form: no DO WHILE, EXIT,\n"
                    "             CYCLE, bare DO, construct name or END DO is left\n"
                    "  --help     print this help and exit\n"
                    "  --version  print the name and version and exit\n"
                    "  --         end the options\n";

} // namespace

int main(int argc, char **argv)
{
	start_messages(stdout);
	// Options come before the file names; "--" ends them, so that a file
	// may be called "--help". Arguments behind the two names are ignored.
	int first = 1;
	bool f77 = false;
	for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; first++) {
		const char *option = argv[first];
		if (std::strcmp(option, "--") == 0) {
			first++;
			break;
		}
		if (std::strcmp(option, "--help") == 0) {
			say(help);
			finish_messages();
			return 0;
		}
		if (std::strcmp(option, "--f77") == 0) {
			f77 = true;
			continue;
		}
		if (std::strcmp(option, "--version") == 0) {
			say("looplab " LOOPLAB_VERSION "\n");
			finish_messages();
			return 0;
		}
		say_with("Unknown option ", option, "\n");
		say(usage);
		finish_messages();
		return 1;
	}
	if (argc - first < 2) {
		say(usage);
		finish_messages();
		return 1;
	}
	const char *in_path = argv[first], *out_path = argv[first + 1];

	// O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the
	// FIFO is then refused as an input that cannot be read twice.
	int in_fd = ::open(in_path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	struct stat in_st;
	if (in_fd < 0 || ::fstat(in_fd, &in_st) != 0 || S_ISDIR(in_st.st_mode))
		fail("Cannot open \"", in_path, "\"\n");
	if (::lseek(in_fd, 0, SEEK_CUR) < 0)
		fail("Cannot rewind \"", in_path, "\"\n");
	::fcntl(in_fd, F_SETFL, ::fcntl(in_fd, F_GETFL) & ~O_NONBLOCK);

	// Opening the input for writing would empty it before it is read.
	struct stat out_st;
	if (::stat(out_path, &out_st) == 0 && out_st.st_dev == in_st.st_dev &&
	    out_st.st_ino == in_st.st_ino) {
		say("Input and output are the same file\n");
		finish_messages();
		return 1;
	}
	int out_fd = ::open(out_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
	if (out_fd < 0)
		fail("Cannot open \"", out_path, "\"\n");

	// A failure from here on leaves no half-written output that a build
	// could take for up to date: a regular file is removed, as compilers
	// do; a device, FIFO or terminal is left alone.
	struct stat opened;
	bool regular = ::fstat(out_fd, &opened) == 0 && S_ISREG(opened.st_mode);
	auto give_up = [&](const char *before, const char *path, const char *after) {
		if (regular)
			::unlink(out_path);
		fail(before, path, after);
	};

	Input in = file_input(in_fd);
	// Files that the source includes are looked for in its folder.
	in.dir = open_folder_of(in_path);
	start_output(out_fd);
	Reading how;
	how.f77 = f77;
	Result result = run_passes(in, how);
	bool written = finish_output();
	if (result == Result::read_failed)
		give_up("Cannot read \"", in_path, "\"\n");
	if (!written || ::close(out_fd) != 0)
		give_up("Cannot write \"", out_path, "\"\n");
	if (result == Result::input_changed)
		give_up("Input changed while being read", "", "\n");
	finish_messages();
	return 0;
}
