#include "one_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "input.h"
#include "output.h"
#include "passes.h"

namespace looplab {

namespace {

// The output to remove when a stopping signal comes, one per process as
// the signal's handler is: set only while a regular file that this run
// created or emptied stands under that name.
const char *volatile doomed;

// Removes the output and dies of the same signal, as compilers do, so
// that whoever started the run sees how it ended. Only async-signal-safe
// calls here.
extern "C" void on_stop(int sig)
{
	const char *path = doomed;
	if (path)
		::unlink(path);
	::signal(sig, SIG_DFL);
	::raise(sig);
}

// Holds the stopping signals back while the output and the name to remove
// change together.
struct HoldSignals {
	sigset_t old;
	HoldSignals()
	{
		sigset_t all = stopping_signals();
		::sigprocmask(SIG_BLOCK, &all, &old);
	}
	~HoldSignals() { ::sigprocmask(SIG_SETMASK, &old, nullptr); }
};

void set_doomed(const char *path)
{
	HoldSignals hold;
	doomed = path;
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

// Opens the output: a temporary file is made anew (one left by a run that
// was killed outright goes first), the output itself created or emptied.
// The name to remove on a signal is set when the file is a regular one.
int open_output(const FileJob &job, bool &regular)
{
	HoldSignals hold;
	int fd;
	if (job.final_path) {
		fd = ::open(job.out_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
		if (fd < 0 && errno == EEXIST && ::unlink(job.out_path) == 0)
			fd = ::open(job.out_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
	} else {
		fd = ::open(job.out_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
	}
	struct stat st;
	regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
	if (regular)
		doomed = job.out_path;
	return fd;
}

int failed(const char *before, const char *path, const char *after)
{
	say_with(before, path, after);
	finish_messages();
	return 1;
}

} // namespace

bool free_form_name(const char *path)
{
	const char *dot = std::strrchr(path, '.');
	if (!dot || std::strchr(dot, '/') || std::strlen(dot) != 4 || (dot[1] | 0x20) != 'f')
		return false;
	for (const char *ext : {"90", "95", "03", "08"})
		if (dot[2] == ext[0] && dot[3] == ext[1])
			return true;
	return false;
}

sigset_t stopping_signals()
{
	sigset_t set;
	sigemptyset(&set);
	for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
		sigaddset(&set, sig);
	return set;
}

void catch_stopping_signals(void (*handler)(int))
{
	sigset_t all = stopping_signals();
	for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
		struct sigaction old;
		if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
			continue;
		struct sigaction sa;
		std::memset(&sa, 0, sizeof sa);
		sa.sa_handler = handler;
		sa.sa_mask = all;
		::sigaction(sig, &sa, nullptr);
	}
}

int convert_file(const FileJob &job)
{
	{
		HoldSignals hold;
		catch_stopping_signals(on_stop);
	}
	// The many-files form starts each process with the signals held.
	sigset_t all = stopping_signals();
	::sigprocmask(SIG_UNBLOCK, &all, nullptr);

	const char *in_path = job.in_path;
	const char *out_name = job.final_path ? job.final_path : job.out_path;
	// Read as fixed form, a free-form source can come out damaged.
	if (!job.fixed_form && free_form_name(in_path))
		return failed("Free-form source \"", in_path,
		              "\": looplab reads fixed form only; give --fixed-form if it is "
		              "fixed form\n");

	// O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the
	// FIFO is then refused as an input that cannot be read twice.
	int in_fd = ::open(in_path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	struct stat in_st;
	if (in_fd < 0 || ::fstat(in_fd, &in_st) != 0 || S_ISDIR(in_st.st_mode))
		return failed("Cannot open \"", in_path, "\"\n");
	if (::lseek(in_fd, 0, SEEK_CUR) < 0)
		return failed("Cannot rewind \"", in_path, "\"\n");
	::fcntl(in_fd, F_SETFL, ::fcntl(in_fd, F_GETFL) & ~O_NONBLOCK);

	// Opening the input for writing would empty it before it is read.
	struct stat out_st;
	if (::stat(out_name, &out_st) == 0 && out_st.st_dev == in_st.st_dev &&
	    out_st.st_ino == in_st.st_ino)
		return failed("Input and output are the same file", "", "\n");
	bool regular;
	int out_fd = open_output(job, regular);
	if (out_fd < 0)
		return failed("Cannot open \"", out_name, "\"\n");

	// A failure from here on leaves no half-written output that a build
	// could take for up to date: a regular file is removed, as compilers
	// do; a device, FIFO or terminal is left alone.
	const char *written_to = job.out_path;
	auto give_up = [&](const char *before, const char *path, const char *after) {
		if (regular) {
			::unlink(written_to);
			set_doomed(nullptr);
		}
		return failed(before, path, after);
	};

	Input in = file_input(in_fd);
	// Files that the source includes are looked for in its folder.
	in.dir = open_folder_of(in_path);
	in.include_dirs = job.include_dirs;
	in.n_include_dirs = job.n_include_dirs;
	start_output(out_fd);
	Reading how;
	how.f77 = job.f77;
	Result result = run_passes(in, how);
	bool written = finish_output();
	if (result == Result::read_failed)
		return give_up("Cannot read \"", in_path, "\"\n");
	if (!written || ::close(out_fd) != 0)
		return give_up("Cannot write \"", out_name, "\"\n");
	if (result == Result::input_changed)
		return give_up("Input changed while being read", "", "\n");
	if (job.final_path) {
		// Whole, the file takes its name at once: no half file ever stands
		// under it.
		HoldSignals hold;
		if (::rename(job.out_path, job.final_path) != 0)
			return give_up("Cannot write \"", out_name, "\"\n");
		written_to = job.final_path;
		doomed = job.final_path;
	}
	// A message that cannot be written is a failure like any other.
	if (!finish_messages()) {
		if (regular) {
			::unlink(written_to);
			set_doomed(nullptr);
		}
		return 1;
	}
	set_doomed(nullptr);
	return 0;
}

} // namespace looplab
