#pragma once
// Screen printing: the shown graphics page as an ESC/P bit image on a
// dot-matrix printer, or as PCL raster rows on a laser printer, sent to the
// printer port unchanged; a PNG copy of the printed screen is left beside the
// port's spool file.

#include "platform/platform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The printer kinds of the PINS setting.
enum class PrinterKind {
    NinePin,          // anything not listed below (the default)
    NinePinAlternate, // "9ALT": the alternate bit-image mode
    TwentyFourPin,    // "24"
    Laser,            // begins with "HPLJ": PCL raster graphics
};

// Where a laser printer puts the picture.
enum class LaserLayout {
    Portrait,       // 100 dpi
    Landscape,      // "L" after "HPLJ": 100 dpi
    LargeLandscape, // "L" and "B": the printer's own resolution, a larger picture
};

struct PrinterType {
    PrinterKind kind = PrinterKind::NinePin;
    LaserLayout layout = LaserLayout::Portrait; // laser printers only
};

// The printer type of a PINS value, compared in upper case.
PrinterType printerTypeFromPins(std::string_view pins);

// The arguments of a screen print.
struct ScreenPrintOptions {
    bool squeeze = false; // a polar chart: 9-pin printers set the lines closer so circles stay round
    bool framed = true;   // a frame around the picture (dot-matrix) and the corrected line spacing
    std::string heading;  // sent before a dot-matrix picture as it stands (may hold printer codes)
};

// The two picture formats the printers know.
enum class PrintFormat {
    Wide,     // 720 x 348 (mode 3)
    Standard, // 640 x 350 (modes 9 and 10, and the 200-line mode 2 stretched)
};

// The screen as the printer sees it: a dot wherever a pixel is not colour 0,
// eight pixels per byte with the leftmost in bit 7.
struct PrintRaster {
    PrintFormat format = PrintFormat::Standard;
    int width = 640;
    int height = 350;
    std::vector<std::uint8_t> bits; // height rows of width / 8 bytes

    int bytesPerRow() const { return width / 8; }
    // False outside the picture.
    bool dot(int x, int y) const;
};

// The shown page of a graphics mode; nothing for a text mode.  The 640 x 200
// page is printed as a 640 x 350 one whose rows repeat the screen rows (seven
// printed rows for every four screen rows), so that it keeps the shape the
// other screens print with.
std::optional<PrintRaster> printRaster(const Display& display);

// The printer byte streams.
std::string dotMatrixImage(const PrintRaster& raster, PrinterKind kind, const ScreenPrintOptions& options);
std::string laserImage(const PrintRaster& raster, LaserLayout layout);
std::string screenPrintBytes(const PrintRaster& raster, const PrinterType& type,
                             const ScreenPrintOptions& options);

// The LPT and PINS settings.
struct PrinterSettings {
    std::string port = "LPT1";
    std::string pins;
};

enum class PrintStatus {
    Printed,
    NotGraphics,   // a text mode is shown: nothing was sent
    PrinterFailed, // the port could not be opened or written: nothing more was done
    PictureFailed, // printed, but the PNG copy could not be written
};

struct PrintResult {
    PrintStatus status = PrintStatus::Printed;
    std::string picturePath; // the PNG written, when one was
};

// Where the PNG copy of a print goes: beside the spool file, under its name
// without extension and "-N.png" with N one more than the highest number
// there (every print is appended to the spool file, so every print keeps its
// picture).  A port that is a device rather than a file puts the pictures in
// the current directory under the port name.
std::string screenPrintPicturePath(const std::string& spoolPath, const std::string& port);

// Prints the shown page to the port and saves its PNG copy.  Failures are
// returned, not thrown; the caller sounds the warning beep.
PrintResult printScreen(Platform& platform, const PrinterSettings& printer,
                        const ScreenPrintOptions& options);

} // namespace qv
