// An independent statement of what looplab writes for a source that holds
// no letter D in any case, so no DO, END DO or ENDDO: every line is one
// line however long, its first 139 characters telling what it is, a zero
// byte ends its text, a comment line (C, c or * in column 1) is written
// with * turned into C, a preprocessor line or one begun by "!" is written
// as it is, and any other line is written up to its remark, a "{" outside
// a character constant or a Hollerith constant, which becomes the line's
// end.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

// Every line of in, its newline included, and the text of its first piece
// of up to 139 characters, which tells what the line is.
struct RefLine {
	std::string text, head;
};

inline std::vector<RefLine> ref_lines(const std::string &in)
{
	std::vector<RefLine> lines;
	std::size_t pos = 0;
	while (pos < in.size()) {
		std::size_t nl = in.find('\n', pos);
		std::size_t end = nl == std::string::npos ? in.size() : nl + 1;
		std::string text = in.substr(pos, end - pos);
		lines.push_back({text, text.substr(0, 139)});
		pos = end;
	}
	return lines;
}

// Whether a Hollerith constant begins at the H at j of text: digits (blanks
// among them) before it, behind "(", ",", "/", "=", an operator such as
// .EQ., or a DATA repeat count such as "/2*". Returns its length, or 0.
inline std::size_t hollerith_length(const std::string &text, std::size_t j)
{
	auto blank = [](char c) { return c == ' ' || c == '\t'; };
	auto digit = [](char c) { return c >= '0' && c <= '9'; };
	// Reads digits and blanks backwards from k; returns the position before
	// them, the digits' value in value (capped), and whether there were any.
	auto digits_before = [&](long k, long &value) {
		std::string d;
		while (k >= 0 && (digit(text[std::size_t(k)]) || blank(text[std::size_t(k)]))) {
			if (digit(text[std::size_t(k)]))
				d.insert(d.begin(), text[std::size_t(k)]);
			k--;
		}
		value = 0;
		for (char c : d)
			value = std::min(99999L, value * 10 + (c - '0'));
		return d.empty() ? -2L : k;
	};
	long k = long(j) - 1;
	while (k >= 0 && blank(text[std::size_t(k)]))
		k--;
	if (k < 0 || !digit(text[std::size_t(k)]))
		return 0;
	long count;
	k = digits_before(k, count);
	if (k < 0 || count == 0)
		return 0;
	char c = text[std::size_t(k)];
	if (c == '(' || c == ',' || c == '/' || c == '=')
		return std::size_t(count);
	if (c == '.')
		return k > 0 && std::isalpha(static_cast<unsigned char>(text[std::size_t(k - 1)]))
		           ? std::size_t(count)
		           : 0;
	if (c == '*') {
		long repeat;
		long r = k - 1;
		while (r >= 0 && blank(text[std::size_t(r)]))
			r--;
		if (r < 0 || !digit(text[std::size_t(r)]))
			return 0;
		r = digits_before(r, repeat);
		return r >= 0 && (text[std::size_t(r)] == '/' || text[std::size_t(r)] == ',')
		           ? std::size_t(count)
		           : 0;
	}
	return 0;
}

inline std::string plain_reference(const std::string &in)
{
	std::string out;
	for (const RefLine &line : ref_lines(in)) {
		// A zero byte ends the line's text.
		std::string text = line.text.substr(0, line.text.find('\0'));
		bool ended = text.size() == line.text.size();
		std::string head = line.head.substr(0, line.head.find('\0'));
		if (text.empty())
			continue;
		if (text[0] == 'C' || text[0] == 'c' || text[0] == '*') {
			if (text[0] == '*')
				text[0] = 'C';
			out += text;
			continue;
		}
		// Preprocessor lines, and comment lines begun by "!" anywhere but
		// in column 6, stay as they are; the line's first piece tells.
		std::size_t first = head.find_first_not_of(" \t\n\v\f\r");
		bool column6 = first == 5 && head.substr(0, 5).find('\t') == std::string::npos;
		if (text[0] == '#' || (first != std::string::npos && head[first] == '!' && !column6)) {
			out += text;
			continue;
		}
		char quote = 0;
		bool bang = false;
		std::size_t cut = text.size(), hollerith = 0;
		for (std::size_t j = 0; j < text.size() && cut == text.size(); j++) {
			char c = text[j];
			if (quote)
				quote = c == quote ? 0 : quote;
			else if (hollerith)
				hollerith--;
			else if (c == '{')
				cut = j;
			else if (!bang && (c == '\'' || c == '"'))
				quote = c;
			else if (c == '!')
				bang = true;
			else if (!bang && (c == 'H' || c == 'h'))
				hollerith = hollerith_length(text, j);
		}
		out += text.substr(0, cut);
		if (cut < text.size()) {
			// The line end of the first piece, or of the line when it has
			// one piece: a line cut in its first piece of 139 characters
			// ends as that piece does, with LF.
			const std::string &ends = cut < 139 && line.text.size() > 139 ? head : text;
			bool crlf = ended && ends.size() >= 2 && ends.compare(ends.size() - 2, 2, "\r\n") == 0;
			out += crlf ? "\r\n" : "\n";
		}
	}
	return out;
}
