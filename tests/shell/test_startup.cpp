// Start-up: the graphics mode choice, the command line, the common exit, and
// the program's end when no graphics mode can be entered.
#include "support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace qv {
namespace {

TEST(Startup, GraphicsModeFollowsTheAdapter) {
    struct Case {
        Adapter adapter;
        bool found;
        int mode;
        bool colour;
        int cellWidth;
        int boxColour;
        bool hiRes;
    };
    const Case cases[] = {
        {Adapter::Ega, true, 9, true, 0, 8, true},
        // A monochrome adapter (BIOS mode 7) goes straight to the Hercules mode...
        {Adapter::Hercules, true, 3, false, 9, 8, true},
        // ...and on to the EGA monochrome mode when that is all it has.
        {Adapter::EgaMono, true, 10, false, 8, 3, true},
        {Adapter::Cga, true, 2, false, 8, 8, false},
        {Adapter::None, false, 9, true, 0, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.adapter));
        HeadlessPlatform platform("", ScriptEnd::Throw, c.adapter);
        App app(platform);
        EXPECT_EQ(selectGraphicsMode(app), c.found);
        EXPECT_EQ(app.screen.mode, c.mode);
        EXPECT_EQ(app.screen.colour, c.colour);
        EXPECT_EQ(app.screen.cellWidth, c.cellWidth);
        EXPECT_EQ(app.screen.boxColour, c.boxColour);
        EXPECT_EQ(app.screen.hiRes, c.hiRes);
        if (c.found) {
            EXPECT_EQ(static_cast<int>(platform.display().mode()), c.mode);
            // The text grid over the page is 80 by 25 cells of the mode's size.
            EXPECT_EQ(app.screen.cw(), platform.display().cellWidth());
            EXPECT_EQ(app.screen.ch(), platform.display().cellHeight());
        }
    }
}

TEST(Startup, CommandLineIsJoinedAndUpperCased) {
    EXPECT_EQ(commandLineFrom({"unpack"}), "UNPACK");
    EXPECT_EQ(commandLineFrom({"plot", "beam.plt"}), "PLOT BEAM.PLT");
    EXPECT_EQ(commandLineFrom({}), "");
}

TEST(Startup, ExitProgramClearsTheScreenRestoresThePaletteAndEndsWithZero) {
    testing::UiHarness h("");
    Display& d = h.display();
    d.setPalette(1, 20);
    d.writeText(Cell{3, 3}, "something");
    try {
        exitProgram(*h.app);
        FAIL() << "exitProgram returned";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(h.row(3), std::string(80, ' '));
    HeadlessPlatform fresh("", ScriptEnd::Throw, Adapter::Ega);
    fresh.enterMode(VideoMode::Ega);
    EXPECT_EQ(d.paletteEntry(1), fresh.display().paletteEntry(1));
}

struct RunResult {
    int status = -1;
    std::string err;
    std::string dump;
};

// Runs the program headless in a fresh directory.
RunResult runHeadless(const std::string& env, const std::string& args) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qv_startup_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string cmd = "cd '" + dir.string() + "' && env QV_VIDEO=headless QV_DUMP=end " + env + " '" +
                            QV_BINARY + "' " + args + " 2>err.txt >/dev/null";
    RunResult r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream e(dir / "err.txt");
    std::stringstream es;
    es << e.rdbuf();
    r.err = es.str();
    std::ifstream t(dir / "end.txt");
    std::stringstream ts;
    ts << t.rdbuf();
    r.dump = ts.str();
    fs::remove_all(dir);
    return r;
}

TEST(Startup, NoGraphicsModeEndsWithTheDriverMessage) {
    const RunResult r = runHeadless("QV_ADAPTER=NONE QV_KEYS=q", "");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Please load the HERCULES graphics driver"), std::string::npos);
    EXPECT_EQ(r.dump.rfind("Please load the HERCULES graphics driver", 0), 0u);
}

} // namespace
} // namespace qv
