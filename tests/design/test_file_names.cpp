// splitName and the case-insensitive file look-up.

#include "design/file_names.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qv {
namespace {

// Runs typed text through splitName and compares the directory, name, extension and argument it
// yields, then checks that Platform finds files on disk by names in another case. The two belong
// together because splitName upper-cases its parts, so the case used on disk is lost by the time a
// file is looked up.
TEST(SplitName, Table) {
    struct Case {
        const char* text;
        const char* dir;
        const char* name;
        const char* ext;
        const char* arg;
    };
    // The last dot after the directory starts the extension, and the first blank ends the file
    // name, with the rest kept as the argument. A wildcard empties all four parts.
    const Case cases[] = {
        {"yagi3", "", "YAGI3", "", ""},
        {"  yagi3.yag  ", "", "YAGI3", ".YAG", ""},
        {"C:\\ANT\\W6.YAG", "C:\\ANT\\", "W6", ".YAG", ""},
        {"a:b.c", "A:", "B", ".C", ""},
        {"ants/w6.yag", "ANTS/", "W6", ".YAG", ""},
        {"/tmp/x/out", "/TMP/X/", "OUT", "", ""},
        {"../up.ant", "../", "UP", ".ANT", ""},
        {"dir\\", "DIR\\", "", "", ""},
        {"file.yag batch", "", "FILE", ".YAG", "BATCH"},
        {"name.ext   two", "", "NAME", ".EXT", "TWO"},
        {"plot a.plt  b", "", "PLOT", "", "A.PLT  B"},
        {"a.b.yag", "", "A.B", ".YAG", ""},
        {"my.dir/beam", "MY.DIR/", "BEAM", "", ""},
        {"*.yag", "", "", "", ""},
        {"file?.yag", "", "", "", ""},
        {"", "", "", "", ""},
        {"   ", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SplitName s = splitName(c.text);
        EXPECT_EQ(s.dir, c.dir);
        EXPECT_EQ(s.name, c.name);
        EXPECT_EQ(s.ext, c.ext);
        EXPECT_EQ(s.arg, c.arg);
    }
}

TEST(ResolvePath, FindsUpperCasedNamesInAnyCase) {
    namespace fs = std::filesystem;
    // The process id keeps runs at the same time out of each other's directory.
    const fs::path root = fs::temp_directory_path() / ("qv_names_" + std::to_string(::getpid()));
    fs::create_directories(root / "Sub");
    std::ofstream(root / "Sub" / "Beam.yag") << "x\n";
    const std::string base = root.string() + "/";

    EXPECT_EQ(Platform::resolvePath(base + "SUB/BEAM.YAG"), base + "Sub/Beam.yag");
    EXPECT_EQ(Platform::resolvePath(base + "sub\\beam.YAG"), base + "Sub/Beam.yag");
    EXPECT_TRUE(Platform::fileExists(base + "SUB/BEAM.YAG"));
    // An existing directory does not count as a file.
    EXPECT_FALSE(Platform::fileExists(base + "SUB"));
    EXPECT_TRUE(Platform::directoryExists(base + "SUB/"));
    EXPECT_FALSE(Platform::fileExists(base + "SUB/MISSING.YAG"));
    // A path with no match comes back as it was given.
    EXPECT_EQ(Platform::resolvePath(base + "NOPE/BEAM.YAG"), base + "NOPE/BEAM.YAG");
    fs::remove_all(root);
}

} // namespace
} // namespace qv
