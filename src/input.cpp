#include "input.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace looplab {

namespace {

// The read buffer of a file input.
constexpr std::size_t input_capacity = 1 << 17;
std::array<char, input_capacity> inbuf;

} // namespace

Input file_input(int fd)
{
	Input in;
	in.fd = fd;
	in.data = inbuf.data();
	return in;
}

Input memory_input(const char *data, std::size_t size)
{
	Input in;
	in.data = data;
	in.end = size;
	in.at_eof = true;
	return in;
}

void fill(Input &in)
{
	std::size_t rest = in.end - in.pos;
	std::memmove(inbuf.data(), inbuf.data() + in.pos, rest);
	in.data = inbuf.data();
	in.pos = 0;
	in.end = rest;
	while (in.end < input_capacity && !in.at_eof) {
		ssize_t r = ::read(in.fd, inbuf.data() + in.end, input_capacity - in.end);
		if (r > 0)
			in.end += std::size_t(r);
		else if (r == 0)
			in.at_eof = true;
		else if (errno != EINTR)
			in.failed = in.at_eof = true;
	}
}

bool read_piece(Input &in, const char *&text, int &raw)
{
	if (in.failed || in.pos >= in.end)
		return false;
	std::size_t limit = std::min(in.end, in.pos + max_piece);
	const void *nl = std::memchr(in.data + in.pos, '\n', limit - in.pos);
	std::size_t stop = nl ? std::size_t(static_cast<const char *>(nl) - in.data) + 1 : limit;
	text = in.data + in.pos;
	raw = int(stop - in.pos);
	in.pos = stop;
	return true;
}

void rewind(Input &in)
{
	in.pos = 0;
	in.line = 1;
	if (in.fd >= 0) {
		in.end = 0;
		in.at_eof = false;
		if (::lseek(in.fd, 0, SEEK_SET) != 0)
			in.failed = in.at_eof = true;
	}
}

} // namespace looplab
