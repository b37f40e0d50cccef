// Every way of reading a source comes to the same output: the block scan of
// each target and the reading piece by piece, in both modes. Each case here
// is one that a way of reading once read otherwise.

#include <gtest/gtest.h>

#include <string>

#include "in_memory.h"

namespace {

// Comment lines enough that the block scan reads the lines before them.
const std::string padding = [] {
	std::string s;
	for (int k = 0; k < 400; k++)
		s += "C " + std::string(60, '-') + "\n";
	return s;
}();

void expect_every_reading(const std::string &in, const std::string &out, bool f77)
{
	using looplab::Reading;
	using looplab::Target;
	for (Reading how : {Reading{looplab::best_target(), true}, Reading{Target::scalar, true},
	                    Reading{looplab::best_target(), false}}) {
		how.f77 = f77;
		Converted got = convert_in_memory(in + padding, how);
		EXPECT_EQ(got.out, out + padding) << "by blocks " << how.by_blocks;
	}
}

} // namespace

// A routine start spelt with a blank inside SUBROUTINE sets the label
// counter back in --f77 too, however the line is read.
TEST(EveryReading, RoutineStartWithABlank)
{
	const std::string in = "      SUBROUTINE A\n      DO I=1,2\n      END DO\n      END\n"
	                       "      S UBROUTINE B\n      DO I=1,2\n      END DO\n      END\n"
	                       "      F UNCTION C(X)\n      DO I=1,2\n      END DO\n      END\n";
	const std::string out = "      SUBROUTINE A\n      DO 1 I=1,2\n    1 CONTINUE\n      END\n"
	                        "      S UBROUTINE B\n      DO 1 I=1,2\n    1 CONTINUE\n      END\n"
	                        "      F UNCTION C(X)\n      DO 1 I=1,2\n    1 CONTINUE\n      END\n";
	expect_every_reading(in, out, false);
	expect_every_reading(in, out, true);
}
