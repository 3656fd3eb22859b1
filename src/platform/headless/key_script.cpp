/*
 * Turns the text of a key script into the ordered list of items that a headless run plays back.
 * parseKeyScript walks the text once from left to right: a plain character goes through decodeUtf8
 * and the code page 437 lookup, while a braced word is tried as a dump, then as an idle count, and
 * last as a key through keyFromName. The helpers report failure by value (-1, 0 or an empty key),
 * and the parser turns these into a KeyScriptError, so a bad item yields no partial list.
 */
#include "platform/headless/key_script.h"

#include "base/errors.h"
#include "platform/cp437.h"

#include <cctype>
#include <charconv>

namespace qv {

namespace {

// The braced list builds a string of two characters and so keeps the leading NUL.
RawKey extended(int scan) {
    return RawKey{'\0', static_cast<char>(scan)};
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Scan codes of the letter keys, as Alt+letter delivers them.
int letterScanCode(char letter) {
    // Indexed by distance from 'A': 'C' is entry 2, scan code 46. No entry is 0, which leaves 0
    // free to mean "not a letter".
    static constexpr int scans[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    return up >= 'A' && up <= 'Z' ? scans[up - 'A'] : 0;
}

// Decodes one UTF-8 character from text at pos; -1 for a malformed sequence.
long decodeUtf8(std::string_view text, std::size_t& pos) {
    // Needs pos inside the text. The lead byte is consumed even when the result is -1.
    const auto b = static_cast<unsigned char>(text[pos++]);
    if (b < 0x80) return b;
    int extra = 0;
    long u = 0;
    if ((b & 0xE0) == 0xC0) {
        u = b & 0x1F;
        extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
        u = b & 0x0F;
        extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
        u = b & 0x07;
        extra = 3;
    } else
        return -1;
    // Each continuation byte adds six bits: C3 A9 starts with u = 3 and gives 3 * 64 + 41 = 233.
    // Text that ends early or a byte not of the form 10xxxxxx fails.
    for (int i = 0; i < extra; ++i) {
        if (pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) return -1;
        u = (u << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    }
    return u;
}

} // namespace

RawKey keyFromName(std::string_view name) {
    // The name is lowered once, so entries added to the table must be in lower case to be found.
    const std::string n = lower(name);
    struct Named {
        const char* name;
        int ch;
        int scan;
    };
    static constexpr Named table[] = {
        {"enter", 13, 0},  {"esc", 27, 0},    {"tab", 9, 0},      {"bksp", 8, 0},  {"space", 32, 0},
        {"^enter", 10, 0}, {"up", 0, 72},     {"down", 0, 80},    {"left", 0, 75}, {"right", 0, 77},
        {"home", 0, 71},   {"end", 0, 79},    {"pgup", 0, 73},    {"pgdn", 0, 81}, {"ins", 0, 82},
        {"del", 0, 83},    {"^left", 0, 115}, {"^right", 0, 116}, {"{", '{', 0},   {"f1", 0, 59},
        {"f2", 0, 60},     {"f3", 0, 61},     {"f4", 0, 62},      {"f5", 0, 63},   {"f6", 0, 64},
        {"f7", 0, 65},     {"f8", 0, 66},     {"f9", 0, 67},      {"f10", 0, 68},  {"prtsc", 0, 114},
    };
    for (const auto& t : table)
        if (n == t.name) return t.scan ? extended(t.scan) : RawKey(1, static_cast<char>(t.ch));
    // Control letters count from 1: "^c" gives 3 and "^z" gives 26.
    if (n.size() == 2 && n[0] == '^' && n[1] >= 'a' && n[1] <= 'z')
        return RawKey(1, static_cast<char>(n[1] - 'a' + 1));
    if (n.size() == 2 && n[0] == '~') {
        if (const int scan = letterScanCode(n[1])) return extended(scan);
        // The digits run 1 to 9 and then 0: "~1" is 120, "~9" is 128 and "~0" is 129.
        if (n[1] >= '1' && n[1] <= '9') return extended(120 + (n[1] - '1'));
        if (n[1] == '0') return extended(129);
    }
    return {};
}

std::vector<ScriptItem> parseKeyScript(std::string_view text) {
    std::vector<ScriptItem> items;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '\n' || c == '\r') {
            ++pos;
            continue;
        }
        if (c != '{') {
            // Kept for the error message, because decodeUtf8 moves pos; it is a byte offset
            // counted from 0.
            const std::size_t start = pos;
            const long u = decodeUtf8(text, pos);
            const int code =
                u < 0 ? -1 : (u < 0x80 ? static_cast<int>(u) : unicodeToCp437(static_cast<char32_t>(u)));
            if (code < 0)
                throw KeyScriptError("key script: character at offset " + std::to_string(start) +
                                     " is not a key of the keyboard");
            items.push_back(ScriptItem{ScriptItem::Kind::Key, RawKey(1, static_cast<char>(code)), {}, 0});
            continue;
        }
        // "{{}" is the brace itself.
        if (text.substr(pos, 3) == "{{}") {
            items.push_back(ScriptItem{ScriptItem::Kind::Key, RawKey(1, '{'), {}, 0});
            pos += 3;
            continue;
        }
        const std::size_t close = text.find('}', pos + 1);
        if (close == std::string_view::npos)
            throw KeyScriptError("key script: \"{\" without \"}\" at offset " + std::to_string(pos));
        // For "{Idle 3}" at offset 0, close is 7, body is "Idle 3", word is "Idle" and arg is "3".
        // Only the first space splits, so further spaces stay in arg.
        const std::string_view body = text.substr(pos + 1, close - pos - 1);
        const std::string word(body.substr(0, body.find(' ')));
        const std::string_view arg =
            body.find(' ') == std::string_view::npos ? std::string_view{} : body.substr(body.find(' ') + 1);
        if (lower(word) == "dump") {
            // A missing name fails here; a slash or a space in the name fails in the loop.
            bool good = !arg.empty();
            for (char ch : arg)
                good = good &&
                       (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '.');
            if (!good) throw KeyScriptError("key script: bad dump name in {" + printableLine(body, 40) + "}");
            items.push_back(ScriptItem{ScriptItem::Kind::Dump, {}, std::string(arg), 0});
        } else if (lower(word) == "idle") {
            int n = -1;
            // Parsing must use up the whole argument, so "3x" is refused, as are a number too
            // large for int and a negative one; 0 is accepted.
            const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), n);
            if (arg.empty() || ec != std::errc() || end != arg.data() + arg.size() || n < 0)
                throw KeyScriptError("key script: bad count in {" + printableLine(body, 40) + "}");
            items.push_back(ScriptItem{ScriptItem::Kind::Idle, {}, {}, n});
        } else {
            // The whole body is looked up, not just the first word, so "{Up 2}" is an unknown key
            // and not a repeat.
            const RawKey key = keyFromName(body);
            if (key.empty())
                throw KeyScriptError("key script: unknown key name {" + printableLine(body, 40) + "}");
            items.push_back(ScriptItem{ScriptItem::Kind::Key, key, {}, 0});
        }
        pos = close + 1;
    }
    return items;
}

} // namespace qv
