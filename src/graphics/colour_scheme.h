#pragma once
// The colour scheme: one palette per kind of screen, installed when that
// screen is shown on the colour display, and the colour chooser's logic
// (which attribute is selected and what a key does to it), its box and the
// flash that shows the newly selected attribute.  The chooser's key loop
// belongs to the screen that opens it: it draws the box, starts a
// ColourChooser, and feeds each key to chooserKey, acting on the result.

#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

// The four palettes in the order the settings file stores them.
enum class PaletteKind : int { Browser = 0, Main = 1, Plot = 2, Graph = 3 };

using PaletteColours = std::array<int, 16>;

struct Palette {
    std::int16_t selectedItem = 0; // the attribute last selected in the chooser; not saved
    // Per attribute the EGA colour 0..63, or -1: the screen does not use the
    // attribute (installing leaves it alone, the chooser skips it).
    PaletteColours colours{};
};

struct ColorScheme {
    std::array<Palette, 4> palettes{{
        {0, {8, 36, 27, 63, 63, 62, 7, 55, -1, -1, -1, -1, -1, -1, -1, -1}},
        {0, {8, 63, 54, 44, 18, 7, 39, 31, 11, 46, 52, 28, 38, 36, 55, 25}},
        {0, {0, 11, 54, 36, 7, 63, 27, 55, -1, -1, -1, -1, -1, -1, -1, -1}},
        {0, {0, 54, 58, 37, 25, 36, 7, 63, 63, -1, -1, -1, -1, -1, -1, 63}},
    }};

    Palette& operator[](PaletteKind k) { return palettes[static_cast<std::size_t>(k)]; }
    const Palette& operator[](PaletteKind k) const { return palettes[static_cast<std::size_t>(k)]; }
};

// The settings file's 4 x 16 numbers into the scheme (selected items kept)
// and back.
void setSchemeColours(ColorScheme& scheme, const std::array<PaletteColours, 4>& tables);
std::array<PaletteColours, 4> schemeColours(const ColorScheme& scheme);

// Sets every attribute whose colour is not -1.
void installPalette(Display& display, const Palette& palette);

// The position 0..63 of a colour in the chooser's colour order.
int colourOrderPosition(int colour);
// False for an attribute the palette's screen does not use (colour -1).
bool attributeUsed(const Palette& palette, int item);

// The chooser's state while its box is open.
struct ColourChooser {
    int item = 0;     // the selected attribute
    int position = 0; // its colour's position in the colour order
};

// Starts on the palette's selectedItem, or on the next used attribute when
// that one is unused.
ColourChooser startColourChooser(const Palette& palette);

enum class ChooserResult {
    Ignored,       // nothing changed
    ColourChanged, // the selected attribute has a new colour: set it on the display now
    ItemChanged,   // another attribute is selected: flash it
    Save,          // "S": save all settings, then leave (selectedItem is set)
    Exit,          // Esc: leave, the changes stay in effect (selectedItem is set)
};

// Up / Down step the selected attribute's colour through the colour order
// (wrapping), Right / Left select the next / previous used attribute
// (wrapping, skipping unused ones).  Keys are the key reader's codes.
ChooserResult chooserKey(Palette& palette, ColourChooser& chooser, int key);

// The colour an attribute flashes in: the background's (attribute 0's)
// colour, or that colour with bits 3..5 inverted when the attribute already
// shows the background colour.
int flashColour(int ownColour, int backgroundColour);
// Flashes the selected attribute: waits for a tick, shows it in its flash
// colour, waits for a tick, shows its own colour again.  waitForTick returns
// at the next clock tick.
void flashAttribute(Display& display, const Palette& palette, int item,
                    const std::function<void()>& waitForTick);

// The chooser's box: six lines of 21 characters with a single-line frame.
std::vector<std::string> colourChooserBoxLines();
// Draws the box from the cursor downwards in the cursor's column, in the
// current text colour (the caller places the cursor and sets the colour).
void drawColourChooserBox(Display& display);

} // namespace qv
