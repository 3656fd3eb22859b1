// The key readers: key codes, command keys inside dialogs, F10 and the beep.
#include "support/ui_fixture.h"

#include "ui/keys.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using testing::UiHarness;

TEST(Keys, ReadKeyCodes) {
    struct Case {
        const char* script;
        KeyCode code;
        std::string text;
    };
    const Case cases[] = {
        {"a", 'a', "a"},
        {"A", 'a', "A"},
        {"{Enter}", 13, "\r"},
        {"{Esc}", 27, "\x1b"},
        {"{Up}", Key::Up, std::string("\0H", 2)},
        {"{PgDn}", Key::PgDn, std::string("\0Q", 2)},
        {"{F10}", Key::F10, std::string("\0D", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        UiHarness h(std::string("{Idle 0}") + c.script); // the key reaches the first check
        EXPECT_EQ(readKey(*h.app), c.code);
        EXPECT_EQ(h.app->ui.keyCode, c.code);
        EXPECT_EQ(h.app->ui.keyText, c.text);
        // Nothing more waiting.
        EXPECT_EQ(readKey(*h.app), Key::None);
        EXPECT_EQ(h.app->ui.keyText, "");
    }
    EXPECT_EQ(keyCodeOf(std::string("\0?", 2)), Key::F5);
    EXPECT_EQ(keyCodeOf("Q"), 'q');
    EXPECT_EQ(keyCodeOf(""), 0);
}

TEST(Keys, CommandKeysInsideDialogsCloseThemAndRunNext) {
    struct Case {
        const char* name;
        const char* script;
        int running;
        VideoMode mode;
        KeyCode returned;
        std::string pending;
    };
    const Case cases[] = {
        {"another command letter", "f", 'e', VideoMode::Ega, Key::Esc, "f"},
        {"upper case command letter", "F", 'e', VideoMode::Ega, Key::Esc, "f"},
        {"the running command's own letter", "e", 'e', VideoMode::Ega, Key::Esc, ""},
        {"its upper case", "E", 'e', VideoMode::Ega, Key::Esc, ""},
        {"not a command letter", "x", 'e', VideoMode::Ega, 'x', ""},
        {"digit", "7", 'f', VideoMode::Ega, '7', ""},
        {"slash in Match", "/", 'm', VideoMode::Ega, Key::Esc, "/"},
        {"slash in Bracket", "/", 'b', VideoMode::Ega, Key::Esc, "/"},
        {"slash elsewhere", "/", 'g', VideoMode::Ega, '/', ""},
        {"F5 in colour", "{F5}", 'f', VideoMode::Ega, Key::Esc, std::string("\0?", 2)},
        {"F5 on monochrome", "{F5}", 'f', VideoMode::Hercules, Key::F5, ""},
        {"Esc itself", "{Esc}", 'f', VideoMode::Ega, Key::Esc, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness h(c.script, c.mode);
        h.app->ui.currentCommand = c.running;
        EXPECT_EQ(waitKey(*h.app), c.returned);
        EXPECT_EQ(h.app->ui.pendingCommand, c.pending);
    }
}

TEST(Keys, WaitKeySkipsNoKeyIdleReads) {
    UiHarness h("{Idle 3}z{Enter}");
    h.app->ui.currentCommand = 'z';
    EXPECT_EQ(waitKey(*h.app), Key::Esc);
    EXPECT_EQ(h.app->ui.pendingCommand, "");
    EXPECT_EQ(h.app->ui.keyText, "z");
    EXPECT_EQ(waitKey(*h.app), Key::Enter);
}

TEST(Keys, F10PrintsTheScreenAndKeepsWaitingExceptInTheTwoHundredLineMode) {
    UiHarness h("{F10}{F10}x");
    int prints = 0;
    h.app->ui.printScreenHook = [&](App&, const ScreenPrintOptions&) { ++prints; };
    EXPECT_EQ(waitKey(*h.app), 'x');
    EXPECT_EQ(prints, 2);

    UiHarness cga("{F10}x", VideoMode::Cga);
    cga.app->ui.printScreenHook = [&](App&, const ScreenPrintOptions&) { ++prints; };
    EXPECT_EQ(waitKey(*cga.app), Key::F10);
    EXPECT_EQ(prints, 2);

    // Without a printer hook F10 is swallowed all the same.
    UiHarness bare("{F10}y");
    EXPECT_EQ(waitKey(*bare.app), 'y');
}

TEST(Keys, PrtScPrintsInEveryModeAndIsNoKey) {
    for (const VideoMode mode : {VideoMode::Ega, VideoMode::Cga}) {
        SCOPED_TRACE(static_cast<int>(mode));
        UiHarness h("{PrtSc}x{Idle 0}{PrtSc}", mode);
        int prints = 0;
        h.app->ui.printScreenHook = [&](App&, const ScreenPrintOptions& options) {
            EXPECT_TRUE(options.framed && !options.squeeze && options.heading.empty());
            ++prints;
        };
        EXPECT_EQ(waitKey(*h.app), 'x');
        EXPECT_EQ(prints, 1);
        EXPECT_EQ(readKey(*h.app), Key::None);
        EXPECT_EQ(h.app->ui.keyText, "");
        EXPECT_EQ(prints, 2);
    }
}

TEST(Keys, FlushKeysLeavesTheScriptAlone) {
    // A headless script never types ahead: its keys are still to come.
    UiHarness h("{Idle 1}xy");
    flushKeys(*h.app);
    EXPECT_EQ(h.app->ui.keyCode, Key::None);
    EXPECT_EQ(readKey(*h.app), Key::None);
    EXPECT_EQ(readKey(*h.app), 'x');
    EXPECT_EQ(waitKey(*h.app), 'y');
}

TEST(Keys, BeepSoundsTheBellUnlessBeepIsOff) {
    UiHarness h("");
    beep(*h.app);
    beep(*h.app);
    EXPECT_EQ(h.platform->bellCount(), 2);
    h.app->env.beep = false;
    beep(*h.app);
    EXPECT_EQ(h.platform->bellCount(), 2);
}

} // namespace
} // namespace qv
