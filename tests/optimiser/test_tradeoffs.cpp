// The share rebalancing of the tradeoff weights and the F/B region field.

#include "optimiser/tradeoffs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

// Feeds sequences of typed percentages through rebalanceShares and checks after each step that the
// three shares have the expected values and still add up to 100. Fields are numbered 1 for gain, 2
// for F/B and 3 for SWR, with slot 0 unused. The outcome of a step depends on which fields were
// typed before it, so a sequence runs on one ShareBalance, passed by value so that each sequence
// begins afresh. A last test checks how an angle in degrees becomes a region number.
struct Typed {
    int field = 0;
    double value = 0.0;
    double gain = 0.0; // expected shares after the change
    double fb = 0.0;
    double swr = 0.0;
};

// Types a sequence of values into one opening of the dialog.
void typeSequence(ShareBalance shares, std::initializer_list<Typed> steps) {
    int n = 0;
    for (const Typed& t : steps) {
        SCOPED_TRACE(testing::Message() << "step " << ++n << ": field " << t.field << " = " << t.value);
        // The shares have to be copied before the typed value overwrites one of them, because
        // rebalanceShares is given both states. The leading 0 keeps the field numbers usable as
        // indices.
        const double old[4] = {0.0, shares.value[1], shares.value[2], shares.value[3]};
        shares.value[t.field] = t.value;
        rebalanceShares(shares, t.field, old);
        EXPECT_TRUE(std::fabs(shares.value[1] - t.gain) <= 1e-4) << shares.value[1];
        EXPECT_TRUE(std::fabs(shares.value[2] - t.fb) <= 1e-4) << shares.value[2];
        EXPECT_TRUE(std::fabs(shares.value[3] - t.swr) <= 1e-4) << shares.value[3];
        EXPECT_TRUE(std::fabs(shares.value[1] + shares.value[2] + shares.value[3] - 100.0) <= 1e-4);
    }
}

// Sets the three shares only; anything else in the balance keeps its default, as in a dialog where
// nothing has been typed yet.
ShareBalance startingAt(double gain, double fb, double swr) {
    ShareBalance s;
    s.value[1] = gain;
    s.value[2] = fb;
    s.value[3] = swr;
    return s;
}

TEST(Tradeoffs, FirstChangeKeepsTheOthersInProportion) {
    const double third = 100.0 / 3.0;
    typeSequence(startingAt(third, third, third), {{1, 50.0, 50.0, 25.0, 25.0}});
    // Typing 80 leaves 20 for the other two. They stood at 20 and 20, so each gets 10.
    typeSequence(startingAt(20.0, 60.0, 20.0), {{2, 80.0, 10.0, 80.0, 10.0}});
}

TEST(Tradeoffs, LaterChangesKeepTheShareSetBefore) {
    const double third = 100.0 / 3.0;
    // In the second step the gain typed before it stays at 50, F/B becomes 40 and SWR takes the
    // remaining 10.
    typeSequence(startingAt(third, third, third), {
                                                      {1, 50.0, 50.0, 25.0, 25.0},
                                                      {2, 40.0, 50.0, 40.0, 10.0},
                                                      // Gain would need -10: it becomes 0 and F/B gives way.
                                                      {3, 70.0, 0.0, 30.0, 70.0},
                                                  });
}

TEST(Tradeoffs, TypingTheSameFieldAgainKeepsThePreviousOne) {
    // The third step changes F/B again. The field kept is still the gain typed before it, so the
    // gain stays at 60 and SWR goes from 10 to 20.
    typeSequence(startingAt(50.0, 25.0, 25.0), {
                                                   {1, 60.0, 60.0, 20.0, 20.0},
                                                   {2, 30.0, 60.0, 30.0, 10.0},
                                                   {2, 20.0, 60.0, 20.0, 20.0},
                                               });
}

TEST(Tradeoffs, AFullShareCannotBeLoweredDirectly) {
    // With the others at 0 and 0 there is no proportion in which to hand out the freed 20, so the
    // gain returns to 100. Raising F/B to 20 takes that amount from the gain instead.
    typeSequence(startingAt(100.0, 0.0, 0.0), {
                                                  {1, 80.0, 100.0, 0.0, 0.0},
                                                  {2, 20.0, 80.0, 20.0, 0.0},
                                              });
}

TEST(Tradeoffs, ValuesAbove100AreCut) {
    // 250 counts as 100, which leaves nothing for the other two shares.
    typeSequence(startingAt(40.0, 30.0, 30.0), {{3, 250.0, 0.0, 0.0, 100.0}});
}

TEST(Tradeoffs, RegionFieldIsKeptInFiveDegreeSteps) {
    // The region is the angle divided by 5, rounded and held between 1 and 36: 93 gives 18.6 and
    // so 19, 92.4 gives 18.48 and so 18, 0 is raised to 1 and 999 is cut to 36.
    const struct {
        double typed;
        int region;
    } cases[] = {{93.0, 19}, {0.0, 1}, {999.0, 36}, {90.0, 18}, {92.4, 18}, {180.0, 36}, {5.0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(fbRegionFromDegrees(c.typed), c.region);
    }
}

} // namespace
} // namespace qv
