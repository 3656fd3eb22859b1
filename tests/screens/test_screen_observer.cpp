// The screen's observer of the engine: a key during a search stops it and
// becomes the next command (the Optimize key itself only stops), keys typed
// after it stay, the bells of "Z", and the throttled refresh.

#include "support/screen_fixture.h"

#include "optimiser/search_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qv {
namespace {

using fixture::Band;
using fixture::Quality;
using fixture::YagiRecipe;

class SearchTest : public ::testing::Test {
  protected:
    std::unique_ptr<HeadlessPlatform> platformOwner = std::make_unique<HeadlessPlatform>("");
    HeadlessPlatform& platform = *platformOwner;
    std::unique_ptr<App> appOwner = std::make_unique<App>(platform);
    App& app = *appOwner;
    ScreenObserver observer{app};

    SearchTest() { app.observer = &observer; }

    // A new keyboard for the searches that follow.
    void script(const std::string& keys) {
        HeadlessPlatform fresh(keys);
        platform = std::move(fresh);
    }
    void build(const YagiRecipe& recipe) {
        fixture::buildYagi(app, recipe);
        fixture::settle(app);
    }
    void optimise(App& a, EndBeep beep = EndBeep::Off) { qv::optimise(a, a.search, beep); }
};

TEST_F(SearchTest, AKeyLeavesTheBestDesignAndBecomesTheNextCommand) {
    for (const int stopAfter : {3, 40, 90}) {
        SCOPED_TRACE(stopAfter);
        build({.elements = 5, .band = Band::Whole, .quality = Quality::Mediocre});
        app.ui.currentCommand = 'z';
        app.ui.pendingCommand.clear();
        script("{Idle " + std::to_string(stopAfter - 1) + "}e");
        optimise(app);
        EXPECT_TRUE(app.search.stopped);
        EXPECT_EQ(app.ui.pendingCommand, "e");
    }
}

TEST_F(SearchTest, TheOptimizeKeyItselfOnlyStops) {
    build({.elements = 3, .band = Band::Single, .quality = Quality::Mediocre});
    app.ui.currentCommand = 'z';
    app.ui.pendingCommand.clear();
    script("{Idle 9}z");
    optimise(app);
    EXPECT_TRUE(app.search.stopped);
    EXPECT_EQ(app.ui.pendingCommand, "");
}

// The key arrives through the headless keyboard after {Idle N} empty reads.
TEST(SearchHeadless, IdleThenAKeyStopsWithTheSnapshotDesign) {
    HeadlessPlatform platform{"{Idle 30}xy"};
    App app{platform};
    ScreenObserver observer{app};
    app.observer = &observer;
    fixture::buildYagi(app, {.elements = 4, .band = Band::Whole, .quality = Quality::Mediocre});
    fixture::settle(app);
    app.ui.currentCommand = 'z';
    qv::optimise(app, app.search);
    EXPECT_TRUE(app.search.stopped);
    EXPECT_EQ(app.ui.pendingCommand, "x");
    // The final re-tuning does not read the keys typed after the one that stopped.
    EXPECT_EQ(platform.keysLeft(), 1u);
    const DesignSnapshot& s = app.snapshot;
    for (int e = 1; e <= app.design.elementCount; ++e) {
        EXPECT_EQ(app.design.elements[static_cast<std::size_t>(e)].position,
                  s.position[static_cast<std::size_t>(e)]);
        EXPECT_EQ(app.design.elements[static_cast<std::size_t>(e)].halfLength,
                  s.halfLength[static_cast<std::size_t>(e)]);
    }
    EXPECT_EQ(platform.bellCount(), 0);
}

TEST_F(SearchTest, UpperCaseZBeepsTwiceAtConvergenceOnly) {
    build({.elements = 3, .band = Band::Single, .quality = Quality::Mediocre});
    app.env.beep = false; // the two bells sound even so
    optimise(app, EndBeep::On);
    EXPECT_EQ(platform.bellCount(), 2);
    build({.elements = 3, .band = Band::Single, .quality = Quality::Mediocre});
    script("{Idle 4}x"); // a new keyboard, its bells counted from 0
    optimise(app, EndBeep::On);
    EXPECT_TRUE(app.search.stopped);
    EXPECT_EQ(platform.bellCount(), 0);
}

// A band design optimised at Mid: each refresh of the screen analyses Low and
// High for the display, so the analysis count tells the refreshes apart.
TEST_F(SearchTest, DisplayRefreshIsThrottledByUpdate) {
    const auto run = [&](double update) {
        build({.elements = 4, .band = Band::Whole, .quality = Quality::Mediocre});
        app.options.optimizationFrequency = OptimizationFrequency::Middle;
        selectFrequencyRanges(app);
        fixture::settle(app);
        app.env.updateSeconds = update;
        const std::int32_t count = app.design.analysisCount;
        optimise(app);
        return app.design.analysisCount - count;
    };
    const std::int32_t everySuccess = run(0.0);
    const int successes = app.search.successes;
    ASSERT_TRUE(successes > 1);
    // A long interval: the first request only starts the clock, the rest stay
    // pending, and the pending refresh is made once at the end.
    const std::int32_t once = run(1.0e6);
    EXPECT_EQ(app.search.successes, successes);
    EXPECT_EQ(everySuccess - once, 2 * (successes - 1));
}

TEST(StatusCounter, RewritesOneDigitOrTheWholeNumber) {
    fixture::ScreenApp s("");
    App& app = s.app;
    fixture::buildYagi(app, {.elements = 3});
    Display& display = app.display();
    display.writeText(Cell{25, 1}, "Yagi 8 ");
    app.design.analysisCount = 8;
    auto row25 = [&] { return display.readBackText()[24].substr(0, 12); };
    analyseMid(app); // 9: the last digit only
    EXPECT_EQ(row25(), "Yagi 9      ");
    analyseMid(app); // 10: the whole number from column 6
    EXPECT_EQ(row25(), "Yagi 10     ");
    analyseMid(app); // 11: the last digit at column 7
    EXPECT_EQ(row25(), "Yagi 11     ");
}

TEST(SearchKeys, AKeyStopsTheSearchAndBecomesTheNextCommand) {
    struct Case {
        SearchActivity search;
        const char* key;
        int running;
        KeyCheck answer;
        std::string pending;
    };
    const Case cases[] = {
        {SearchActivity::Optimising, "g", 'z', KeyCheck::Stop, "g"},
        {SearchActivity::Optimising, "z", 'z', KeyCheck::Stop, ""},        // the running command's own key
        {SearchActivity::Optimising, "{Up}", 'z', KeyCheck::Continue, ""}, // Up scales the current profile
        {SearchActivity::MatchAdjusting, "{Up}", 'm', KeyCheck::Stop, std::string("\0H", 2)},
        {SearchActivity::Optimising, "", 'z', KeyCheck::Continue, ""}, // no key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        fixture::ScreenApp s(c.key);
        App& app = s.app;
        fixture::buildYagi(app, {.elements = 3});
        app.analysis.search = c.search;
        app.ui.currentCommand = c.running;
        app.analysis.savedTrial.position[2] = 7.0f;
        const float position = app.design.elements[2].position;
        EXPECT_EQ(s.observer.checkKey(app), c.answer);
        EXPECT_EQ(app.ui.pendingCommand, c.pending);
        // Up redraws with the best design exchanged in, and exchanges it back.
        EXPECT_EQ(app.design.elements[2].position, position);
        EXPECT_EQ(app.analysis.savedTrial.position[2], 7.0f);
        const bool scaled = std::string(c.key) == "{Up}" && c.search == SearchActivity::Optimising;
        EXPECT_TRUE(std::fabs(app.loop.currentScale - (scaled ? 0.22f : 0.2f)) <= 1e-6f);
    }
}

} // namespace
} // namespace qv
