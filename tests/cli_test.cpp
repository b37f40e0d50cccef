// The command line, the files and their failures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "run_program.h"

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
	    "Usage: looplab [--f77] <infile> <outfile>\n"
	    "  --f77      write every loop in Fortran 77 form: no DO WHILE, EXIT,\n"
	    "             CYCLE, bare DO, construct name or END DO is left\n"
	    "  --help     print this help and exit\n"
	    "  --version  print the name and version and exit\n"
	    "  --         end the options\n";
	struct Case {
		std::vector<std::string> args;
		int status;
		std::string said;
	};
	for (const Case &c : std::vector<Case>{
	         {{"--help"}, 0, help},
	         {{"--help", f.in, f.out}, 0, help},
	         {{"--f77", "--help", f.in, f.out}, 0, help},
	         {{"--f77", f.in}, 1, usage},
	         {{"--version"}, 0, "looplab " LOOPLAB_VERSION "\n"},
	         {{"--bogus", f.in, f.out}, 1, "Unknown option --bogus\n" + usage},
	         {{"--f7", f.in, f.out}, 1, "Unknown option --f7\n" + usage},
	         {{"--", f.in}, 1, usage},
	     }) {
		SCOPED_TRACE(c.args[0]);
		::unlink(f.out.c_str());
		Outcome r = run_looplab(c.args, f.out);
		EXPECT_EQ(r.status, c.status);
		EXPECT_EQ(r.said, c.said);
		EXPECT_EQ(r.errors, "");
		EXPECT_FALSE(r.output_exists);
	}
	// "--" ends the options: a file may be called "--help"; an option
	// behind the file names is ignored like any argument there.
	write_file(f.dir + "/--help", source);
	char here[4096];
	ASSERT_NE(::getcwd(here, sizeof here), nullptr);
	ASSERT_EQ(::chdir(f.dir.c_str()), 0);
	Outcome r = run_looplab({"--", "--help", f.out}, f.out);
	ASSERT_EQ(::chdir(here), 0);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.output, converted);
	r = run_looplab({f.in, f.out, "--bogus"}, f.out);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.output, converted);
	// A file called "--f77" behind "--" is a file, and "--f77" behind the
	// file names is ignored: the default conversion either way.
	const std::string loop = "      DO WHILE (X)\n      END DO\n";
	const std::string as_default = "      DO 1 WHILE (X)\n    1 CONTINUE\n";
	const std::string as_f77 = "    1 IF (.NOT.(X)) GO TO 2\n      GO TO 1\n    2 CONTINUE\n";
	write_file(f.dir + "/--f77", loop);
	ASSERT_EQ(::chdir(f.dir.c_str()), 0);
	r = run_looplab({"--", "--f77", f.out}, f.out);
	EXPECT_EQ(r.output, as_default);
	r = run_looplab({"--f77", "--", "--f77", f.out}, f.out);
	EXPECT_EQ(r.output, as_f77);
	r = run_looplab({"--", "--f77", f.out, "--f77"}, f.out);
	ASSERT_EQ(::chdir(here), 0);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.output, as_default);
}

TEST(CommandLine, ThirdArgumentIgnored)
{
	Files f;
	Outcome r = run_looplab({f.in, f.out, "extra"}, f.out);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.said, "");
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
