// libFuzzer target: both passes over arbitrary bytes, through the code the
// program uses, checking what holds for every input:
//   - the run is deterministic: the same bytes and messages twice, and
//     the same again on every target of the block scan, and with every
//     piece read on its own;
//   - the output holds no zero byte (a zero ends a line's text);
//   - every comment line of the input comes out, in order, with only its
//     column 1 changed (* to C);
//   - every message is one of the program's own lines;
//   - with every D and d of the input replaced, so that no DO, END DO or
//     ENDDO can stand in it, the output is exactly the plain copy of every
//     line and nothing is said but the remarks cut in column 6;
//   - --f77: deterministic, the same on every way of reading, no zero
//     byte, only the program's own messages; where it says nothing, on
//     sources of printable characters (bytes above 127 too) in lines of at
//     most a piece with no remark in columns 1 to 6, converting its output
//     again with --f77 changes nothing and says nothing; with no D and no
//     "!" in the input, the output is the plain copy, and so are the
//     messages of remarks cut in column 6.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "in_memory.h"
#include "plain_reference.h"

namespace {

Converted convert(const std::string &in, bool f77 = false)
{
	looplab::Reading how;
	how.f77 = f77;
	Converted r = convert_in_memory(in, how);
	if (!r.read_ok || !r.written)
		std::abort();
	return r;
}

bool known_message(const std::string &line)
{
	if (line == "Insufficient label numbers.")
		return true;
	long n;
	char rest[64];
	for (const char *form :
	     {"Unmatched END DO at line %ld%63s", "Too many nested loops at line %ld%63s",
	      "Unclosed DO at line %ld%63s",
	      "Preprocessor branches open different loops at line %ld%63s",
	      "Line %ld extends past column 72%63s", "Cannot restructure loop at line %ld%63s",
	      "Cannot restructure EXIT at line %ld%63s", "Cannot restructure CYCLE at line %ld%63s",
	      "No loop for EXIT at line %ld%63s", "No loop for CYCLE at line %ld%63s",
	      "Too many continuation lines at line %ld%63s",
	      "Remark in column 6 cut at line %ld%63s",
	      "Cannot take off construct name at line %ld%63s",
	      "Cannot split statements at line %ld%63s"})
		if (std::sscanf(line.c_str(), form, &n, rest) == 1 && n >= 1)
			return true;
	return false;
}

void check(bool ok, const char *what)
{
	if (!ok) {
		std::fprintf(stderr, "property broken: %s\n", what);
		std::abort();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
	const std::string in(reinterpret_cast<const char *>(data), size);
	Converted first = convert(in), again = convert(in);
	check(first.out == again.out && first.said == again.said, "deterministic");
	check(first.out.find('\0') == std::string::npos, "no zero byte in the output");
	Converted plainly = convert_in_memory_plainly(in);
	check(plainly.out == first.out && plainly.said == first.said, "the same without AVX2");
	Converted scalar = convert_in_memory_scalar(in);
	check(scalar.out == first.out && scalar.said == first.said, "the same in plain C++");
	Converted pieces = convert_in_memory_by_pieces(in);
	check(pieces.out == first.out && pieces.said == first.said, "the same read piece by piece");

	// Comment lines, in order.
	std::size_t found = 0;
	for (const RefLine &line : ref_lines(in)) {
		std::string text = line.text.substr(0, line.text.find('\0'));
		if (text.empty() || (text[0] != 'C' && text[0] != 'c' && text[0] != '*'))
			continue;
		if (text[0] == '*')
			text[0] = 'C';
		found = first.out.find(text, found);
		check(found != std::string::npos, "comment lines come out in order");
		found += text.size();
	}

	auto messages_known = [](const std::string &said) {
		std::size_t start = 0;
		while (start < said.size()) {
			std::size_t end = said.find('\n', start);
			check(end != std::string::npos, "messages end with a newline");
			check(known_message(said.substr(start, end - start)), "known messages only");
			start = end + 1;
		}
	};
	messages_known(first.said);

	Converted f77 = convert(in, true), f77_again = convert(in, true);
	check(f77.out == f77_again.out && f77.said == f77_again.said, "--f77 deterministic");
	check(f77.out.find('\0') == std::string::npos, "--f77: no zero byte in the output");
	for (looplab::Reading how : {looplab::Reading{looplab::Target::scalar, true, true},
	                             looplab::Reading{looplab::best_target(), false, true}}) {
		Converted other = convert_in_memory(in, how);
		check(other.out == f77.out && other.said == f77.said,
		      "--f77 the same in plain C++ and piece by piece");
	}
	messages_known(f77.said);
	// A zero byte ends a line's text, its line end too, which joins lines;
	// a remark cut in columns 1 to 6 can make a continuation line an
	// initial one, and a quote in the label field, which no compiler takes,
	// opens a constant for the remark cut alone: the property holds for
	// inputs without any of them.
	// It is held on sources of printable characters (high bytes of other
	// character sets too), TAB, CR and LF, in
	// lines of at most a piece: lines longer than a piece go partly through
	// the default writers.
	bool stable = true;
	for (unsigned char c : in)
		stable &= (c >= ' ' && c != 127) || c == '\t' || c == '\n' || c == '\r';
	for (std::size_t at = 0; stable && at < in.size();) {
		std::size_t nl = in.find('\n', at);
		std::size_t end = nl == std::string::npos ? in.size() : nl;
		std::string head = in.substr(at, std::min<std::size_t>(6, end - at));
		stable = head.find('{') == std::string::npos &&
		         head.substr(0, 5).find_first_of("'\"") == std::string::npos &&
		         end - at < std::size_t(looplab::max_piece);
		at = end + 1;
	}
	if (f77.said.empty() && stable) {
		Converted twice = convert(f77.out, true);
		check(twice.out == f77.out, "--f77 of its own output changes nothing");
		check(twice.said.empty(), "--f77 of its own output says nothing");
	}

	std::string plain = in;
	for (char &c : plain)
		if (c == 'D' || c == 'd')
			c = 'X';
	Converted p = convert(plain);
	std::string said;
	check(p.out == plain_reference(plain, &said), "a source without DO is copied plainly");
	check(p.said == said, "a source without DO says only the remarks cut in column 6");
	// (--f77 also parts lines at ";" and takes construct names, before a
	// ":", off IF and SELECT CASE.)
	for (char &c : plain)
		if (c == '!' || c == ';' || c == ':')
			c = 'X';
	Converted p77 = convert(plain, true);
	said.clear();
	check(p77.out == plain_reference(plain, &said),
	      "--f77: a source without DO, !, ; and : is copied plainly");
	// (An EXIT or CYCLE there has no loop, and that is said too.)
	std::string remarks;
	for (std::size_t at = 0, nl; (nl = p77.said.find('\n', at)) != std::string::npos;
	     at = nl + 1)
		if (p77.said.compare(at, 31, "Remark in column 6 cut at line ") == 0)
			remarks += p77.said.substr(at, nl + 1 - at);
	check(remarks == said, "--f77: the remarks cut in column 6 of a source without DO, !, ; and :");
	return 0;
}
