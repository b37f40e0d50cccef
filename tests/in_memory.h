// The conversion run in this process over bytes in memory, through the
// same passes as the program, with its output and messages collected.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "looplab.h"

struct Converted {
	bool read_ok = false, written = false;
	std::string out, said;
};

inline Converted convert_in_memory(const std::string &in)
{
	Converted r;
	char *said = nullptr;
	std::size_t size = 0;
	std::FILE *was = looplab::msg_out;
	looplab::msg_out = open_memstream(&said, &size);
	looplab::start_output(
	    [](void *ctx, const char *p, std::size_t n) {
		    static_cast<std::string *>(ctx)->append(p, n);
		    return true;
	    },
	    &r.out);
	looplab::Input src = looplab::memory_input(in.data(), in.size());
	r.read_ok = looplab::run_passes(src);
	r.written = looplab::finish_output();
	std::fclose(looplab::msg_out);
	looplab::msg_out = was;
	r.said.assign(said, size);
	std::free(said);
	return r;
}

// The same without AVX2, where the processor has it.
inline Converted convert_in_memory_plainly(const std::string &in)
{
	bool was = looplab::use_avx2;
	looplab::use_avx2 = false;
	Converted r = convert_in_memory(in);
	looplab::use_avx2 = was;
	return r;
}

// The same with every piece read on its own, as the exact reader does
// near the end of the bytes at hand.
inline Converted convert_in_memory_by_pieces(const std::string &in)
{
	looplab::read_by_blocks = false;
	Converted r = convert_in_memory(in);
	looplab::read_by_blocks = true;
	return r;
}
