/*
 * Makes a 4:3 RGB PNG from the display's shown page. Screen rows are first repeated into a taller
 * pixel buffer, then libpng encodes that buffer into a string in memory, and only a finished
 * string goes to disk. The two row functions translate between picture rows and screen rows in
 * integers, so the same sizes give the same mapping.
 */
#include "platform/png_image.h"

#include "base/errors.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <unistd.h>

namespace qv {

namespace {

// libpng calls this repeatedly with pieces of the encoded stream. The I/O pointer is the string
// given to png_set_write_fn, which must outlive the encoding.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// A null flush callback would select libpng's default, which treats the I/O pointer as a FILE.
void noFlush(png_structp) {}

} // namespace

void writePng(const std::string& path, int width, int height, const std::vector<std::uint32_t>& rgb) {
    // The signs are tested first, since a negative size cast to size_t would become huge.
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw QvError(ErrorCondition::Internal, {}, "bad picture size for " + path);
    // The picture is made in memory and written as every file is (a temporary
    // name of its own beside the target, renamed into place), so that runs
    // dumping to one prefix at once never share a temporary file.
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Three bytes per pixel, so width 640 needs 1920. The buffer is made before setjmp, so that a
    // longjmp skips no destructor.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    volatile bool ok = png && info;
    // A libpng error jumps back here with a nonzero value and takes the else branch, as failed
    // creation does.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &bytes, appendBytes, noFlush);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t c = rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                            static_cast<std::size_t>(x)];
                // The cast keeps the low eight bits: 0x123456 gives 0x12, 0x34, 0x56.
                row[static_cast<std::size_t>(x) * 3 + 0] = static_cast<png_byte>(c >> 16);
                row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(c >> 8);
                row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(c);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    // Runs on success and failure alike, before the throw.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (!ok) throw QvError(ErrorCondition::OutOfMemory, {}, "cannot make the picture " + path);
    Platform::writeFileAtomic(path, bytes);
}

int pictureHeight(int screenWidth) {
    return screenWidth * 3 / 4;
}

// Samples at the row's middle: with 350 screen rows in 480, picture rows 1 and 2 both give 1. Both
// heights must be positive.
int screenRowOf(int pictureRow, int screenHeight, int pictureHeight) {
    const long long row = (2LL * pictureRow + 1) * screenHeight / (2LL * pictureHeight);
    return static_cast<int>(std::clamp<long long>(row, 0, screenHeight - 1));
}

int pictureRowOf(int screenRow, int screenHeight, int pictureHeight) {
    // The smallest p with (2p + 1) h >= 2 y H.
    const long long numerator = 2LL * screenRow * pictureHeight - screenHeight;
    // Rounds the division up: screen row 2 gives 1570 / 700, so picture row 3.
    const long long denominator = 2LL * screenHeight;
    const long long p = numerator <= 0 ? 0 : (numerator + denominator - 1) / denominator;
    return static_cast<int>(std::min<long long>(p, pictureHeight - 1));
}

void writeScreenPng(const std::string& path, const Display& display) {
    const int width = display.width();
    const int height = display.height();
    const int outHeight = pictureHeight(width);
    const std::vector<std::uint32_t> screen = display.shownRgb();
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * static_cast<std::size_t>(outHeight));
    for (int y = 0; y < outHeight; ++y) {
        const auto from =
            screen.begin() + static_cast<std::ptrdiff_t>(screenRowOf(y, height, outHeight)) * width;
        std::copy(from, from + width, picture.begin() + static_cast<std::ptrdiff_t>(y) * width);
    }
    writePng(path, width, outHeight, picture);
}

} // namespace qv
