// A match network left undefined (Hairpin, Gamma or T with their rods of 0)
// never ends the program: Optimize, Tradeoffs, a changed D.E. length and a
// later recomputation such as a Ground change all go on with the worst SWR.

#include "run_qv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

TEST(MatchGuard, AnUndefinedNetworkNeverEndsTheProgram) {
    struct Case {
        const char* keys;
        int status;
    };
    const Case cases[] = {
        {"m/{Esc}z", 0},                            // Hairpin, then Optimize
        {"m//{Esc}Z", 0},                           // Gamma
        {"m///{Esc}z", 0},                          // T
        {"m/{Esc}t{Esc}", 0},                       // Tradeoffs
        {"m/{Esc}g10{Enter}{Esc}", 0},              // a Ground change recomputes
        {"m/{Down}{Down}{Down}200{Enter}{Esc}", 0}, // a D.E. length
        // A D.E. of 20 inches is too short for a design file: refused with the
        // beep, as in the element table, and the design stays as it was.
        {"m/{Down}{Down}{Down}20{Enter}{Esc}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ScratchDir dir;
        fs::copy_file(sourcePath("examples/3EL20M.YAG"), dir.file("3EL20M.YAG"));
        const RunResult run =
            runQv({"3EL20M"}, dir.path(),
                  {{"QV_VIDEO", "headless"},
                   {"QV_KEYS", std::string("{Idle 1000000}") + c.keys + "{Idle 1000000}q"}});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err.find("Computation error"), std::string::npos) << run.err;
        EXPECT_EQ(fs::exists(dir.file("OUT.YAG")), c.status == 0);
    }
}

} // namespace
} // namespace qv::test
