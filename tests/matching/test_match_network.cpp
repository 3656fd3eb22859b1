// The match networks and the SWR, each checked against the network built
// independently from its components with std::complex arithmetic.

#include "matching/match_network.h"

#include "analysis/model.h"
#include "base/errors.h"
#include "design/design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace qv {
namespace {

using C = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr C kJ{0.0, 1.0};

// Phase constant in radians per metre for f in MHz: the wavelength is 299.8 / f metres, shortened
// by the factor 0.975. At 28.3 MHz this is about 0.608, so a 0.35 m stub is about 0.213 radians
// long.
double beta(double f) {
    return 2.0 * kPi * f / 299.8 / 0.975;
}
// Neither impedance may be zero, as each is divided into 1.
C parallel(C a, C b) {
    return 1.0 / (1.0 / a + 1.0 / b);
}
// f is in MHz and pf in picofarads; the result is a pure negative reactance. 120 pF at 14.2 MHz
// gives about -93.4j ohm.
C capacitor(double f, double pf) {
    return 1.0 / (kJ * 2.0 * kPi * f * 1e6 * pf * 1e-12);
}
// The factors 1e6 and 1e-6 cancel, so 2 pi times MHz times microhenries is already in ohms. The
// transformer test relies on this when it turns a reactance back into microhenries.
C inductor(double f, double microhenry) {
    return kJ * 2.0 * kPi * f * 1e6 * microhenry * 1e-6;
}

// Lossless line of impedance z0 and electrical length theta terminated in load.
C line(double z0, double theta, C load) {
    // At theta 0 the tangent is 0 and the load comes back unchanged, so callers can pass a lead
    // length of 0 without a special case.
    const double t = std::tan(theta);
    return z0 * (load + kJ * z0 * t) / (z0 + kJ * load * t);
}

// Mean of 120 ln(974.5049 x) over x from b to a, by Simpson's rule.
double taperedLeadZ0(double a, double b) {
    // Equal ends would make the step and the divisor below both 0, so the constant value is
    // returned directly.
    if (a == b) return 120.0 * std::log(974.5049 * a);
    // Simpson's rule needs an even number of intervals; the weights then run 1, 4, 2, ..., 4, 1.
    const int n = 2000;
    // The step is signed. With a below b, as for leads from 0.0381 to 0.05, both h and the final a
    // - b are negative and the mean keeps its right sign.
    const double h = (a - b) / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double w = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
        sum += w * 120.0 * std::log(974.5049 * (b + i * h));
    }
    return sum * h / 3.0 / (a - b);
}

// SWR from the reflection coefficient on a line of real impedance z0.
double swrOf(C zin, double z0) {
    // For 50+50j on 50 ohm, g is 50 / 111.8 = 0.447 and the SWR 2.618. A reflection of exactly 1
    // would divide by zero, so the limited cases are given as literals in the Swr test instead.
    const double g = std::abs((zin - z0) / (zin + z0));
    return (1.0 + g) / (1.0 - g);
}

// tol is an absolute distance in the complex plane, in ohms, covering resistance and reactance
// together. A NaN in either value fails, since its comparison is false.
void expectNear(C actual, C expected, double tol) {
    EXPECT_TRUE(std::abs(actual - expected) <= tol) << "actual " << actual << " expected " << expected;
}

// Sections are counted from 1, so entry 0 of the taper arrays is left alone. The single section
// spans the whole half-length, which keeps the diameter under any rod that fits on it constant.
Element singleSectionElement(double halfLength, double diameter) {
    Element e;
    e.halfLength = static_cast<float>(halfLength);
    e.radius = static_cast<float>(diameter / 2.0);
    e.taper.sectionCount = 1;
    e.taper.length[1] = static_cast<float>(halfLength);
    e.taper.diameter[1] = static_cast<float>(diameter);
    return e;
}

// The series component is sized once from the match impedance at matchMhz and then evaluated at
// the case's own frequency. For 24-15j at 14.0 MHz the inductor sized for 12 ohm at 14.1 gives 12
// x 14.0 / 14.1 = 11.91 ohm, leaving about 24-3.09j.
TEST(Transformer, CancelsReactanceAtTheMatchFrequency) {
    MatchSettings settings;
    NetworkContext context;
    context.midMhz = 14.1;
    context.matchMhz = 14.1;
    struct Case {
        double fMhz;
        C za;
        C zm;
    };
    // Capacitive antenna: a series inductor of reactance -Xm at the match frequency.
    // Inductive antenna: a series capacitor of reactance -Xm there.
    const Case cases[] = {
        {14.1, {25.0, -12.0}, {25.0, -12.0}}, {14.0, {24.0, -15.0}, {25.0, -12.0}},
        {14.35, {27.0, -4.0}, {25.0, -12.0}}, {14.0, {30.0, 3.0}, {32.0, 9.0}},
        {14.35, {35.0, 16.0}, {32.0, 9.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fMhz);
        context.matchZ = c.zm;
        C expected = c.za;
        // The sign of the match reactance, not that of the antenna at this frequency, chooses the
        // component.
        if (c.zm.imag() < 0.0) {
            // For -12 ohm at 14.1 MHz this is 12 / 88.59 = 0.135 microhenry.
            const double microhenry = -c.zm.imag() / (2.0 * kPi * context.matchMhz);
            expected += inductor(c.fMhz, microhenry);
        } else {
            // The 1e6 is what remains of 1e12 pF per farad over 1e6 Hz per MHz. For +9 ohm at 14.1
            // MHz this is about 1254 pF.
            const double pf = 1e6 / (2.0 * kPi * context.matchMhz * c.zm.imag());
            expected += capacitor(c.fMhz, pf);
        }
        expectNear(networkInput(settings, context, c.fMhz, c.za), expected, 1e-9);
        EXPECT_DOUBLE_EQ(referenceImpedance(settings, context), c.zm.real());
    }
    // With the antenna equal to the match impedance the reactance cancels completely, and the
    // remaining resistance is the reference itself, so the SWR must be 1.
    context.matchZ = {25.0, -12.0};
    const C atMatch = networkInput(settings, context, 14.1, {25.0, -12.0});
    EXPECT_TRUE(std::abs(swrFromImpedance(atMatch, referenceImpedance(settings, context)) - 1.0) <= 1e-12);
}

// The network is built up one component at a time, from the antenna outwards: stub, shunt
// capacitor, leads. Each step reuses the previous expected value, so the first check that fails
// points to the component at fault. Index 1 is the hairpin's entry in the arrays kept per match
// type.
TEST(Hairpin, BareStubShuntCapacitorAndLeads) {
    MatchSettings settings;
    settings.type = MatchType::Hairpin;
    settings.rodDiameter[1] = 0.004f;
    settings.rodSpacing[1] = 0.05f;
    settings.rodLength[1] = 0.35f;
    settings.feedZ[1] = 50.0f;
    NetworkContext context;
    context.midMhz = 28.5;
    const double f = 28.3;
    const C za{22.0, -18.0};
    // The spacing-to-radius ratio is 25, giving about 386 ohm; the shorted stub is then about
    // +83.5j ohm at 28.3 MHz.
    const double z0stub = 120.0 * std::log(2.0 * 0.05 / 0.004);
    const C stub = kJ * z0stub * std::tan(beta(f) * static_cast<double>(settings.rodLength[1]));

    // The capacitance and lead length are still at their defaults here, and the expected value has
    // neither component.
    C bare = parallel(za, stub);
    expectNear(networkInput(settings, context, f, za), bare, 1e-6);
    EXPECT_TRUE(std::abs(swrFromImpedance(bare, 50.0) - swrOf(bare, 50.0)) <= 1e-6);

    settings.capacitance[1] = 47.0f;
    const C withCap = parallel(bare, capacitor(f, 47.0));
    expectNear(networkInput(settings, context, f, za), withCap, 1e-6);

    settings.leadLength[1] = 0.3f;
    const double z0lead = taperedLeadZ0(0.0381, static_cast<double>(settings.rodSpacing[1]));
    // The leads come last because they transform everything behind them, the capacitor included.
    // Their impedance is the mean over a spacing that runs from 0.0381 to the rod spacing.
    const C withLeads = line(z0lead, beta(f) * static_cast<double>(settings.leadLength[1]), withCap);
    expectNear(networkInput(settings, context, f, za), withLeads, 1e-4);
    EXPECT_DOUBLE_EQ(referenceImpedance(settings, context), 50.0);
}

TEST(LineTransform, EqualSpacingsAndHalfWaveIdentity) {
    const C load{40.0, 25.0};
    // The length pi / b makes the electrical length exactly pi, where the tangent is 0. The
    // unequal spacings show that the line impedance then has no effect.
    const double b = lineBeta(50.0);
    // A half wavelength of line repeats the load whatever its impedance.
    expectNear(lineTransform(0.02, 0.01, kPi / b, b, load), load, 1e-6);
    const double z0 = 120.0 * std::log(974.5049 * 0.02);
    expectNear(lineTransform(0.02, 0.02, 0.4, b, load), line(z0, b * 0.4, load), 1e-6);
    // Halved must act as a line of half the impedance with the same electrical length and the same
    // load.
    expectNear(lineTransform(0.02, 0.02, 0.4, b, load, LineImpedance::Halved), line(z0 / 2.0, b * 0.4, load),
               1e-6);
}

struct RodCase {
    const char* name;
    MatchType type;
    double leadLength;
};

// Runs one body for gamma and T, with and without leads; the two types share the rod network and
// differ only in their leads and reference impedance.
class GammaAndT : public ::testing::TestWithParam<RodCase> {};

TEST_P(GammaAndT, StepUpInParallelWithRodInSeriesWithCapacitor) {
    const RodCase& rc = GetParam();
    // The numeric value of the match type is the index into the per-type arrays, so only the
    // entries of the type under test are filled.
    const auto t = static_cast<std::size_t>(rc.type);
    MatchSettings settings;
    settings.type = rc.type;
    settings.rodDiameter[t] = 0.0095f;
    settings.rodSpacing[t] = 0.1f;
    settings.rodLength[t] = 0.9f;
    settings.capacitance[t] = 120.0f;
    settings.leadLength[t] = static_cast<float>(rc.leadLength);
    settings.feedZ[t] = 50.0f;
    const double bigD = 0.025;
    const Element driven = singleSectionElement(5.0, bigD);
    // The rod model has to be computed after the dimensions are set and stored in settings, since
    // networkInput is given no element to derive it from.
    settings.rod = computeRodModel(driven, settings);

    const double d = settings.rodDiameter[t];
    const double s = settings.rodSpacing[t];
    const double l = settings.rodLength[t];
    // The step-up ratio is (1 + ratio of two acosh terms) squared. For these dimensions it is (1 +
    // 3.031 / 2.077) squared, about 6.05.
    const double m = std::pow(1.0 + std::acosh((4 * s * s - bigD * bigD + d * d) / (4 * s * d)) /
                                        std::acosh((bigD * bigD - d * d + 4 * s * s) / (4 * s * bigD)),
                              2.0);
    // Impedance of the line formed by rod and element, about 306.5 ohm here; it is the Z0 of the
    // shorted stub in the expected network.
    const double z0rod = 60.0 * std::acosh((4 * s * s - bigD * bigD - d * d) / (2 * d * bigD));
    EXPECT_TRUE(std::abs(settings.rod.stepUp - m) <= 1e-6 * m);
    EXPECT_TRUE(std::abs(settings.rod.rodLineZ - z0rod) <= 1e-6 * z0rod);
    EXPECT_TRUE(std::abs(settings.rod.elementDiameter - bigD) <= 1e-9);

    NetworkContext context;
    context.midMhz = 14.1;
    const double f = 14.2;
    const C za{21.0, -9.0};
    // Half of the stepped-up antenna impedance lies in parallel with the rod stub, and the
    // capacitor follows in series. This part is the same for gamma and T.
    C expected = parallel(m * za / 2.0, kJ * z0rod * std::tan(beta(f) * l)) + capacitor(f, 120.0);
    double zref = 50.0;
    if (rc.type == MatchType::Gamma) {
        const double lead = settings.leadLength[t];
        // A gamma lead counts as a series inductor, 0.140 microhenry for 0.15 m. The guard is
        // needed because a length of 0 would multiply 0 by the infinite logarithm and give NaN.
        if (lead > 0.0) expected += inductor(f, 0.2 * lead * (std::log(1949.0 * lead) - 1.0));
    } else {
        // The T is computed as one half of a balanced network: the far spacing is s / 2, the lead
        // impedance is halved, and the 50 ohm feed becomes a reference of 25.
        const double z0lead = taperedLeadZ0(0.0381, s / 2.0) / 2.0;
        expected = line(z0lead, beta(f) * static_cast<double>(settings.leadLength[t]), expected);
        zref = 25.0;
    }
    const C zin = networkInput(settings, context, f, za);
    expectNear(zin, expected, 1e-4);
    EXPECT_DOUBLE_EQ(referenceImpedance(settings, context), zref);
    EXPECT_TRUE(std::abs(swrFromImpedance(zin, zref) - swrOf(expected, zref)) <= 1e-5);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rods, GammaAndT,
                         ::testing::Values(RodCase{"GammaNoLeads", MatchType::Gamma, 0.0},
                                           RodCase{"GammaLeads", MatchType::Gamma, 0.15},
                                           RodCase{"TNoLeads", MatchType::T, 0.0},
                                           RodCase{"TLeads", MatchType::T, 0.2}),
                         [](const auto& param) { return std::string(param.param.name); });

// The equivalent diameter is the exponential of the mean logarithm of the diameters, each weighted
// by the length of its section lying under the rod.
TEST(RodModel, LnWeightedDiameterUnderTheRod) {
    Element driven;
    driven.taper.sectionCount = 3;
    driven.taper.length[1] = 0.5f;
    driven.taper.diameter[1] = 0.025f;
    driven.taper.length[2] = 1.0f;
    driven.taper.diameter[2] = 0.02f;
    driven.taper.length[3] = 1.5f;
    driven.taper.diameter[3] = 0.016f;
    MatchSettings settings;
    settings.type = MatchType::Gamma;
    settings.rodDiameter[2] = 0.006f;
    settings.rodSpacing[2] = 0.08f;

    const double l1 = 0.5;
    const double l2 = 1.0;
    const double l3 = 1.5;
    // Rod ending inside section 2.
    settings.rodLength[2] = 0.8f;
    // Read back from the float setting, so that the expected value carries the same rounding of
    // 0.8. The rod covers 0.5 of section 1 and 0.3 of section 2, which gives about 0.0230.
    const double rod = settings.rodLength[2];
    double expected = std::exp((l1 * std::log(0.025) + (rod - l1) * std::log(0.02)) / rod);
    EXPECT_TRUE(std::abs(computeRodModel(driven, settings).elementDiameter - expected) <= 1e-6);
    // Rod longer than the half-element: the whole element summed, still divided by the rod length.
    settings.rodLength[2] = 4.0f;
    expected = std::exp((l1 * std::log(0.025) + l2 * std::log(0.02) + l3 * std::log(0.016)) / 4.0);
    EXPECT_TRUE(std::abs(computeRodModel(driven, settings).elementDiameter - expected) <= 1e-6);
}

TEST(RodModel, UndefinedDimensionsRaiseTheComputationError) {
    const Element driven = singleSectionElement(5.0, 0.025);
    struct Case {
        const char* what;
        float diameter, spacing, length;
    };
    // In the last case the first acosh argument is (0.0004 - 0.000625 + 0.0001) / 0.0004 = -0.31,
    // outside the function's domain.
    const Case cases[] = {
        {"defaults of zero", 0.0f, 0.0f, 0.0f},
        {"zero rod length", 0.01f, 0.1f, 0.0f},
        {"rod inside the element (acosh below 1)", 0.01f, 0.01f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MatchSettings settings;
        settings.type = MatchType::T;
        settings.rodDiameter[3] = c.diameter;
        settings.rodSpacing[3] = c.spacing;
        settings.rodLength[3] = c.length;
        try {
            computeRodModel(driven, settings);
            // Reached only when nothing was thrown; without it a silent NaN or infinity would pass
            // the test.
            ADD_FAILURE() << "no error";
        } catch (const QvError& e) {
            EXPECT_EQ(e.condition(), ErrorCondition::Computation);
        }
    }
}

TEST(Gamma, ZeroSeriesCapacitorRaisesTheComputationError) {
    MatchSettings settings;
    settings.type = MatchType::Gamma;
    settings.rodDiameter[2] = 0.0095f;
    settings.rodSpacing[2] = 0.1f;
    settings.rodLength[2] = 0.9f;
    settings.capacitance[2] = 0.0f;
    // This call stays outside the try: the rod dimensions are valid, so the expected error must
    // come from networkInput and its infinite capacitor reactance.
    settings.rod = computeRodModel(singleSectionElement(5.0, 0.025), settings);
    NetworkContext context;
    context.midMhz = 14.0;
    try {
        networkInput(settings, context, 14.0, {20.0, -5.0});
        ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.condition(), ErrorCondition::Computation);
    }
}

TEST(Swr, LimitsAndPerfectMatch) {
    struct Case {
        C zin;
        double zref;
        double swr;
    };
    // The reactive case 0.01+300j has a true SWR of roughly 185000, so it reaches the limit
    // without an actual division by zero.
    const Case cases[] = {
        {{50.0, 0.0}, 50.0, 1.0},
        {{100.0, 0.0}, 50.0, 2.0},
        {{25.0, 0.0}, 50.0, 2.0},
        {{0.0, 0.0}, 50.0, 99.99},    // short circuit: reflection 1, limited
        {{0.01, 300.0}, 50.0, 99.99}, // reflection just below 1
        {{50.0, 50.0}, 50.0, swrOf({50.0, 50.0}, 50.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zin);
        EXPECT_TRUE(std::abs(swrFromImpedance(c.zin, c.zref) - c.swr) <= 1e-3);
    }
}

// The model forms read the response set and the design.
class SwrOnDesign : public ::testing::Test {
  protected:
    // owner must be declared before app, because members are initialised in order and app refers
    // to the object owner holds.
    std::unique_ptr<Model> owner = std::make_unique<Model>();
    Model& app = *owner;

    void SetUp() override {
        app.design.elementCount = 3;
        for (int e = 1; e <= 3; ++e)
            app.design.elements[static_cast<std::size_t>(e)] = singleSectionElement(5.2 - 0.2 * e, 0.025);
        // The frequencies pair with the responses set below: 1 is low, 2 mid, 3 high and 4 the
        // match frequency. Mid and match are both 14.1, hence the equal impedances in 2 and 4.
        app.design.band = {13.9f, 14.1f, 14.3f, 14.1f, false};
        setResponse(1, {30.0, -25.0});
        setResponse(2, {28.0, -8.0});
        setResponse(3, {27.0, 10.0});
        setResponse(4, {28.0, -8.0});
    }
    void setResponse(int i, C z) {
        auto& r = app.analysis.responses.response[static_cast<std::size_t>(i)];
        r.resistance = static_cast<float>(z.real());
        r.reactance = static_cast<float>(z.imag());
        // An SWR cannot be below 1, so a remaining -1 proves that computeSwr did not write this
        // entry.
        r.swr = -1.0f;
    }
    float swr(int i) const { return app.analysis.responses.response[static_cast<std::size_t>(i)].swr; }
};

TEST_F(SwrOnDesign, TransformerAcrossTheBand) {
    computeSwr(app);
    // The reference is the resistance of response 4, the match response.
    EXPECT_FLOAT_EQ(static_cast<float>(app.match.referenceZ), 28.0f);
    EXPECT_TRUE(std::abs(swr(2) - 1.0f) <= 1e-5f);
    // Low: the inductor cancelling -8 ohm at 14.1 MHz gives +8 x 13.9/14.1 there.
    const C low = C{30.0, -25.0} + kJ * 8.0 * 13.9 / 14.1;
    EXPECT_TRUE(std::abs(swr(1) - swrOf(low, 28.0)) <= 1e-4);
    EXPECT_TRUE(swr(3) > 1.0f);
    EXPECT_EQ(app.analysis.responses.response[4].swr, -1.0f); // the match index is not evaluated
}

TEST_F(SwrOnDesign, SingleFrequencyEvaluatesMidOnly) {
    // Band ends of 0 mark a single-frequency design; the impedances in responses 1 and 3 are still
    // set, but must not be used.
    app.design.band.low = 0.0f;
    app.design.band.high = 0.0f;
    computeSwr(app);
    EXPECT_EQ(swr(1), -1.0f);
    EXPECT_EQ(swr(3), -1.0f);
    EXPECT_TRUE(std::abs(swr(2) - 1.0f) <= 1e-5f);
}

TEST_F(SwrOnDesign, DualDrivenUsesTheDesignFeedImpedanceDirectly) {
    app.design.dualDriven = true;
    app.design.feedZ = 200.0f;
    // The rod dimensions are left at their defaults, so using this type would give the worst SWR
    // rather than the finite values expected below.
    app.match.type = MatchType::Gamma; // ignored for a dual-driven design
    setResponse(2, {200.0, 0.0});
    setResponse(1, {150.0, -40.0});
    computeSwr(app);
    EXPECT_EQ(app.match.referenceZ, 200.0);
    EXPECT_TRUE(std::abs(swr(2) - 1.0f) <= 1e-5f);
    EXPECT_TRUE(std::abs(swr(1) - swrOf({150.0, -40.0}, 200.0)) <= 1e-4);
}

// The rods of 0 that a gamma, T or hairpin starts with leave the network
// undefined: every shown SWR is the worst, and nothing is raised.
TEST_F(SwrOnDesign, AnUndefinedNetworkHasTheWorstSwr) {
    // The settings are replaced in each pass so that nothing computed for one type carries over to
    // the next.
    for (const MatchType type : {MatchType::Hairpin, MatchType::Gamma, MatchType::T}) {
        SCOPED_TRACE(static_cast<int>(type));
        app.match = MatchSettings{};
        app.match.type = type;
        // computeRodModel and networkInput can raise the computation error, as the tests above
        // show; computeSwr has to turn an undefined network into kWorstSwr instead.
        ASSERT_NO_THROW(computeSwr(app));
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(swr(i), kWorstSwr);
    }
    // With its dimensions given the same hairpin is computed as ever.
    app.match = MatchSettings{};
    app.match.type = MatchType::Hairpin;
    app.match.rodDiameter[1] = 0.005f;
    app.match.rodSpacing[1] = 0.05f;
    app.match.rodLength[1] = 0.4f;
    computeSwr(app);
    // The strict upper bound tells a computed SWR from one that was limited or replaced by the
    // worst value.
    EXPECT_TRUE(swr(1) >= 1.0f && swr(1) < kWorstSwr);
    EXPECT_TRUE(swr(3) >= 1.0f && swr(3) < kWorstSwr);
    EXPECT_TRUE(swr(2) >= 1.0f && swr(2) < kWorstSwr);
}

} // namespace
} // namespace qv
