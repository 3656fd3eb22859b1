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

void fitTaperToHalfLength(App& app, int element);
void backupGeometry(App& app);
void restoreGeometry(App& app);

// Display units (the Options dialog and the reader set them).
void setUnits(App& app, int unitCode);

} // namespace qv
