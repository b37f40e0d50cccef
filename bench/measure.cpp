// Runs a command and prints its wall time in seconds, its peak resident
// memory in KiB, its exit status and its CPU time (user and system) in
// seconds:  measure CMD [ARG...]
// Standard output of the command goes to /dev/null unless OUT is set:
//   measure -o FILE CMD [ARG...]   sends it to FILE (as `cat IN > FILE`).

#include <chrono>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	int first = 1;
	const char *out = "/dev/null";
	if (argc > 2 && std::strcmp(argv[1], "-o") == 0) {
		out = argv[2];
		first = 3;
	}
	if (first >= argc) {
		std::fputs("usage: measure [-o FILE] CMD [ARG...]\n", stderr);
		return 2;
	}
	auto start = std::chrono::steady_clock::now();
	pid_t pid = fork();
	if (pid == 0) {
		int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (fd < 0 || dup2(fd, 1) < 0)
			_exit(126);
		execvp(argv[first], argv + first);
		_exit(127);
	}
	int status;
	struct rusage ru;
	wait4(pid, &status, 0, &ru);
	double wall =
	    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	double cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
	             double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
	std::printf("%.6f %ld %d %.6f\n", wall, ru.ru_maxrss,
	            WIFEXITED(status) ? WEXITSTATUS(status) : -1, cpu);
	return 0;
}
