// Drawing primitives of the framebuffer against small golden pixel patterns,
// and the text cells with their read-back.

#include "platform/cp437.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace qv {
namespace {

// One pixel row of the draw page as '#' (set) and '.' (0), from x0 for n pixels.
std::string rowPattern(const Display& d, int y, int x0, int n) {
    std::string s;
    for (int x = x0; x < x0 + n; ++x)
        s += d.pointAt(Pixel{x, y}) > 0 ? '#' : '.';
    return s;
}

// Counts over the whole draw page whatever the clip is, so a test can also show that nothing was
// drawn outside the expected pixels.
int countSet(const Display& d) {
    int n = 0;
    for (auto v : d.drawPixels())
        n += v != 0;
    return n;
}

Display egaDisplay() {
    Display d;
    d.setMode(VideoMode::Ega);
    return d;
}

TEST(DisplayModes, SizesPagesAndCells) {
    struct Case {
        VideoMode mode;
        int width, height, pages, rows, cellW, cellH;
    };
    // Rows times cell height gives the page height, as in 43 * 8 = 344, except for Hercules: 25 *
    // 14 = 350 is two lines more than its 348, so the last text row is cut short. Its 9-pixel
    // cells make 80 columns out of 720 pixels.
    const Case cases[] = {
        {VideoMode::Ega, 640, 350, 2, 25, 8, 14},     {VideoMode::Hercules, 720, 348, 2, 25, 9, 14},
        {VideoMode::EgaMono, 640, 350, 2, 25, 8, 14}, {VideoMode::Cga, 640, 200, 1, 25, 8, 8},
        {VideoMode::Text25, 640, 350, 1, 25, 8, 14},  {VideoMode::Text43, 640, 344, 1, 43, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Display d;
        d.setMode(c.mode);
        EXPECT_EQ(d.width(), c.width);
        EXPECT_EQ(d.height(), c.height);
        EXPECT_EQ(d.pageCount(), c.pages);
        EXPECT_EQ(d.textRows(), c.rows);
        EXPECT_EQ(d.cellWidth(), c.cellW);
        EXPECT_EQ(d.cellHeight(), c.cellH);
        EXPECT_EQ(d.shownPixels().size(), static_cast<std::size_t>(c.width * c.height));
        EXPECT_EQ(d.readBackText().size(), static_cast<std::size_t>(c.rows));
    }
}

TEST(DisplayLines, DashPatternsStartAtTheMostSignificantBit) {
    struct Case {
        std::uint16_t dash;
        const char* expected; // 20 pixels from x = 0
    };
    // Bit 15 of the pattern belongs to the first pixel. In 0xF000 the top four bits are set, so
    // pixels 0 to 3 are lit, 4 to 15 are gaps, and the pattern starts over at pixel 16.
    const Case cases[] = {
        {DashSolid, "####################"},
        {DashSparse, "..#...#...#...#...#."},
        {DashDotted, ".#.#.#.#.#.#.#.#.#.#"},
        {0xF000, "####............####"}, // the pattern repeats after 16 pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Display d = egaDisplay();
        d.line(Pixel{0, 5}, Pixel{19, 5}, 7, c.dash);
        EXPECT_EQ(rowPattern(d, 5, 0, 20), c.expected);
        // The count over the page shows that no pixel landed on another row or beyond the 20
        // examined.
        EXPECT_EQ(countSet(d), std::count(c.expected, c.expected + 20, '#'));
    }
}

TEST(DisplayLines, DashedLineLeavesTheGapsUntouched) {
    Display d = egaDisplay();
    // The ground is filled with colour 4 first; on an empty page a gap painted with 0 would look
    // the same as a gap left alone.
    d.fillRectangle(Pixel{0, 0}, Pixel{15, 0}, 4);
    d.line(Pixel{0, 0}, Pixel{15, 0}, 1, DashSparse);
    EXPECT_EQ(d.pointAt(Pixel{0, 0}), 4);
    EXPECT_EQ(d.pointAt(Pixel{2, 0}), 1);
    EXPECT_EQ(d.pointAt(Pixel{3, 0}), 4);
}

TEST(DisplayLines, DiagonalsAndReversedEndpointsHitTheSamePixels) {
    Display a = egaDisplay(), b = egaDisplay();
    a.line(Pixel{2, 1}, Pixel{12, 5}, 3);
    b.line(Pixel{12, 5}, Pixel{2, 1}, 3);
    // The line spans 10 pixels across and 4 down, and both ends are drawn, which makes 11.
    EXPECT_EQ(countSet(a), 11); // one pixel per step along the longer axis
    EXPECT_EQ(a.drawPixels(), b.drawPixels());
    EXPECT_EQ(a.pointAt(Pixel{2, 1}), 3);
    EXPECT_EQ(a.pointAt(Pixel{12, 5}), 3);
}

TEST(DisplayLines, RectangleOutlineAndFill) {
    Display d = egaDisplay();
    // Both corners belong to the rectangle, so x from 1 to 6 gives six pixels.
    d.rectangle(Pixel{1, 1}, Pixel{6, 4}, 2);
    EXPECT_EQ(rowPattern(d, 0, 0, 8), "........");
    EXPECT_EQ(rowPattern(d, 1, 0, 8), ".######.");
    EXPECT_EQ(rowPattern(d, 2, 0, 8), ".#....#.");
    EXPECT_EQ(rowPattern(d, 4, 0, 8), ".######.");
    d.fillRectangle(Pixel{6, 4}, Pixel{1, 1}, 5); // corners in either order
    EXPECT_EQ(rowPattern(d, 2, 0, 8), ".######.");
    EXPECT_EQ(d.pointAt(Pixel{3, 3}), 5);
}

TEST(DisplayClip, PixelCoordinatesAreRelativeToTheViewAndClipped) {
    Display d = egaDisplay();
    // The edges are inclusive: 100 to 109 and 50 to 59 make a view of 10 by 10 pixels.
    d.setClip(PixelRect{100, 50, 109, 59});
    d.point(Pixel{0, 0}, 9);
    // Drawing counts from the view's corner, while pointAt reads positions on the page, so (0, 0)
    // in the view is found at (100, 50).
    EXPECT_EQ(d.pointAt(Pixel{100, 50}), 9);
    d.line(Pixel{-20, 5}, Pixel{40, 5}, 9);
    // Relative x from -20 to 40 is 80 to 140 on the page, of which only 100 to 109 lies in the
    // view.
    EXPECT_EQ(rowPattern(d, 55, 98, 14), "..##########..");
    d.fillRectangle(Pixel{-100, -100}, Pixel{1000, 1000}, 1);
    // Exactly the 100 pixels of the view are set, so the oversized fill touched nothing around it.
    EXPECT_EQ(countSet(d), 100);
    d.clearClip(0);
    EXPECT_EQ(countSet(d), 0);
    // The view stays in force after clearClip; this call brings the origin back to the page's
    // corner.
    d.resetClip();
    d.point(Pixel{0, 0}, 9);
    EXPECT_EQ(d.pointAt(Pixel{0, 0}), 9);
}

TEST(DisplayClip, WorldWindowMapsOntoTheViewWithYUpwards) {
    Display d = egaDisplay();
    d.setClip(PixelRect{10, 20, 19, 29});
    d.setWorld(World{0, 0}, World{1, 1});
    d.point(World{0, 0}, 1);
    d.point(World{1, 1}, 2);
    EXPECT_EQ(d.pointAt(Pixel{10, 29}), 1); // lower left
    EXPECT_EQ(d.pointAt(Pixel{19, 20}), 2); // upper right
    // The unit width covers the 9 steps from pixel 10 to 19, so 0.5 maps to 10 + 4.5 = 14.5, which
    // is rounded to 15.
    EXPECT_EQ(d.mapWorld(World{0.5, 0.5}).x, 15);
    // A line beyond the window is cut at the view's edges.
    d.line(World{-1, 1}, World{2, 1}, 3);
    EXPECT_EQ(rowPattern(d, 20, 8, 14), "..##########..");
    d.point(World{2, 0.5}, 4);
    // World x = 2 maps to 10 + 2 * 9 = 28, which is on the page but outside the view, so the point
    // must not appear.
    EXPECT_EQ(d.pointAt(Pixel{28, 25}), 0);

    Display down = egaDisplay();
    down.setClip(PixelRect{10, 20, 19, 29});
    // The third argument turns the y axis over: y = 0 now lies at the top edge of the view.
    down.setWorld(World{0, 0}, World{1, 1}, true);
    down.point(World{0, 0}, 1);
    EXPECT_EQ(down.pointAt(Pixel{10, 20}), 1);
}

TEST(DisplayClip, HugeAndNonFiniteCoordinatesAreHandled) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Display d = egaDisplay();
    d.setClip(PixelRect{10, 20, 19, 29});
    d.setWorld(World{0, 0}, World{1, 1});
    // Mapped to pixels, these ends are around 9e12, far beyond a 32-bit int, so the line has to be
    // cut before its coordinates become integers.
    d.line(World{-1e12, 1}, World{1e12, 1}, 3); // still a horizontal line across the view
    EXPECT_EQ(rowPattern(d, 20, 10, 10), "##########");
    const int before = countSet(d);
    // A line, point or rectangle with a NaN or infinite coordinate is dropped whole. The count
    // taken just before shows that none of these four calls sets a pixel.
    d.line(World{nan, 0}, World{1, 1}, 3);
    d.line(World{0, 0}, World{inf, 1}, 3);
    d.point(World{nan, nan}, 3);
    d.fillRectangle(World{0, 0}, World{nan, 1}, 3);
    // A window without width would mean dividing by zero in the mapping.
    d.setWorld(World{0, 0}, World{0, 1}); // zero width: ignored, the old window stays
    d.point(World{1, 0}, 5);
    // The one new pixel is the point just drawn. It lands in the lower right corner, (19, 29),
    // which shows that the earlier window still applies.
    EXPECT_EQ(countSet(d), before + 1);
    EXPECT_EQ(d.pointAt(Pixel{19, 29}), 5);
}

TEST(DisplayImages, SaveRestoreInvertAndXor) {
    Display d = egaDisplay();
    d.fillRectangle(Pixel{0, 0}, Pixel{3, 1}, 6);
    d.point(Pixel{1, 1}, 9);
    // The rectangle includes its right and bottom edges, so 0 to 3 by 0 to 1 gives an image of 4
    // by 2.
    const PixelImage saved = d.getImage(PixelRect{0, 0, 3, 1});
    ASSERT_EQ(saved.width, 4);
    ASSERT_EQ(saved.height, 2);
    d.fillRectangle(Pixel{0, 0}, Pixel{10, 10}, 2); // a box covers it
    d.putImage(Pixel{0, 0}, saved);
    EXPECT_EQ(d.pointAt(Pixel{0, 0}), 6);
    EXPECT_EQ(d.pointAt(Pixel{1, 1}), 9);
    EXPECT_EQ(d.pointAt(Pixel{4, 0}), 2); // outside the image: unchanged

    d.putImage(Pixel{0, 0}, saved, PutMode::Invert);
    // Inverting flips all four colour bits: 6 becomes 9 and 9 becomes 6.
    EXPECT_EQ(d.pointAt(Pixel{0, 0}), 6 ^ 15);
    EXPECT_EQ(d.pointAt(Pixel{1, 1}), 9 ^ 15);
    d.putImage(Pixel{0, 0}, saved, PutMode::Replace); // restores the cell exactly
    EXPECT_EQ(d.getImage(PixelRect{0, 0, 3, 1}).pixels, saved.pixels);

    // A value combined with itself by exclusive or gives 0, and 0 combined with the value gives it
    // back, so putting the image twice restores the screen.
    d.putImage(Pixel{0, 0}, saved, PutMode::Xor);
    EXPECT_EQ(d.pointAt(Pixel{0, 0}), 0);
    d.putImage(Pixel{0, 0}, saved, PutMode::Xor);
    EXPECT_EQ(d.getImage(PixelRect{0, 0, 3, 1}).pixels, saved.pixels);
}

TEST(DisplayImages, OffPageAndMalformedImages) {
    Display d = egaDisplay();
    // The last pixel of the 640 by 350 page. It becomes column 1, row 1 of the image taken around
    // the corner, index 1 * 4 + 1 = 5. The parts of the image off the page read as 0.
    d.point(Pixel{639, 349}, 7);
    const PixelImage corner = d.getImage(PixelRect{638, 348, 641, 351});
    ASSERT_EQ(corner.width, 4);
    EXPECT_EQ(corner.pixels[static_cast<std::size_t>(1 * 4 + 1)], 7);
    EXPECT_EQ(corner.pixels[static_cast<std::size_t>(3 * 4 + 3)], 0);
    // Shifted by -2, the lit pixel would land at (-1, -1) and is dropped. Page pixel (0, 0)
    // receives image pixel (2, 2), which came from off the page and is 0.
    d.putImage(Pixel{-2, -2}, corner); // partly off the page
    EXPECT_EQ(d.pointAt(Pixel{0, 0}), 0);
    PixelImage bad;
    // The size claims 100 pixels but only 3 are present, so copying by width and height would read
    // past the data. Such an image has to be ignored.
    bad.width = 10;
    bad.height = 10;
    bad.pixels.assign(3, 1);
    d.putImage(Pixel{0, 0}, bad);
    EXPECT_EQ(d.pointAt(Pixel{0, 0}), 0);
}

TEST(DisplayImages, InvertInTheTwoColourMode) {
    Display d;
    d.setMode(VideoMode::Hercules);
    d.point(Pixel{0, 0}, 8); // any colour but 0 lights a pixel
    EXPECT_EQ(d.pointAt(Pixel{0, 0}), 1);
    const PixelImage img = d.getImage(PixelRect{0, 0, 1, 0});
    // The image holds 1 and 0 and comes back as 0 and 1. Here only one bit may be flipped;
    // flipping four as in the colour modes would give 14 and 15, both lit.
    d.putImage(Pixel{0, 0}, img, PutMode::Invert);
    EXPECT_EQ(d.pointAt(Pixel{0, 0}), 0);
    EXPECT_EQ(d.pointAt(Pixel{1, 0}), 1);
}

TEST(DisplayPlanes, ReadPlaneSplitsAttributeBits) {
    // In each plane byte the leftmost pixel is the highest bit, so x = 0 gives 0x80 and x = 1
    // gives 0x40. x = 9 is the second pixel of the second byte. Colour 6 has bits 1 and 2 set and
    // so is missing from plane 0.
    Display d = egaDisplay();
    d.point(Pixel{0, 3}, 1);  // plane 0
    d.point(Pixel{1, 3}, 6);  // planes 1, 2
    d.point(Pixel{9, 3}, 15); // all planes, second byte
    const auto p0 = d.readPlane(3, 0), p1 = d.readPlane(3, 1), p3 = d.readPlane(3, 3);
    ASSERT_EQ(p0.size(), 80u);
    EXPECT_EQ(p0[0], 0x80);
    EXPECT_EQ(p1[0], 0x40);
    EXPECT_EQ(p0[1], 0x40);
    EXPECT_EQ(p3[0], 0x00);
    EXPECT_EQ(p3[1], 0x40);
    // A row below the page gives a blank row of the usual 80 bytes, not an empty vector.
    EXPECT_EQ(d.readPlane(400, 0), std::vector<std::uint8_t>(80, 0));

    Display h;
    h.setMode(VideoMode::Hercules);
    // One bit per pixel: 720 / 8 = 90 bytes, against 640 / 8 = 80 in EGA.
    EXPECT_EQ(h.readPlane(0, 0).size(), 90u);
}

TEST(DisplayPages, DrawingTheHiddenPageLeavesTheShownOneAlone) {
    Display d = egaDisplay();
    // Reading the flag also clears it, so this discards a change pending from the setup and the
    // next reading reflects the drawing alone.
    d.takeDirty();
    d.setDrawPage(1);
    d.fillRectangle(Pixel{0, 0}, Pixel{9, 9}, 4);
    EXPECT_FALSE(d.takeDirty());
    EXPECT_EQ(d.shownPixels()[0], 0);
    // Nothing is drawn here, but the visible picture changes, so switching the page has to set the
    // flag.
    d.setShowPage(1);
    EXPECT_TRUE(d.takeDirty());
    EXPECT_EQ(d.shownPixels()[0], 4);
    d.setDrawPage(5); // no such page: ignored
    EXPECT_EQ(d.drawPage(), 1);

    Display cga;
    cga.setMode(VideoMode::Cga);
    // CGA has a single page, number 0, so asking for page 1 changes nothing.
    cga.setDrawPage(1);
    EXPECT_EQ(cga.drawPage(), 0);
}

TEST(DisplayPalette, EgaColoursAndAttributes) {
    // The low three bits of an EGA colour add 0xAA to blue, green and red, the next three add
    // 0x55. 20 is binary 010100: red at 0xAA and green at 0x55, hence 0xAA5500. 56 has only the
    // upper three and gives dark grey.
    EXPECT_EQ(Display::egaColourRgb(0), 0x000000u);
    EXPECT_EQ(Display::egaColourRgb(1), 0x0000AAu);
    EXPECT_EQ(Display::egaColourRgb(7), 0xAAAAAAu);
    EXPECT_EQ(Display::egaColourRgb(20), 0xAA5500u); // brown
    EXPECT_EQ(Display::egaColourRgb(56), 0x555555u);
    EXPECT_EQ(Display::egaColourRgb(63), 0xFFFFFFu);

    Display d = egaDisplay();
    EXPECT_EQ(d.paletteEntry(6), 20);
    EXPECT_EQ(d.paletteEntry(15), 63);
    // An entry of -1 leaves that colour as it is, so attribute 1 keeps its default while 0 and 2
    // change.
    const int table[16] = {1, -1, 36, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    d.setPaletteAll(table);
    EXPECT_EQ(d.paletteEntry(0), 1);
    EXPECT_EQ(d.paletteEntry(1), 1);
    EXPECT_EQ(d.paletteEntry(2), 36);
    d.point(Pixel{0, 0}, 2);
    EXPECT_EQ(d.shownRgb()[0], Display::egaColourRgb(36));
    // This pixel was never drawn and holds attribute 0, yet it shows colour 1: the palette is
    // applied when the page is shown, not when it is drawn.
    EXPECT_EQ(d.shownRgb()[1], Display::egaColourRgb(1));
    d.setMode(VideoMode::Ega); // a mode change restores the default palette
    EXPECT_EQ(d.paletteEntry(0), 0);
}

TEST(DisplayPalette, MonochromeModesShowBlackGreyWhite) {
    Display m;
    m.setMode(VideoMode::EgaMono);
    m.point(Pixel{0, 0}, 1);
    m.point(Pixel{1, 0}, 3);
    m.point(Pixel{2, 0}, 8); // never invisible
    const auto rgb = m.shownRgb();
    EXPECT_EQ(rgb[0], 0xAAAAAAu);
    EXPECT_EQ(rgb[1], 0xFFFFFFu);
    EXPECT_EQ(rgb[2], 0xFFFFFFu);
    EXPECT_EQ(rgb[3], 0x000000u);
    // In a colour mode this would turn the background white.
    m.setPalette(0, 63); // the palette does not colour monochrome modes
    EXPECT_EQ(m.shownRgb()[3], 0x000000u);
}

// ---- text ----

TEST(DisplayText, ReadBackRoundTripInEveryMode) {
    // "Ω 180° ╔═╗ │" in code page 437.
    const std::string text = "Hello \xEA 180\xF8 \xC9\xCD\xBB \xB3 Yagi";
    const std::string utf8 = "Hello Ω 180° ╔═╗ │ Yagi";
    for (VideoMode mode : {VideoMode::Ega, VideoMode::Hercules, VideoMode::EgaMono, VideoMode::Cga,
                           VideoMode::Text25, VideoMode::Text43}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Display d;
        d.setMode(mode);
        d.writeText(Cell{3, 5}, text);
        d.writeText(Cell{d.textRows(), 1}, "Last row");
        const auto lines = d.readBackText();
        // Column 5 leaves 4 blanks in front, and the text is 23 characters long, which leaves 53
        // behind it. The 23 counts characters; the UTF-8 string has more bytes.
        EXPECT_EQ(lines[2], std::string(4, ' ') + utf8 + std::string(80 - 4 - 23, ' '));
        EXPECT_EQ(lines[static_cast<std::size_t>(d.textRows() - 1)].substr(0, 8), "Last row");
        EXPECT_EQ(lines[0], std::string(80, ' '));
    }
}

TEST(DisplayText, CellsAreOpaqueAndColoured) {
    Display d = egaDisplay();
    d.fillRectangle(Pixel{0, 0}, Pixel{639, 349}, 1);
    d.setColour(14);
    d.setBackground(4);
    // A blank still paints its whole 8 by 14 cell in the background colour, over the blue fill,
    // and stops at the cell's edge: pixel 8 keeps the fill.
    d.writeText(Cell{1, 1}, " ");
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(d.pointAt(Pixel{x, y}), 4);
    EXPECT_EQ(d.pointAt(Pixel{8, 0}), 1);
    d.writeText(Cell{2, 1}, "\xDB"); // full block: every pixel in the colour
    // Text row 2 starts at pixel row 14 and ends at 27, so these are two opposite corners of the
    // block.
    EXPECT_EQ(d.pointAt(Pixel{0, 14}), 14);
    EXPECT_EQ(d.pointAt(Pixel{7, 27}), 14);
}

TEST(DisplayText, CursorColumnsAndEdges) {
    Display d = egaDisplay();
    d.writeText(Cell{1, 78}, "ABCDE"); // past column 80 is dropped
    EXPECT_EQ(d.readBackText()[0].substr(77), "ABC");
    // The cursor also moves past the dropped characters: 78 + 5 = 83.
    EXPECT_EQ(d.cursor().col, 83);
    d.writeText(Cell{2, 1}, "one");
    d.writeText(" two"); // continues at the cursor
    EXPECT_EQ(d.readBackText()[1].substr(0, 7), "one two");
    d.writeText(Cell{0, 1}, "X"); // no such row
    d.writeText(Cell{26, 1}, "X");
    // The letters take columns -5 to 2, so "g" is the first to fall on column 1.
    d.writeText(Cell{3, -5}, "abcdefgh"); // the part left of column 1 is dropped
    EXPECT_EQ(d.readBackText()[2].substr(0, 2), "gh");
}

TEST(DisplayText, HerculesCellsRepeatTheEighthColumnForLineDrawing) {
    Display d;
    d.setMode(VideoMode::Hercules);
    d.writeText(Cell{1, 1}, "\xC4\xC4"); // horizontal line character: a continuous line
    d.writeText(Cell{2, 1}, "HH");
    int lineRow = -1;
    // Finds the pixel row of the stroke from the eighth column, so the test does not depend on
    // where the font puts it.
    for (int y = 0; y < 14 && lineRow < 0; ++y)
        if (d.pointAt(Pixel{7, y}) > 0) lineRow = y;
    ASSERT_GE(lineRow, 0);
    // Two cells are 18 pixels wide. A blank ninth column would leave gaps at x = 8 and x = 17.
    EXPECT_EQ(rowPattern(d, lineRow, 0, 18), std::string(18, '#'));
    for (int y = 14; y < 28; ++y)
        EXPECT_EQ(d.pointAt(Pixel{8, y}), 0) << y;     // ordinary letters keep a blank ninth column
    EXPECT_EQ(d.readBackText()[0].substr(0, 6), "──"); // three bytes each in UTF-8
    // Row 25 is cut to 12 of its 14 pixel rows, and still reads back.
    d.writeText(Cell{25, 1}, "Yagi 12");
    EXPECT_EQ(d.readBackText()[24].substr(0, 7), "Yagi 12");
}

TEST(DisplayText, InverseVideoAndUnrecognisableCells) {
    Display d;
    d.setMode(VideoMode::Text25);
    // Dark on light: the read-back has to recognise a character when the background is the lit
    // part of the cell.
    d.setColour(0);
    d.setBackground(7);
    d.writeText(Cell{1, 1}, "Menu");
    d.setColour(15);
    d.setBackground(0);
    d.writeText(Cell{1, 6}, "ok");
    // "k" stands in column 7, whose pixels start at 48. With three colours the cell has no clear
    // foreground and background, so it reads back as a blank.
    d.point(Pixel{6 * 8 + 1, 1}, 12); // a third colour in the "k" cell
    EXPECT_EQ(d.readBackText()[0].substr(0, 8), "Menu o  ");
}

TEST(DisplayText, ClosedBoxLeavesNoTrace) {
    Display d = egaDisplay();
    d.writeText(Cell{10, 10}, "Under the box");
    const std::vector<std::string> before = d.readBackText();
    const PixelRect area{8 * 6, 14 * 8, 8 * 30, 14 * 12};
    // The area has to be saved before the frame is drawn, as the box covers the text of row 10.
    const PixelImage saved = d.getImage(area);
    d.rectangle(Pixel{area.left, area.top}, Pixel{area.right, area.bottom}, 8);
    // The view leaves out the frame's own pixels, so clearing it empties the box and keeps the
    // border.
    d.setClip(PixelRect{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1});
    d.clearClip();
    d.writeText(Cell{10, 12}, "Save Design");
    // The text is found in row 10 of the page, so cell positions still count from the page's
    // corner while a view is set.
    EXPECT_NE(d.readBackText()[9].find("Save Design"), std::string::npos);
    // The saved area is given in page coordinates, while pixel positions count from the view as
    // long as one is set, so the view is dropped before the image goes back.
    d.resetClip();
    d.putImage(Pixel{area.left, area.top}, saved);
    EXPECT_EQ(d.readBackText(), before);
}

TEST(DisplayText, ClearScreenHomesTheCursor) {
    Display d = egaDisplay();
    d.writeText(Cell{5, 5}, "x");
    d.clearScreen();
    EXPECT_EQ(countSet(d), 0);
    EXPECT_EQ(d.cursor().row, 1);
    EXPECT_EQ(d.cursor().col, 1);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// The characters the screens are made of read back as themselves in every
// cell size (the fonts fold double box lines onto single ones, and the 8-line
// font draws some Greek letters as box corners; the generated table repairs both).
TEST(DisplayText, ScreenCharactersAreToldApartInEveryCellSize) {
    // Collects 94 printable characters, 40 box and block characters and 12 others, 146 in all. The
    // space is left out, since an unrecognised cell also reads back as one.
    std::vector<int> codes;
    for (int c = 0x21; c < 0x7F; ++c)
        codes.push_back(c);
    for (int c = 0xB3; c <= 0xDA; ++c)
        codes.push_back(c);
    for (int c : {24, 25, 26, 27, 175, 248, 234, 230, 196, 0xE2, 0xE1, 0xE0})
        codes.push_back(c);
    for (VideoMode mode : {VideoMode::Ega, VideoMode::Hercules, VideoMode::Cga}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Display d;
        d.setMode(mode);
        std::string expected;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            // The list is laid out 80 to a row, so code number 80 goes to row 2, column 1.
            const int row = 1 + static_cast<int>(i / 80), col = 1 + static_cast<int>(i % 80);
            d.writeText(Cell{row, col}, std::string(1, static_cast<char>(codes[i])));
        }
        const auto lines = d.readBackText();
        for (std::size_t i = 0; i < codes.size(); ++i) {
            // Walk to character i % 80 of its line (UTF-8: count lead bytes).
            const std::string& line = lines[i / 80];
            // A byte offset, not a column. Each pass moves past one lead byte and then over its
            // continuation bytes, whose top two bits are 10, so a three-byte box character counts
            // as one step.
            std::size_t at = 0;
            for (std::size_t n = 0; n < i % 80; ++n)
                do
                    ++at;
                while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80);
            // The expected text may be one to three bytes long, so the comparison takes just as
            // many bytes from the line.
            const std::string want = cp437ToUtf8(static_cast<std::uint8_t>(codes[i]));
            EXPECT_EQ(line.substr(at, want.size()), want) << "code " << codes[i];
        }
    }
}

} // namespace
} // namespace qv
