// Tables of conversion cases, each with its input, output, messages and
// exit status, run through the built program and in memory in every way
// of reading, in the default mode or in --f77, compared byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "in_memory.h"
#include "run_program.h"

struct Case {
	const char *name;
	std::string in;
	std::string out;
	std::string said = "";
	int status = 0;
};

enum class Mode { normal, f77 };

// Control characters made visible, so a failure shows every byte.
inline std::string visible(const std::string &s)
{
	std::string v;
	for (unsigned char c : s) {
		if (c == '\n')
			v += "\\n\n";
		else if (c == '\t')
			v += "\\t";
		else if (c == '\r')
			v += "\\r";
		else if (c < 32 || c >= 127) {
			char hex[8];
			std::snprintf(hex, sizeof hex, "\\x%02x", c);
			v += hex;
		} else
			v += char(c);
	}
	return v;
}

// What came and what should have, every byte shown; of long ones only from
// the line where they part, so that a failure over many lines stays legible.
inline std::string got_and_want(const std::string &got, const std::string &want)
{
	const std::size_t most = 4000, shown = 800;
	if (got.size() <= most && want.size() <= most)
		return "got:\n" + visible(got) + "\nwant:\n" + visible(want);
	std::size_t at = 0;
	while (at < got.size() && at < want.size() && got[at] == want[at])
		at++;
	std::size_t nl = at == 0 ? std::string::npos : want.rfind('\n', at - 1);
	std::size_t from = nl == std::string::npos ? 0 : nl + 1;
	return "got " + std::to_string(got.size()) + " bytes, want " + std::to_string(want.size()) +
	       ", apart from byte " + std::to_string(at) + "; from its line on:\ngot:\n" +
	       visible(got.substr(from, shown)) + "\nwant:\n" + visible(want.substr(from, shown));
}

// Comment lines enough for the block scan to take the lines before them.
inline const std::string comment_lines = [] {
	std::string s;
	for (int k = 0; k < 8; k++)
		s += "C " + std::string(60, '-') + "\n";
	return s;
}();

// The built program converts input through a file pair, as a user runs it.
inline Outcome run_program(Mode mode, const std::string &input)
{
	if (mode == Mode::normal)
		return convert(input);
	std::string dir = scratch_dir();
	write_file(dir + "/in.f", input);
	return run_looplab({"--f77", dir + "/in.f", dir + "/out.f"}, dir + "/out.f");
}

// The reading the program does: by blocks on the best target.
inline looplab::Reading program_reading(Mode mode)
{
	return {looplab::best_target(), true, mode == Mode::f77};
}

struct Way {
	const char *name;
	looplab::Reading how;
};

// The block scan on the best target, on the one every processor of its
// kind has (SSE2 on x86-64, where the program may choose AVX2) and in plain
// C++, and the reading piece by piece.
inline std::vector<Way> every_way(Mode mode)
{
	using looplab::Target;
#if defined(__SSE2__)
	const Target plain = Target::sse2;
#else
	const Target plain = Target::scalar;
#endif
	const bool f77 = mode == Mode::f77;
	return {{"best target by blocks", program_reading(mode)},
	        {"plain target by blocks", {plain, true, f77}},
	        {"scalar by blocks", {Target::scalar, true, f77}},
	        {"piece by piece", {looplab::best_target(), false, f77}}};
}

// Every way of reading turns in into out and says said.
inline void expect_every_reading(Mode mode, const std::string &in, const std::string &out,
                                 const std::string &said)
{
	for (const Way &way : every_way(mode)) {
		SCOPED_TRACE(way.name);
		Converted got = convert_in_memory(in, way.how);
		EXPECT_TRUE(got.out == out) << got_and_want(got.out, out);
		EXPECT_EQ(got.said, said);
	}
}

inline void check(Mode mode, const std::vector<Case> &cases)
{
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Outcome r = run_program(mode, c.in);
		EXPECT_EQ(r.status, c.status);
		EXPECT_TRUE(r.output == c.out) << got_and_want(r.output, c.out);
		EXPECT_EQ(r.said, c.said);
		EXPECT_EQ(r.errors, "");
		if (c.status != 0)
			continue;
		// --f77 in memory on the case as it stands, up to its last byte.
		if (mode == Mode::f77) {
			Converted m = convert_in_memory(c.in, program_reading(mode));
			EXPECT_TRUE(m.out == c.out) << "in memory\n" << got_and_want(m.out, c.out);
			EXPECT_EQ(m.said, c.said) << "in memory";
		}
		// With comment lines behind it, the case is read by the block
		// scan of every target and piece by piece alike.
		if (!c.in.empty() && c.in.back() == '\n')
			expect_every_reading(mode, c.in + comment_lines, c.out + comment_lines,
			                     c.said);
		// The output of --f77 is Fortran 77 already: converting it again
		// changes nothing.
		if (mode == Mode::f77 && c.said.empty()) {
			Converted again = convert_in_memory(c.out, program_reading(mode));
			EXPECT_TRUE(again.out == c.out) << "converted again\n"
			                                << got_and_want(again.out, c.out);
			EXPECT_EQ(again.said, "") << "converted again";
		}
	}
}

inline void check(const std::vector<Case> &cases) { check(Mode::normal, cases); }
