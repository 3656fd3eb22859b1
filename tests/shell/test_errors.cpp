// Failure conditions, their messages and the fatal error handler.

#include "app/app.h"
#include "base/errors.h"
#include "design/design_file.h"
#include "platform/headless/headless_platform.h"
#include "shell/fatal_error.h"
#include "support/working_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(ErrorMessages, Table) {
    struct Case {
        ErrorCondition condition;
        const char* device;
        const char* message;
    };
    const Case cases[] = {
        {ErrorCondition::Computation, "", "Computation error"},
        {ErrorCondition::OutOfMemory, "", "Out of memory"},
        {ErrorCondition::DiskFull, "", "Disk full"},
        {ErrorCondition::TooManyFiles, "", "Too many files"},
        {ErrorCondition::DiskError, "", "Disk error"},
        {ErrorCondition::DeviceUnavailable, "LPT2", "LPT unavailable"},
        {ErrorCondition::DeviceUnavailable, "CO", "CO unavailable"},
        {ErrorCondition::FileCreation, "", "File creation error"},
        {ErrorCondition::DesignFile, "", "Error in Yagi file"},
        {ErrorCondition::PlotFile, "", "Error in plot file"},
        {ErrorCondition::Internal, "", "Internal error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(errorMessage(c.condition, c.device), c.message);
        const QvError error(c.condition, c.device, "detail");
        EXPECT_EQ(error.condition(), c.condition);
        EXPECT_EQ(error.device(), c.device);
        EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u);
    }
}

TEST(ErrorConditions, FromErrno) {
    struct Case {
        int err;
        ErrorCondition condition;
    };
    const Case cases[] = {
        {ENOSPC, ErrorCondition::DiskFull},      {EMFILE, ErrorCondition::TooManyFiles},
        {ENFILE, ErrorCondition::TooManyFiles},  {EIO, ErrorCondition::DiskError},
        {ENXIO, ErrorCondition::DiskError},      {EACCES, ErrorCondition::FileCreation},
        {EPERM, ErrorCondition::FileCreation},   {ENOENT, ErrorCondition::FileCreation},
        {ENOTDIR, ErrorCondition::FileCreation}, {EROFS, ErrorCondition::FileCreation},
        {ENOMEM, ErrorCondition::OutOfMemory},   {0, ErrorCondition::Internal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(conditionFromErrno(c.err), c.condition);
    }
}

TEST(ErrorConditions, RaiseCheckAndConvert) {
    try {
        raiseError(ErrorCondition::PlotFile, "bad header");
        FAIL() << "raiseError returned";
    } catch (const QvError& e) {
        EXPECT_EQ(e.condition(), ErrorCondition::PlotFile);
        EXPECT_EQ(e.detail(), "bad header");
    }
    EXPECT_EQ(checkFinite(2.5), 2.5);
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        try {
            checkFinite(bad);
            FAIL() << "no error for " << bad;
        } catch (const QvError& e) {
            EXPECT_EQ(e.condition(), ErrorCondition::Computation);
        }
    }
    EXPECT_EQ(toQvError(std::bad_alloc()).condition(), ErrorCondition::OutOfMemory);
    EXPECT_EQ(toQvError(std::runtime_error("x")).condition(), ErrorCondition::Internal);
    EXPECT_EQ(toQvError(QvError(ErrorCondition::DiskFull)).condition(), ErrorCondition::DiskFull);
}

// The handler in a directory of its own, where "OUT.YAG" can be looked at.
class FatalErrorTest : public ::testing::Test {
  protected:
    void SetUp() override { app.platform.enterMode(VideoMode::Ega); }
    void loadSmallDesign() {
        std::istringstream in("Test beam\r\n14.1 MHz\r\n2 elements, inches\r\n 1\r\n0 200\r\n80 190\r\n");
        resetDesignDefaults(app);
        readDesignFile(app, in);
    }
    static std::string outFile() {
        std::ifstream in("OUT.YAG", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string screenLine1() { return app.display().readBackText().at(0); }

    test::WorkingDirectory directory{"qv-errors"};
    HeadlessPlatform platform{""};
    App app{platform};
};

TEST_F(FatalErrorTest, WritesOutYagWhenADesignIsLoadedAndShowsTheMessage) {
    loadSmallDesign();
    testing::internal::CaptureStderr();
    const int status = handleFatalError(app, QvError(ErrorCondition::DeviceUnavailable, "LPT1"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "LPT unavailable\n");
    EXPECT_EQ(app.display().mode(), VideoMode::Text25);
    EXPECT_EQ(screenLine1().rfind("LPT unavailable", 0), 0u);
    const std::string out = outFile();
    EXPECT_EQ(out.rfind("Test beam\r\n", 0), 0u) << out;
}

TEST_F(FatalErrorTest, NoOutYagBeforeAnyDesign) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(handleFatalError(app, QvError(ErrorCondition::Computation)), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Computation error\n");
    EXPECT_FALSE(fs::exists("OUT.YAG"));
}

TEST_F(FatalErrorTest, ABrokenDesignFileNeverReplacesTheLastGoodOutYag) {
    loadSmallDesign();
    writeOutputFile(app);
    const std::string good = outFile();
    // A second file that breaks after its unit line, so a design is "loaded".
    std::istringstream broken("Broken\r\n14.1 MHz\r\n3 elements, inches\r\n 1\r\n0 200\r\n");
    resetDesignDefaults(app);
    try {
        readDesignFile(app, broken);
        FAIL() << "the broken file was accepted";
    } catch (const QvError& error) {
        EXPECT_EQ(error.condition(), ErrorCondition::DesignFile);
        testing::internal::CaptureStderr();
        EXPECT_EQ(handleFatalError(app, error), 1);
        // The message, then its reason.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Error in Yagi file\nqv: end of file before element 2 of 3\n");
    }
    EXPECT_EQ(outFile(), good);
}

} // namespace
} // namespace qv
