// The block scan: both passes look at the input 64 bytes at a time, one
// bit per byte, and pick out with bit arithmetic the few lines that need a
// closer look; most lines need nothing but to be copied (pass 2) or passed
// over (pass 1). The classifier is written once, in block_scan_generic.h,
// over a small wrapper of 64 bytes that each target supplies: AVX2, SSE2
// and plain C++. One target is chosen when the program starts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace looplab {

enum class Target : uint8_t { scalar, sse2, avx2 };

// The fastest target this processor runs.
Target best_target();

// Blocks are scanned in runs of at most this many, and what a run finds
// is acted on behind it, so that the scan itself calls nothing and keeps
// its constants in registers.
constexpr int run_blocks = 32;

// A line that the scan of pass 2 picks out.
struct Pick {
	std::size_t from; // its first byte in the input's bytes
	int raw;          // its length, newline included
	int lead;         // its first significant position, -1 when not known
	bool stopped;     // whether it may hold a zero byte, "{", ":" or ";" (for
	                  // --f77 a "!" too)
	long line;        // its line number
	bool may_go_on;   // whether the line behind it may be a continuation line
};

// A picked line has a byte besides its newline, but the first line to end
// in a block may have begun in the block before.
constexpr int max_picks = run_blocks * 33;

// Where the scan of pass 2 stands: the next block, and what runs on from
// one block into the next: a line start at its first byte, a line's
// leading blanks, a line already picked out, and the first non-blanks of
// the block before.
struct LineScan {
	std::size_t b;          // the next block
	std::size_t line_start; // start of the first line not wholly scanned
	long line;              // its number
	uint64_t start_carry = 1, first_before = 0;
	bool blank_carry = false, pick_carry = false, stop_carry = false;
	bool if_carry = false, xy_carry = false; // for --f77: an IF line, an X or Y in it
	bool more = true; // false once the scan has stopped for good
};

// What lines are picked for: pass 2 of the default mode, pass 2 of --f77
// while no named IF or SELECT CASE construct is open (f77: the statements
// of constructs matter not then) or while one is (f77_named), or the survey
// of --f77.
enum class Picking : uint8_t { plain, f77, f77_named, survey };

// Scans a run of at most run_blocks blocks of data[0..end) and records in
// picks the lines that the pass must look at: those whose first non-blank
// may begin what it acts on (a label's digit, "*", "#", or the first two
// letters of a keyword of the table that the pass reads, keywords.h), that
// hold a zero byte, "{", ":" or ";", or that a line which may be a
// continuation line follows. Every other line is a comment or a statement
// that the pass copies unchanged or passes over. Stops for good at the end
// of the whole blocks at hand and at a line longer than a piece. Returns
// the number of picks. For --f77 the lines with a "!" are picked too, and
// those that begin with IF where an X or Y (of EXIT or CYCLE) stands in
// them, for its survey also where a digit (of a label jumped to) does.
int pick_lines(Target t, const char *data, std::size_t end, LineScan &sc, Pick *picks,
               Picking how = Picking::plain);

// The label fields found in one run of blocks, as offsets from the run's
// first block.
constexpr int max_fields = run_blocks * 64;

// Where the scan of pass 1 stands.
struct FieldScan {
	std::size_t b;          // the next block
	std::size_t line_start; // start of the first line not wholly passed over
	uint64_t newline = 0, digit = 0, cl = 0, start_carry = 1; // of block b
	bool started = false;
	bool more = true; // false once the scan has stopped for good
};

// Passes over a run of at most run_blocks blocks of data[0..end) from
// fs.b, a line start, while a block, the one behind it and the byte behind
// that lie at hand,
// and records the start of every line with a digit among its first five
// characters. Stops for good at a line longer than a piece. Returns their
// number; their offsets count from *run. hints gets, *n_hints of them,
// the offsets of every "CL" in either case, where an INCLUDE line may be.
int find_label_fields(Target t, const char *data, std::size_t end, FieldScan &fs, uint16_t *fields,
                      std::size_t *run, uint16_t *hints, int *n_hints);

// What a short piece holds of the characters that stop the block scan:
// where its first zero byte is (its raw length when none), whether it has
// a "{", whether a ":" or a ";", and where its remark begins when that is plain to see
// (no quote, "!" or H before its first "{"), else -1.
struct Stops {
	int len;
	bool brace, separator;
	int cut;
};

// The stops of the raw bytes at p; room tells whether 64 bytes from p lie
// in the bytes at hand, so that a short piece is looked at in one go.
Stops stops_of(const char *p, int raw, bool room);

// From the line start q on, among the bytes before end: the start of the
// first line that no comment mark ("C", "c" or "*") or "#" begins, or of
// one that ends not in the whole 64-byte blocks from q. The lines before
// it are comment lines (or preprocessor lines), whatever follows their
// first character. (The fastest target finds it, as stops_of.)
const char *past_marked_lines(const char *q, const char *end);

// The first position from..to of p that holds a quote, "!" or an H in
// either case, or to.
int first_constant_mark(const char *p, int from, int to);

} // namespace looplab
