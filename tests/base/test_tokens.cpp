// The tokenizer, the number readers and the number pictures.

#include "base/picture.h"
#include "base/tokens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qv {
namespace {

// Collects tokens until nextToken returns an empty one, which is its sign that the line is used
// up. The position is passed by reference and carries the progress from call to call.
std::vector<std::string> allTokens(const std::string& line) {
    std::vector<std::string> tokens;
    int pos = 0;
    // The bound makes a nextToken that fails to advance end in a wrong result instead of an
    // endless loop.
    for (int guard = 0; guard < 100; ++guard) {
        std::string t = nextToken(line, pos);
        if (t.empty()) {
            break;
        }
        tokens.push_back(t);
    }
    return tokens;
}

TEST(Tokens, SeparatorsAreTabSpaceAndCommaAndRunsCountAsOne) {
    EXPECT_EQ(allTokens("a,,b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(allTokens("  "), std::vector<std::string>{});
    EXPECT_EQ(allTokens("\t14.0 , 14.1\t,14.2 MHz  "),
              (std::vector<std::string>{"14.0", "14.1", "14.2", "MHz"}));
    EXPECT_EQ(allTokens("one"), std::vector<std::string>{"one"});
}

TEST(Tokens, PositionIsLeftOnTheTokensLastCharacter) {
    // The position counts characters from 1, with 0 meaning that nothing has been read. In "ab
    // cd" the b is character 2 and the d character 6. Once the line is used up, further calls keep
    // giving an empty token.
    int pos = 0;
    EXPECT_EQ(nextToken("ab  cd", pos), "ab");
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(nextToken("ab  cd", pos), "cd");
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(nextToken("ab  cd", pos), "");
    EXPECT_EQ(nextToken("ab  cd", pos), "");
}

TEST(Tokens, LeadingNumberReadsAsFarAsANumberGoes) {
    struct Case {
        const char* token;
        double value;
    };
    // Reading stops at the first character that cannot continue the number, so "7/8in" gives 7 and
    // not 0.875. A D marks an exponent as well as an E, making "2D2" 200, and an exponent without
    // digits is ignored, so "1e" is 1. With no number at the front the result is 0.
    const Case cases[] = {
        {"12.5mm", 12.5}, {"7/8in", 7.0}, {"-3.25", -3.25}, {".5", 0.5},     {"4.01E-08", 4.01e-08},
        {"1e", 1.0},      {"2D2", 200.0}, {"abc", 0.0},     {"", 0.0},       {"+6ft", 6.0},
        {"1.2.3", 1.2},   {"-", 0.0},     {"3m", 3.0},      {"5e+1x", 50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_DOUBLE_EQ(leadingNumber(c.token), c.value);
    }
}

TEST(Tokens, NextNumberOrGivesTheFallbackOnlyForAnEmptyToken) {
    int pos = 0;
    // The two numeric calls share one position: the first reads 2.5, the second finds the line
    // used up and returns its fallback of 9.85.
    const std::string line = "K1GQ 2.5";
    EXPECT_EQ(nextToken(line, pos), "K1GQ");
    EXPECT_FLOAT_EQ(nextNumberOr(line, pos, 3.0f), 2.5f);
    EXPECT_FLOAT_EQ(nextNumberOr(line, pos, 9.85f), 9.85f);
    int p2 = 0;
    EXPECT_FLOAT_EQ(nextNumberOr("12mm", p2, 1.0f), 12.0f); // no unit handling
    int p3 = 0;
    // A word is a token, so it is read as 0 and the fallback of 1 is not used. Callers cannot tell
    // it from a real zero.
    EXPECT_FLOAT_EQ(nextNumberOr("word", p3, 1.0f), 0.0f);
}

TEST(Picture, NumericFieldsAndTextInserts) {
    struct Case {
        const char* picture;
        double value;
        const char* text;
        const char* expected;
    };
    // A number too wide for its field is printed in full after a percent sign: 999.6 rounds to
    // 1000 and overflows "###". A leading zero is given up first if that makes room, so -0.25 fits
    // "#.####" as "-.2500". Halves round away from zero, 2.5 to 3, and a value that rounds to zero
    // loses its minus. The \x1a literals are split because a hex escape would otherwise swallow
    // the digits after it.
    const Case cases[] = {
        {"Low   ####.### MHz", 14.0, "", "Low     14.000 MHz"},
        {"####.####", 0.5, "", "   0.5000"},
        {"####.####", 1234.56789, "", "1234.5679"},
        {"####.####", 12345.5, "", "%12345.5000"},
        {"#.####", 0.25, "", "0.2500"},
        {"#.####", -0.25, "", "-.2500"},
        {"#.####", -1.5, "", "%-1.5000"},
        {"###.## db", -10.5, "", "-10.50 db"},
        {"###.## db", -100.5, "", "%-100.50 db"},
        {"###", 2.5, "", "  3"},
        {"###", 3.5, "", "  4"},
        {"###", 999.4, "", "999"},
        {"###", 999.6, "", "%1000"},
        {"F/B Region  ###\x1a"
         "180",
         90.0, "",
         "F/B Region   90\x1a"
         "180"},
        {"&   ##.### ####.#", 1.0, "EX", "EX    1.000 "},
        {"Gain & ##.# dB", 7.25, "dBi", "Gain dBi  7.3 dB"},
        {"##.##", -0.001, "", " 0.00"},
        {"no number here", 5.0, "", "no number here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(formatPicture(c.picture, c.value, c.text), c.expected);
    }
}

TEST(Picture, SeveralFieldsTakeTheirValuesInOrder) {
    // Numbers and texts are two separate lists: each # field takes the next number and each & the
    // next text, whatever their order in the picture.
    EXPECT_EQ(formatPicture("##  #####.#### ####.####&", {3.0, -1.25, 2.0}, {"\""}),
              " 3     -1.2500    2.0000\"");
    // Output stops at the first field left without a value.
    EXPECT_EQ(formatPicture("## x ## y", {1.0}), " 1 x ");
    EXPECT_EQ(formatPictureText("Name: &.", "OUT.YAG"), "Name: OUT.YAG.");
}

TEST(Picture, FixedAndPrintForms) {
    // Unlike a picture field, this form keeps the zero before the point, also for negatives. It
    // too drops the minus when the digits all round to zero.
    EXPECT_EQ(formatFixed(14.15, 3), "14.150");
    EXPECT_EQ(formatFixed(0.5, 3), "0.500");
    EXPECT_EQ(formatFixed(-0.5, 3), "-0.500");
    EXPECT_EQ(formatFixed(-0.0001, 3), "0.000");
    EXPECT_EQ(formatNumberField(3.14159, 6, 2), "  3.14");

    struct Case {
        float value;
        const char* expected;
    };
    // A positive number gets a space where the minus would stand, and every number ends in a
    // space. The zero before the point is left out. Seven digits are kept: 1234567 still prints
    // whole, while 12345678 needs eight and becomes 1.234568E+07. Small values switch to an
    // exponent only when the plain form would lose digits, so 0.001 stays as .001.
    const Case cases[] = {
        {0.3333333f, " .3333333 "},
        {10.0f, " 10 "},
        {-1.0f, "-1 "},
        {0.0f, " 0 "},
        {18.0f, " 18 "},
        {1.5f, " 1.5 "},
        {-0.25f, "-.25 "},
        {4.01e-08f, " 4.01E-08 "},
        {1234567.0f, " 1234567 "},
        {12345678.0f, " 1.234568E+07 "},
        {0.001f, " .001 "},
        {230.0f, " 230 "},
        {0.6666667f, " .6666667 "},
        {1.0f / 3.0f, " .3333333 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatPrintNumber(c.value), c.expected);
    }
}

} // namespace
} // namespace qv
