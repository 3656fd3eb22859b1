#pragma once
// The menu word printer: one menu word at the cursor with its command letter
// marked (colour 10 over the word's colour 9, an underline on monochrome
// screens, an inverted cell on the two-colour 200-line screen).

#include <string_view>

namespace qv {

class Display;
struct ScreenGeometry;

// Prints word at the cursor with the letter at letterPosition (1-based)
// marked.  Unless the word ends with a blank, the cursor then moves to the
// next row at leftColumn.
void printMenuWord(Display& display, const ScreenGeometry& screen, std::string_view word, int letterPosition,
                   int leftColumn);

} // namespace qv
