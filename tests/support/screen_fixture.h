#pragma once
// A headless App on the EGA screen for the dialogs' tests, with the screen's
// observer installed as the program installs it.

#include "app/app.h"
#include "graphics/screen_geometry.h"
#include "platform/headless/headless_platform.h"
#include "screens/screen_observer.h"
#include "support/model_fixture.h"
#include "ui/popup.h"

#include <string>

namespace qv::fixture {

// A headless App on the EGA screen with a key script, for the dialogs.  When
// the script is used up the dialog's key wait throws KeyScriptEnded, with the
// dialog still on the screen.
struct ScreenApp {
    HeadlessPlatform platform;
    App app{platform};
    ScreenObserver observer{app};
    explicit ScreenApp(const std::string& keys) : platform(keys, ScriptEnd::Throw) {
        app.observer = &observer;
        platform.enterMode(VideoMode::Ega);
        app.screen = adapterGeometry(VideoMode::Ega);
        initialisePopupAreas(app);
    }
    // The two menu boxes that frame every dialog (the dialog's box is level 3).
    void openMenu() {
        openPopup(app, 2, 4, 3, 14);
        openPopup(app, 2, 4, 20, 14);
    }
    std::string row(int r) { return app.display().readBackText()[static_cast<std::size_t>(r - 1)]; }
};

} // namespace qv::fixture
