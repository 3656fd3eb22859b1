// The colour scheme: installing a palette, the chooser's selection and colour
// stepping, saving and leaving, the flash, and the chooser's box.

#include "graphics/colour_scheme.h"

#include "graphics/colour_order.h"
#include "screen_text.h"

#include <gtest/gtest.h>

#include <set>

namespace qv {
namespace {

// Arrow keys arrive as 1000 plus the PC scan code, so up (72) is 1072 and cannot be mistaken for a
// character code such as Esc's 27.
constexpr int kUp = 1072, kDown = 1080, kLeft = 1075, kRight = 1077, kEsc = 27;

TEST(ColourScheme, InstallSetsOnlyUsedAttributes) {
    Display d;
    d.setMode(VideoMode::Ega);
    // A recognisable colour, 40 + a, goes into each attribute first, so one that installPalette
    // leaves alone shows up: attribute 8 must still read 48 afterwards.
    for (int a = 0; a < 16; ++a)
        d.setPalette(a, 40 + a);
    const ColorScheme scheme;
    const Palette& plot = scheme[PaletteKind::Plot];
    installPalette(d, plot);
    for (int a = 0; a < 16; ++a)
        EXPECT_EQ(d.paletteEntry(a), a < 8 ? plot.colours[static_cast<std::size_t>(a)] : 40 + a) << a;
}

TEST(ColourScheme, SchemeColoursRoundTripKeepsSelection) {
    ColorScheme scheme;
    scheme[PaletteKind::Main].selectedItem = 5;
    auto tables = schemeColours(scheme);
    // Index 1 is the Main palette. The edit reaches the scheme only through setSchemeColours,
    // which has to replace the colours without resetting selectedItem.
    tables[1][5] = 12;
    setSchemeColours(scheme, tables);
    EXPECT_EQ(scheme[PaletteKind::Main].colours[5], 12);
    EXPECT_EQ(scheme[PaletteKind::Main].selectedItem, 5);
    EXPECT_EQ(schemeColours(scheme), tables);
}

TEST(ColourScheme, SelectionSkipsUnusedAttributes) {
    struct Case {
        PaletteKind palette;
        int start;
        int key;
        std::vector<int> items; // selected after each press
    };
    // Plot uses attributes 0 to 7, so right from 7 wraps to 0. Graph leaves out 9 to 14, so right
    // from 8 lands on 15.
    const Case cases[] = {
        {PaletteKind::Plot, 0, kRight, {1, 2, 3, 4, 5, 6, 7, 0, 1}},
        {PaletteKind::Plot, 0, kLeft, {7, 6}},
        {PaletteKind::Graph, 7, kRight, {8, 15, 0}},
        {PaletteKind::Graph, 0, kLeft, {15, 8, 7}},
        {PaletteKind::Main, 15, kRight, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.palette) * 100 + c.start);
        ColorScheme scheme;
        Palette& p = scheme[c.palette];
        p.selectedItem = static_cast<std::int16_t>(c.start);
        ColourChooser chooser = startColourChooser(p);
        ASSERT_EQ(chooser.item, c.start);
        for (int expected : c.items) {
            EXPECT_EQ(chooserKey(p, chooser, c.key), ChooserResult::ItemChanged);
            EXPECT_EQ(chooser.item, expected);
            // The position has to follow the newly chosen item's colour, or the next up or down
            // press would step from the previous item's place in the order.
            EXPECT_EQ(kColourOrder[static_cast<std::size_t>(chooser.position)],
                      p.colours[static_cast<std::size_t>(expected)]);
        }
    }
}

TEST(ColourScheme, UpAndDownStepThroughTheColourOrder) {
    ColorScheme scheme;
    Palette& p = scheme[PaletteKind::Graph];
    p.selectedItem = 7; // colour 63, the last of the order
    ColourChooser chooser = startColourChooser(p);
    EXPECT_EQ(chooser.position, 63);
    EXPECT_EQ(chooserKey(p, chooser, kUp), ChooserResult::ColourChanged);
    EXPECT_EQ(p.colours[7], 0);
    EXPECT_EQ(chooser.position, 0);
    EXPECT_EQ(chooserKey(p, chooser, kDown), ChooserResult::ColourChanged);
    EXPECT_EQ(p.colours[7], 63);
    chooserKey(p, chooser, kDown);
    EXPECT_EQ(p.colours[7], 7); // the order runs ..., 24, 7, 63

    // 64 steps up visit every colour once and come back.
    std::set<int> seen;
    // Starting from 7, the steps give 63, 0 and so on, and the 64th returns to 7. A skipped or
    // repeated colour would leave the set short of 64.
    for (int i = 0; i < 64; ++i) {
        chooserKey(p, chooser, kUp);
        seen.insert(p.colours[7]);
    }
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(p.colours[7], 7);
    EXPECT_EQ(p.colours[6], 7); // other attributes untouched
}

TEST(ColourScheme, SaveAndExitRememberTheItemOtherKeysAreIgnored) {
    for (int key : {int{'s'}, int{'S'}, kEsc}) {
        SCOPED_TRACE(key);
        ColorScheme scheme;
        Palette& p = scheme[PaletteKind::Browser];
        ColourChooser chooser = startColourChooser(p);
        chooserKey(p, chooser, kRight);
        chooserKey(p, chooser, kRight);
        // The two right presses have moved chooser.item to 2 but not the palette's selectedItem,
        // which stays 0 until the save or exit key writes it back.
        const Palette before = p;
        for (int other : {13, int{'x'}, 32, 1063, 1071})
            EXPECT_EQ(chooserKey(p, chooser, other), ChooserResult::Ignored);
        EXPECT_EQ(p.colours, before.colours);
        EXPECT_EQ(p.selectedItem, 0);
        EXPECT_EQ(chooserKey(p, chooser, key), key == kEsc ? ChooserResult::Exit : ChooserResult::Save);
        EXPECT_EQ(p.selectedItem, 2);
        EXPECT_EQ(startColourChooser(p).item, 2); // the next opening starts there
    }
}

TEST(ColourScheme, PalettesWithUnusedOrNoUsedAttributes) {
    ColorScheme scheme;
    Palette& plot = scheme[PaletteKind::Plot];
    plot.selectedItem = 11; // unused: the chooser starts on the next used one
    // The search goes up from 11 and wraps past 15 to 0, because Plot uses none of 12 to 15.
    EXPECT_EQ(startColourChooser(plot).item, 0);

    Palette none;
    // -1 marks an attribute as unused. With all of them unused the search for another item finds
    // nothing and must still end.
    none.colours.fill(-1);
    none.selectedItem = 3;
    ColourChooser chooser = startColourChooser(none);
    for (int key : {kRight, kLeft, kUp, kDown})
        EXPECT_EQ(chooserKey(none, chooser, key), ChooserResult::Ignored);
    EXPECT_EQ(none.colours[3], -1);
    EXPECT_EQ(chooserKey(none, chooser, kEsc), ChooserResult::Exit);
}

TEST(ColourScheme, FlashShowsTheBackgroundOrItsComplement) {
    // A colour that differs from the background flashes to the background; one equal to it flashes
    // to its value XOR 56, so 8 gives 48.
    EXPECT_EQ(flashColour(36, 0), 0);
    EXPECT_EQ(flashColour(0, 0), 56);
    EXPECT_EQ(flashColour(8, 8), 48);

    struct Case {
        int background; // the palette's attribute 0, -1 to take the display's
        int item, own;
        int flash;
    };
    const Case cases[] = {{0, 5, 36, 0}, {0, 3, 0, 56}, {-1, 5, 36, 9}, {-1, 4, 9, 9 ^ 56}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item * 100 + c.own);
        Display d;
        d.setMode(VideoMode::Ega);
        // This is the background where the palette's attribute 0 is -1, since installPalette then
        // leaves it alone: an own colour of 9 flashes to 9 ^ 56 = 49.
        d.setPalette(0, 9);
        Palette p;
        p.colours.fill(-1);
        p.colours[0] = c.background;
        p.colours[static_cast<std::size_t>(c.item)] = c.own;
        installPalette(d, p);
        std::vector<int> seen; // the attribute's colour at each tick wait
        flashAttribute(d, p, c.item, [&] { seen.push_back(d.paletteEntry(c.item)); });
        EXPECT_EQ(seen, (std::vector<int>{c.own, c.flash}));
        EXPECT_EQ(d.paletteEntry(c.item), c.own);
    }
}

TEST(ColourScheme, ChooserBoxAtTheCursorInTheCurrentColour) {
    const std::vector<std::string> lines = colourChooserBoxLines();
    // Each line is 21 bytes for 21 cells, so frame and arrows are single-byte codes here, while
    // the text read back below is UTF-8.
    ASSERT_EQ(lines.size(), 6u);
    for (const std::string& line : lines)
        EXPECT_EQ(line.size(), 21u);

    Display d;
    d.setMode(VideoMode::Ega);
    d.setCursor(Cell{13, 60});
    d.setColour(14);
    drawColourChooserBox(d);
    const char* expected[] = {"┌───────────────────┐", "│ ← →  Select Item  │", "│ ↑ ↓  Change Color │",
                              "│  S   Save Colors  │", "│ Esc  Exit Color   │", "└───────────────────┘"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(textAt(d, 13 + i, 60, 21), expected[i]);
    EXPECT_EQ(textAt(d, 19, 60, 21), std::string(21, ' '));
    // Cells are 8 by 14 pixels, so column 60 starts at x = 472 and row 14 at y = 182; the probe is
    // at 475, 187.
    EXPECT_EQ(d.pointAt(Pixel{59 * 8 + 3, 13 * 14 + 5}), 14); // the left bar of the second line
}

} // namespace
} // namespace qv
