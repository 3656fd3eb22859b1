// The shared tokenizer and number readers (design files, settings, command line).

#include "base/tokens.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace qv {

// Splits a line into tokens and reads numbers out of them, with no state kept here: the caller
// holds the position, and passing the same variable again walks the line. nextNumberOr chains
// nextToken and leadingNumber, so malformed text yields a number and no error. Characters go
// through unsigned char before the cctype calls, which are undefined for negative char values.
std::string upperCase(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string trimBlanks(const std::string& s, const char* blanks) {
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

std::string lowerCase(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

namespace {

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',';
}

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

// A 1-based last position equals the 0-based index of the next character, so no adjustment is
// needed. For "14.1, 28" from 0, the calls return "14.1" and leave 4, then "28" and leave 8, then
// an empty token. A position beyond the line's length makes substr throw.
std::string nextToken(std::string_view line, int& position) {
    const int length = static_cast<int>(line.size());
    int i = position < 0 ? 0 : position; // 0-based index of the first unread character
    while (i < length && isSeparator(line[static_cast<std::size_t>(i)])) {
        ++i;
    }
    const int start = i;
    while (i < length && !isSeparator(line[static_cast<std::size_t>(i)])) {
        ++i;
    }
    position = i; // the 1-based position of the token's last character
    return std::string(line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
}

// Copies only the characters that fit into text for strtod: "14.2MHz" gives 14.2, "1.5D3" becomes
// "1.5e3" and gives 1500, "12e" gives 12.
double leadingNumber(std::string_view token) {
    std::size_t i = 0;
    const std::size_t n = token.size();
    std::string text;
    if (i < n && (token[i] == '+' || token[i] == '-')) {
        text += token[i++];
    }
    bool digits = false;
    while (i < n && std::isdigit(static_cast<unsigned char>(token[i]))) {
        text += token[i++];
        digits = true;
    }
    if (i < n && token[i] == '.') {
        text += token[i++];
        while (i < n && std::isdigit(static_cast<unsigned char>(token[i]))) {
            text += token[i++];
            digits = true;
        }
    }
    if (!digits) {
        return 0.0;
    }
    // An exponent counts only when at least one digit follows it.
    if (i < n && (lower(token[i]) == 'e' || lower(token[i]) == 'd')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < n && (token[j] == '+' || token[j] == '-')) {
            exponent += token[j++];
        }
        bool expDigits = false;
        while (j < n && std::isdigit(static_cast<unsigned char>(token[j]))) {
            exponent += token[j++];
            expDigits = true;
        }
        if (expDigits) {
            text += exponent;
        }
    }
    const double value = std::strtod(text.c_str(), nullptr);
    // An exponent too large for a double, as in "1e999", gives 0, not infinity.
    return std::isfinite(value) ? value : 0.0;
}

// The fallback covers a missing token only; an unreadable one such as "abc" gives 0.
float nextNumberOr(std::string_view line, int& position, float fallback) {
    const std::string text = nextToken(line, position);
    if (text.empty()) {
        return fallback;
    }
    return static_cast<float>(leadingNumber(text));
}

} // namespace qv
