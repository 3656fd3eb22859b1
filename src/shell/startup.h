#pragma once
// The program's entry: the command-line tools, start-up in its fixed order,
// the command-line modes (UNPACK, PLOT, the main sequence) and the common exit.

#include "graphics/screen_geometry.h"
#include "platform/platform.h"

#include <string>
#include <vector>

namespace qv {

struct App;

// The whole program: command-line tools (a first word starting with "--"),
// then start-up, the command-line modes and the main sequence.  Returns the
// exit status.
int runQv(int argc, char** argv);

// Thrown by exitProgram and caught in runQv, so that destructors and the
// platform's shutdown (the headless dumps) run before the process ends.
struct ProgramExit {
    int status = 0;
};

// Clears the screen, restores the default palette on a colour display and
// ends the program with status 0.
[[noreturn]] void exitProgram(App& app);
// The screen part of the exit alone (clear, default palette in colour).
void clearScreenForExit(App& app);

// Chooses the graphics mode the adapter supports (mode 9 is not tried when the
// BIOS video mode is 7) and fills app.screen.  False when no mode can be
// entered.
bool selectGraphicsMode(App& app);

// Joins the arguments with spaces and converts them to upper case.
std::string commandLineFrom(const std::vector<std::string>& args);

} // namespace qv
