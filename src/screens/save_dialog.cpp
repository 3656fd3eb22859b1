// The Save dialog.  It is one of the program's recovery points: any error
// while it writes (a bad name, a directory that does not exist, a printer
// that is not ready) sounds the warning beep and asks for the name again.

#include "screens/save_dialog.h"

#include "analysis/analysis.h"
#include "app/app.h"
#include "base/errors.h"
#include "design/design_file.h"
#include "design/file_names.h"
#include "platform/platform.h"
#include "ui/input_line.h"
#include "ui/keys.h"
#include "ui/popup.h"

#include <cctype>

namespace qv {

namespace {

std::string upperTrimmed(const std::string& s) {
    std::string t;
    for (char c : s)
        t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto first = t.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : t.substr(first);
}

// Clears the field and shows text in it.
void showField(App& app, const std::string& text) {
    Display& d = app.display();
    d.writeText(Cell{14, 33}, std::string(22, ' '));
    d.writeText(Cell{14, 33}, text.substr(0, 22));
}

// The target path with its directory in the case the file system has it.
std::string targetPath(const SplitName& s) {
    std::string dir = s.dir;
    if (!dir.empty() && Platform::directoryExists(dir)) {
        dir = Platform::resolvePath(dir);
        if (dir.back() != '/') dir += '/';
    }
    return dir + s.name + s.ext;
}

// The design to a file, or to the printer port.
void saveTo(App& app, const std::string& name) {
    if (isPrinterPort(name))
        printDesign(app, app.platform, name);
    else
        writeDesign(app, name, lastDrivenCurrents(app.analysis));
}

enum class Outcome { Done, AskAgain };

Outcome saveOnce(App& app) {
    Display& d = app.display();
    const int textColour = app.screen.colour ? 9 : 15;
    d.setColour(textColour);
    d.writeText(Cell{14, 23}, "Filename:");
    d.writeText(Cell{14, 32}, std::string(27, ' '));
    showStatus(app, "Enter Esc", 5);
    d.setCursor(Cell{14, 33});
    const InputLineResult input = inputLine(app, 22, HotKeys::Off);
    if (input.cancelled) return Outcome::Done;

    if (upperTrimmed(input.text).empty()) {
        showField(app, app.loop.saveName);
        saveTo(app, app.loop.saveName);
        return Outcome::Done;
    }
    const std::string typed = upperTrimmed(input.text);
    if (typed.rfind("PRN", 0) == 0 || typed.rfind("LPT", 0) == 0) {
        // Both go to the configured port, not to the one named.
        saveTo(app, app.env.printerPort);
        app.loop.saveName = app.env.printerPort;
        return Outcome::Done;
    }
    SplitName name = splitName(input.text);
    if (name.name.empty()) {
        beep(app); // a wildcard or a bare extension names no file
        return Outcome::AskAgain;
    }
    if (name.ext.empty()) name.ext = ".YAG";
    if (name.ext != ".YAG" && name.ext != ".ANT") {
        beep(app);
        return Outcome::AskAgain;
    }
    const std::string path = targetPath(name);
    const std::string existing = Platform::resolvePath(path);
    if (app.env.fileCheck && Platform::fileExists(path)) {
        d.setColour(textColour);
        d.writeText(Cell{13, 29}, "File exists.  Overwrite?");
        waitKey(app);
        app.ui.pendingCommand.clear();
        if (app.ui.keyLower != "y") return Outcome::Done;
    }
    showField(app, name.dir + name.name + name.ext);
    // An existing file keeps its own spelling; a new one is written as typed (upper case).
    writeDesign(app, Platform::fileExists(path) ? existing : path, lastDrivenCurrents(app.analysis));
    app.loop.saveName = name.dir + name.name + name.ext;
    return Outcome::Done;
}

} // namespace

void saveDesignDialog(App& app) {
    openPopup(app, 12, 3, 23, 36);
    Display& d = app.display();
    if (app.screen.colour)
        d.setColour(14);
    else
        d.setColour(15);
    d.writeText(Cell{12, 35}, "Save Design");
    for (;;) {
        try {
            if (saveOnce(app) == Outcome::Done) break;
        } catch (const QvError&) {
            beep(app);
        }
    }
    closePopup(app);
}

} // namespace qv
