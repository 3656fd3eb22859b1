// Temporary main sequence until the main screen and command loop exist: it
// shows the status line and waits for "q".
#include "shell/main_loop.h"

#include "shell/app.h"
#include "shell/keys.h"
#include "shell/popup.h"
#include "shell/startup.h"

namespace qv {

void runMainSequence(App& app) {
    app.platform.enterMode(static_cast<VideoMode>(app.screen.mode));
    showStatus(app, "Press q to quit", 12);
    // "q" is a menu letter, so the key reader hands it back as a pending command.
    for (;;) {
        waitKey(app);
        if (app.ui.pendingCommand == "q") break;
        app.ui.pendingCommand.clear();
    }
    exitProgram(app);
}

} // namespace qv
