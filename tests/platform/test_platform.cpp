// The machine services: adapters and modes, environment, files with DOS
// wildcards and case-blind names, atomic writes, and the printer spool.

#include "base/errors.h"
#include "platform/headless/headless_platform.h"
#include "support/working_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

void touch(const std::string& path, const std::string& text = "x") {
    std::ofstream(path) << text;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PlatformAdapter, ModesEachAdapterCanEnter) {
    struct Case {
        Adapter adapter;
        int bios;
        bool ega, hercules, egaMono, cga;
    };
    const Case cases[] = {
        {Adapter::Ega, 3, true, false, true, true},       {Adapter::Hercules, 7, false, true, false, false},
        {Adapter::EgaMono, 7, false, false, true, false}, {Adapter::Cga, 3, false, false, false, true},
        {Adapter::None, 3, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.adapter));
        HeadlessPlatform p("", ScriptEnd::Throw, c.adapter);
        EXPECT_EQ(p.biosVideoMode(), c.bios);
        EXPECT_EQ(p.enterMode(VideoMode::Ega), c.ega);
        EXPECT_EQ(p.enterMode(VideoMode::Hercules), c.hercules);
        EXPECT_EQ(p.enterMode(VideoMode::EgaMono), c.egaMono);
        EXPECT_EQ(p.enterMode(VideoMode::Cga), c.cga);
        EXPECT_TRUE(p.enterMode(VideoMode::Text25)); // the error screen needs text mode everywhere
        EXPECT_EQ(p.display().mode(), VideoMode::Text25);
    }
}

TEST(PlatformAdapter, FailedModeChangeKeepsTheScreen) {
    HeadlessPlatform p("", ScriptEnd::Throw, Adapter::Cga);
    ASSERT_TRUE(p.enterMode(VideoMode::Cga));
    p.display().writeText(Cell{1, 1}, "kept");
    EXPECT_FALSE(p.enterMode(VideoMode::Ega));
    EXPECT_EQ(p.display().mode(), VideoMode::Cga);
    EXPECT_EQ(p.display().readBackText()[0].substr(0, 4), "kept");
}

TEST(PlatformClock, TicksFollowTheTimeOfDay) {
    HeadlessPlatform p("");
    const double t = p.timeOfDaySeconds();
    const auto ticks = p.ticks();
    EXPECT_TRUE(t >= 0.0 && t < 86400.0);
    // 18.2 ticks per second, allowing for the second read a moment later (and midnight).
    const double expected = t * 1193182.0 / 65536.0;
    EXPECT_TRUE(std::fabs(static_cast<double>(ticks) - expected) <= 2.0 || ticks < 5);
}

TEST(PlatformEnvironment, OwnSettingsShadowTheProcessEnvironment) {
    ::setenv("QV_TEST_SETTING", "from process", 1);
    HeadlessPlatform p("");
    EXPECT_EQ(p.getEnv("QV_TEST_SETTING"), "from process");
    p.setEnv("QV_TEST_SETTING", "own");
    EXPECT_EQ(p.getEnv("QV_TEST_SETTING"), "own");
    EXPECT_FALSE(p.getEnv("QV_TEST_NEVER_SET").has_value());
    p.setEnv("PLT", "C:\\PLOTS");
    EXPECT_EQ(p.getEnv("PLT"), "C:\\PLOTS");
    ::unsetenv("QV_TEST_SETTING");
}

TEST(PlatformFiles, WildcardListingIsCaseBlindAndSorted) {
    test::WorkingDirectory dir{"qv_platform"};
    for (const char* name :
         {"beam.yag", "ARRAY.YAG", "c.Yag", "notes.txt", "beam.yag.bak", "x.yagi", "NOEXT"})
        touch(dir.file(name));
    fs::create_directory(dir.path() / "sub.yag"); // directories are not files
    struct Case {
        const char* pattern;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"*.YAG", {"ARRAY.YAG", "beam.yag", "c.Yag"}},
        {"?.yag", {"c.Yag"}},
        {"B*", {"beam.yag", "beam.yag.bak"}},
        {"*.*", {"ARRAY.YAG", "NOEXT", "beam.yag", "beam.yag.bak", "c.Yag", "notes.txt", "x.yagi"}},
        {"*.PLT", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Platform::listDirectory(dir.path().string(), c.pattern), c.expected);
    }
    EXPECT_EQ(Platform::listDirectory("", "*.YAG"), cases[0].expected); // the current directory
    EXPECT_EQ(Platform::listDirectory(dir.path().string(), "*.YAG", 2).size(), 2u);
    EXPECT_TRUE(Platform::listDirectory(dir.file("missing"), "*.*").empty());
}

TEST(PlatformFiles, NamesResolveWithoutRegardToCaseAndBackslashes) {
    test::WorkingDirectory dir{"qv_platform"};
    fs::create_directory(dir.path() / "Designs");
    touch(dir.file("Designs/beam.yag"), "BEAM");
    EXPECT_TRUE(Platform::fileExists("DESIGNS\\BEAM.YAG"));
    EXPECT_TRUE(Platform::directoryExists("designs"));
    EXPECT_FALSE(Platform::fileExists("designs"));
    EXPECT_FALSE(Platform::directoryExists("DESIGNS\\BEAM.YAG"));
    EXPECT_EQ(Platform::readFile("DESIGNS/BEAM.YAG"), "BEAM");
    // A file written is named exactly as given, in its folder found case-blind:
    // the existing name in another case stays as it was.
    Platform::writeFileAtomic("DESIGNS\\BEAM.YAG", "NEW");
    Platform::appendFile("DESIGNS/Beam.Yag", "MORE");
    EXPECT_EQ(slurp(dir.file("Designs/beam.yag")), "BEAM");
    EXPECT_EQ(slurp(dir.file("Designs/BEAM.YAG")), "NEW");
    EXPECT_EQ(slurp(dir.file("Designs/Beam.Yag")), "MORE");
    EXPECT_FALSE(fs::exists(dir.path() / "DESIGNS"));
    EXPECT_EQ(Platform::currentDirectory(), fs::current_path().string() + "/");
}

TEST(PlatformFiles, AtomicWriteReplacesWholeFilesAndLeavesNoTemporary) {
    test::WorkingDirectory dir{"qv_platform"};
    const std::string path = dir.file("OUT.YAG");
    Platform::writeFileAtomic(path, "first version\n");
    Platform::writeFileAtomic(path, "second\n");
    EXPECT_EQ(slurp(path), "second\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"OUT.YAG"});
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_read, fs::perms::owner_read);
    EXPECT_NE(fs::status(path).permissions() & fs::perms::group_read, fs::perms::none);
}

TEST(PlatformFiles, FailuresRaiseTheConditionOfTheSystemError) {
    test::WorkingDirectory dir{"qv_platform"};
    try {
        Platform::writeFileAtomic(dir.file("no/such/dir/OUT.YAG"), "x");
        FAIL() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.condition(), conditionFromErrno(ENOENT));
    }
    try {
        Platform::readFile(dir.file("missing.yag"));
        FAIL() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.condition(), conditionFromErrno(ENOENT));
    }
    EXPECT_THROW(Platform::readFile(dir.path().string()), QvError); // a directory
    EXPECT_THROW(Platform::appendFile(dir.file("no/such/file"), "x"), QvError);
    EXPECT_THROW(Platform::writeFileAtomic(dir.path().string() + "/", "x"), QvError);
}

// A name that is a device or a pipe is written to, never replaced: a file
// renamed over it would take the place of the device node.
TEST(PlatformFiles, AtomicWriteToAPipeOrDirectoryLeavesItInPlace) {
    test::WorkingDirectory dir{"qv_platform"};
    const std::string pipe = dir.file("PIPE.YAG");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Nobody reads the pipe: the write fails at once instead of waiting.
    EXPECT_THROW(Platform::writeFileAtomic(pipe, "x"), QvError);
    EXPECT_TRUE(fs::is_fifo(pipe));
    const std::string sub = dir.file("SUB.YAG");
    fs::create_directory(sub);
    try {
        Platform::writeFileAtomic(sub, "x");
        FAIL() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.condition(), conditionFromErrno(EISDIR));
    }
    EXPECT_TRUE(fs::is_directory(sub));
}

TEST(PlatformFiles, AppendKeepsWhatWasThere) {
    test::WorkingDirectory dir{"qv_platform"};
    Platform::appendFile(dir.file("log"), "one ");
    Platform::appendFile(dir.file("log"), std::string("two\0three", 9));
    EXPECT_EQ(slurp(dir.file("log")), std::string("one two\0three", 13));
}

TEST(PlatformPrinter, PortsSpoolIntoFilesUnchanged) {
    test::WorkingDirectory dir{"qv_platform"};
    HeadlessPlatform p("");
    const std::string bytes("\x1B@\r\n\x00\xFF", 6);
    p.printBytes("LPT1", bytes);
    p.printBytes("lpt1", bytes); // appended
    p.printBytes("LPT3", "x");
    EXPECT_EQ(slurp(dir.file("LPT1.PRN")), bytes + bytes);
    EXPECT_EQ(slurp(dir.file("LPT3.PRN")), "x");
    EXPECT_EQ(p.printerPath("LPT2"), Platform::currentDirectory() + "LPT2.PRN");

    p.setEnv("QV_LPT2", dir.file("printer.out"));
    p.printBytes("LPT2", "to the named file");
    EXPECT_EQ(slurp(dir.file("printer.out")), "to the named file");
    EXPECT_FALSE(fs::exists(dir.path() / "LPT2.PRN"));
}

TEST(PlatformPrinter, UnwritablePortIsUnavailable) {
    test::WorkingDirectory dir{"qv_platform"};
    HeadlessPlatform p("");
    p.setEnv("QV_LPT1", dir.file("no/such/dir/printer"));
    try {
        p.printBytes("LPT1", "x");
        FAIL() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.condition(), ErrorCondition::DeviceUnavailable);
        EXPECT_EQ(e.device(), "LPT1");
        EXPECT_EQ(errorMessage(e.condition(), e.device()), "LPT unavailable");
    }
    try {
        p.printBytes("LPT7", "x");
        FAIL() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.condition(), ErrorCondition::DeviceUnavailable);
        EXPECT_EQ(e.device(), "LPT7");
    }
}

} // namespace
} // namespace qv
