// The block scan in plain C++, for processors without the vector
// instructions the other targets use; the tests run it everywhere.

#include <array>

#include "block_scan.h"
#include "keywords.h"
#include "line_rules.h"

namespace looplab {
namespace scalar {
namespace {

struct Bytes {
	uint8_t v[64];

	static Bytes load(const char *p)
	{
		Bytes b;
		std::memcpy(b.v, p, 64);
		return b;
	}
	friend Bytes operator==(Bytes x, char c)
	{
		for (uint8_t &b : x.v)
			b = b == uint8_t(c) ? 0xff : 0;
		return x;
	}
	friend Bytes operator|(Bytes x, char c)
	{
		for (uint8_t &b : x.v)
			b = uint8_t(b | uint8_t(c));
		return x;
	}
	friend Bytes operator|(Bytes x, Bytes y)
	{
		for (int k = 0; k < 64; k++)
			x.v[k] = uint8_t(x.v[k] | y.v[k]);
		return x;
	}
	friend Bytes operator&(Bytes x, Bytes y)
	{
		for (int k = 0; k < 64; k++)
			x.v[k] = uint8_t(x.v[k] & y.v[k]);
		return x;
	}
	Bytes in(char from, char n) const
	{
		Bytes r;
		for (int k = 0; k < 64; k++)
			r.v[k] = uint8_t(v[k] - uint8_t(from)) <= uint8_t(n) ? 0xff : 0;
		return r;
	}
	friend Bytes operator==(Bytes x, Bytes y)
	{
		for (int k = 0; k < 64; k++)
			x.v[k] = x.v[k] == y.v[k] ? 0xff : 0;
		return x;
	}
	// For each byte, the byte of t at its low four bits.
	static constexpr bool looks_up = true;
	Bytes looked_up(const std::array<char, 16> &t) const
	{
		Bytes r;
		for (int k = 0; k < 64; k++)
			r.v[k] = uint8_t(t[v[k] & 15]);
		return r;
	}
	uint64_t bits() const
	{
		uint64_t b = 0;
		for (int k = 0; k < 64; k++)
			b |= uint64_t(v[k] >> 7) << k;
		return b;
	}
};

} // namespace

#include "block_scan_generic.h"
#include "piece_looks_generic.h"

} // namespace scalar
} // namespace looplab
