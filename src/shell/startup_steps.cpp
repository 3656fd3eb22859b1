// The start-up steps other code and the tests call on their own: the common
// exit, the adapter table and the graphics mode choice, and the command line.
// They live apart from runQv so that linking them does not pull in the
// window backend and the command-line tools.
#include "shell/startup.h"

#include "app/app.h"
#include "base/errors.h"

#include <cctype>
#include <iterator>

namespace qv {

void clearScreenForExit(App& app) {
    Display& d = app.display();
    d.resetClip();
    d.clearScreen();
    if (app.screen.colour) d.resetPalette();
}

void exitProgram(App& app) {
    clearScreenForExit(app);
    throw ProgramExit{0};
}

bool selectGraphicsMode(App& app) {
    static constexpr VideoMode kOrder[] = {VideoMode::Ega, VideoMode::Hercules, VideoMode::EgaMono,
                                           VideoMode::Cga};
    // A monochrome adapter (BIOS video mode 7) never tries the colour mode.
    const std::size_t first = app.platform.biosVideoMode() == 7 ? 1 : 0;
    for (std::size_t i = first; i < std::size(kOrder); ++i) {
        bool entered = false;
        try {
            entered = app.platform.enterMode(kOrder[i]);
        } catch (const QvError&) {
            entered = false; // a mode the display cannot show: try the next
        }
        if (entered) {
            app.screen = adapterGeometry(kOrder[i]);
            return true;
        }
    }
    return false;
}

std::string commandLineFrom(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) {
        if (!line.empty()) line += ' ';
        line += a;
    }
    for (char& ch : line) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 128) ch = static_cast<char>(std::toupper(u));
    }
    return line;
}

} // namespace qv
