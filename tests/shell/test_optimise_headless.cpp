// The Optimize command in the program itself, run headless with a key script:
// "Z" runs to convergence and beeps twice; a key typed after the command waits
// for the search, a key after {Idle N} stops it, and Quit then writes the best
// design found, never a trial.

#include "analysis/model.h"
#include "cli/report.h"
#include "optimiser/recompute.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

double meritOfFile(const std::string& path) {
    std::unique_ptr<Model> model = openToolModel();
    loadDesignForTool(*model, path);
    analyseAsAfterLoading(*model);
    return model->meritValue;
}

struct QvRun {
    int status = -1;
    std::string dump; // the text dump at {Dump opt}
    fs::path dir;
};

// Runs QV on a copy of 3EL20M.YAG; the browser picks it, the loop entry's
// match adjustment passes before the key of the command is typed.
QvRun runQv(const std::string& name, const std::string& keys) {
    QvRun run;
    run.dir = fs::temp_directory_path() / ("qv_optimise_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(run.dir);
    fs::create_directories(run.dir);
    fs::copy_file(std::string(QV_SOURCE_DIR) + "/examples/3EL20M.YAG", run.dir / "3EL20M.YAG");
    const std::string command = "cd '" + run.dir.string() + "' && QV_VIDEO=headless QV_DUMP=dump QV_KEYS='" +
                                keys + "' '" + QV_BINARY + "' > out.txt 2> err.txt";
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(run.dir / "dump-opt.txt");
    std::stringstream text;
    text << in.rdbuf();
    run.dump = text.str();
    return run;
}

std::string lastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n')
        t.pop_back();
    return t.substr(t.find_last_of('\n') + 1);
}

TEST(OptimiseHeadless, UpperCaseZConvergesAndBeepsTwice) {
    const QvRun run = runQv("converge", "3EL2{Enter}Z{Dump opt}q");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(lastLine(run.dump), "2"); // bells
    const std::string out = (run.dir / "OUT.YAG").string();
    ASSERT_TRUE(fs::exists(out));
    EXPECT_TRUE(meritOfFile(out) > meritOfFile((run.dir / "3EL20M.YAG").string()) + 0.1);
    fs::remove_all(run.dir);
}

TEST(OptimiseHeadless, AScriptKeyWaitsForTheSearchUnlessItFollowsAnIdle) {
    // "q" typed after "z" waits for the search to end; after {Idle 60} it
    // arrives at the 61st analysis, stops the search and then quits.
    const QvRun patient = runQv("patient", "3EL2{Enter}zq");
    const QvRun stopped = runQv("stop", "3EL2{Enter}z{Idle 60}q");
    ASSERT_EQ(patient.status, 0);
    ASSERT_EQ(stopped.status, 0);
    const double start = meritOfFile((stopped.dir / "3EL20M.YAG").string());
    const double early = meritOfFile((stopped.dir / "OUT.YAG").string());
    const double converged = meritOfFile((patient.dir / "OUT.YAG").string());
    EXPECT_TRUE(early >= start - 1e-3);
    EXPECT_TRUE(converged > early + 0.1);
    fs::remove_all(patient.dir);
    fs::remove_all(stopped.dir);
}

} // namespace
} // namespace qv
