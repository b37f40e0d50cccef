#include "command_line.h"

#include <cstring>

#include "output.h"

namespace looplab {

const char usage[] = "Usage: looplab <infile> <outfile>\n";

const char help[] =
    "Usage: looplab [OPTION]... <infile> <outfile>\n"
    "       looplab [OPTION]... -d DIR FILE...\n"
    "  --f77             write every loop in Fortran 77 form: no DO WHILE, EXIT,\n"
    "                    CYCLE, bare DO, construct name or END DO is left\n"
    "  -d, --output-dir DIR\n"
    "                    write the conversion of each FILE to DIR, under its name\n"
    "  -j, --jobs N      with -d, convert N files at a time (default: one per CPU)\n"
    "  -I DIR            look for included files in DIR too, after the input's folder\n"
    "  --fixed-form      convert a file named as free form (.f90, .f95, .f03, .f08)\n"
    "                    as fixed form all the same\n"
    "  -h, --help        print this help and exit\n"
    "  --version         print the name and version and exit\n"
    "  --                end the options\n";

namespace {

// The number that -j takes: digits only, from 1 to max_jobs; 0 when it is
// none.
int job_count(const char *text)
{
	long n = 0;
	if (*text == 0)
		return 0;
	for (const char *c = text; *c; c++) {
		if (*c < '0' || *c > '9')
			return 0;
		n = n * 10 + (*c - '0');
		if (n > max_jobs)
			return 0;
	}
	return int(n);
}

Command refuse(Command c)
{
	c.action = Command::Action::refused;
	return c;
}

} // namespace

Command read_command_line(int argc, char **argv)
{
	Command c;
	// Options are read wherever they stand, as GNU tools read them, so that
	// "looplab in.f out.f --f77" does what it says; "--" ends them, so that
	// a file may be called "--help". A lone "-" is a file name.
	bool options = true;
	for (int k = 1; k < argc; k++) {
		const char *arg = argv[k];
		if (!options || arg[0] != '-' || arg[1] == 0) {
			c.files.push_back(arg);
			continue;
		}
		if (std::strcmp(arg, "--") == 0) {
			options = false;
			continue;
		}
		// An option that takes a value: -xVALUE, -x VALUE, --name=VALUE or
		// --name VALUE.
		const char *value = nullptr;
		char which = 0;
		if (arg[1] != '-') {
			which = arg[1];
			if (which == 'd' || which == 'j' || which == 'I')
				value = arg[2] ? arg + 2 : nullptr;
			else if (which != 'h' || arg[2] != 0)
				which = '?';
		} else {
			const char *name = arg + 2;
			const char *eq = std::strchr(name, '=');
			std::size_t len = eq ? std::size_t(eq - name) : std::strlen(name);
			auto is = [&](const char *word) {
				return std::strlen(word) == len &&
				       std::strncmp(name, word, len) == 0;
			};
			if (is("output-dir"))
				which = 'd';
			else if (is("jobs"))
				which = 'j';
			else if (!eq && is("help"))
				which = 'h';
			else if (!eq && is("version"))
				which = 'v';
			else if (!eq && is("f77"))
				which = '7';
			else if (!eq && is("fixed-form"))
				which = 'x';
			else
				which = '?';
			if (eq && which != '?')
				value = eq + 1;
		}
		switch (which) {
		case 'h':
			c.action = Command::Action::help;
			return c;
		case 'v':
			c.action = Command::Action::version;
			return c;
		case '7':
			c.f77 = true;
			continue;
		case 'x':
			c.fixed_form = true;
			continue;
		case '?':
			say_with("Unknown option ", arg, "\n");
			say(usage);
			return refuse(c);
		default:
			break;
		}
		if (!value) {
			if (k + 1 == argc) {
				say_with("Option ", arg, " needs a value\n");
				say(usage);
				return refuse(c);
			}
			value = argv[++k];
		}
		if (which == 'd') {
			c.out_dir = value;
		} else if (which == 'I') {
			c.include_dirs.push_back(value);
		} else {
			c.jobs = job_count(value);
			if (c.jobs == 0) {
				say_with("Invalid number of jobs \"", value, "\"\n");
				return refuse(c);
			}
		}
	}
	if (c.out_dir) {
		if (c.files.empty()) {
			say("Usage: looplab -d DIR FILE...\n");
			return refuse(c);
		}
		return c;
	}
	if (c.files.size() < 2) {
		say(usage);
		return refuse(c);
	}
	// A third name is most often a shell pattern that matched more files
	// than meant: converting the first onto the second would destroy it.
	if (c.files.size() > 2) {
		say("More than two file names: to convert many files, name a folder for them "
		    "(looplab -d DIR FILE...)\n");
		return refuse(c);
	}
	return c;
}

} // namespace looplab
