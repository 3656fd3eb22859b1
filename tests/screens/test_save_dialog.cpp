// The Save dialog's names: the exact printer names print, every other name is
// a file; a blank inside a name or a drive prefix is refused with the beep;
// characters beyond ASCII become UTF-8 in the file's name; a failed save says
// why on the status line and asks again.

#include "screens/save_dialog.h"

#include "support/screen_fixture.h"
#include "support/working_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> filesHere() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::current_path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SaveDialog, NamesPrintersFilesAndRefusals) {
    struct Case {
        const char* typed; // the name typed, then Enter (and Esc after a refusal)
        std::vector<std::string> files;
        int bells;
    };
    const Case cases[] = {
        {"LPTEST", {"LPTEST.YAG"}, 0},
        {"prnotes.yag", {"PRNOTES.YAG"}, 0},
        {"LPT", {"LPT.YAG"}, 0},
        {"prn", {"LPT1.PRN"}, 0},
        {"LPT3:", {"LPT1.PRN"}, 0}, // the configured port, not the one named
        {"MY FILE", {}, 1},
        {"C:BEAM", {}, 1},
        {"BEAM.TXT", {}, 1},
        {"CAF\xC3\xA9", {"CAF\xC3\xA9.YAG"}, 0}, // typed as the keyboard's code page 437 e acute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        test::WorkingDirectory dir{"qv-save"};
        unsetenv("QV_LPT1");
        fixture::ScreenApp s(std::string(c.typed) + "{Enter}{Esc}");
        fixture::loadExample(s.app, "3EL20M.YAG");
        try {
            saveDesignDialog(s.app);
        } catch (const KeyScriptEnded&) {
            ADD_FAILURE() << "the dialog still waits";
        }
        EXPECT_EQ(filesHere(), c.files);
        EXPECT_EQ(s.platform.bellCount(), c.bells);
    }
}

// A read-only file: the beep, the reason on the status line, the name asked
// for again; a second name is saved.
TEST(SaveDialog, AFailedSaveSaysWhyAndAsksAgain) {
    test::WorkingDirectory dir{"qv-save"};
    fixture::ScreenApp s("{Enter}{Dump failed}OTHER{Enter}");
    fixture::loadExample(s.app, "3EL20M.YAG");
    s.app.loop.saveName = "SAVE.YAG";
    s.app.env.fileCheck = false;
    { std::ofstream("SAVE.YAG") << "kept"; }
    fs::permissions("SAVE.YAG", fs::perms::owner_read);
    try {
        saveDesignDialog(s.app);
    } catch (const KeyScriptEnded&) {
        ADD_FAILURE() << "the dialog still waits";
    }
    EXPECT_EQ(s.platform.bellCount(), 1);
    EXPECT_TRUE(fs::exists("OTHER.YAG"));
    EXPECT_EQ(s.app.ui.statusText, "Not saved: File creation error (SAVE.YAG: Permission denied)");
    std::ifstream kept("SAVE.YAG");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    fs::permissions("SAVE.YAG", fs::perms::owner_all);
}

} // namespace
} // namespace qv
