#pragma once
// Reading and writing design files (.YAG), and the automatic "OUT.YAG".

#include <istream>
#include <string>

namespace qv {

struct App;

void resetDesignDefaults(App& app);
// Fills app.design from an open text stream; raises the design-file error.
void readDesignFile(App& app, std::istream& in);
// Opens path, resets the design defaults and reads it.
void loadDesignFile(App& app, const std::string& path);
// Writes the design to a file name or to the printer port name.
void writeDesign(App& app, const std::string& path);
void writeOutputFile(App& app); // "OUT.YAG" in the current directory
// The design file text that writeDesign writes (without the printer codes).
std::string designFileText(App& app, const std::string& path);

// The export body for a file name ending in "T": appended to out after the
// title line, before the notes.  Defined by the moment-method export writer.
void writeExportBody(App& app, std::string& out);

// Moves the outermost tube of an element until its equivalent half-length is
// the element's halfLength; tubes that run out are removed from the tip.
// Raises the computation error when it does not converge.
void fitTaperToHalfLength(App& app, int element);
// Copies every element (position, half-length, radius, taper schedule) and the
// element count aside, and back.
void backupGeometry(App& app);
void restoreGeometry(App& app);

// Display units (the Options dialog and the reader set them).
void setUnits(App& app, int unitCode);

} // namespace qv
