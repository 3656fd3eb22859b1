// Error details as one printable line.

#include "base/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(PrintableLine, EscapesControlBytesAndCutsToALine) {
    struct Case {
        const char* name;
        // A std::string and not a C string, because one case has a NUL in the middle and passes
        // its length of 6 explicitly.
        std::string text;
        std::size_t maxLength;
        std::string expected;
    };
    // The limit counts the escaped text, dots included. Eleven x's with room for 10 keep 7 and
    // gain "...". In the last case the text would be 5 + 4 + 2 = 11 characters; of the 7 before
    // the dots, 2 are left after "abcde", too few for the four of \x1b, so it is dropped whole and
    // the result is only 8 long.
    const Case cases[] = {
        {"plain text", "frequency unit Hz", 160, "frequency unit Hz"},
        {"terminal escape", "\x1b[2J\x1b]0;owned\x07", 160, "\\x1b[2J\\x1b]0;owned\\x07"},
        {"line ends and NUL", std::string("a\r\nb\0c", 6), 160, "a\\x0d\\x0ab\\x00c"},
        {"bytes above ASCII", "\xc3\xa9\x9b", 160, "\\xc3\\xa9\\x9b"},
        {"exactly the room", std::string(10, 'x'), 10, std::string(10, 'x')},
        {"one more than the room", std::string(11, 'x'), 10, "xxxxxxx..."},
        {"an escape is never split", "abcde\x1bzz", 10, "abcde..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printableLine(c.text, c.maxLength), c.expected);
    }
}

TEST(PrintableLine, ADetailFromAFileIsOneShortLine) {
    const std::string token = "\x1b[31m" + std::string(10'000'000, '9');
    const QvError error(ErrorCondition::DesignFile, {}, "length unit " + token);
    // The cut falls among the nines, where no escape has to be dropped, so the detail fills its
    // limit exactly.
    EXPECT_EQ(error.detail().size(), kDetailLength);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(error.detail().rfind("length unit \\x1b[31m999", 0), 0u);
    const std::string what = error.what();
    EXPECT_EQ(what.find_first_of("\x1b\r\n"), std::string::npos);
    // what() may add some words of its own around the detail, but no more than a short fixed
    // amount.
    EXPECT_LT(what.size(), kDetailLength + 30);
}

} // namespace
} // namespace qv
