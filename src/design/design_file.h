#pragma once
// Reading and writing design files (.YAG), and the automatic "OUT.YAG".

#include <complex>
#include <istream>
#include <string>

namespace qv {

struct DesignContext;
class Platform;

// The centre currents of the driven elements 2 and 3 in the last analysis:
// the export file of a dual-driven design drives element 3 relative to
// element 2.  Unused for every other design and file.
struct DrivenCurrents {
    std::complex<float> element2{1.0f, 0.0f};
    std::complex<float> element3{1.0f, 0.0f};
};

void resetDesignDefaults(DesignContext& context);
// Fills context.design from an open text stream; raises the design-file error.
void readDesignFile(DesignContext& context, std::istream& in);
// Resets the design defaults, reads the design from a design file's text and
// checks that it can be saved as read (checkDesignWritable).
void loadDesignText(DesignContext& context, const std::string& text);
// Reads the file at path (Platform::readFile) and loads its text.
void loadDesignFile(DesignContext& context, const std::string& path);
// True for the exact printer names PRN and LPT1..LPT3 (any case, an optional
// colon); any other name, also one that begins with them (LPTEST,
// PRNOTES.YAG), is a file.
bool isPrinterName(const std::string& typed);
// True for a name with the extension ".ANT" (any case): such a file is the
// moment-method export file; every other name is a design file.
bool isExportFileName(const std::string& path);
// Writes the design file, or the export file for an ".ANT" name (through a
// temporary name and a rename).
void writeDesign(DesignContext& context, const std::string& path, const DrivenCurrents& currents = {});
// Prints the design on a printer port, with the Epson listing codes when the
// port is the LPT setting's and the printer is not a laser.
void printDesign(DesignContext& context, Platform& platform, const std::string& port);
void writeOutputFile(DesignContext& context); // "OUT.YAG" in the current directory
// The design file text that writeDesign writes (without the printer codes).
std::string designFileText(DesignContext& context, const std::string& path,
                           const DrivenCurrents& currents = {});
// Writes the design (a copy) as writeDesign would and reads it back: empty when
// every value comes back within the rounding of its single, else what does not
// (or why it cannot be written at all).
std::string readBackDifference(const DesignContext& context);
// Raises the design-file error when a design cannot be written and read back
// as the same design; loadDesignFile calls it, so a loaded design can be saved.
void checkDesignWritable(const DesignContext& context);

// Moves the outermost tube of an element until its equivalent half-length is
// the element's halfLength; tubes that run out are removed from the tip.
// Raises the computation error when it does not converge.
void fitTaperToHalfLength(DesignContext& context, int element);
// Copies every element (position, half-length, radius, taper schedule) and the
// element count aside, and back.
void backupGeometry(DesignContext& context);
void restoreGeometry(DesignContext& context);

} // namespace qv
