// The program's file browser with awkward files: one that cannot be read when
// it is chosen (it vanished, or it is larger than a design file can be) sends
// the user back to the listing with the reason; a file named ".YAG" alone is
// listed and opened as any other.

#include "run_qv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFiles, AnUnreadableChoiceGoesBackToTheBrowser) {
    ScratchDir dir;
    { std::ofstream(dir.file("BIG.YAG"), std::ios::binary) << std::string((1 << 20) + 1, ' '); }
    const RunResult run = runQv(
        {}, dir.path(), {{"QV_VIDEO", "headless"}, {"QV_KEYS", "{Enter}{Dump back}{Esc}"}, {"QV_DUMP", "d"}});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string back = dir.read("d-back.txt");
    EXPECT_NE(back.find("Cannot read BIG.YAG"), std::string::npos) << back;
    EXPECT_NE(back.find("Yagi Files in"), std::string::npos) << back;
    EXPECT_EQ(back.substr(back.rfind('\n', back.size() - 2) + 1), "1\n"); // the beep
    EXPECT_FALSE(fs::exists(dir.file("OUT.YAG")));
}

TEST(ProgramFiles, AFileNamedByItsExtensionAloneIsListedAndOpened) {
    ScratchDir dir;
    fs::copy_file(sourcePath("examples/3EL20M.YAG"), dir.file(".YAG"));
    const RunResult run = runQv(
        {}, dir.path(),
        {{"QV_VIDEO", "headless"}, {"QV_KEYS", "{Dump listed}{Enter}{Idle 1000000}q"}, {"QV_DUMP", "d"}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(dir.read("d-listed.txt").find(".YAG"), std::string::npos);
    EXPECT_EQ(dir.read("OUT.YAG").rfind("3 element 20 m tapered beam\r\n", 0), 0u);
}

} // namespace
} // namespace qv::test
