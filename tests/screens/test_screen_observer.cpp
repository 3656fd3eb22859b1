// The screen's observer of the engine: a key during a search stops it and
// becomes the next command (the Optimize key itself only stops), keys typed
// after it stay, the bells of "Z", and the refresh that never changes the
// search.

#include "support/screen_fixture.h"

#include "graphics/main_panel.h"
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

// A keyboard with nothing typed whose clock moves a second at every reading,
// and that counts how often the screen is shown.
class ClockedPlatform : public HeadlessPlatform {
  public:
    double timeOfDaySeconds() const override { return m_now += 1.0; }
    void present() override { ++presents; }
    int presents = 0;

  private:
    mutable double m_now = 1000.0;
};

// The screen's refresh of a running search (at most once per UPDATE seconds,
// with the Low and High figures analysed for the display when the search
// works at Mid only) never changes the search: refreshed at the first probe
// after every success, at every success, or not until the end, the search
// ends with the same design, figures and analysis count.
TEST(SearchRefresh, HowOftenTheScreenIsRefreshedNeverChangesTheSearch) {
    struct Outcome {
        Design design;
        DesignSnapshot snapshot;
        double merit = 0.0;
        std::int32_t trials = 0;
        int presents = 0;
    };
    const auto run = [](OptimizationFrequency frequency, double update) {
        ClockedPlatform platform;
        auto app = std::make_unique<App>(platform);
        ScreenObserver observer(*app);
        app->observer = &observer;
        platform.enterMode(VideoMode::Ega);
        app->screen = adapterGeometry(VideoMode::Ega);
        initialisePopupAreas(*app);
        fixture::buildYagi(*app, {.elements = 5, .band = Band::Whole, .quality = Quality::Mediocre});
        app->options.optimizationFrequency = frequency;
        selectFrequencyRanges(*app);
        app->loop.view = antennaViewFor(app->screen, app->design);
        fixture::settle(*app);
        app->env.updateSeconds = update;
        app->ui.currentCommand = 'z';
        platform.presents = 0;
        qv::optimise(*app, app->search);
        return Outcome{app->design, app->snapshot, app->meritValue, app->search.trials, platform.presents};
    };
    for (const OptimizationFrequency frequency :
         {OptimizationFrequency::All, OptimizationFrequency::Middle}) {
        SCOPED_TRACE(frequency == OptimizationFrequency::All ? "whole band" : "Mid only");
        const Outcome never = run(frequency, 1.0e9);
        ASSERT_TRUE(never.trials > 20);
        for (const double update : {0.5, 0.0}) {
            SCOPED_TRACE(update);
            const Outcome often = run(frequency, update);
            EXPECT_TRUE(often.presents > never.presents + 10);
            EXPECT_EQ(often.design.analysisCount, never.design.analysisCount);
            EXPECT_EQ(often.trials, never.trials);
            EXPECT_EQ(often.merit, never.merit);
            EXPECT_EQ(often.design.band.match, never.design.band.match);
            EXPECT_EQ(often.snapshot.powerReference, never.snapshot.powerReference);
            for (int e = 1; e <= never.design.elementCount; ++e) {
                const auto i = static_cast<std::size_t>(e);
                EXPECT_EQ(often.design.elements[i].position, never.design.elements[i].position);
                EXPECT_EQ(often.design.elements[i].halfLength, never.design.elements[i].halfLength);
            }
        }
    }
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
    // While the match adjustment runs nothing is drawn; at its end the whole count.
    app.tradeoffs.swrShare = 0.0f; // only the SWR and the figures are recomputed
    app.analysis.search = SearchActivity::MatchAdjusting;
    analyseMid(app);
    EXPECT_EQ(row25(), "Yagi 11     ");
    app.analysis.search = SearchActivity::None;
    adjustMatchFrequency(app);
    EXPECT_EQ(row25(), "Yagi 12     ");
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
        fixture::ScreenApp s(std::string("{Idle 0}") + c.key); // the key reaches the first check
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
