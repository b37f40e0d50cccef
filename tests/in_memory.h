// The conversion run in this process over bytes in memory, through the
// same passes as the program, with its output and messages collected.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "input.h"
#include "output.h"
#include "passes.h"

struct Converted {
	bool read_ok = false, written = false;
	std::string out, said;
};

inline Converted convert_in_memory(const std::string &in, looplab::Reading how = {})
{
	Converted r;
	char *said = nullptr;
	std::size_t size = 0;
	std::FILE *to = open_memstream(&said, &size);
	looplab::start_messages(to);
	looplab::start_output(
	    [](void *ctx, const char *p, std::size_t n) {
		    static_cast<std::string *>(ctx)->append(p, n);
		    return true;
	    },
	    &r.out);
	looplab::Input src = looplab::memory_input(in.data(), in.size());
	r.read_ok = looplab::run_passes(src, how) == looplab::Result::done;
	r.written = looplab::finish_output();
	looplab::finish_messages();
	std::fclose(to);
	looplab::start_messages(stdout);
	r.said.assign(said, size);
	std::free(said);
	return r;
}

// The same on the target that every processor of its kind has: SSE2 on
// x86-64, where the program may choose AVX2.
inline Converted convert_in_memory_plainly(const std::string &in)
{
#if defined(__SSE2__)
	return convert_in_memory(in, {looplab::Target::sse2, true});
#else
	return convert_in_memory(in, {looplab::Target::scalar, true});
#endif
}

// The same with the block scan in plain C++.
inline Converted convert_in_memory_scalar(const std::string &in)
{
	return convert_in_memory(in, {looplab::Target::scalar, true});
}

// The same with every piece read on its own, as the exact reader does
// near the end of the bytes at hand.
inline Converted convert_in_memory_by_pieces(const std::string &in)
{
	return convert_in_memory(in, {looplab::best_target(), false});
}
