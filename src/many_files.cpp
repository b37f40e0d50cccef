#include "many_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "one_file.h"
#include "output.h"

namespace looplab {

namespace {

// The file name of path: what follows its last "/".
const char *name_of(const char *path)
{
	const char *slash = std::strrchr(path, '/');
	return slash ? slash + 1 : path;
}

// The temporary name in the folder under which the process pid writes its
// output; the parent knows it too, to remove what a killed process left.
std::string temp_name(const std::string &dir, pid_t pid)
{
	return dir + "/.looplab-" + std::to_string(long(pid)) + ".tmp";
}

// The folder and the folders it lies in, made where missing.
bool make_folders(const std::string &dir)
{
	std::string path = dir;
	for (std::size_t k = 1; k < path.size(); k++) {
		if (path[k] != '/')
			continue;
		path[k] = 0;
		::mkdir(path.c_str(), 0777);
		path[k] = '/';
	}
	::mkdir(path.c_str(), 0777);
	struct stat st;
	return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool write_all(int fd, const char *p, std::size_t n)
{
	while (n > 0) {
		ssize_t w = ::write(fd, p, n);
		if (w < 0 && errno == EINTR)
			continue;
		if (w <= 0)
			return false;
		p += w;
		n -= std::size_t(w);
	}
	return true;
}

// The messages of one file's process, each line prefixed with the input's
// name and written whole: lines go out in writes of at most PIPE_BUF
// bytes where they fit, which a pipe takes at once, so that the lines of
// processes running side by side never mix.
struct Prefixed {
	std::string prefix;
	std::string carry; // the start of a line whose end has not come yet
};

ssize_t write_prefixed(void *cookie, const char *buf, std::size_t n)
{
	Prefixed &to = *static_cast<Prefixed *>(cookie);
	std::string batch;
	std::size_t at = 0;
	while (at < n) {
		const char *nl = static_cast<const char *>(std::memchr(buf + at, '\n', n - at));
		if (!nl) {
			to.carry.append(buf + at, n - at);
			break;
		}
		std::size_t end = std::size_t(nl - buf) + 1;
		std::size_t len = to.prefix.size() + to.carry.size() + end - at;
		if (!batch.empty() && batch.size() + len > PIPE_BUF) {
			if (!write_all(STDOUT_FILENO, batch.data(), batch.size()))
				return -1;
			batch.clear();
		}
		batch += to.prefix;
		batch += to.carry;
		batch.append(buf + at, end - at);
		to.carry.clear();
		at = end;
	}
	if (!batch.empty() && !write_all(STDOUT_FILENO, batch.data(), batch.size()))
		return -1;
	return ssize_t(n);
}

// The processes running, for the signal handler, one per process as it
// is: a slot's process id (0 when the slot is free) and the temporary file
// it writes.
pid_t *slot_pid;
const char *volatile *slot_temp;
int n_slots;

// A stopping signal ends every process running: each removes its
// temporary file, and what one killed outright left is removed here; then
// the run dies of the same signal. Only async-signal-safe calls here.
extern "C" void stop_all(int sig)
{
	for (int k = 0; k < n_slots; k++)
		if (slot_pid[k] > 0)
			::kill(slot_pid[k], sig);
	for (int k = 0; k < n_slots; k++) {
		if (slot_pid[k] <= 0)
			continue;
		while (::waitpid(slot_pid[k], nullptr, 0) < 0 && errno == EINTR) {
		}
		if (slot_temp[k])
			::unlink(slot_temp[k]);
	}
	::signal(sig, SIG_DFL);
	::raise(sig);
}

// The process of one file: exactly the single-file conversion, onto a
// temporary name that becomes the output's once the file is whole, with
// its messages prefixed by the input's name.
[[noreturn]] void run_one(const Command &c, const char *file, const std::string &dir,
                          const std::string &out)
{
	std::string temp = temp_name(dir, ::getpid());
	Prefixed prefixed{std::string(file) + ": ", std::string()};
	cookie_io_functions_t io = {nullptr, write_prefixed, nullptr, nullptr};
	std::FILE *to = ::fopencookie(&prefixed, "w", io);
	// Fully buffered, so that a failed write shows in the flush at the end.
	if (!to || std::setvbuf(to, nullptr, _IOFBF, 1 << 16) != 0)
		::_exit(1);
	start_messages(to);
	FileJob job;
	job.in_path = file;
	job.out_path = temp.c_str();
	job.final_path = out.c_str();
	job.f77 = c.f77;
	job.fixed_form = c.fixed_form;
	job.include_dirs = c.include_fds.data();
	job.n_include_dirs = int(c.include_fds.size());
	::_exit(convert_file(job));
}

} // namespace

int convert_many(const Command &c)
{
	std::string dir = c.out_dir;
	while (dir.size() > 1 && dir.back() == '/')
		dir.pop_back();
	const std::size_t n = c.files.size();
	std::vector<std::string> outs(n);
	for (std::size_t k = 0; k < n; k++)
		outs[k] = dir + "/" + name_of(c.files[k]);

	// Everything that would make one file's output another's, or the
	// input's, is refused before anything is written.
	bool refused = false;
	struct stat st;
	bool dir_there = ::stat(dir.c_str(), &st) == 0;
	if (dir_there && !S_ISDIR(st.st_mode)) {
		say_with("Not a folder \"", dir.c_str(), "\"\n");
		refused = true;
	}
	std::map<std::string, const char *> named;
	for (const char *file : c.files) {
		auto at = named.emplace(name_of(file), file);
		if (!at.second && *name_of(file)) {
			say_with("Two inputs named \"", name_of(file), "\": ");
			say_with("\"", at.first->second, "\" and ");
			say_with("\"", file, "\"\n");
			refused = true;
		}
	}
	if (dir_there && !refused) {
		for (std::size_t k = 0; k < n; k++) {
			struct stat in_st, out_st;
			if (::stat(c.files[k], &in_st) == 0 &&
			    ::stat(outs[k].c_str(), &out_st) == 0 &&
			    in_st.st_dev == out_st.st_dev && in_st.st_ino == out_st.st_ino) {
				say_with(c.files[k], ": Input and output are the same file", "\n");
				refused = true;
			}
		}
	}
	if (!refused && !dir_there && !make_folders(dir)) {
		say_with("Cannot make folder \"", dir.c_str(), "\"\n");
		refused = true;
	}
	if (refused) {
		finish_messages();
		return 1;
	}
	// Nothing the children inherit may still wait in a buffer.
	if (!finish_messages())
		return 1;
	std::fflush(nullptr);

	long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
	long jobs = c.jobs > 0 ? c.jobs : cpus > 0 ? cpus : 1;
	jobs = std::min<long>(std::min<long>(jobs, max_jobs), long(n));
	const std::size_t slots = std::size_t(jobs);
	std::vector<pid_t> pids(slots, 0);
	std::vector<const char *> temp_at(slots, nullptr);
	std::vector<std::string> temps(slots);
	std::vector<std::size_t> file_of(slots, 0);
	slot_pid = pids.data();
	slot_temp = temp_at.data();
	n_slots = int(jobs);
	sigset_t all = stopping_signals(), before;
	::sigprocmask(SIG_BLOCK, &all, &before);
	catch_stopping_signals(stop_all);
	::sigprocmask(SIG_SETMASK, &before, nullptr);

	std::size_t next = 0, failures = 0;
	long running = 0;
	while (next < n || running > 0) {
		// The slots fill up; signals are held while one changes, and in the
		// child until it has its own handlers.
		while (running < jobs && next < n) {
			std::size_t slot = 0;
			while (pids[slot] != 0)
				slot++;
			::sigprocmask(SIG_BLOCK, &all, nullptr);
			pid_t pid = ::fork();
			if (pid == 0)
				run_one(c, c.files[next], dir, outs[next]);
			if (pid < 0) {
				::sigprocmask(SIG_SETMASK, &before, nullptr);
				if (running > 0)
					break; // try again once a process has ended
				say_with(c.files[next], ": Cannot start a process", "\n");
				failures++;
				next++;
				continue;
			}
			pids[slot] = pid;
			temps[slot] = temp_name(dir, pid);
			temp_at[slot] = temps[slot].c_str();
			file_of[slot] = next++;
			running++;
			::sigprocmask(SIG_SETMASK, &before, nullptr);
		}
		if (running == 0)
			continue;
		int status;
		pid_t pid = ::waitpid(-1, &status, 0);
		if (pid < 0) {
			if (errno == EINTR)
				continue;
			break;
		}
		std::size_t slot = 0;
		while (slot < pids.size() && pids[slot] != pid)
			slot++;
		if (slot == pids.size())
			continue;
		::sigprocmask(SIG_BLOCK, &all, nullptr);
		if (WIFSIGNALED(status)) {
			// Killed outright, the process could not remove its file.
			::unlink(temps[slot].c_str());
			say_text(c.files[file_of[slot]], std::strlen(c.files[file_of[slot]]));
			say_line(": Killed by signal ", WTERMSIG(status), "\n");
		}
		if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
			failures++;
		pids[slot] = 0;
		temp_at[slot] = nullptr;
		running--;
		::sigprocmask(SIG_SETMASK, &before, nullptr);
	}
	if (failures > 0) {
		say_line("", long(failures), "");
		say_line(" of ", long(n), " files failed\n");
	}
	bool said = finish_messages();
	return failures > 0 || !said ? 1 : 0;
}

} // namespace looplab
