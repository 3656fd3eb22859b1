/*
 * Turns the platform's raw key texts into the three views kept in app.ui: keyText as typed,
 * keyLower and the numeric keyCode. The readers go through takeKey, which sets the three together,
 * and waitKey adds the command and print handling to the blocking reader. A command key pressed in
 * a dialog is stored by keepAsPendingCommand, and takePendingCommand later restores all three
 * views as if it had just been typed. The remaining functions sound the beep and pass print
 * requests on.
 */
#include "ui/keys.h"

#include "app/app.h"
#include "graphics/screen_print.h"

#include <cctype>

namespace qv {

namespace {

// keyLower: character keys in lower case; an extended key keeps its scan code
// as delivered so that its code survives a trip through pendingCommand.
std::string lowerKey(const std::string& raw) {
    std::string lower = raw;
    // Extended keys are left alone because a scan code can equal a capital letter: Home is NUL +
    // 71, which is "G", and lowering it would turn code 1071 into 1103.
    if (!lower.empty() && lower[0] != '\0') {
        for (char& ch : lower) {
            const auto u = static_cast<unsigned char>(ch);
            if (u < 128) ch = static_cast<char>(std::tolower(u));
        }
    }
    return lower;
}

KeyCode takeKey(App& app, const RawKey& raw) {
    UiState& ui = app.ui;
    ui.keyText = raw;
    ui.keyLower = lowerKey(raw);
    ui.keyCode = keyCodeOf(ui.keyLower);
    if (ui.keyCode == Key::PrintScreen) {
        // The machine's print key prints wherever it is pressed and is no key
        // for the program.
        printShownScreen(app);
        // Taking an empty key resets all three fields, so readKey reports no key and
        // readKeyBlocking goes round again.
        return takeKey(app, RawKey());
    }
    return ui.keyCode;
}

bool isCommandKey(const App& app) {
    const UiState& ui = app.ui;
    if ((ui.currentCommand == 'm' || ui.currentCommand == 'b') && ui.keyCode == Key::Slash) return true;
    if (ui.keyLower.size() == 1 && kHotKeys.find(ui.keyLower[0]) != std::string_view::npos) return true;
    return ui.keyCode == Key::F5 && app.screen.colour;
}

} // namespace

bool isCommandLetter(KeyCode key) {
    // Without the upper bound the cast could fold an extended code onto a letter, as 1127 onto
    // 103, "g".
    return key > 0 && key < 128 && kHotKeys.find(static_cast<char>(key)) != std::string_view::npos;
}

KeyCode keyCodeOf(std::string_view raw) {
    if (raw.empty()) return Key::None;
    const auto first = static_cast<unsigned char>(raw[0]);
    if (first != 0) return first < 128 ? std::tolower(first) : first;
    if (raw.size() < 2) return Key::None;
    return 1000 + static_cast<unsigned char>(raw[1]);
}

KeyCode readKey(App& app) {
    return takeKey(app, app.platform.pollKey());
}

KeyCode readKeyBlocking(App& app) {
    while (takeKey(app, app.platform.waitForKey()) == Key::None) {
    }
    return app.ui.keyCode;
}

KeyCode waitKey(App& app) {
    UiState& ui = app.ui;
    for (;;) {
        readKeyBlocking(app);
        if (ui.keyCode == Key::F10 && app.screen.mode != 2) {
            printShownScreen(app);
            continue;
        }
        break;
    }
    if (isCommandKey(app)) {
        if (ui.keyCode != ui.currentCommand) keepAsPendingCommand(app);
        // Only keyCode becomes Esc; keyLower and keyText still hold the real key.
        ui.keyCode = Key::Esc;
    }
    return ui.keyCode;
}

void keepAsPendingCommand(App& app) {
    app.ui.pendingCommand = app.ui.keyLower;
    app.ui.pendingKeyText = app.ui.keyText;
}

KeyCode takePendingCommand(App& app) {
    UiState& ui = app.ui;
    if (ui.pendingCommand.empty()) return Key::None;
    // A pending command set without a key (a dialog's own "/") has no typed form.
    ui.keyText = lowerKey(ui.pendingKeyText) == ui.pendingCommand ? ui.pendingKeyText : ui.pendingCommand;
    ui.keyLower = ui.pendingCommand;
    ui.keyCode = keyCodeOf(ui.pendingCommand);
    ui.pendingCommand.clear();
    ui.pendingKeyText.clear();
    return ui.keyCode;
}

void flushKeys(App& app) {
    app.platform.discardWaitingKeys();
    takeKey(app, {});
}

void beep(App& app) {
    if (app.env.beep) app.platform.bell();
}

void printShownScreen(App& app, const ScreenPrintOptions& options) {
    if (app.ui.printScreenHook) app.ui.printScreenHook(app, options);
}

void printShownScreen(App& app) {
    printShownScreen(app, ScreenPrintOptions{});
}

void printOnPrinter(App& app, const ScreenPrintOptions& options) {
    const PrintResult result = printScreen(app.platform, {app.env.printerPort, app.env.printerType}, options);
    if (result.status != PrintStatus::Printed) beep(app);
}

} // namespace qv
