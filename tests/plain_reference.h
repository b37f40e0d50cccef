// An independent statement of what looplab writes for a source that holds
// no letter D in any case, so no DO, END DO or ENDDO: every line is one
// line however long, its first 139 characters telling what it is, a zero
// byte ends its text, a comment line (C, c or * in column 1) is written
// with * turned into C, a line blank up to column 72 or up to a remark in
// its statement field is a comment line too, a preprocessor line or one
// begun by "!" is written as it is, and any other line is written up to its remark, a "{" outside
// a character constant or a Hollerith constant, which becomes the line's
// end. A constant left open at the end of a statement's field (column 72)
// goes on in the field of its continuation line, when the statement's
// initial line begins less than 16384 bytes before that line or at the
// first byte. A line cut in column 6, with no TAB before it, is said.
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

// What a line is to a compiler, from its first piece up to a zero byte,
// and where its statement field lies: from..to, to at most column 72.
struct RefField {
	enum { comment, initial, continuation } kind = comment;
	std::size_t from = 0, to = 0, cols_at_to = 6;
};

inline RefField ref_field(const std::string &head)
{
	std::string t = head.substr(0, head.find('\0'));
	while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
		t.pop_back();
	RefField f;
	if (t.empty() || t[0] == 'C' || t[0] == 'c' || t[0] == '*' || t[0] == '#')
		return f;
	std::size_t first = t.find_first_not_of(" \t\n\v\f\r");
	if (first == std::string::npos)
		return f;
	std::size_t tab = t.substr(0, 6).find('\t');
	// Blanks up to column 72, or up to a remark in the statement field.
	std::size_t col = tab != std::string::npos && tab < first ? 6 + (first - tab) : first + 1;
	if (col > 72 || (t[first] == '{' && col > 6))
		return f;
	if (t[first] == '!' && (first != 5 || tab != std::string::npos))
		return f;
	if (tab != std::string::npos) {
		f.from = tab + 1;
		f.kind = RefField::initial;
		if (f.from < t.size() && t[f.from] >= '1' && t[f.from] <= '9') {
			f.kind = RefField::continuation;
			f.from++;
		}
		f.to = std::min(t.size(), tab + 1 + 66);
		f.cols_at_to = 6 + (f.to - (tab + 1));
		return f;
	}
	bool blank5 = t.size() > 5 && std::string(" \t\n\v\f\r").find(t[5]) != std::string::npos;
	f.kind = t.size() > 5 && !blank5 && t[5] != '0' ? RefField::continuation : RefField::initial;
	f.from = std::min<std::size_t>(t.size(), 6);
	f.to = std::min<std::size_t>(t.size(), 72);
	f.cols_at_to = std::max<std::size_t>(f.to, 6);
	return f;
}

// The constant open at the end of a statement line's field, reading from
// the open one: its quote, or the characters left of a Hollerith constant.
struct RefOpen {
	char quote = 0;
	std::size_t hollerith = 0;
};

inline RefOpen ref_open_after(const std::string &head, const RefField &f, RefOpen st)
{
	std::string t = head.substr(0, head.find('\0'));
	std::size_t j = f.from;
	for (; j < f.to; j++) {
		char c = t[j];
		if (st.quote)
			st.quote = c == st.quote ? 0 : st.quote;
		else if (st.hollerith)
			st.hollerith--;
		else if (c == '{' || c == '!')
			break;
		else if (c == '\'' || c == '"')
			st.quote = c;
		else if (c == 'H' || c == 'h')
			st.hollerith = hollerith_length(t, j);
	}
	if (j == f.to && st.hollerith)
		st.hollerith -= std::min(st.hollerith, 72 - f.cols_at_to);
	return st;
}

inline std::string plain_reference(const std::string &in, std::string *said = nullptr)
{
	std::string out;
	const std::vector<RefLine> lines = ref_lines(in);
	// Where each line begins, what it is, and the constant open at its end.
	std::vector<std::size_t> starts;
	std::vector<RefField> fields;
	for (std::size_t k = 0, at = 0; k < lines.size(); at += lines[k++].text.size()) {
		starts.push_back(at);
		fields.push_back(ref_field(lines[k].head));
	}
	for (std::size_t k = 0; k < lines.size(); k++) {
		const RefLine &line = lines[k];
		// A continuation line starts in the constant its statement left
		// open, when its initial line lies near enough.
		RefOpen open;
		bool near = false;
		if (fields[k].kind == RefField::continuation) {
			std::size_t s = k;
			while (s > 0) {
				s--;
				bool first_byte = starts[s] == 0 && starts[k] <= 16384;
				if (starts[s] + 16384 <= starts[k] && !first_byte)
					break;
				if (fields[s].kind == RefField::initial) {
					near = true;
					break;
				}
			}
			if (near) {
				for (std::size_t j = s; j < k; j++)
					if (fields[j].kind != RefField::comment)
						open = ref_open_after(lines[j].head, fields[j], open);
			}
		}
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
		char quote = open.quote;
		bool bang = false;
		std::size_t cut = text.size(), hollerith = open.hollerith;
		std::size_t from = quote || hollerith ? fields[k].from : 0;
		// A continuation mark in column 6, behind a label or blanks, begins
		// no constant or comment.
		bool mark6 = head.size() > 5 && head.substr(0, 5).find_first_not_of(" 0123456789") ==
		                                    std::string::npos;
		for (std::size_t j = from; j < text.size() && cut == text.size(); j++) {
			char c = text[j];
			if (quote)
				quote = c == quote ? 0 : quote;
			else if (hollerith)
				hollerith--;
			else if (c == '{')
				cut = j;
			else if (j == 5 && mark6)
				continue;
			else if (!bang && (c == '\'' || c == '"'))
				quote = c;
			else if (c == '!')
				bang = true;
			else if (!bang && (c == 'H' || c == 'h'))
				hollerith = hollerith_length(text, j);
		}
		out += text.substr(0, cut);
		if (said && cut == 5 && cut < text.size() &&
		    text.substr(0, 5).find('\t') == std::string::npos)
			*said += "Remark in column 6 cut at line " + std::to_string(k + 1) + "\n";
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
