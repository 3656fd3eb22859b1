#pragma once
// A headless App on the EGA colour screen (or another adapter), driven by a
// key script; shared by the pop-up, key and field-widget tests.

#include "app/app.h"
#include "platform/headless/headless_platform.h"
#include "shell/startup.h"
#include "ui/popup.h"

#include <memory>
#include <string>
#include <vector>

namespace qv::testing {

struct UiHarness {
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<App> app;

    explicit UiHarness(const std::string& keys, VideoMode mode = VideoMode::Ega) {
        const Adapter adapter = mode == VideoMode::Ega        ? Adapter::Ega
                                : mode == VideoMode::Hercules ? Adapter::Hercules
                                : mode == VideoMode::EgaMono  ? Adapter::EgaMono
                                                              : Adapter::Cga;
        platform = std::make_unique<HeadlessPlatform>(keys, ScriptEnd::Throw, adapter);
        app = std::make_unique<App>(*platform);
        platform->enterMode(mode);
        app->screen = adapterGeometry(mode);
        initialisePopupAreas(*app);
    }

    Display& display() { return app->display(); }
    std::vector<std::string> text() { return display().readBackText(); }
    std::string row(int r) { return text()[static_cast<std::size_t>(r - 1)]; }
};

} // namespace qv::testing
