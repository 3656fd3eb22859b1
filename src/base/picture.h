#pragma once
// Number pictures, as every screen and text file of the program formats its
// numbers.
//
// A picture such as "Low   ####.### MHz" holds one numeric field: a run of
// "#" with at most one "." among them.  The value is right-aligned in the
// field, rounded to as many decimals as there are "#" after the ".", a minus
// sign takes one digit position, and a value too wide for the field is shown
// as "%" followed by all its digits.  An "&" stands for the text argument.
// Every other character is copied unchanged.

#include <initializer_list>
#include <string>
#include <string_view>

namespace qv {

// Formats value into the first numeric field of picture and text into its "&"
// positions.  A picture without a numeric field ignores the value.
std::string formatPicture(std::string_view picture, double value, std::string_view text = {});
// The same for a screen field: a number too wide for the field shows its
// overflow form cut to the field ("%" and the leading digits), so that it
// never runs into the field beside it.
std::string formatPictureInField(std::string_view picture, double value, std::string_view text = {});
// A picture holding only text ("&"): no number.
std::string formatPictureText(std::string_view picture, std::string_view text);
// Several numeric fields ("##  #####.#### ####.####&"): each field takes the
// next value and each "&" the next text (empty when the texts run out).  Output
// stops at the first numeric field left without a value.
std::string formatPicture(std::string_view picture, std::initializer_list<double> values,
                          std::initializer_list<std::string_view> texts = {});

// The numeric field alone: right-aligned in width characters with the given
// decimals ("%" form when it does not fit).
std::string formatNumberField(double value, int width, int decimals);

// The numeric field cut to width in the same way.
std::string formatNumberInField(double value, int width, int decimals);

// Fixed-point with the given decimals, at least one digit before the point,
// a leading "-" when negative, no fill ("14.150", "-0.500").
std::string formatFixed(double value, int decimals);

// A single-precision number in the settings file's form: a leading
// blank or "-", up to 7 significant digits, no zero before the point, no
// trailing zeros, exponent form for very large or small values, and a
// trailing blank (" .3333333 ", " 10 ", "-1.5 ", " 4.01E-08 ").
std::string formatPrintNumber(float value);

} // namespace qv
