#pragma once
// The shared tokenizer of the text files and the command line, and the number
// readers with their unit suffixes.
//
// Positions are 1-based character positions in the line; 0 means "before the
// first character".  Separators are tab, space and comma, and a run of them
// counts as one.

#include <string>
#include <string_view>

namespace qv {

// ASCII case conversion of keywords, names and settings values.
std::string upperCase(std::string s);
std::string lowerCase(std::string s);
// s without the given characters at both ends.
std::string trimBlanks(const std::string& s, const char* blanks = " ");

// Skips separators from position + 1 on, returns the characters up to the next
// separator or the end of the line, and leaves position on the token's last
// character (or at the end of the line).  At the end of the line the result is
// empty.
std::string nextToken(std::string_view line, int& position);

// The value of a token's leading number: optional sign,
// digits, one point, an optional exponent (E or D); reading stops at the first
// character that cannot continue the number; nothing readable gives 0.
double leadingNumber(std::string_view token);

// The next token's plain numeric value (no unit handling), or fallback when
// the line has no further token.
float nextNumberOr(std::string_view line, int& position, float fallback);

} // namespace qv
