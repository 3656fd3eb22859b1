// The colour scheme and the colour chooser's logic.
//
// The chooser steps a colour through the fixed colour order (a path through
// the 64 EGA colours from black to white), so Up and Down move by a
// position in that order, not by colour number.  Attributes a screen does
// not use are -1 in its palette and are never selected; a palette read from
// the settings file may hold no used attribute at all, and then the
// selection keys do nothing.

#include "graphics/colour_scheme.h"

#include "graphics/colour_order.h"

#include <algorithm>

namespace qv {

namespace {

constexpr int kKeyEsc = 27;
constexpr int kKeyUp = 1072;
constexpr int kKeyDown = 1080;
constexpr int kKeyLeft = 1075;
constexpr int kKeyRight = 1077;

// The next used attribute from item in direction step (+1 or -1), item itself
// when it is the only one; -1 when none is used.
int nextUsedItem(const Palette& palette, int item, int step) {
    for (int i = 1; i <= 16; ++i) {
        const int candidate = ((item + step * i) % 16 + 16) % 16;
        if (attributeUsed(palette, candidate)) return candidate;
    }
    return -1;
}

} // namespace

void setSchemeColours(ColorScheme& scheme, const std::array<PaletteColours, 4>& tables) {
    for (std::size_t i = 0; i < 4; ++i)
        scheme.palettes[i].colours = tables[i];
}

std::array<PaletteColours, 4> schemeColours(const ColorScheme& scheme) {
    std::array<PaletteColours, 4> tables{};
    for (std::size_t i = 0; i < 4; ++i)
        tables[i] = scheme.palettes[i].colours;
    return tables;
}

void installPalette(Display& display, const Palette& palette) {
    int table[16] = {};
    std::copy(palette.colours.begin(), palette.colours.end(), std::begin(table));
    display.setPaletteAll(table);
}

int colourOrderPosition(int colour) {
    const auto it = std::find(kColourOrder.begin(), kColourOrder.end(), colour & 63);
    return it == kColourOrder.end() ? 0 : static_cast<int>(it - kColourOrder.begin());
}

bool attributeUsed(const Palette& palette, int item) {
    return item >= 0 && item < 16 && palette.colours[static_cast<std::size_t>(item)] >= 0;
}

ColourChooser startColourChooser(const Palette& palette) {
    ColourChooser chooser;
    chooser.item = std::clamp<int>(palette.selectedItem, 0, 15);
    if (!attributeUsed(palette, chooser.item)) {
        const int next = nextUsedItem(palette, chooser.item, 1);
        if (next >= 0) chooser.item = next;
    }
    chooser.position = colourOrderPosition(palette.colours[static_cast<std::size_t>(chooser.item)]);
    return chooser;
}

ChooserResult chooserKey(Palette& palette, ColourChooser& chooser, int key) {
    switch (key) {
    case kKeyUp:
    case kKeyDown: {
        if (!attributeUsed(palette, chooser.item)) return ChooserResult::Ignored;
        chooser.position = (chooser.position + (key == kKeyUp ? 1 : 63)) % 64;
        palette.colours[static_cast<std::size_t>(chooser.item)] =
            kColourOrder[static_cast<std::size_t>(chooser.position)];
        return ChooserResult::ColourChanged;
    }
    case kKeyRight:
    case kKeyLeft: {
        const int next = nextUsedItem(palette, chooser.item, key == kKeyRight ? 1 : -1);
        if (next < 0) return ChooserResult::Ignored;
        chooser.item = next;
        chooser.position = colourOrderPosition(palette.colours[static_cast<std::size_t>(next)]);
        return ChooserResult::ItemChanged;
    }
    case 's':
    case 'S':
        palette.selectedItem = static_cast<std::int16_t>(chooser.item);
        return ChooserResult::Save;
    case kKeyEsc:
        palette.selectedItem = static_cast<std::int16_t>(chooser.item);
        return ChooserResult::Exit;
    default:
        return ChooserResult::Ignored;
    }
}

int flashColour(int ownColour, int backgroundColour) {
    return ownColour == backgroundColour ? (backgroundColour ^ 56) : backgroundColour;
}

void flashAttribute(Display& display, const Palette& palette, int item,
                    const std::function<void()>& waitForTick) {
    if (!attributeUsed(palette, item)) return;
    const int own = palette.colours[static_cast<std::size_t>(item)] & 63;
    // Attribute 0 is the background; a palette that leaves it alone shows
    // whatever colour the display has there.
    const int background = palette.colours[0] >= 0 ? (palette.colours[0] & 63) : display.paletteEntry(0);
    waitForTick();
    display.setPalette(item, flashColour(own, background));
    waitForTick();
    display.setPalette(item, own);
}

std::vector<std::string> colourChooserBoxLines() {
    const std::string bar = "\xB3";
    const std::string rule(19, '\xC4');
    return {
        "\xDA" + rule + "\xBF",
        bar + " \x1B \x1A" + "  Select Item  " + bar,
        bar + " \x18 \x19" + "  Change Color " + bar,
        bar + "  S   Save Colors  " + bar,
        bar + " Esc  Exit Color   " + bar,
        "\xC0" + rule + "\xD9",
    };
}

void drawColourChooserBox(Display& display) {
    const Cell at = display.cursor();
    int row = at.row;
    for (const std::string& line : colourChooserBoxLines())
        display.writeText(Cell{row++, at.col}, line);
}

} // namespace qv
