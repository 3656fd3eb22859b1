// qv --optimise, run in-process on the bundled examples.

#include "cli/optimise_tool.h"
#include "cli/report.h"
#include "shell/app.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string example(const char* name) { return std::string(QV_SOURCE_DIR) + "/examples/" + name; }

double meritOfFile(const std::string& path) {
    ToolSession session = openToolSession();
    loadDesignForTool(*session.app, path);
    analyseAsAfterLoading(*session.app);
    return session.app->optimiser.meritValue;
}

TEST(OptimiseTool, WritesABetterDesignAndReportsBothSets) {
    const fs::path out = fs::temp_directory_path() / "qv_optimise_tool_test.YAG";
    fs::remove(out);
    ::testing::internal::CaptureStdout();
    const int status = runOptimiseTool({"--optimise", example("6EL2M.YAG"), "-o", out.string(), "--json"});
    const std::string json = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(json.rfind("{\"before\": {\"title\"", 0), 0u) << json;
    EXPECT_NE(json.find("\"after\": {\"title\""), std::string::npos);
    EXPECT_NE(json.find("\"analyses\": "), std::string::npos);
    EXPECT_NE(json.find("\"seconds\": "), std::string::npos);
    EXPECT_TRUE(meritOfFile(out.string()) > meritOfFile(example("6EL2M.YAG")) + 0.1);
    fs::remove(out);
}

TEST(OptimiseTool, BadArgumentsAndFilesFailWithAMessage) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"--optimise"}, 2, "usage: qv --optimise"},
        {{"--optimise", "A.YAG", "B.YAG"}, 2, "usage: qv --optimise"},
        {{"--optimise", "A.YAG", "-o"}, 2, "usage: qv --optimise"},
        {{"--optimise", "/nonexistent/NONE.YAG"}, 1, "Error in Yagi file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(runOptimiseTool(c.args), c.status);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

} // namespace
} // namespace qv
