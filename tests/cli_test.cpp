// The command line, the files and their failures.

#include <gtest/gtest.h>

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
	// Reading this process's memory from address 0 fails with an I/O error.
	Files f;
	Outcome r = run_looplab({"/proc/self/mem", f.out}, f.out);
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.said, "Cannot read \"/proc/self/mem\"\n");
	EXPECT_EQ(r.errors, "");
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
	}
}
