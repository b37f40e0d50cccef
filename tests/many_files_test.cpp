// The many-files form, looplab -d DIR FILE..., against the single-file
// form it runs for each file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run_program.h"

namespace {

// Splits at "\n" and drops it. A last line with no newline still counts, empty text gives no
// lines, and a "\r" stays on its line.
std::vector<std::string> lines_of(const std::string &text)
{
	std::vector<std::string> lines;
	std::istringstream s(text);
	for (std::string line; std::getline(s, line);)
		lines.push_back(line);
	return lines;
}

// Every file under dir, by its path below it, with its bytes.
void tree_of(const std::string &dir, const std::string &below,
             std::vector<std::pair<std::string, std::string>> &files)
{
	// A folder that cannot be opened adds nothing, so a missing output folder compares as an empty
	// tree.
	DIR *d = ::opendir(dir.c_str());
	if (!d)
		return;
	std::vector<std::string> names;
	while (struct dirent *e = ::readdir(d))
		if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
			names.push_back(e->d_name);
	::closedir(d);
	// readdir gives names in no fixed order; sorting lets two trees be compared entry by entry.
	std::sort(names.begin(), names.end());
	for (const std::string &name : names) {
		std::string path = dir + "/" + name;
		struct stat st;
		// lstat does not follow links, so a link to a folder is not walked into.
		if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
			// A folder gets an entry of its own, ending in "/" and without bytes, so even an empty
			// one shows in a comparison.
			files.push_back({below + name + "/", ""});
			tree_of(path, below + name + "/", files);
		} else {
			files.push_back({below + name, read_file(path)});
		}
	}
}

std::vector<std::pair<std::string, std::string>> tree(const std::string &dir)
{
	std::vector<std::pair<std::string, std::string>> files;
	tree_of(dir, "", files);
	return files;
}

std::string many_lines(const char *line, int n)
{
	std::string s;
	for (int k = 0; k < n; k++)
		s += line;
	return s;
}

// A source tree: the test programs, sources with warnings, two with more
// messages than a pipe holds, and files that fail.
struct Tree {
	// dir must stay declared before src, which is built from it: members are initialized in the
	// order of declaration.
	std::string dir = scratch_dir();
	std::string src = dir + "/src";
	std::vector<std::string> good, bad;
	Tree()
	{
		// Parents come before children, since mkdir makes one level at a time.
		for (const char *d : {"", "/sub", "/sub/deep", "/other"})
			::mkdir((src + d).c_str(), 0755);
		const char *programs[] = {"braces.f", "crlf.f",       "exits.f", "forms.f",
		                          "nested.f", "statements.f", "tabs.f"};
		// k deals the programs over three folders: braces.f (0) goes to src, crlf.f (1) to sub,
		// exits.f (2) to sub/deep, forms.f (3) to src again.
		int k = 0;
		for (const char *p : programs) {
			std::string at = src +
			                 (k % 3 == 0   ? ""
			                  : k % 3 == 1 ? "/sub"
			                               : "/sub/deep") +
			                 "/" + p;
			write_file(at, read_file(std::string(LOOPLAB_TEST_FORTRAN) + "/" + p));
			good.push_back(at);
			k++;
		}
		good.push_back(src + "/other/unclosed.f");
		write_file(good.back(),
		           "      DO I = 1, N\n      DO WHILE (X)\n        X = F(X)\n");
		good.push_back(src + "/other/chatty.f");
		// Each END DO here is unmatched and gets a message of its own, so 20000 lines give over
		// 500000 bytes of messages.
		write_file(good.back(), many_lines("      END DO\n", 20000));
		good.push_back(src + "/sub/talkative.f");
		write_file(good.back(), many_lines("      DO I = 1, N\n", 12000));
		bad.push_back(src + "/sub/free.f90");
		write_file(bad.back(), "do i = 1, n\nend do\n");
		// Named but never written, so opening it has to fail.
		bad.push_back(src + "/missing.f");
	}
	std::vector<std::string> files() const
	{
		std::vector<std::string> all = good;
		// One failing file stands fourth, with good ones behind it, and the other last, so a run
		// that stopped at the first failure would lack outputs.
		all.insert(all.begin() + 3, bad[0]);
		all.push_back(bad[1]);
		return all;
	}
};

// Without a "/" rfind gives npos, and npos + 1 is 0, so the whole path is returned.
std::string name_of(const std::string &path) { return path.substr(path.rfind('/') + 1); }

} // namespace

TEST(ManyFiles, TreeWithFailingFiles)
{
	// Each output is byte for byte what the single-file form writes, each
	// message line that form's, prefixed with the input's name and never
	// broken by another process's; a file that fails leaves nothing and
	// stops no other; the exit status says that one failed.
	Tree t;
	// Neither build nor converted exists when a run starts, so the program has to make both
	// levels.
	std::string out = t.dir + "/build/converted";
	for (bool f77 : {false, true}) {
		std::vector<std::string> mode =
		    f77 ? std::vector<std::string>{"--f77"} : std::vector<std::string>{};
		// What the single-file form writes and says for each file.
		std::vector<std::string> expected_said;
		std::vector<std::pair<std::string, std::string>> expected_tree;
		std::string one = t.dir + "/one.f";
		for (const std::string &file : t.files()) {
			std::vector<std::string> args = mode;
			args.push_back(file);
			args.push_back(one);
			::unlink(one.c_str());
			// one.f was removed just before, so a failing run cannot pass off the previous file's
			// output as its own.
			Outcome r = run_looplab(args, one);
			for (const std::string &line : lines_of(r.said))
				expected_said.push_back(file + ": " + line);
			if (r.status == 0)
				expected_tree.push_back({name_of(file), r.output});
		}
		// Parallel jobs may finish in any order, so messages are compared as sorted lists.
		std::sort(expected_said.begin(), expected_said.end());
		std::sort(expected_tree.begin(), expected_tree.end());
		ASSERT_EQ(expected_tree.size(), t.good.size());

		// The empty string leaves -j out, and the program settles the number of jobs itself.
		for (const char *jobs : {"1", "3", ""}) {
			SCOPED_TRACE(std::string(f77 ? "--f77 " : "") + "-j " + jobs);
			// Outputs of the round before would otherwise hide a file that this round failed to
			// write.
			ASSERT_EQ(std::system(("rm -rf '" + t.dir + "/build'").c_str()), 0);
			std::vector<std::string> args = mode;
			if (*jobs) {
				args.push_back("-j");
				args.push_back(jobs);
			}
			args.push_back("-d");
			args.push_back(out);
			for (const std::string &file : t.files())
				args.push_back(file);
			Outcome r = run_looplab(args, "");
			EXPECT_EQ(r.status, 1);
			EXPECT_EQ(r.errors, "");
			std::vector<std::string> said = lines_of(r.said);
			ASSERT_FALSE(said.empty());
			// The summary has to come last; it is taken off before sorting because no single-file
			// run says it.
			EXPECT_EQ(said.back(),
			          "2 of " + std::to_string(t.files().size()) + " files failed");
			said.pop_back();
			std::sort(said.begin(), said.end());
			EXPECT_TRUE(said == expected_said);
			// The tree must match exactly, so a leftover of a failed input or an extra file fails
			// here too. Inside EXPECT_TRUE a mismatch does not print the files' bytes.
			EXPECT_TRUE(tree(out) == expected_tree);
		}
	}
}

TEST(ManyFiles, OutputsReplacedWhole)
{
	// An output already there is replaced, other files in the folder are
	// left alone; the folder given with a "/" behind it is the same.
	Tree t;
	std::string out = t.dir + "/out";
	::mkdir(out.c_str(), 0755);
	write_file(out + "/chatty.f", "old\n");
	write_file(out + "/keep.txt", "mine\n");
	// The last but one of good is chatty.f; adding a file to Tree's list after it would shift this
	// choice.
	std::string file = t.good[t.good.size() - 2];
	Outcome r = run_looplab({"-d", out + "/", file, t.good[0]}, "");
	// Unmatched END DO lines bring messages but do not count as failure.
	EXPECT_EQ(r.status, 0);
	Outcome one = run_looplab({file, t.dir + "/one.f"}, t.dir + "/one.f");
	EXPECT_EQ(read_file(out + "/chatty.f"), one.output);
	EXPECT_EQ(read_file(out + "/keep.txt"), "mine\n");
	// chatty.f, keep.txt and the new braces.f; a temporary file left behind would make four.
	EXPECT_EQ(tree(out).size(), 3u);
	std::vector<std::string> said = lines_of(r.said);
	ASSERT_FALSE(said.empty());
	// This relies on chatty.f's first message coming ahead of any about braces.f.
	EXPECT_EQ(said[0], file + ": Unmatched END DO at line 1");
}

TEST(ManyFiles, RefusedBeforeAnythingIsWritten)
{
	Tree t;
	// Same last name in two folders: both would be written to one path under the output folder.
	std::string a = t.src + "/sub/a.f", b = t.src + "/sub/deep/a.f";
	write_file(a, "      DO I = 1, N\n      END DO\n");
	write_file(b, "      X = 1\n");
	std::string out = t.dir + "/out";
	struct Case {
		const char *name;
		std::vector<std::string> args;
		std::string said;
	};
	// Where braces.f is listed ahead of the offending input, converting it before all inputs were
	// checked would leave a new file behind. The "/sub/deep/.." case names the folder of a by
	// another path, so comparing the paths as text would not find the clash.
	for (const Case &c : std::vector<Case>{
	         {"two inputs of one name",
	          {"-d", out, t.good[0], a, b},
	          "Two inputs named \"a.f\": \"" + a + "\" and \"" + b + "\"\n"},
	         {"an input inside the folder",
	          {"-d", t.src + "/sub", t.good[0], a},
	          a + ": Input and output are the same file\n"},
	         {"the same through another name",
	          {"-d", t.src + "/sub/deep/..", a},
	          a + ": Input and output are the same file\n"},
	         {"a folder that is a file", {"-d", a, t.good[0]}, "Not a folder \"" + a + "\"\n"},
	         {"a folder that cannot be made",
	          {"-d", a + "/out", t.good[0]},
	          "Cannot make folder \"" + a + "/out\"\n"},
	     }) {
		SCOPED_TRACE(c.name);
		// Taken over the whole scratch folder, sources included, so a changed input or a newly
		// made empty output folder is noticed as well.
		auto before = tree(t.dir);
		Outcome r = run_looplab(c.args, "");
		EXPECT_EQ(r.status, 1);
		EXPECT_EQ(r.said, c.said);
		EXPECT_TRUE(tree(t.dir) == before);
	}
}
