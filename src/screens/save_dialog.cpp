// The Save dialog.  It is one of the program's recovery points: any error
// while it writes (a bad name, a directory that does not exist, a printer
// that is not ready) sounds the warning beep, shows the reason on the status
// line and asks for the name again.

#include "screens/save_dialog.h"

#include "analysis/analysis.h"
#include "app/app.h"
#include "base/errors.h"
#include "base/tokens.h"
#include "design/design_file.h"
#include "design/file_names.h"
#include "platform/cp437.h"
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

// The path of a typed name: the keyboard's characters are code page 437, the
// file system's names UTF-8.
std::string pathFromTyped(const std::string& typed) {
    std::string path;
    for (const char c : typed) {
        const auto code = static_cast<unsigned char>(c);
        path += code < 0x80 ? std::string(1, c) : cp437ToUtf8(code);
    }
    return path;
}

// The design to a file, or to the printer port.
void saveTo(App& app, const std::string& name) {
    if (isPrinterName(name))
        printDesign(app, app.platform, name);
    else
        writeDesign(app, pathFromTyped(name), lastDrivenCurrents(app.analysis));
}

enum class Outcome { Done, AskAgain };
enum class KeyHelp { Shown, Kept };

Outcome saveOnce(App& app, KeyHelp help) {
    Display& d = app.display();
    const int textColour = app.screen.colour ? 9 : 15;
    d.setColour(textColour);
    d.writeText(Cell{14, 23}, "Filename:");
    d.writeText(Cell{14, 32}, std::string(27, ' '));
    // After a failure the status line keeps its reason until the next name.
    if (help == KeyHelp::Shown) showStatus(app, "Enter Esc", 5);
    d.setCursor(Cell{14, 33});
    const InputLineResult input = inputLine(app, 22, HotKeys::Off);
    if (input.cancelled) return Outcome::Done;

    if (upperTrimmed(input.text).empty()) {
        showField(app, app.loop.saveName);
        saveTo(app, app.loop.saveName);
        return Outcome::Done;
    }
    if (isPrinterName(input.text)) {
        // Every printer name goes to the configured port, not to the one named.
        printDesign(app, app.platform, app.env.printerPort);
        app.loop.saveName = app.env.printerPort;
        return Outcome::Done;
    }
    SplitName name = splitName(input.text);
    // A name of blanks or a wildcard names no file; a blank inside a name, or
    // a drive prefix ("C:"), names no file on this system either.
    if (name.name.empty() || !name.arg.empty() || name.dir.find(':') != std::string::npos) {
        beep(app);
        return Outcome::AskAgain;
    }
    if (name.ext.empty()) name.ext = ".YAG";
    if (name.ext != ".YAG" && name.ext != ".ANT") {
        beep(app);
        return Outcome::AskAgain;
    }
    const std::string typed = name.dir + name.name + name.ext;
    const std::string path = pathFromTyped(targetPath(name));
    const std::string existing = Platform::resolvePath(path);
    if (app.env.fileCheck && Platform::fileExists(path)) {
        d.setColour(textColour);
        d.writeText(Cell{13, 29}, "File exists.  Overwrite?");
        waitKey(app);
        app.ui.pendingCommand.clear();
        if (app.ui.keyLower != "y") return Outcome::Done;
    }
    showField(app, typed);
    // An existing file keeps its own spelling; a new one is written as typed (upper case).
    writeDesign(app, Platform::fileExists(path) ? existing : path, lastDrivenCurrents(app.analysis));
    app.loop.saveName = typed;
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
    KeyHelp help = KeyHelp::Shown;
    for (;;) {
        try {
            if (saveOnce(app, help) == Outcome::Done) break;
            help = KeyHelp::Shown;
        } catch (const QvError& error) {
            // Beep, say why (disk full, read-only, folder missing) and ask again.
            showFailure(app, "Not saved", error);
            help = KeyHelp::Kept;
        }
    }
    closePopup(app);
}

} // namespace qv
