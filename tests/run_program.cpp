/*
 * Starts the program under test as a child process and gathers its exit status, both output
 * streams, peak memory and output file into one Outcome. convert writes its input into a scratch
 * folder and passes the paths to run_looplab, which makes a second folder for the captured
 * streams, waits for the child and then reads the files back. Each folder is recorded in
 * made_dirs, which a static object walks at exit to delete them.
 */
#include "run_program.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

std::vector<std::string> made_dirs;

// Declared after made_dirs so that it is destroyed first, while the list still exists.
struct Cleanup {
	~Cleanup()
	{
		for (const auto &d : made_dirs)
			if (std::system(("rm -rf '" + d + "'").c_str()) != 0)
				continue;
	}
} cleanup;

} // namespace

std::string scratch_dir()
{
	const char *tmp = std::getenv("TMPDIR");
	std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/looplab-test-XXXXXX";
	// mkdtemp replaces the XXXXXX in place, so tmpl holds the real path afterwards.
	if (!mkdtemp(tmpl.data()))
		throw std::runtime_error("mkdtemp failed");
	made_dirs.push_back(tmpl);
	return tmpl;
}

std::string read_file(const std::string &path)
{
	std::ifstream f(path, std::ios::binary);
	std::ostringstream s;
	s << f.rdbuf();
	return s.str();
}

void write_file(const std::string &path, const std::string &bytes)
{
	std::ofstream f(path, std::ios::binary | std::ios::trunc);
	f.write(bytes.data(), std::streamsize(bytes.size()));
	if (!f)
		throw std::runtime_error("cannot write " + path);
}

Outcome run_looplab(const std::vector<std::string> &args, const std::string &output_path,
                    const std::string &stdin_path)
{
	std::string dir = scratch_dir();
	std::string said = dir + "/stdout", errors = dir + "/stderr";
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_addopen(&fa, 0, stdin_path.c_str(), O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&fa, 1, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	posix_spawn_file_actions_addopen(&fa, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
	                                 0644);
	std::vector<char *> argv;
	std::string prog = LOOPLAB_BIN;
	argv.push_back(prog.data());
	// argv needs writable pointers, so args is copied; copy must not change while argv points into
	// it.
	std::vector<std::string> copy = args;
	for (auto &a : copy)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	pid_t pid;
	Outcome r;
	if (posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), environ) != 0)
		throw std::runtime_error("cannot start " + prog);
	posix_spawn_file_actions_destroy(&fa);
	int st;
	struct rusage ru;
	wait4(pid, &st, 0, &ru);
	r.max_rss_kb = ru.ru_maxrss;
	// A child killed by signal 9 gives 137; a normal exit keeps its own code.
	r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
	r.said = read_file(said);
	r.errors = read_file(errors);
	struct stat sb;
	r.output_exists = !output_path.empty() && stat(output_path.c_str(), &sb) == 0;
	// Only a regular file is read; a device such as /dev/null counts as existing but leaves output
	// empty.
	if (r.output_exists && S_ISREG(sb.st_mode))
		r.output = read_file(output_path);
	return r;
}

Outcome convert(const std::string &input)
{
	std::string dir = scratch_dir();
	write_file(dir + "/in.f", input);
	return run_looplab({dir + "/in.f", dir + "/out.f"}, dir + "/out.f");
}
