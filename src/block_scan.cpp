/*
 * Routes each scanning call to one of up to three compiled copies of the same code: scalar, SSE2
 * or AVX2. The processor is examined once and the result kept in best, which best_target() hands
 * out. The two block scans take the target as an argument, so a caller can run any of them and
 * compare results, while the looks at a single piece or at marked lines read best themselves. What
 * a scan carries from one run to the next lives in the caller's LineScan or FieldScan; nothing
 * here changes after start-up.
 */
#include "block_scan.h"

#include <cstring>

#include "line_rules.h"

namespace looplab {

// Each target's file.
namespace scalar {
// The scan functions are defined in block_scan_generic.h, which each target's file includes inside
// its own namespace. A changed signature must be changed there and in all three lists here.
int scan_lines(const char *data, std::size_t end, LineScan &sc, Pick *picks);
int scan_lines77(const char *data, std::size_t end, LineScan &sc, Pick *picks);
int scan_lines77_named(const char *data, std::size_t end, LineScan &sc, Pick *picks);
int scan_survey77(const char *data, std::size_t end, LineScan &sc, Pick *picks);
int scan_fields(const char *data, std::size_t end, FieldScan &fs, uint16_t *fields,
                std::size_t *run, uint16_t *hints, int *n_hints);
Stops stops_in(const char *p, int raw);
int constant_mark(const char *p, int from, int to);
const char *marked_lines_end(const char *q, const char *end);
} // namespace scalar
#if defined(__SSE2__)
namespace sse2 {
int scan_lines(const char *data, std::size_t end, LineScan &sc, Pick *picks);
int scan_lines77(const char *data, std::size_t end, LineScan &sc, Pick *picks);
int scan_lines77_named(const char *data, std::size_t end, LineScan &sc, Pick *picks);
int scan_survey77(const char *data, std::size_t end, LineScan &sc, Pick *picks);
int scan_fields(const char *data, std::size_t end, FieldScan &fs, uint16_t *fields,
                std::size_t *run, uint16_t *hints, int *n_hints);
Stops stops_in(const char *p, int raw);
int constant_mark(const char *p, int from, int to);
const char *marked_lines_end(const char *q, const char *end);
} // namespace sse2
namespace baseline = sse2;
#else
namespace baseline = scalar;
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// block_scan_avx2.cpp tests the same condition before it defines anything. The two must agree, or
// the calls to avx2 below have no definitions to link to.
#define LOOPLAB_HAS_AVX2 1
namespace avx2 {
int scan_lines(const char *data, std::size_t end, LineScan &sc, Pick *picks);
int scan_lines77(const char *data, std::size_t end, LineScan &sc, Pick *picks);
int scan_lines77_named(const char *data, std::size_t end, LineScan &sc, Pick *picks);
int scan_survey77(const char *data, std::size_t end, LineScan &sc, Pick *picks);
int scan_fields(const char *data, std::size_t end, FieldScan &fs, uint16_t *fields,
                std::size_t *run, uint16_t *hints, int *n_hints);
Stops stops_in(const char *p, int raw);
int constant_mark(const char *p, int from, int to);
const char *marked_lines_end(const char *q, const char *end);
} // namespace avx2
#endif

namespace {

// The processor's features are read once, before main.
const Target best =
#if defined(LOOPLAB_HAS_AVX2)
    (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt"))
        ? Target::avx2
        :
#endif
#if defined(__SSE2__)
        Target::sse2;
#else
    Target::scalar;
#endif

} // namespace

Target best_target() { return best; }

// The switch does not check t against the processor, so t must be a target that it runs. picks
// needs room for max_picks entries, as a run stores its picks without checking for space. The
// choice by how is made once a run, since each kind of picking is a separate instance of the
// template.
int pick_lines(Target t, const char *data, std::size_t end, LineScan &sc, Pick *picks, Picking how)
{
	switch (t) {
#if defined(LOOPLAB_HAS_AVX2)
	case Target::avx2:
		return how == Picking::survey ? avx2::scan_survey77(data, end, sc, picks)
		       : how == Picking::f77  ? avx2::scan_lines77(data, end, sc, picks)
		       : how == Picking::f77_named ? avx2::scan_lines77_named(data, end, sc, picks)
		                              : avx2::scan_lines(data, end, sc, picks);
#endif
#if defined(__SSE2__)
	case Target::sse2:
		return how == Picking::survey ? sse2::scan_survey77(data, end, sc, picks)
		       : how == Picking::f77  ? sse2::scan_lines77(data, end, sc, picks)
		       : how == Picking::f77_named ? sse2::scan_lines77_named(data, end, sc, picks)
		                              : sse2::scan_lines(data, end, sc, picks);
#endif
	// Also takes a target that this build has no code for, such as avx2 on another architecture.
	default:
		return how == Picking::survey ? scalar::scan_survey77(data, end, sc, picks)
		       : how == Picking::f77  ? scalar::scan_lines77(data, end, sc, picks)
		       : how == Picking::f77_named ? scalar::scan_lines77_named(data, end, sc, picks)
		                              : scalar::scan_lines(data, end, sc, picks);
	}
}

// fields needs room for max_fields offsets. Two CLs cannot overlap, so a run of 32 blocks, 2048
// bytes, gives at most 1024 hints.
int find_label_fields(Target t, const char *data, std::size_t end, FieldScan &fs, uint16_t *fields,
                      std::size_t *run, uint16_t *hints, int *n_hints)
{
	switch (t) {
#if defined(LOOPLAB_HAS_AVX2)
	case Target::avx2:
		return avx2::scan_fields(data, end, fs, fields, run, hints, n_hints);
#endif
#if defined(__SSE2__)
	case Target::sse2:
		return sse2::scan_fields(data, end, fs, fields, run, hints, n_hints);
#endif
	default:
		return scalar::scan_fields(data, end, fs, fields, run, hints, n_hints);
	}
}

// (A piece's stops and constant marks are the same on every target: the
// fastest this processor runs finds them.)
Stops stops_of(const char *p, int raw, bool room)
{
	// The target's look takes 64 bytes at once however short the piece is, so a 10-byte piece near
	// the end of the buffer must come without room and go the slow way below.
	if (raw <= 64 && room) {
#if defined(LOOPLAB_HAS_AVX2)
		if (best == Target::avx2)
			return avx2::stops_in(p, raw);
#endif
		// Needs no test of the processor: baseline is SSE2 only where the compiler already targets
		// it.
		return baseline::stops_in(p, raw);
	}
	// Brace and separator are sought in all raw bytes, even behind a zero byte: for the six bytes
	// A, B, zero, {, C, newline, len is 2 and brace is true. The remark's start is not looked for
	// here, hence -1.
	return {before_zero(p, raw), std::memchr(p, '{', std::size_t(raw)) != nullptr,
	        std::memchr(p, ':', std::size_t(raw)) != nullptr ||
	            std::memchr(p, ';', std::size_t(raw)) != nullptr,
	        -1};
}

const char *past_marked_lines(const char *q, const char *end)
{
#if defined(LOOPLAB_HAS_AVX2)
	if (best == Target::avx2)
		return avx2::marked_lines_end(q, end);
#endif
	return baseline::marked_lines_end(q, end);
}

int first_constant_mark(const char *p, int from, int to)
{
#if defined(LOOPLAB_HAS_AVX2)
	if (best == Target::avx2)
		return avx2::constant_mark(p, from, to);
#endif
	return baseline::constant_mark(p, from, to);
}

} // namespace looplab
