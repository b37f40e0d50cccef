// The command line, the files and their failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_program.h"

extern char **environ;

namespace {

const std::string source = "*  note\n      DO I = 1, N\n      END DO\n";
const std::string converted = "C  note\n      DO 1 I = 1, N\n    1 CONTINUE\n";

struct Files {
	std::string dir = scratch_dir();
	std::string in = dir + "/in.f";
	std::string out = dir + "/out.f";
	Files() { write_file(in, source); }
};

} // namespace

TEST(CommandLine, TooFewArguments)
{
	Files f;
	for (auto args : {std::vector<std::string>{}, std::vector<std::string>{f.in}}) {
		Outcome r = run_looplab(args, f.out);
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(r.said, "Usage: looplab <infile> <outfile>\n");
		EXPECT_EQ(r.errors, "");
		EXPECT_FALSE(r.output_exists);
	}
}

TEST(CommandLine, Options)
{
	Files f;
	const std::string usage = "Usage: looplab <infile> <outfile>\n";
	const std::string help =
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
	const std::string many =
	    "More than two file names: to convert many files, name a folder for them "
	    "(looplab -d DIR FILE...)\n";
	struct Case {
		std::vector<std::string> args;
		int status;
		std::string said;
	};
	for (const Case &c : std::vector<Case>{
	         {{"--help"}, 0, help},
	         {{"-h"}, 0, help},
	         {{"--help", f.in, f.out}, 0, help},
	         {{f.in, f.out, "--help"}, 0, help},
	         {{f.in, "-h", f.out}, 0, help},
	         {{"--f77", "--help", f.in, f.out}, 0, help},
	         {{f.in, f.out, f.in, "--help"}, 0, help},
	         {{"--f77", f.in}, 1, usage},
	         {{"--version"}, 0, "looplab " LOOPLAB_VERSION "\n"},
	         {{f.in, f.out, "--version"}, 0, "looplab " LOOPLAB_VERSION "\n"},
	         {{"--bogus", f.in, f.out}, 1, "Unknown option --bogus\n" + usage},
	         {{f.in, f.out, "--bogus"}, 1, "Unknown option --bogus\n" + usage},
	         {{f.in, "-x", f.out}, 1, "Unknown option -x\n" + usage},
	         {{"-hj", f.in, f.out}, 1, "Unknown option -hj\n" + usage},
	         {{"--help=1", f.in, f.out}, 1, "Unknown option --help=1\n" + usage},
	         {{"--f7", f.in, f.out}, 1, "Unknown option --f7\n" + usage},
	         {{"--", f.in}, 1, usage},
	         {{f.in, f.out, "-j"}, 1, "Option -j needs a value\n" + usage},
	         {{f.in, f.out, "--output-dir"}, 1, "Option --output-dir needs a value\n" + usage},
	         {{f.in, f.out, "-I"}, 1, "Option -I needs a value\n" + usage},
	         {{"-j", "0", f.in, f.out}, 1, "Invalid number of jobs \"0\"\n"},
	         {{"--jobs=2x", f.in, f.out}, 1, "Invalid number of jobs \"2x\"\n"},
	         {{"-j1025", f.in, f.out}, 1, "Invalid number of jobs \"1025\"\n"},
	         {{"-d", f.dir + "/many"}, 1, "Usage: looplab -d DIR FILE...\n"},
	         {{f.in, f.out, f.dir + "/third.f"}, 1, many},
	         {{f.in, f.out, "--", "--f77"}, 1, many},
	     }) {
		std::string line;
		for (const std::string &a : c.args)
			line += " " + a;
		SCOPED_TRACE(line);
		::unlink(f.out.c_str());
		Outcome r = run_looplab(c.args, f.out);
		EXPECT_EQ(r.status, c.status);
		EXPECT_EQ(r.said, c.said);
		EXPECT_EQ(r.errors, "");
		EXPECT_FALSE(r.output_exists);
		EXPECT_EQ(access((f.dir + "/many").c_str(), F_OK), -1);
		EXPECT_EQ(read_file(f.in), source);
	}
}

TEST(CommandLine, OptionsWhereverTheyStand)
{
	// Options count wherever they stand before "--", as GNU tools read
	// them; behind it, "--f77" and "--help" are file names.
	Files f;
	const std::string loop = "      DO WHILE (X)\n      END DO\n";
	const std::string as_default = "      DO 1 WHILE (X)\n    1 CONTINUE\n";
	const std::string as_f77 = "    1 IF (.NOT.(X)) GO TO 2\n      GO TO 1\n    2 CONTINUE\n";
	write_file(f.in, loop);
	write_file(f.dir + "/--f77", loop);
	write_file(f.dir + "/--help", loop);
	write_file(f.dir + "/-", loop);
	struct Case {
		std::vector<std::string> args;
		std::string output;
	};
	for (const Case &c : std::vector<Case>{
	         {{"--f77", "in.f", "out.f"}, as_f77},
	         {{"in.f", "out.f", "--f77"}, as_f77},
	         {{"in.f", "--f77", "out.f"}, as_f77},
	         {{"-j", "3", "in.f", "out.f"}, as_default},
	         {{"in.f", "out.f", "--jobs=3", "-j4"}, as_default},
	         {{"--", "--f77", "out.f"}, as_default},
	         {{"--", "--help", "out.f"}, as_default},
	         {{"-", "out.f"}, as_default},
	         {{"--f77", "--", "--f77", "out.f"}, as_f77},
	         {{"--fixed-form", "in.f", "out.f"}, as_default},
	     }) {
		std::string line;
		for (const std::string &a : c.args)
			line += " " + a;
		SCOPED_TRACE(line);
		::unlink(f.out.c_str());
		char here[4096];
		ASSERT_NE(::getcwd(here, sizeof here), nullptr);
		ASSERT_EQ(::chdir(f.dir.c_str()), 0);
		Outcome r = run_looplab(c.args, f.out);
		ASSERT_EQ(::chdir(here), 0);
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(r.said, "");
		EXPECT_EQ(r.output, c.output);
	}
	// In front of the names, "--f77" was once the only way; "in.f --f77
	// out.f" wrote a file called "--f77".
	EXPECT_EQ(read_file(f.dir + "/--f77"), loop);
}

TEST(CommandLine, MoreThanTwoNamesAreRefused)
{
	// "looplab *.f" once converted the first file onto the second.
	Files f;
	std::string second = f.dir + "/b.f", third = f.dir + "/c.f";
	write_file(second, source);
	Outcome r = run_looplab({f.in, second, third}, third);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.said, "More than two file names: to convert many files, name a folder for "
	                  "them (looplab -d DIR FILE...)\n");
	EXPECT_FALSE(r.output_exists);
	EXPECT_EQ(read_file(second), source);
	EXPECT_EQ(read_file(f.in), source);
}

TEST(CommandLine, FreeFormNames)
{
	// Every compiler reads these names as free form; --fixed-form
	// insists. The output is not touched when the input is refused.
	Files f;
	struct Case {
		const char *name;
		bool free_form;
	};
	for (const Case &c : std::vector<Case>{{"a.f90", true},
	                                       {"a.F90", true},
	                                       {"b.f95", true},
	                                       {"c.F03", true},
	                                       {"d.f08", true},
	                                       {"e.f", false},
	                                       {"f.F", false},
	                                       {"g.for", false},
	                                       {"h.f77", false},
	                                       {"i.f901", false},
	                                       {"j.f90.orig", false},
	                                       {"k.f9", false}}) {
		SCOPED_TRACE(c.name);
		std::string in = f.dir + "/" + c.name;
		write_file(in, source);
		write_file(f.out, "kept\n");
		Outcome r = run_looplab({in, f.out}, f.out);
		if (c.free_form) {
			EXPECT_EQ(r.status, 1);
			EXPECT_EQ(r.said,
			          "Free-form source \"" + in +
			              "\": looplab reads fixed form only; give --fixed-form if it "
			              "is fixed form\n");
			EXPECT_EQ(r.output, "kept\n");
			r = run_looplab({in, f.out, "--fixed-form"}, f.out);
		}
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(r.said, "");
		EXPECT_EQ(r.output, converted);
	}
	// A folder whose name looks free-form says nothing of the file in it.
	::mkdir((f.dir + "/x.f90").c_str(), 0755);
	write_file(f.dir + "/x.f90/in.f", source);
	Outcome r = run_looplab({f.dir + "/x.f90/in.f", f.out}, f.out);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.output, converted);
}

TEST(CommandLine, OutputReplaced)
{
	Files f;
	write_file(f.out, std::string(10000, 'x'));
	Outcome r = run_looplab({f.in, f.out}, f.out);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.output, converted);
}

TEST(Files, InputCannotBeOpened)
{
	Files f;
	for (const std::string &bad : {f.dir + "/missing.f", f.dir}) {
		Outcome r = run_looplab({bad, f.out}, f.out);
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(r.said, "Cannot open \"" + bad + "\"\n");
		EXPECT_EQ(r.errors, "");
		EXPECT_FALSE(r.output_exists) << bad;
	}
}

TEST(Files, OutputCannotBeOpened)
{
	Files f;
	std::string bad = f.dir + "/no/such/out.f";
	Outcome r = run_looplab({f.in, bad}, bad);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.said, "Cannot open \"" + bad + "\"\n");
	EXPECT_EQ(r.errors, "");
}

TEST(Files, SameFileIsRefused)
{
	Files f;
	ASSERT_EQ(symlink(f.in.c_str(), (f.dir + "/soft.f").c_str()), 0);
	ASSERT_EQ(link(f.in.c_str(), (f.dir + "/hard.f").c_str()), 0);
	mkdir((f.dir + "/sub").c_str(), 0755);
	for (const std::string &out :
	     {f.in, f.dir + "/sub/../in.f", f.dir + "/soft.f", f.dir + "/hard.f"}) {
		Outcome r = run_looplab({f.in, out}, out);
		EXPECT_EQ(r.status, 1) << out;
		EXPECT_EQ(r.said, "Input and output are the same file\n") << out;
		EXPECT_EQ(r.errors, "");
		EXPECT_EQ(read_file(f.in), source) << out;
	}
}

TEST(Files, InputThatCannotBeReadTwice)
{
	Files f;
	std::string fifo = f.dir + "/fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
	Outcome r = run_looplab({fifo, f.out}, f.out);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.said, "Cannot rewind \"" + fifo + "\"\n");
	EXPECT_FALSE(r.output_exists);

	// Standard input from a pipe.
	std::string script = f.dir + "/pipe.sh";
	write_file(script, "echo '      X = 1' | '" LOOPLAB_BIN "' /dev/stdin '" + f.out + "' > '" +
	                       f.dir + "/said'; echo $? > '" + f.dir + "/status'\n");
	ASSERT_EQ(std::system(("sh '" + script + "'").c_str()), 0);
	EXPECT_EQ(read_file(f.dir + "/said"), "Cannot rewind \"/dev/stdin\"\n");
	EXPECT_EQ(read_file(f.dir + "/status"), "1\n");
	EXPECT_NE(access(f.out.c_str(), F_OK), 0);
}

TEST(Files, ReadError)
{
	// Reading this process's memory from address 0 fails with an I/O error;
	// the output begun is removed.
	Files f;
	Outcome r = run_looplab({"/proc/self/mem", f.out}, f.out);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.said, "Cannot read \"/proc/self/mem\"\n");
	EXPECT_EQ(r.errors, "");
	EXPECT_FALSE(r.output_exists);
}

namespace {

// Runs script with sh in the folder dir; returns what it wrote to the
// file "status" there.
std::string shell(const std::string &dir, const std::string &script)
{
	std::string path = dir + "/run.sh";
	// LeakSanitizer, in the sanitizer build, stops a traced program.
	write_file(path, "cd '" + dir + "' || exit 1\nASAN_OPTIONS=detect_leaks=0; export ASAN_OPTIONS\n" +
	                     script);
	if (std::system(("sh '" + path + "'").c_str()) != 0)
		return "script failed";
	return read_file(dir + "/status");
}

bool have(const char *command)
{
	return std::system(("command -v " + std::string(command) + " > /dev/null").c_str()) == 0;
}

} // namespace

TEST(Files, NoHalfFileAfterAWriteError)
{
	// A file size limit stops the output part way; the half-written file
	// is removed, and the input is left as it was.
	Files f;
	std::string text;
	for (int n = 0; n < 20000; n++)
		text += "      DO I = 1, N\n      END DO\n";
	write_file(f.in, text);
	std::string status = shell(f.dir, "(trap '' XFSZ; ulimit -f 8; exec '" LOOPLAB_BIN
	                                  "' in.f out.f > said); echo $? > status\n");
	EXPECT_EQ(status, "1\n");
	EXPECT_EQ(read_file(f.dir + "/said"), "Cannot write \"out.f\"\n");
	EXPECT_NE(access(f.out.c_str(), F_OK), 0);
	EXPECT_EQ(read_file(f.in), text);
}

TEST(Files, InputChangedBetweenTheReadings)
{
	// One read of the second pass comes back short without reading, as if
	// the file had changed under the program: the output is removed. A
	// tracer makes the read fail so; the same read in the first pass
	// goes the same way.
	if (!have("strace"))
		GTEST_SKIP() << "strace is missing";
	Files f;
	std::string text;
	for (int n = 0; n < 20000; n++)
		text += "      X = " + std::to_string(n) + "\n";
	write_file(f.in, text);
	// The reads of the first pass: those before the seek back to the start.
	ASSERT_EQ(shell(f.dir, "strace -o trace -e trace=read,lseek -P in.f '" LOOPLAB_BIN
	                       "' in.f out.f > /dev/null 2>&1; echo $? > status\n"),
	          "0\n");
	std::string trace = read_file(f.dir + "/trace");
	std::size_t rewind = trace.find("SEEK_SET");
	ASSERT_NE(rewind, std::string::npos);
	int first_pass = 0;
	for (std::size_t at = trace.find("read("); at < rewind; at = trace.find("read(", at + 1))
		first_pass++;
	ASSERT_GE(first_pass, 2);
	for (int which : {first_pass + 1, first_pass + 2, 2}) {
		std::string status =
		    shell(f.dir, "strace -o /dev/null -e trace=read -e inject=read:retval=7:when=" +
		                     std::to_string(which) + " -P in.f '" LOOPLAB_BIN
		                     "' in.f out.f > said 2> /dev/null; echo $? > status\n");
		EXPECT_EQ(status, "1\n") << "read " << which;
		EXPECT_EQ(read_file(f.dir + "/said"), "Input changed while being read\n");
		EXPECT_NE(access(f.out.c_str(), F_OK), 0);
		EXPECT_EQ(read_file(f.in), text);
	}
}

TEST(Files, WriteErrorIsReported)
{
	Files f;
	// Small enough to stay in the buffer until the end, and large enough
	// to be written on the way.
	for (const std::string &text : {source, std::string(3 << 20, 'C') + "\n"}) {
		write_file(f.in, text);
		Outcome r = run_looplab({f.in, "/dev/full"}, "");
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(r.said, "Cannot write \"/dev/full\"\n");
		EXPECT_EQ(r.errors, "");
		// A device is never removed.
		struct stat st;
		EXPECT_TRUE(stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode));
	}
}

TEST(Files, LabelsOfIncludedFiles)
{
	// Labels of a file that an INCLUDE line brings in, and of those it
	// includes, are taken; names that leave the input's folder, and what
	// is no regular file, are not read. Comment lines around the lines
	// put them where the block scan reads them too.
	Files f;
	std::string around;
	for (int k = 0; k < 12; k++)
		around += "C " + std::string(60, '-') + "\n";
	::mkdir((f.dir + "/sub").c_str(), 0755);
	::mkdir((f.dir + "/sub/folder.h").c_str(), 0755);
	ASSERT_EQ(::mkfifo((f.dir + "/sub/fifo.h").c_str(), 0644), 0);
	write_file(f.dir + "/sub/a.h", "    1 CONTINUE\n      include \"b.h\" ! and more\n");
	write_file(f.dir + "/sub/b.h", "    2 FORMAT(1X)\n");
	write_file(f.dir + "/outside.h", "    3 CONTINUE\n");
	write_file(f.dir + "/sub/c.h", "    1 CONTINUE\n");
	struct Case {
		const char *name;
		std::string includes, label;
	};
	for (const Case &c : std::vector<Case>{
	         {"included and included by it", "      INCLUDE 'a.h'\n", "3"},
	         {"TAB format, then blanks", "\tINCLUDE   'c.h'\n", "2"},
	         {"no labels from outside the folder",
	          "      INCLUDE '../outside.h'\n      INCLUDE '" + f.dir + "/outside.h'\n", "1"},
	         {"no labels from a folder or a FIFO", "      INCLUDE 'folder.h'\n      INCLUDE 'fifo.h'\n",
	          "1"},
	         {"a missing file", "      INCLUDE 'missing.h'\n", "1"},
	         {"not an INCLUDE line", "      INCLUDEX = 'a.h'\nC     INCLUDE 'a.h'\n", "1"},
	     }) {
		SCOPED_TRACE(c.name);
		for (const std::string &pad : {std::string(), around}) {
			std::string in = pad + c.includes + pad + "      DO I = 1, N\n      END DO\n";
			write_file(f.dir + "/sub/in.f", in);
			Outcome r = run_looplab({f.dir + "/sub/in.f", f.out}, f.out);
			EXPECT_EQ(r.status, 0);
			EXPECT_EQ(r.said, "");
			std::string label = std::string(5 - c.label.size(), ' ') + c.label;
			EXPECT_EQ(r.output, pad + c.includes + pad + "      DO " + c.label + " I = 1, N\n" +
			                        label + " CONTINUE\n");
		}
	}
}

TEST(Files, LabelsOfIncludeFolders)
{
	// -I folders are looked in after the input's own folder, in their
	// order, with the same rules: the first regular file of the name gives
	// its labels, names that leave the folder are not looked up.
	Files f;
	for (const char *d : {"/src", "/inc1", "/inc2", "/inc2/deeper"})
		::mkdir((f.dir + d).c_str(), 0755);
	write_file(f.dir + "/inc1/fmts.inc", "    1 FORMAT(1X)\n      INCLUDE 'more.inc'\n");
	write_file(f.dir + "/inc2/fmts.inc", "    5 FORMAT(1X)\n");
	write_file(f.dir + "/inc2/more.inc", "    2 FORMAT(1X)\n");
	write_file(f.dir + "/inc2/deeper/only.inc", "    1 FORMAT(1X)\n");
	write_file(f.dir + "/src/local.inc", "    1 FORMAT(1X)\n");
	write_file(f.dir + "/inc2/local.inc", "    5 FORMAT(1X)\n");
	::mkdir((f.dir + "/inc1/dir.inc").c_str(), 0755);
	write_file(f.dir + "/inc2/dir.inc", "    1 FORMAT(1X)\n");
	struct Case {
		const char *name;
		std::string includes;
		std::vector<std::string> folders;
		std::string label;
	};
	std::string inc1 = f.dir + "/inc1", inc2 = f.dir + "/inc2";
	for (const Case &c : std::vector<Case>{
	         {"not looked for without -I", "      INCLUDE 'fmts.inc'\n", {}, "1"},
	         {"the first folder, and what it includes from the second",
	          "      INCLUDE 'fmts.inc'\n",
	          {inc1, inc2},
	          "3"},
	         {"the other order", "      INCLUDE 'fmts.inc'\n", {inc2, inc1}, "1"},
	         {"the input's folder first", "      INCLUDE 'local.inc'\n", {inc2}, "2"},
	         {"a folder of the name is passed over",
	          "      INCLUDE 'dir.inc'\n",
	          {inc1, inc2},
	          "2"},
	         {"names that stay inside a -I folder",
	          "      INCLUDE 'deeper/only.inc'\n",
	          {inc2},
	          "2"},
	         {"no name that leaves it", "      INCLUDE '../inc2/dir.inc'\n", {inc1}, "1"},
	     }) {
		SCOPED_TRACE(c.name);
		std::string in = c.includes + "      DO I = 1, N\n      END DO\n";
		write_file(f.dir + "/src/in.f", in);
		std::vector<std::string> args;
		for (const std::string &d : c.folders) {
			args.push_back("-I");
			args.push_back(d);
		}
		args.push_back(f.dir + "/src/in.f");
		args.push_back(f.out);
		Outcome r = run_looplab(args, f.out);
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(r.said, "");
		std::string label = std::string(5 - c.label.size(), ' ') + c.label;
		EXPECT_EQ(r.output, c.includes + "      DO " + c.label + " I = 1, N\n" + label +
		                        " CONTINUE\n");
		// The same labels in the Fortran 77 form, and with -IDIR.
		args.insert(args.begin(), "--f77");
		for (std::size_t k = 1; k + 1 < args.size(); k++)
			if (args[k] == "-I") {
				args[k] += args[k + 1];
				args.erase(args.begin() + long(k) + 1);
			}
		EXPECT_EQ(run_looplab(args, f.out).output, r.output);
	}
	// A -I folder that is not there would hide labels: refused.
	::unlink(f.out.c_str());
	Outcome r = run_looplab({"-I", f.dir + "/nowhere", f.dir + "/src/in.f", f.out}, f.out);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.said, "Cannot open \"" + f.dir + "/nowhere\"\n");
	EXPECT_FALSE(r.output_exists);
}

TEST(Files, MessagesThatCannotBeWritten)
{
	// A message lost is a failure: exit status 1, and no output left.
	Files f;
	write_file(f.dir + "/warns.f", "      DO I = 1, N\n");
	struct Case {
		const char *command;
		std::string status;
		bool output;
	};
	for (const Case &c : std::vector<Case>{
	         {"in.f out.f", "0\n", true},
	         {"warns.f out.f", "1\n", false},
	         {"--help", "1\n", false},
	         {"--version", "1\n", false},
	         {"-d many warns.f", "1\n", false},
	         {"-d many in.f", "0\n", true},
	     }) {
		SCOPED_TRACE(c.command);
		::unlink(f.out.c_str());
		std::string status = shell(f.dir, std::string("'" LOOPLAB_BIN "' ") + c.command +
		                                      " > /dev/full; echo $? > status\n");
		EXPECT_EQ(status, c.status);
		bool there = access(f.out.c_str(), F_OK) == 0 ||
		             access((f.dir + "/many/in.f").c_str(), F_OK) == 0 ||
		             access((f.dir + "/many/warns.f").c_str(), F_OK) == 0;
		EXPECT_EQ(there, c.output);
		EXPECT_EQ(std::system(("rm -rf '" + f.dir + "/many'").c_str()), 0);
	}
}

namespace {

// A run of looplab in the background, its standard output a pipe that the
// test reads (or not).
struct Background {
	pid_t pid = -1;
	int said = -1; // the read end of its standard output
};

Background start_looplab(const std::vector<std::string> &args)
{
	Background b;
	int p[2];
	if (::pipe2(p, O_CLOEXEC) != 0)
		return b;
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_adddup2(&fa, p[1], 1);
	// The signals sent below act as they do by default, however the test
	// itself was started.
	posix_spawnattr_t at;
	posix_spawnattr_init(&at);
	sigset_t def;
	sigemptyset(&def);
	for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
		sigaddset(&def, sig);
	posix_spawnattr_setsigdefault(&at, &def);
	sigset_t none;
	sigemptyset(&none);
	posix_spawnattr_setsigmask(&at, &none);
	posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
	std::vector<std::string> copy = args;
	std::vector<char *> argv;
	std::string prog = LOOPLAB_BIN;
	argv.push_back(prog.data());
	for (auto &a : copy)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	if (posix_spawn(&b.pid, prog.c_str(), &fa, &at, argv.data(), environ) != 0)
		b.pid = -1;
	posix_spawn_file_actions_destroy(&fa);
	posix_spawnattr_destroy(&at);
	::close(p[1]);
	b.said = p[0];
	return b;
}

// Whether fd has something to read within a minute: a run that has said
// something has its output open, and one with more to say than a pipe
// holds cannot end before it is read.
bool readable(int fd)
{
	struct pollfd pf = {fd, POLLIN, 0};
	return ::poll(&pf, 1, 60000) == 1;
}

std::string read_all(int fd)
{
	std::string s;
	char buf[65536];
	ssize_t r;
	while ((r = ::read(fd, buf, sizeof buf)) > 0)
		s.append(buf, std::size_t(r));
	return s;
}

// The names in the folder, in order.
std::vector<std::string> names_in(const std::string &dir)
{
	std::vector<std::string> names;
	if (DIR *d = ::opendir(dir.c_str())) {
		while (struct dirent *e = ::readdir(d))
			if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, ".."))
				names.push_back(e->d_name);
		::closedir(d);
	}
	std::sort(names.begin(), names.end());
	return names;
}

// A source with one message for each of its many lines.
std::string chatty_source()
{
	std::string text;
	for (int n = 0; n < 30000; n++)
		text += "      END DO\n";
	return text;
}

} // namespace

TEST(Signals, StoppedRunLeavesNoOutput)
{
	// A run stopped by a signal removes its output, in both forms, and
	// dies of the same signal. Each run is stopped while its messages
	// fill the pipe that nobody reads.
	Files f;
	std::string text = chatty_source();
	for (const char *name : {"/a.f", "/b.f", "/c.f"})
		write_file(f.dir + name, text);
	std::string many = f.dir + "/many";
	for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
		for (bool in_many : {false, true}) {
			SCOPED_TRACE(std::string(strsignal(sig)) + (in_many ? ", many files" : ""));
			std::vector<std::string> args = {f.dir + "/a.f", f.out};
			if (in_many)
				args = {"-j",           "3",           "-d", many, f.dir + "/a.f",
				        f.dir + "/b.f", f.dir + "/c.f"};
			Background b = start_looplab(args);
			ASSERT_GT(b.pid, 0);
			ASSERT_TRUE(readable(b.said));
			if (sig == SIGPIPE)
				::close(b.said);
			else
				::kill(b.pid, sig);
			int st;
			ASSERT_EQ(::waitpid(b.pid, &st, 0), b.pid);
			EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << st;
			if (sig != SIGPIPE)
				::close(b.said);
			EXPECT_NE(access(f.out.c_str(), F_OK), 0);
			EXPECT_EQ(names_in(many), std::vector<std::string>{});
			EXPECT_EQ(read_file(f.dir + "/a.f"), text);
		}
	}
}

TEST(Signals, FifoOutputIsLeftAlone)
{
	Files f;
	write_file(f.in, chatty_source());
	std::string fifo = f.dir + "/fifo";
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
	int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
	ASSERT_GE(reader, 0);
	Background b = start_looplab({f.in, fifo});
	ASSERT_GT(b.pid, 0);
	ASSERT_TRUE(readable(b.said));
	::kill(b.pid, SIGTERM);
	int st;
	ASSERT_EQ(::waitpid(b.pid, &st, 0), b.pid);
	EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM);
	struct stat sb;
	EXPECT_TRUE(::stat(fifo.c_str(), &sb) == 0 && S_ISFIFO(sb.st_mode));
	::close(reader);
	::close(b.said);
}

TEST(Signals, FileWhoseProcessIsKilledOutright)
{
	// A process of the many-files form killed with SIGKILL cannot clean
	// up: the parent removes its temporary file, says so and fails; the
	// other file is converted.
	Files f;
	std::string text = chatty_source();
	write_file(f.dir + "/a.f", text);
	write_file(f.dir + "/b.f", text);
	std::string many = f.dir + "/many";
	Background b = start_looplab({"-j", "2", "-d", many, f.dir + "/a.f", f.dir + "/b.f"});
	ASSERT_GT(b.pid, 0);
	ASSERT_TRUE(readable(b.said));
	// The processes of both files are running: neither can end before its
	// messages are read.
	std::string children;
	for (int tries = 0; tries < 600; tries++) {
		children = read_file("/proc/" + std::to_string(b.pid) + "/task/" +
		                     std::to_string(b.pid) + "/children");
		if (std::count(children.begin(), children.end(), ' ') == 2)
			break;
		::usleep(100000);
	}
	ASSERT_EQ(std::count(children.begin(), children.end(), ' '), 2) << children;
	::kill(pid_t(std::stol(children)), SIGKILL);
	std::string said = read_all(b.said);
	::close(b.said);
	int st;
	ASSERT_EQ(::waitpid(b.pid, &st, 0), b.pid);
	EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1);
	std::vector<std::string> left = names_in(many);
	ASSERT_EQ(left.size(), 1u);
	std::string lost = left[0] == "a.f" ? "b.f" : "a.f";
	EXPECT_NE(
	    said.find("\n" + f.dir + "/" + lost + ": Killed by signal 9\n1 of 2 files failed\n"),
	    std::string::npos);
}
