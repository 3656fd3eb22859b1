// Screen pictures keep the screen's 4:3 shape: every screen row is repeated
// one or more times, evenly, in order, and nothing else is in the picture.

#include "platform/png_image.h"

#include "support/working_directory.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <vector>

namespace qv {
namespace {

// Draws a test pattern on a display in four video modes, writes it out as a PNG, decodes the file
// again and compares it row by row with the display's own colours. The decoder returns one
// 0xRRGGBB value per pixel, or an empty vector with the sizes untouched when reading fails. The
// row mappings in both directions, screenRowOf and pictureRowOf, are checked against the pixels
// and against each other.
std::vector<std::uint32_t> readRgb(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<std::uint32_t> out;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer size from it:
    // three bytes a pixel here.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        width = static_cast<int>(image.width);
        height = static_cast<int>(image.height);
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
            out.push_back(std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    }
    png_image_free(&image);
    return out;
}

TEST(ScreenPicture, RowsRepeatedEvenlyToFourByThree) {
    test::WorkingDirectory dir("qv-png");
    struct Case {
        VideoMode mode;
        int width, height;
    };
    // None of these heights divides the picture height, so repeats must differ: 200 rows over 640
    // * 3 / 4 = 480 give 2.4 picture rows each, that is two or three, while 350 rows give one or
    // two.
    for (const Case c : {Case{VideoMode::Ega, 640, 350}, Case{VideoMode::Hercules, 720, 348},
                         Case{VideoMode::Cga, 640, 200}, Case{VideoMode::Text43, 640, 344}}) {
        SCOPED_TRACE(c.height);
        Display d;
        d.setMode(c.mode);
        ASSERT_EQ(d.height(), c.height);
        // Each row its own stripe: a colour from its number, and a mark that
        // moves one pixel per row.
        for (int y = 0; y < c.height; ++y) {
            // Neighbouring rows differ in colour and rows of the same colour differ in where the
            // mark sits, so a picture row can match only its own screen row. The mark at x = y
            // fits because each mode is wider than it is high.
            d.line(Pixel{0, y}, Pixel{c.width - 1, y}, y % 2 == 0 ? 15 : 0);
            d.point(Pixel{y, y}, y % 2 == 0 ? 0 : 15);
        }
        writeScreenPng("shot.png", d);
        int width = 0;
        int height = 0;
        const std::vector<std::uint32_t> picture = readRgb(dir.file("shot.png"), width, height);
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.width * 3 / 4);
        ASSERT_EQ(picture.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));

        const std::vector<std::uint32_t> screen = d.shownRgb();
        std::vector<int> repeats(static_cast<std::size_t>(c.height), 0);
        // Starting at 0 would also let the first picture row show screen row 1; the check that the
        // fewest repeats is at least 1 catches that.
        int previous = 0;
        for (int p = 0; p < height; ++p) {
            const int y = screenRowOf(p, c.height, height);
            ASSERT_TRUE(y == previous || y == previous + 1) << p; // in order, none left out
            previous = y;
            ++repeats[static_cast<std::size_t>(y)];
            EXPECT_TRUE(std::equal(picture.begin() + p * width, picture.begin() + (p + 1) * width,
                                   screen.begin() + y * width))
                << "picture row " << p;
        }
        EXPECT_EQ(previous, c.height - 1);
        const auto [fewest, most] = std::minmax_element(repeats.begin(), repeats.end());
        EXPECT_GE(*fewest, 1);
        EXPECT_LE(*most - *fewest, 1);
        // pictureRowOf must give the first of a row's repeats: the picture row just above it
        // already belongs to the screen row before.
        for (int y = 0; y < c.height; ++y) {
            const int p = pictureRowOf(y, c.height, height);
            EXPECT_EQ(screenRowOf(p, c.height, height), y);
            EXPECT_TRUE(p == 0 || screenRowOf(p - 1, c.height, height) == y - 1) << y;
        }
    }
}

} // namespace
} // namespace qv
