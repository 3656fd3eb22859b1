// Screen printing: golden printer streams of small fixed screens, decoders
// that turn every ESC/P and PCL variant back into dots and compare them with
// the screen, the PINS setting, and the print itself with its PNG copy.

#include "graphics/screen_print.h"

#include "platform/headless/headless_platform.h"
#include "platform/png_image.h"
#include "support/working_directory.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Printer codes written with "^" for ESC: codes("^E^*rB").
std::string codes(std::string_view text) {
    std::string out(text);
    // A caret in the text becomes ESC wherever it stands, so a literal "^" cannot be written
    // through this helper; the other bytes pass through unchanged.
    std::replace(out.begin(), out.end(), '^', '\x1b');
    return out;
}

// A few lines and boxes in colours that live in single planes (2 is plane 1
// only, 8 plane 3 only), dots in the corners and at the last rows, and
// optionally text.  The page that is not shown holds a different picture.
void drawScreen(Display& d, VideoMode mode, bool withText) {
    // The mode has to be set before the size is read, because the coordinates below are worked out
    // from the width and height of that mode.
    d.setMode(mode);
    const int w = d.width();
    const int h = d.height();
    d.line(Pixel{0, 0}, Pixel{w - 1, h - 1}, 2);
    d.rectangle(Pixel{0, 0}, Pixel{w - 1, h - 1}, 8);
    d.line(Pixel{17, 3}, Pixel{17, h - 4}, 1, DashDotted);
    d.line(Pixel{40, h - 2}, Pixel{w - 41, h - 2}, 4, DashSparse);
    d.fillRectangle(Pixel{300, 100}, Pixel{340, 141}, 4);
    d.point(Pixel{w - 2, 1}, 15);
    d.point(Pixel{1, h - 2}, 15);
    d.point(Pixel{8, 7}, 3);
    d.point(Pixel{8, 8}, 3);
    if (withText) {
        d.setColour(14);
        d.writeText(Cell{2, 3}, "QV screen print \xdb\xb0");
        d.setColour(9);
        d.writeText(Cell{d.textRows(), 60}, "Yagi 12");
    }
    // Page 1 is filled with colour 7, so a print taken from the wrong page would differ almost
    // everywhere. The draw page goes back to 0 afterwards, so that later drawing lands on the
    // first page again.
    if (d.pageCount() > 1) {
        d.setDrawPage(1);
        d.fillRectangle(Pixel{0, 0}, Pixel{w - 1, h - 1}, 7);
        d.setDrawPage(0);
    }
}

// Whether the printer should put a dot at (x, y) of the printed picture: a
// shown pixel that is not colour 0; the 200-line screen is printed 350 rows
// high, seven printed rows for four screen rows.
struct ScreenDots {
    // Keeps a reference to the display instead of a copy, so the display must outlive this object,
    // and drawing done after construction changes the answers.
    explicit ScreenDots(const Display& d) : display(d) {}
    int width() const { return display.width(); }
    int height() const { return display.mode() == VideoMode::Cga ? 350 : display.height(); }
    bool operator()(int x, int y) const {
        // Callers rely on positions outside the picture being blank. The last band of a dot-matrix
        // print may reach below the bottom row, and the laser comparison asks for columns -1 and
        // width().
        if (x < 0 || y < 0 || x >= width() || y >= height()) {
            return false;
        }
        // Integer division does the stretching: printed rows 0 to 6 come from screen rows 0, 0, 1,
        // 1, 2, 2, 3, and row 7 starts the next group at screen row 4. The last printed row, 349,
        // gives 69800 / 350 = 199.
        const int row = display.mode() == VideoMode::Cga ? y * 200 / 350 : y;
        return display.shownPixels()[static_cast<std::size_t>(row * width() + x)] != 0;
    }
    const Display& display;
};

// Takes the whole path from screen to printer bytes: display to raster, PINS text to printer type,
// then both to the stream. A display without a raster records a failure and yields an empty
// string, so the calling test goes on and fails in its own comparison too.
std::string printBytes(const Display& d, std::string_view pins, const ScreenPrintOptions& options) {
    const std::optional<PrintRaster> raster = printRaster(d);
    if (!raster) {
        ADD_FAILURE() << "no raster";
        return {};
    }
    return screenPrintBytes(*raster, printerTypeFromPins(pins), options);
}

// Unpacks a whole gzip file into memory. A file that cannot be opened gives an empty string, which
// the golden test then reports as a mismatch with 0 bytes expected.
std::string readGzip(const fs::path& path) {
    std::string out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) {
        return out;
    }
    char buffer[8192];
    int n = 0;
    // gzread returns 0 at the end of the data and a negative number on an error; both end the
    // loop, and the bytes collected so far are returned.
    while ((n = gzread(f, buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    gzclose(f);
    return out;
}

// Compares complete streams byte for byte, so a change in set-up codes, spacing or padding shows
// here even if the dots stay the same.
TEST(ScreenPrint, GoldenPrinterStreams) {
    struct Case {
        VideoMode mode;
        const char* pins;
        // The initialiser order is squeeze, frame, heading. Empty braces take the defaults.
        ScreenPrintOptions options;
        const char* golden;
    };
    const Case cases[] = {
        {VideoMode::Ega, "", {}, "9pin-ega-framed.prn.gz"},
        {VideoMode::Hercules, "24", {false, true, codes("QV^E\r\n")}, "24pin-hercules-framed.prn.gz"},
        {VideoMode::Ega, "9alt", {}, "9alt-ega-framed.prn.gz"},
        {VideoMode::Ega, "HPLJ", {}, "pcl-portrait-ega.prn.gz"},
        {VideoMode::Hercules, "hplj l", {}, "pcl-landscape-hercules.prn.gz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        Display d;
        // Drawn without text, so the golden bytes do not depend on the shapes of the character
        // font.
        drawScreen(d, c.mode, false);
        const std::string bytes = printBytes(d, c.pins, c.options);
        const std::string expected =
            readGzip(fs::path(QV_SOURCE_DIR) / "tests" / "graphics" / "data" / c.golden);
        if (bytes != expected) {
            // What was printed, for a look and for a deliberate update of the golden file.
            const fs::path actual = fs::temp_directory_path() / (std::string(c.golden) + ".actual");
            // Written as gzip, the format in which the golden file is read, so the result can
            // replace it once the ".actual" suffix is dropped.
            gzFile f = gzopen(actual.c_str(), "wb9");
            gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
            gzclose(f);
            ADD_FAILURE() << bytes.size() << " bytes printed, " << expected.size()
                          << " expected; printed bytes in " << actual;
        }
    }
}

TEST(ScreenPrint, PinsSettingSelectsThePrinter) {
    struct Case {
        const char* pins;
        PrinterKind kind;
        LaserLayout layout;
    };
    // The table fixes how the text is matched. "24" must match in full, since "24X" falls back to
    // nine pins, while HPLJ needs only to be at the start, as "HPLJ4" shows. After HPLJ an L
    // selects landscape, with or without a space, and a B enlarges it in either order but has no
    // effect without the L.
    const Case cases[] = {
        {"", PrinterKind::NinePin, LaserLayout::Portrait},
        {"9", PrinterKind::NinePin, LaserLayout::Portrait},
        {"24", PrinterKind::TwentyFourPin, LaserLayout::Portrait},
        {"24X", PrinterKind::NinePin, LaserLayout::Portrait},
        {"9ALT", PrinterKind::NinePinAlternate, LaserLayout::Portrait},
        {"9alt", PrinterKind::NinePinAlternate, LaserLayout::Portrait},
        {"HPLJ", PrinterKind::Laser, LaserLayout::Portrait},
        {"hplj", PrinterKind::Laser, LaserLayout::Portrait},
        {"HPLJ4", PrinterKind::Laser, LaserLayout::Portrait},
        {"HPLJ L", PrinterKind::Laser, LaserLayout::Landscape},
        {"HPLJL", PrinterKind::Laser, LaserLayout::Landscape},
        {"hplj lb", PrinterKind::Laser, LaserLayout::LargeLandscape},
        {"HPLJ B L", PrinterKind::Laser, LaserLayout::LargeLandscape},
        {"HPLJ B", PrinterKind::Laser, LaserLayout::Portrait},
        {"LASER HPLJ", PrinterKind::NinePin, LaserLayout::Portrait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pins);
        const PrinterType type = printerTypeFromPins(c.pins);
        EXPECT_EQ(type.kind, c.kind);
        // The layout is compared for laser printers only; the values in the other rows of the
        // table are fillers.
        if (c.kind == PrinterKind::Laser) {
            EXPECT_EQ(type.layout, c.layout);
        }
    }
}

// An ESC/P stream as the printer reads it: the line spacing, then bit-image
// lines (or empty lines) up to the closing ESC "2".
struct EscPLine {
    char command = 0; // 'L', '*', or 0 for an empty line
    int density = -1; // the mode byte of ESC "*"
    std::vector<std::uint8_t> data;
};

struct EscPStream {
    // Stays -1 if the stream does not open with ESC "3" and a spacing byte.
    int lineSpacing = -1;
    std::vector<EscPLine> lines;
};

// Walks the stream once, using up one complete line per turn. On malformed input it records a
// failure and returns the lines decoded so far, so callers must compare the line count before they
// index into the result.
EscPStream decodeEscP(std::string_view s) {
    EscPStream out;
    std::size_t i = 0;
    // Reading past the end gives 0 instead of undefined behaviour, and the unsigned cast keeps
    // bytes above 127 from turning negative in the counts.
    const auto byteAt = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    if (s.substr(0, 2) != codes("^3") || s.size() < 3) {
        ADD_FAILURE() << "no line spacing at the start";
        return out;
    }
    out.lineSpacing = static_cast<int>(byteAt(2));
    i = 3;
    while (i < s.size()) {
        // The whole remainder is compared, so the closing code must be the last two bytes;
        // anything after it ends up as unknown bytes.
        if (s.substr(i) == codes("^2")) {
            return out;
        }
        EscPLine line;
        // CR LF means an empty line only where a line may begin. Inside graphics data the bytes 13
        // and 10 are ordinary dot columns, which is why data is skipped by its count and not by
        // searching for a line end.
        if (s.substr(i, 2) == "\r\n") {
            out.lines.push_back(line);
            i += 2;
            continue;
        }
        std::size_t count = 0;
        if (s.substr(i, 2) == codes("^L")) {
            line.command = 'L';
            // The column count comes low byte first: 820 columns are sent as 52 and 3, since 52 +
            // 3 * 256 = 820.
            count = byteAt(i + 2) + 256u * byteAt(i + 3);
            i += 4;
        } else if (s.substr(i, 2) == codes("^*")) {
            line.command = '*';
            line.density = static_cast<int>(byteAt(i + 2));
            // The mode byte comes before the count here, so the count sits one byte further on
            // than with ESC "L".
            count = byteAt(i + 3) + 256u * byteAt(i + 4);
            i += 5;
        } else {
            ADD_FAILURE() << "unknown bytes at " << i;
            return out;
        }
        // The length is tested first because a header cut short can leave i beyond the end, where
        // substr would throw.
        if (i + count + 2 > s.size() || s.substr(i + count, 2) != "\r\n") {
            ADD_FAILURE() << "line at " << i << " is not " << count << " bytes and CR LF";
            return out;
        }
        line.data.assign(s.begin() + static_cast<long>(i), s.begin() + static_cast<long>(i + count));
        out.lines.push_back(line);
        i += count + 2;
    }
    ADD_FAILURE() << "no closing ESC 2";
    return out;
}

// Which screen rows the eight pins of a band print (bit 7 first), for the
// three ways a band is built.
enum class Pins { Plain, SevenPins, AlternateTop };

// Gives the byte that column x of the band starting at screen row top should hold. Rows below the
// picture read as blank, so a partly filled last band needs no special case.
int expectedBandByte(const ScreenDots& dot, Pins pins, int x, int top) {
    const auto r = [&](int i) { return dot(x, top + i) ? 1 : 0; };
    switch (pins) {
    case Pins::Plain:
        break;
    case Pins::SevenPins:
        // Rows 3 and 4 share a pin, rows 5..7 move up one, the bottom pin is idle.
        return r(0) << 7 | r(1) << 6 | r(2) << 5 | (r(3) | r(4)) << 4 | r(5) << 3 | r(6) << 2 | r(7) << 1;
    // Bands built this way advance seven rows, so row 7 of one band is row 0 of the next. The
    // repeated row fires the top pin only where the row below it is also set: dots in screen rows
    // 7 and 8 give 1 in the first band and 128 + 64 = 192 in the second, while row 7 alone gives 1
    // and then 0.
    case Pins::AlternateTop:
        return (r(0) & r(1)) << 7 | r(1) << 6 | r(2) << 5 | r(3) << 4 | r(4) << 3 | r(5) << 2 | r(6) << 1 |
               r(7);
    }
    int value = 0;
    for (int i = 0; i < 8; ++i) {
        // The first row goes to the highest bit: dots in rows 0 and 7 alone give 128 + 1 = 129.
        value |= r(i) << (7 - i);
    }
    return value;
}

// Decodes the stream of each printer and mode combination, checks its layout line by line, then
// compares every screen column of every band with the display.
TEST(ScreenPrint, DotMatrixStreamsDecodeToTheScreen) {
    struct Case {
        VideoMode mode;
        const char* pins;
        bool squeeze, framed;
        char command;
        // The count covers padding, edges and picture together: 144 + 18 + 640 + 18 = 820 for the
        // nine-pin EGA print.
        int density, count; // the graphics command of every line
        int pad;            // blank columns before the left edge
        bool edges;         // frame bar and 17 blank columns at each side
        // The spacing is the byte sent after ESC "3"; the step is the number of picture rows from
        // one band to the next, 7 where bands overlap and 8 elsewhere.
        int spacing, step;
        Pins bandPins;
        // Pin patterns of the frame lines, top pin in bit 7: 252 is the upper six pins, 240 the
        // upper four, and 4 and 16 are the lowest pin of those groups. Unframed rows do not use
        // the bottom values.
        int corner, bottomCorner, bottomLine;
    };
    // Squeezing matters together with the frame: the third row asks for it without a frame and
    // gets plain bands at spacing 24. Hercules with "9ALT" expects the same ESC "L" command and
    // column layout as the ordinary nine-pin printer.
    const Case cases[] = {
        {VideoMode::Ega, "", true, true, 'L', -1, 820, 144, true, 20, 8, Pins::SevenPins, 255, 252, 4},
        {VideoMode::Ega, "", false, true, 'L', -1, 820, 144, true, 23, 8, Pins::Plain, 255, 252, 4},
        {VideoMode::Ega, "", true, false, 'L', -1, 820, 144, true, 24, 8, Pins::Plain, 0, 0, 4},
        {VideoMode::EgaMono, "", true, true, 'L', -1, 820, 144, true, 20, 8, Pins::SevenPins, 255, 252, 4},
        {VideoMode::Ega, "9ALT", true, true, '*', 6, 698, 22, true, 23, 7, Pins::AlternateTop, 255, 252, 4},
        {VideoMode::EgaMono, "9ALT", false, false, '*', 6, 698, 22, true, 24, 8, Pins::Plain, 0, 0, 4},
        {VideoMode::Ega, "24", true, true, '*', 4, 640, 0, false, 25, 8, Pins::Plain, 128, 4, 4},
        {VideoMode::Ega, "24", false, false, '*', 4, 640, 0, false, 24, 8, Pins::Plain, 0, 0, 4},
        {VideoMode::Hercules, "", true, true, 'L', -1, 852, 96, true, 23, 8, Pins::Plain, 255, 240, 16},
        {VideoMode::Hercules, "", false, false, 'L', -1, 852, 96, true, 24, 8, Pins::Plain, 0, 0, 16},
        {VideoMode::Hercules, "9ALT", false, true, 'L', -1, 852, 96, true, 24, 8, Pins::Plain, 255, 240, 16},
        {VideoMode::Hercules, "24", true, true, '*', 6, 720, 0, false, 24, 8, Pins::Plain, 128, 16, 16},
        {VideoMode::Cga, "", false, true, 'L', -1, 820, 144, true, 23, 8, Pins::Plain, 255, 252, 4},
        {VideoMode::Cga, "24", false, false, '*', 4, 640, 0, false, 24, 8, Pins::Plain, 0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(static_cast<int>(c.mode)) + " pins '" + c.pins +
                     "' squeeze " + std::to_string(c.squeeze) + " framed " + std::to_string(c.framed));
        Display d;
        drawScreen(d, c.mode, true);
        const ScreenDots dot(d);
        const std::string heading = "Heading\r\n";
        const std::string bytes = printBytes(d, c.pins, {c.squeeze, c.framed, heading});
        // Fatal on purpose of the next step: once the heading matches, the stream is known to be
        // long enough to cut it off.
        ASSERT_EQ(bytes.substr(0, heading.size()), heading);
        const EscPStream stream = decodeEscP(std::string_view(bytes).substr(heading.size()));
        EXPECT_EQ(stream.lineSpacing, c.spacing);

        // Rounds up, so a part band at the bottom counts: 350 rows make 357 / 8 = 44 bands in
        // steps of 8, and 356 / 7 = 50 in steps of 7.
        const int bands = (dot.height() + c.step - 1) / c.step;
        // One line precedes the bands even without a frame, in which case it is blank. A frame
        // adds its bottom line and an empty line. The indexing below depends on this count.
        ASSERT_EQ(static_cast<int>(stream.lines.size()), 1 + bands + (c.framed ? 2 : 0));
        // What is left of a frame line after the padding and its two corners: 820 - 144 - 2 = 674
        // columns, which spans the 640 picture columns and the 17 blank ones at each side.
        const int frameLength = c.count - c.pad - 2;
        for (std::size_t i = 0; i < stream.lines.size(); ++i) {
            const EscPLine& line = stream.lines[i];
            if (c.framed && i + 1 == stream.lines.size()) {
                EXPECT_EQ(line.command, 0) << "an empty line after the bottom frame";
                continue;
            }
            ASSERT_EQ(line.command, c.command) << "line " << i;
            ASSERT_EQ(line.density, c.density);
            // The size has to be settled before the padding and the columns are addressed by
            // position.
            ASSERT_EQ(static_cast<int>(line.data.size()), c.count);
            EXPECT_TRUE(
                std::all_of(line.data.begin(), line.data.begin() + c.pad, [](int b) { return b == 0; }));
        }

        // Top and bottom frame lines: a corner, the frame line, a corner.
        const auto frameLine = [&](const EscPLine& line, int corner, int fill) {
            std::vector<std::uint8_t> expected(static_cast<std::size_t>(c.pad), 0);
            expected.push_back(static_cast<std::uint8_t>(corner));
            expected.insert(expected.end(), static_cast<std::size_t>(frameLength),
                            static_cast<std::uint8_t>(fill));
            expected.push_back(static_cast<std::uint8_t>(corner));
            EXPECT_TRUE(line.data == expected);
        };
        // 128 fires the top pin alone, drawing a thin rule. Without a frame the corner and fill
        // are both 0, so the line must be blank but still has its full length.
        frameLine(stream.lines[0], c.corner, c.framed ? 128 : 0);
        if (c.framed) {
            frameLine(stream.lines[static_cast<std::size_t>(bands) + 1], c.bottomCorner, c.bottomLine);
        }

        // The bands: edges, and every column against the screen.
        const int left = c.pad + (c.edges ? 18 : 0);
        // 255 fires all eight pins, so that the bars of successive bands form the sides of the
        // frame. Unframed prints keep these columns but leave them blank.
        const int bar = c.framed ? 255 : 0;
        int wrong = 0;
        for (int b = 0; b < bands; ++b) {
            const std::vector<std::uint8_t>& data = stream.lines[static_cast<std::size_t>(b) + 1].data;
            // Ties the table to the screen: padding, edges and picture width must add up to the
            // column count, or the offsets used below would point at the wrong columns.
            ASSERT_EQ(left + dot.width() + (c.edges ? 18 : 0), c.count);
            if (c.edges) {
                const std::size_t last = data.size() - 1;
                EXPECT_TRUE(data[static_cast<std::size_t>(c.pad)] == bar && data[last] == bar)
                    << "band " << b;
                // Goes inwards from both bars at once, so k = 1 is the column next to each bar and
                // k = 17 the one next to the picture.
                for (int k = 1; k <= 17; ++k) {
                    EXPECT_TRUE(data[static_cast<std::size_t>(c.pad + k)] == 0 &&
                                data[last - static_cast<std::size_t>(k)] == 0);
                }
            }
            for (int x = 0; x < dot.width(); ++x) {
                const int expected = expectedBandByte(dot, c.bandPins, x, b * c.step);
                const int printed = data[static_cast<std::size_t>(left + x)];
                // The count goes up only on a mismatch, because && stops before it otherwise. The
                // first three are described and the rest just counted, which keeps the output
                // short when a whole print is shifted.
                if (printed != expected && ++wrong <= 3) {
                    ADD_FAILURE() << "band " << b << " column " << x << ": " << printed << " for "
                                  << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A PCL stream: the set-up commands before the raster, and the raster rows.
struct PclStream {
    std::string setUp;
    std::vector<std::vector<std::uint8_t>> rows;
    std::string end;
};

// Splits the stream at the raster start: the text before it is the set-up, then come counted rows,
// and whatever follows the last row is kept as the end. The set-up and end are not judged here;
// the caller compares them.
PclStream decodePcl(const std::string& s) {
    PclStream out;
    const std::string start = codes("^*r0f1A");
    const std::size_t begin = s.find(start);
    if (begin == std::string::npos) {
        ADD_FAILURE() << "no raster start";
        return out;
    }
    out.setUp = s.substr(0, begin);
    std::size_t i = begin + start.size();
    // Binary row data may contain the same three bytes, so they are looked for only where a row
    // has to begin, after stepping over the previous row by its length.
    while (s.compare(i, 3, codes("^*b")) == 0) {
        std::size_t digits = i + 3;
        int count = 0;
        while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits]))) {
            // The byte count is decimal text ending in "W": the digits "80" make 8 * 10 + 0 = 80
            // bytes, a row of 640 dots.
            count = count * 10 + (s[digits++] - '0');
        }
        // The tests run in this order so that s[digits] is not read past the end, and a row longer
        // than the remaining stream is refused before it is copied.
        if (digits >= s.size() || s[digits] != 'W' ||
            digits + 1 + static_cast<std::size_t>(count) > s.size()) {
            ADD_FAILURE() << "bad raster row at " << i;
            return out;
        }
        const auto first = s.begin() + static_cast<long>(digits + 1);
        out.rows.emplace_back(first, first + count);
        i = digits + 1 + static_cast<std::size_t>(count);
    }
    out.end = s.substr(i);
    return out;
}

TEST(ScreenPrint, LaserStreamsDecodeToTheScreen) {
    struct Case {
        VideoMode mode;
        const char* pins;
        std::string setUp;
        int extraEvery; // an extra row before every k-th row
    };
    // ESC "&l1O" turns the page to landscape and ESC "*p" places the picture. The LB rows expect
    // no ESC "*t100R", so after the reset the raster stays at the PCL default of 75 dots per inch
    // and comes out larger than at 100.
    const Case cases[] = {
        {VideoMode::Ega, "HPLJ", codes("^E^*p240x801Y^*t100R"), 3},
        {VideoMode::EgaMono, "HPLJ L", codes("^E^&l1O^*p630x426Y^*t100R"), 3},
        {VideoMode::Ega, "HPLJ LB", codes("^E^&l1O^*p310x193Y"), 3},
        {VideoMode::Hercules, "HPLJ", codes("^E^*p120x717Y^*t100R"), 2},
        {VideoMode::Hercules, "HPLJ L", codes("^E^&l1O^*p510x342Y^*t100R"), 2},
        {VideoMode::Hercules, "HPLJ LB", codes("^E^&l1O^*p150x81Y"), 2},
        {VideoMode::Cga, "HPLJ", codes("^E^*p240x801Y^*t100R"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(static_cast<int>(c.mode)) + " " + c.pins);
        Display d;
        drawScreen(d, c.mode, true);
        const ScreenDots dot(d);
        // The heading and the frame are for dot-matrix printers only.
        const PclStream stream = decodePcl(printBytes(d, c.pins, {true, true, "Heading"}));
        EXPECT_EQ(stream.setUp, c.setUp);
        EXPECT_EQ(stream.end, codes("^*rB^E"));

        const int k = c.extraEvery;
        // One extra row is added for each full group of k: with k = 3, 350 rows become 350 + 116 =
        // 466. Since the total is asserted here, the running index below stays inside the rows.
        ASSERT_EQ(static_cast<int>(stream.rows.size()), dot.height() + dot.height() / k);
        const auto rowDot = [&](const std::vector<std::uint8_t>& row, int x) {
            // The leftmost dot is the highest bit: column 10 is in byte 1 under the mask 0x80 >> 2
            // = 0x20.
            return (row[static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8))) != 0;
        };
        std::size_t next = 0;
        int wrong = 0;
        for (int y = 0; y < dot.height(); ++y) {
            // Holds the one or two printed rows that belong to screen row y, in the order in which
            // they are sent.
            std::vector<std::function<bool(int)>> expected;
            // With k = 3 this picks rows 2, 5, 8 and so on, so there is a row above to look at.
            if (y % k == k - 1) {
                // The row above spreads one column either way and is cut by this row.
                expected.push_back([&, y](int x) {
                    // A single dot at column 10 of the row above becomes dots at 9, 10 and 11 of
                    // the extra row, but only where row y has dots in those columns too.
                    return dot(x, y) && (dot(x - 1, y - 1) || dot(x, y - 1) || dot(x + 1, y - 1));
                });
            }
            expected.push_back([&, y](int x) { return dot(x, y); });
            for (const auto& want : expected) {
                const std::vector<std::uint8_t>& row = stream.rows[next++];
                ASSERT_EQ(static_cast<int>(row.size()), dot.width() / 8);
                for (int x = 0; x < dot.width(); ++x) {
                    if (rowDot(row, x) != want(x) && ++wrong <= 3) {
                        ADD_FAILURE() << "screen row " << y << " column " << x;
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The pixels of a PNG file as 0xRRGGBB.
std::vector<std::uint32_t> readPng(const std::string& path, int& width, int& height) {
    png_image image{};
    // The simplified libpng interface needs a zeroed structure with its version filled in before
    // the first call.
    image.version = PNG_IMAGE_VERSION;
    std::vector<std::uint32_t> pixels;
    // On failure the result is empty and width and height keep the caller's values.
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return pixels;
    }
    // Set after the header has been read and before the buffer is sized: libpng converts the file
    // to this format, and PNG_IMAGE_SIZE is worked out from it.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        width = static_cast<int>(image.width);
        height = static_cast<int>(image.height);
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
            // Each byte is widened before shifting, and the first byte of a triple ends up
            // highest: 0x12, 0x34, 0x56 gives 0x123456.
            pixels.push_back(std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
        }
    }
    png_image_free(&image);
    return pixels;
}

TEST(ScreenPrint, PrintGoesToThePortWithAPictureOfTheScreen) {
    test::WorkingDirectory dir("qv-print");
    HeadlessPlatform platform{""};
    Display& d = platform.display();
    drawScreen(d, VideoMode::Ega, true);
    // Colours 4 and 14 both occur in the drawing, so a picture made with fixed colours instead of
    // the current palette would fail the pixel comparison below.
    d.setPalette(4, 0x2a);
    d.setPalette(14, 0x07);

    const PrintResult first = printScreen(platform, {"LPT1", "24"}, {});
    ASSERT_EQ(first.status, PrintStatus::Printed);
    EXPECT_EQ(first.picturePath, dir.file("LPT1-1.png"));
    const std::string once = dir.read("LPT1.PRN");
    // 0x19 is a line spacing of 25, the value the dot-matrix table expects for a squeezed and
    // framed 24-pin EGA print, so this also pins down the default options.
    EXPECT_EQ(once.substr(0, 5), codes("^3\x19^*"));

    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> png = readPng(first.picturePath, width, height);
    // The picture has the screen's 4:3 shape: its rows repeat the screen's.
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    // Guards the indexing below, as an unreadable PNG comes back empty.
    ASSERT_EQ(png.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    int wrong = 0;
    for (int p = 0; p < height; ++p) {
        // Several picture rows may map to one screen row, so the comparison starts from the
        // picture row and asks for its source.
        const int y = screenRowOf(p, d.height(), height);
        for (int x = 0; x < width; ++x)
            wrong += png[static_cast<std::size_t>(p * width + x)] !=
                     Display::egaColourRgb(
                         d.paletteEntry(d.shownPixels()[static_cast<std::size_t>(y * width + x)]));
    }
    EXPECT_EQ(wrong, 0);

    // A second print is appended to the spool file and keeps its own picture.
    const PrintResult second = printScreen(platform, {"LPT1", "24"}, {});
    EXPECT_EQ(second.status, PrintStatus::Printed);
    EXPECT_EQ(second.picturePath, dir.file("LPT1-2.png"));
    // The file must hold exactly two copies of the first print, which shows both that the old
    // content is kept and that the second stream is identical.
    EXPECT_EQ(dir.read("LPT1.PRN"), once + once);
}

TEST(ScreenPrint, PortsDevicesAndFailures) {
    test::WorkingDirectory dir("qv-print");
    HeadlessPlatform platform{""};
    fs::create_directory(dir.path() / "spool");
    // An existing picture numbered 7 makes the next one 8, although there are no lower numbers.
    // The temporary stream closes at the end of this statement, so the file is complete before
    // printing starts.
    std::ofstream(dir.path() / "spool" / "printer-7.png") << "older picture";
    platform.setEnv("QV_LPT2", dir.file("spool/printer.out"));
    // The directory does not exist, so the spool file cannot be created and the print has to fail
    // without leaving a picture.
    platform.setEnv("QV_LPT3", dir.file("missing/LPT3.PRN"));

    struct Case {
        VideoMode mode;
        const char* port;
        const char* device; // QV_LPT1
        PrintStatus status;
        std::string picture;
        const char* spool; // the file that holds the print, if any
    };
    // The first row shows that port names match in either case and that the picture is named after
    // the spool file, beside it. With a device such as /dev/null the picture takes the port name
    // instead. LPT4 has no setting and is expected to fail.
    const Case cases[] = {
        {VideoMode::Hercules, "lpt2", "", PrintStatus::Printed, dir.file("spool/printer-8.png"),
         "spool/printer.out"},
        {VideoMode::Cga, "LPT1", "/dev/null", PrintStatus::Printed, dir.file("LPT1-1.png"), nullptr},
        {VideoMode::EgaMono, "LPT3", "", PrintStatus::PrinterFailed, "", nullptr},
        {VideoMode::Ega, "LPT4", "", PrintStatus::PrinterFailed, "", nullptr},
        {VideoMode::Text25, "LPT1", "", PrintStatus::NotGraphics, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " mode " + std::to_string(static_cast<int>(c.mode)));
        // Set anew for each case because the platform is shared; otherwise /dev/null from the
        // second row would still apply to the text mode row.
        platform.setEnv("QV_LPT1", c.device);
        drawScreen(platform.display(), c.mode, false);
        const PrintResult result = printScreen(platform, {c.port, ""}, {});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.picturePath, c.picture);
        if (!c.picture.empty()) {
            EXPECT_TRUE(fs::is_regular_file(c.picture));
        }
        if (c.spool) {
            EXPECT_FALSE(dir.read(c.spool).empty());
        }
    }
    // Nothing was sent to the default spool file, and no other picture was made.
    EXPECT_FALSE(fs::exists(dir.path() / "LPT1.PRN"));
    // The listing covers the top directory, so the picture made in "spool" does not appear, and a
    // picture left behind by one of the failing cases would.
    EXPECT_EQ(Platform::listDirectory(dir.path().string(), "*.png"), std::vector<std::string>{"LPT1-1.png"});
}

} // namespace
} // namespace qv
