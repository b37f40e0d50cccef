// An independent statement of what looplab writes for a source that holds
// no letter D in any case, so no DO, END DO or ENDDO: every piece of at
// most 139 characters (ending after a newline) is a line of its own, a zero
// byte ends its text, a comment line (C, c or * in column 1) is written
// with * turned into C, and any other line is written up to its remark,
// a "{" outside a character constant, which becomes the line's end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The text of every piece of in: up to 139 characters ending after a
// newline, and cut at its first zero byte.
inline std::vector<std::string> piece_texts(const std::string &in)
{
	std::vector<std::string> texts;
	std::size_t pos = 0;
	while (pos < in.size()) {
		std::size_t raw = 0;
		while (raw < 139 && pos + raw < in.size())
			if (in[pos + raw++] == '\n')
				break;
		std::string text = in.substr(pos, raw);
		pos += raw;
		texts.push_back(text.substr(0, text.find('\0')));
	}
	return texts;
}

inline std::string plain_reference(const std::string &in)
{
	std::string out;
	for (std::string text : piece_texts(in)) {
		if (text.empty())
			continue;
		if (text[0] == 'C' || text[0] == 'c' || text[0] == '*') {
			if (text[0] == '*')
				text[0] = 'C';
			out += text;
			continue;
		}
		char quote = 0;
		bool bang = false;
		std::size_t cut = text.size();
		for (std::size_t j = 0; j < text.size() && cut == text.size(); j++) {
			char c = text[j];
			if (quote)
				quote = c == quote ? 0 : quote;
			else if (c == '{')
				cut = j;
			else if (!bang && (c == '\'' || c == '"'))
				quote = c;
			else if (c == '!')
				bang = true;
		}
		out += text.substr(0, cut);
		if (cut < text.size()) {
			bool crlf =
			    text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
			out += crlf ? "\r\n" : "\n";
		}
	}
	return out;
}
