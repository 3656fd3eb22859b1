// Screen printing.
//
// Dot-matrix printers get the picture in bands of 8 screen rows, one ESC/P
// bit-image line per band: one byte per screen column, bit 7 the band's top
// row.  Each line is the line start (the graphics command with its column
// count and, on the 9-pin kinds, blank columns that centre the picture), the
// left edge, the columns, the right edge, CR LF.  A frame is a top line of
// the top pin, vertical bars in the edge bytes and a bottom line; its line
// spacing is corrected so that the frame closes:
//   9-pin, 640 columns, squeezed and framed: 20/216 inch per band, and the
//       band's lower four rows move up one pin (eight rows on seven pins);
//   9ALT, framed: bands overlap by one row and the top pin prints only where
//       the two top rows are both set;
//   otherwise the spacings of the table in dotMatrixLayout.
// Laser printers get one PCL raster row per screen row and, because the
// screen's pixels are taller than wide, an extra row before every second
// (720 x 348) or third (640 x 350) row: a dot where the row has one and the
// row above has one in the same or a neighbouring column.

#include "graphics/screen_print.h"

#include "base/index.h"

#include "base/errors.h"
#include "base/tokens.h"
#include "platform/png_image.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qv {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr char kEsc = '\x1b';

char byte(int value) {
    return static_cast<char>(static_cast<unsigned char>(value));
}

// How the band bytes are changed after they are built.
enum class BitAdjustment { None, AlternateTopPin, SevenPins };

struct DotMatrixLayout {
    std::string lineStart; // L: the graphics command and the blank columns before the picture
    bool edges = false;    // E and R: a bar byte and 17 blank columns at each side
    int corner = 0;        // C
    int bottomCorner = 0;  // B
    int frameLength = 0;   // K
    int bottomLine = 0;    // the byte of the bottom frame line
    int lineSpacing = 24;  // n/216 inch per band
    int bandStep = 8;      // rows from one band to the next
    BitAdjustment adjustment = BitAdjustment::None;
};

std::string command(std::string_view letters, std::initializer_list<int> numbers) {
    std::string s(1, kEsc);
    s += letters;
    for (const int n : numbers) {
        s += byte(n);
    }
    return s;
}

DotMatrixLayout dotMatrixLayout(PrintFormat format, PrinterKind kind, const ScreenPrintOptions& options) {
    const bool framed = options.framed;
    const int bar = framed ? 255 : 0;
    DotMatrixLayout l;
    if (kind == PrinterKind::TwentyFourPin) {
        const bool wide = format == PrintFormat::Wide;
        l.lineStart = wide ? command("*", {6, 208, 2}) : command("*", {4, 128, 2});
        l.corner = framed ? 128 : 0;
        l.bottomCorner = framed ? (wide ? 16 : 4) : 0;
        l.frameLength = wide ? 718 : 638;
        l.bottomLine = wide ? 16 : 4;
        l.lineSpacing = !wide && framed ? 25 : 24;
        return l;
    }
    l.edges = true;
    l.corner = bar;
    if (format == PrintFormat::Wide) {
        // Both 9-pin kinds print the 720-column screen alike.
        l.lineStart = command("L", {84, 3}) + std::string(96, '\0');
        l.bottomCorner = framed ? 240 : 0;
        l.frameLength = 754;
        l.bottomLine = 16;
        l.lineSpacing = options.squeeze ? 23 : 24;
        return l;
    }
    l.bottomCorner = framed ? 252 : 0;
    l.frameLength = 674;
    l.bottomLine = 4;
    if (kind == PrinterKind::NinePinAlternate) {
        l.lineStart = command("*", {6, 186, 2}) + std::string(22, '\0');
        l.lineSpacing = framed ? 23 : 24;
        if (framed) {
            l.bandStep = 7;
            l.adjustment = BitAdjustment::AlternateTopPin;
        }
        return l;
    }
    l.lineStart = command("L", {52, 3}) + std::string(144, '\0');
    l.lineSpacing = framed ? (options.squeeze ? 20 : 23) : 24;
    if (l.lineSpacing == 20) {
        l.adjustment = BitAdjustment::SevenPins;
    }
    return l;
}

int bandByte(const PrintRaster& raster, int x, int top) {
    int value = 0;
    for (int bit = 7; bit >= 0; --bit) {
        if (raster.dot(x, top + 7 - bit)) {
            value |= 1 << bit;
        }
    }
    return value;
}

int adjusted(int value, BitAdjustment adjustment) {
    switch (adjustment) {
    case BitAdjustment::AlternateTopPin:
        return (value & 127) | ((value * 2) & value & 128);
    case BitAdjustment::SevenPins:
        return (value & 240) | ((value * 2) & 31);
    case BitAdjustment::None:
        break;
    }
    return value;
}

// The directory and the name of a path, the name without its extension.
struct PathParts {
    std::string directory; // with a trailing '/', or empty
    std::string stem;
};

PathParts splitPath(const std::string& path) {
    PathParts p;
    const std::size_t slash = path.rfind('/');
    p.directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    p.stem = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = p.stem.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        p.stem.erase(dot);
    }
    return p;
}

} // namespace

PrinterType printerTypeFromPins(std::string_view pins) {
    const std::string value = upperCase(std::string(pins));
    PrinterType type;
    if (value == "24") {
        type.kind = PrinterKind::TwentyFourPin;
    } else if (value == "9ALT") {
        type.kind = PrinterKind::NinePinAlternate;
    } else if (value.rfind("HPLJ", 0) == 0) {
        type.kind = PrinterKind::Laser;
        // "HPLJ" itself holds an L, so landscape is an L from position 5 on;
        // the large picture is a landscape picture.
        if (value.find('L', 4) != std::string::npos) {
            type.layout =
                value.find('B') != std::string::npos ? LaserLayout::LargeLandscape : LaserLayout::Landscape;
        }
    }
    return type;
}

bool PrintRaster::dot(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return false;
    }
    return (bits[at(y) * at(bytesPerRow()) + at(x / 8)] & (0x80 >> (x % 8))) != 0;
}

std::optional<PrintRaster> printRaster(const Display& display) {
    PrintRaster raster;
    switch (display.mode()) {
    case VideoMode::Hercules:
        raster.format = PrintFormat::Wide;
        raster.width = 720;
        raster.height = 348;
        break;
    case VideoMode::Ega:
    case VideoMode::EgaMono:
    case VideoMode::Cga:
        raster.format = PrintFormat::Standard;
        raster.width = 640;
        raster.height = 350;
        break;
    default:
        return std::nullopt;
    }
    const int perRow = raster.bytesPerRow();
    raster.bits.assign(at(raster.height) * at(perRow), 0);
    const int screenRows = display.height();
    for (int y = 0; y < raster.height; ++y) {
        // A pixel counts when it is set in any of the four planes.
        const int source = static_cast<int>(static_cast<long>(y) * screenRows / raster.height);
        for (int plane = 0; plane < 4; ++plane) {
            const std::vector<std::uint8_t> row = display.readPlane(source, plane);
            const int n = std::min<int>(perRow, static_cast<int>(row.size()));
            for (int i = 0; i < n; ++i) {
                raster.bits[at(y) * at(perRow) + at(i)] |= row[at(i)];
            }
        }
    }
    return raster;
}

std::string dotMatrixImage(const PrintRaster& raster, PrinterKind kind, const ScreenPrintOptions& options) {
    const DotMatrixLayout l = dotMatrixLayout(raster.format, kind, options);
    const char bar = byte(options.framed ? 255 : 0);
    const std::string blanks(17, '\0');

    std::string out = options.heading;
    out += command("3", {l.lineSpacing});
    out += l.lineStart;
    out += byte(l.corner);
    out.append(at(l.frameLength), byte(options.framed ? 128 : 0));
    out += byte(l.corner);
    out += kLineEnd;

    for (int top = 0; top < raster.height; top += l.bandStep) {
        out += l.lineStart;
        if (l.edges) {
            out += bar;
            out += blanks;
        }
        for (int x = 0; x < raster.width; ++x) {
            out += byte(adjusted(bandByte(raster, x, top), l.adjustment));
        }
        if (l.edges) {
            out += blanks;
            out += bar;
        }
        out += kLineEnd;
    }

    if (options.framed) {
        out += l.lineStart;
        out += byte(l.bottomCorner);
        out.append(at(l.frameLength), byte(l.bottomLine));
        out += byte(l.bottomCorner);
        out += kLineEnd;
        out += kLineEnd;
    }
    out += command("2", {});
    return out;
}

std::string laserImage(const PrintRaster& raster, LaserLayout layout) {
    const bool wide = raster.format == PrintFormat::Wide;
    std::string out = command("E", {});
    if (layout != LaserLayout::Portrait) {
        out += command("&l1O", {});
    }
    switch (layout) {
    case LaserLayout::LargeLandscape:
        out += command(wide ? "*p150x81Y" : "*p310x193Y", {});
        break;
    case LaserLayout::Landscape:
        out += command(wide ? "*p510x342Y" : "*p630x426Y", {}) + command("*t100R", {});
        break;
    case LaserLayout::Portrait:
        out += command(wide ? "*p120x717Y" : "*p240x801Y", {}) + command("*t100R", {});
        break;
    }
    out += command("*r0f1A", {});

    const int perRow = raster.bytesPerRow();
    const std::string rowCommand = command("*b" + std::to_string(perRow) + "W", {});
    const auto row = [&](int y) {
        return std::string_view(reinterpret_cast<const char*>(raster.bits.data()) + at(y) * at(perRow),
                                at(perRow));
    };
    const int k = wide ? 2 : 3;
    int counter = 0;
    int remembered = 0;
    for (int y = 0; y < raster.height; ++y) {
        counter = (counter + 1) % k;
        if (counter == k - 1) {
            remembered = y;
        } else if (counter == 0) {
            // The extra row: the current row where the row before has a dot
            // in the same column or next to it.
            const std::string_view before = row(remembered);
            const std::string_view current = row(y);
            out += rowCommand;
            for (int i = 0; i < perRow; ++i) {
                const unsigned b = static_cast<unsigned char>(before[at(i)]);
                const unsigned left = i > 0 ? static_cast<unsigned char>(before[at(i - 1)]) : 0u;
                const unsigned right = i + 1 < perRow ? static_cast<unsigned char>(before[at(i + 1)]) : 0u;
                const unsigned around = b | (b << 1) | (b >> 1) | (left << 7) | (right >> 7);
                out += byte(static_cast<int>(static_cast<unsigned char>(current[at(i)]) & around & 0xFFu));
            }
        }
        out += rowCommand;
        out += row(y);
    }
    out += command("*rB", {});
    out += command("E", {});
    return out;
}

std::string screenPrintBytes(const PrintRaster& raster, const PrinterType& type,
                             const ScreenPrintOptions& options) {
    if (type.kind == PrinterKind::Laser) {
        return laserImage(raster, type.layout);
    }
    return dotMatrixImage(raster, type.kind, options);
}

std::string screenPrintPicturePath(const std::string& spoolPath, const std::string& port) {
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::status(spoolPath, ignored);
    PathParts parts;
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        parts.directory = Platform::currentDirectory();
        parts.stem = upperCase(port);
    } else {
        parts = splitPath(spoolPath);
    }
    const std::string prefix = parts.stem + "-";
    const std::string directory = parts.directory.empty() ? std::string(".") : parts.directory;
    int highest = 0;
    for (const std::string& name : Platform::listDirectory(directory, prefix + "*.png")) {
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (!digits.empty() && digits.size() <= 6 &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            highest = std::max(highest, std::atoi(digits.c_str()));
        }
    }
    return parts.directory + prefix + std::to_string(highest + 1) + ".png";
}

PrintResult printScreen(Platform& platform, const PrinterSettings& printer,
                        const ScreenPrintOptions& options) {
    PrintResult result;
    const Display& display = platform.display();
    const std::optional<PrintRaster> raster = printRaster(display);
    if (!raster) {
        result.status = PrintStatus::NotGraphics;
        return result;
    }
    const std::string bytes = screenPrintBytes(*raster, printerTypeFromPins(printer.pins), options);
    std::string spoolPath;
    try {
        spoolPath = platform.printerPath(printer.port);
        platform.printBytes(printer.port, bytes);
    } catch (const QvError&) {
        result.status = PrintStatus::PrinterFailed;
        return result;
    }
    try {
        const std::string picture = screenPrintPicturePath(spoolPath, printer.port);
        writeScreenPng(picture, display);
        result.picturePath = picture;
    } catch (const QvError&) {
        result.status = PrintStatus::PictureFailed;
    }
    return result;
}

} // namespace qv
