// The design snapshot and the fixed marks.

#include "support/analysis_fixture.h"

#include "analysis/snapshot.h"
#include "design/fixed_marks.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Each test starts from a four-element design analysed at low, high and mid and then saved,
// changes or re-analyses the model, and checks what a restore brings back. Dimensions and figures
// return by default, geometry alone on request, and currents only through a separate call. Mid is
// analysed last because there is one set of currents and each analysis overwrites it. The last
// test is separate and covers which dimensions resetFixedMarks leaves fixed. The fixture member
// must stay declared ahead of the reference to its model, since members are initialised in
// declaration order.
class SnapshotTest : public ::testing::Test {
  protected:
    test::AnalysisFixture fx;
    Model& app = *fx.model;
    void SetUp() override {
        fx.setElements(test::yagiElements(4, 14.175));
        fx.setBand(14.0, 14.175, 14.35);
        prepareAnalysis(app);
        analyseLow(app);
        analyseHigh(app);
        analyseMid(app);
        app.meritValue = 1.5;
        saveSnapshot(app);
    }
    Element& el(int e) { return app.design.elements[static_cast<std::size_t>(e)]; }
};

TEST_F(SnapshotTest, RestoreBringsBackTheDesignAndItsFigures) {
    const Design saved = app.design;
    const ResponseSet responses = app.analysis.responses;
    const double merit = app.meritValue;
    EXPECT_EQ(app.referenceMerit, merit);

    // A probe: other dimensions, a new analysis, another match and phasing line.
    el(3).halfLength += 0.1f;
    el(4).position += 0.2f;
    app.design.band.match += 0.05f;
    app.design.phasingLineZ = 300.0f;
    analyseMid(app);
    restoreSnapshot(app);
    for (int e = 1; e <= 4; ++e) {
        EXPECT_EQ(el(e).position, saved.elements[static_cast<std::size_t>(e)].position);
        EXPECT_EQ(el(e).halfLength, saved.elements[static_cast<std::size_t>(e)].halfLength);
    }
    EXPECT_EQ(app.design.band.match, saved.band.match);
    EXPECT_EQ(app.design.phasingLineZ, saved.phasingLineZ);
    // Index 4 is the match point, which SetUp never analyses; its figures must survive the probe
    // as well.
    for (std::size_t f = 1; f <= 4; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(app.analysis.responses.response[f].gain, responses.response[f].gain);
        EXPECT_EQ(app.analysis.responses.response[f].frontToBack, responses.response[f].frontToBack);
        EXPECT_EQ(app.analysis.responses.response[f].resistance, responses.response[f].resistance);
        EXPECT_EQ(app.analysis.responses.response[f].reactance, responses.response[f].reactance);
        EXPECT_EQ(app.analysis.responses.response[f].swr, responses.response[f].swr);
    }
}

TEST_F(SnapshotTest, CurrentsComeBackOnlyWhenAsked) {
    analyseMid(app);
    saveSnapshot(app);
    const CurrentSolution mid = app.analysis.currents;
    const float power = app.analysis.powerReference;
    analyseLow(app);
    const CurrentSolution low = app.analysis.currents;
    restoreSnapshot(app);
    // The responses are back by now, but the currents are still those of the low analysis, so a
    // caller that needs matching currents must also call restoreSnapshotCurrents.
    EXPECT_EQ(app.analysis.currents.re, low.re); // not part of restoreSnapshot
    restoreSnapshotCurrents(app);
    EXPECT_EQ(app.analysis.currents.re, mid.re);
    EXPECT_EQ(app.analysis.currents.im, mid.im);
    EXPECT_EQ(app.analysis.powerReference, power);
}

TEST_F(SnapshotTest, GeometryRestoreLeavesTheFigures) {
    const float gain = app.analysis.responses.response[2].gain;
    const float length = el(2).halfLength;
    el(2).halfLength *= 1.01f;
    analyseMid(app);
    const float probedGain = app.analysis.responses.response[2].gain;
    // This is an assertion because the last check proves something only if the 1 % longer element
    // really changed the gain.
    ASSERT_NE(probedGain, gain);
    restoreSnapshot(app, SnapshotPart::Geometry);
    EXPECT_EQ(el(2).halfLength, length);
    EXPECT_EQ(app.analysis.responses.response[2].gain, probedGain);
}

TEST_F(SnapshotTest, NothingIsRestoredBeforeTheFirstSave) {
    // A default-constructed snapshot counts as never saved, and restoring it must leave the design
    // alone rather than fill it with empty values.
    app.snapshot = DesignSnapshot{};
    const float position = el(3).position;
    restoreSnapshot(app);
    EXPECT_EQ(el(3).position, position);
    EXPECT_FALSE(snapshotSaved(app));
}

TEST_F(SnapshotTest, ResetFixedMarksFixesTheSingleDrivenElementLength) {
    for (const bool dual : {false, true}) {
        SCOPED_TRACE(dual);
        app.design.dualDriven = dual;
        app.fixedMarks.mark.fill(true);
        app.fixedMarks.positionColumn = true;
        app.fixedMarks.lengthColumn = true;
        resetFixedMarks(app.fixedMarks, app.design);
        // Mark 4 is the length of element 2, as the lengthFixed check below confirms. It stays
        // fixed with a single driven element and is freed, like all the others, when two are
        // driven.
        for (int m = 1; m <= 2 * kMaxElements; ++m)
            EXPECT_EQ(app.fixedMarks.mark[static_cast<std::size_t>(m)], m == 4 && !dual) << m;
        EXPECT_FALSE(app.fixedMarks.positionColumn);
        EXPECT_FALSE(app.fixedMarks.lengthColumn);
        EXPECT_EQ(lengthFixed(app.fixedMarks, 2), !dual);
        EXPECT_FALSE(positionFixed(app.fixedMarks, 2));
    }
}

} // namespace
} // namespace qv
