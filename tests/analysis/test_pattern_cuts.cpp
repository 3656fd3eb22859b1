// The plot file's pattern cuts: the files of two examples byte for byte, the
// elevation cut against the analysis's own pattern samples in every ground
// mode, and the azimuth cut of a lone half-wave dipole.

#include "analysis/analysis.h"
#include "analysis/model.h"
#include "analysis/pattern_cuts.h"
#include "base/errors.h"
#include "design/design_file.h"
#include "support/analysis_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace qv {
namespace {

const std::filesystem::path kSource = QV_SOURCE_DIR;

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// An example as the program has it after loading: set up and analysed at Mid.
std::unique_ptr<Model> analysedExample(const std::string& name, AnalysisPlane plane = AnalysisPlane::E) {
    auto model = std::make_unique<Model>();
    model->options.analysisPlane = plane;
    loadDesignFile(*model, (kSource / "examples" / (name + ".YAG")).string());
    prepareAnalysis(*model);
    analyseMid(*model);
    return model;
}

TEST(PatternCuts, ExampleFilesAreExact) {
    struct Case {
        const char* design;
        std::int16_t step;
        const char* golden;
    };
    const Case cases[] = {
        {"6EL2M", 1, "6EL2M.PLT"},      // free space, 1 degree
        {"5EL6M", 2, "5EL6M-RES2.PLT"}, // 12 m above ground, RES=2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        const auto model = analysedExample(c.design);
        const std::string actual = formatPlotFile(computePatternCuts(*model, c.step));
        const std::filesystem::path golden = kSource / "tests" / "analysis" / "data" / c.golden;
        EXPECT_EQ(actual, readFile(golden)) << "differs from " << golden;
    }
}

// The elevation cut at every fifth degree is the H-plane analysis's own
// sample there (above ground the analysis's forward sample is taken at the
// elevation angle, so direction 0 is left out); the azimuth cut starts at
// the forward gain.
TEST(PatternCuts, ElevationCutMeetsTheAnalysisSamples) {
    for (const char* name : {"6EL2M", "5EL6M", "2X7EL2M", "4EL15M"}) {
        SCOPED_TRACE(name);
        const auto model = analysedExample(name, AnalysisPlane::H);
        for (std::int16_t step : {1, 2}) {
            const PlotCuts cuts = computePatternCuts(*model, step);
            EXPECT_TRUE(
                std::fabs(cuts.firstCut[0] - model->analysis.responses.response[kFrequencyMid].gain) <= 1e-4);
            const int first = model->design.ground.mode == GroundMode::Height ? 1 : 0;
            for (int d = first; d < kDirections; ++d) {
                if (5 * d % step != 0) continue;
                SCOPED_TRACE(d);
                const double sample = toDecibels(model->analysis.responses.sample(kFrequencyMid, d));
                const double cut = cuts.secondCut[static_cast<std::size_t>(5 * d / step)];
                // A horizon over ground has no gain (a single's sin 180 degrees
                // leaves the analysis a trace of one).
                if (sample < -150.0)
                    EXPECT_TRUE(cut <= -150.0) << cut;
                else
                    EXPECT_TRUE(std::fabs(cut - sample) <= 1e-3) << cut << " against " << sample;
            }
        }
    }
}

// A lone half-wave dipole (the only element carrying a current): the E-plane
// beamwidth of 78 degrees puts -3 dB at 39 degrees and the null along the
// element; the H plane is a circle.
TEST(PatternCuts, HalfWaveDipole) {
    test::AnalysisFixture fx;
    const double lambda = kSpeedOfLight / 100.0;
    fx.setElements({{0.0, lambda / 4.0, 0.001}, {0.3 * lambda, lambda / 4.0, 0.001}});
    fx.setBand(0.0, 100.0, 0.0);
    prepareAnalysis(*fx.model);
    fx.state().currents.im[2] = 0.01f;
    fx.state().powerReference = 1e-4f;
    const PlotCuts cuts = computePatternCuts(*fx.model, 1);
    const double peak = cuts.firstCut[0];
    EXPECT_TRUE(std::fabs(cuts.firstCut[39] - peak + 3.0) <= 0.1) << cuts.firstCut[39] - peak;
    EXPECT_TRUE(std::fabs(cuts.firstCut[141] - cuts.firstCut[39]) <= 1e-4);
    EXPECT_EQ(cuts.firstCut[90], -200.0f);
    for (int a = 0; a <= 180; ++a)
        EXPECT_TRUE(std::fabs(cuts.secondCut[static_cast<std::size_t>(a)] - peak) <= 1e-4) << a;
}

// The readouts of cuts drawn by hand: a main lobe falling 0.1 dB a degree,
// then what follows it.
TEST(PatternCuts, Readouts) {
    using Shape = double (*)(double);
    struct Case {
        const char* name;
        Shape gain;
        CutSpan span;
        double peakAngle;
        std::optional<double> beamwidth;
        std::optional<LobeReadout> lobe;
    };
    const Case cases[] = {
        {"rear lobe", [](double a) { return a <= 100 ? 10.0 - 0.1 * a : 0.05 * (a - 100); },
         CutSpan::MirroredCircle, 0.0, 60.0, LobeReadout{-6.0, 180.0}},
        {"side lobe above the rear lobe",
         [](double a) {
             if (a <= 100) return 10.0 - 0.1 * a;
             if (a <= 130) return (a - 100) / 6.0;
             if (a <= 160) return 5.0 - (a - 130) * 4.0 / 30.0;
             return 1.0 + (a - 160) * 0.1;
         },
         CutSpan::MirroredCircle, 0.0, 60.0, LobeReadout{-5.0, 130.0}},
        {"lobe straddling 180 degrees",
         [](double a) { return a >= 80 ? 10.0 - 0.1 * (180 - a) : 4.0 - 0.05 * a; }, CutSpan::MirroredCircle,
         180.0, 60.0, LobeReadout{-6.0, 0.0}},
        {"elevation above ground",
         [](double a) {
             if (a == 0 || a == 180) return -200.0;
             return a <= 60 ? 10.0 - 0.2 * std::fabs(a - 20) : 2.0 - 0.02 * std::fabs(a - 90);
         },
         CutSpan::HalfOnly, 20.0, 30.0, LobeReadout{-8.0, 90.0}},
        {"flat", [](double) { return 3.0; }, CutSpan::MirroredCircle, 0.0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        for (int step : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " step " + std::to_string(step));
            std::array<float, kPlotHalfDirections> gains{};
            for (int i = 0; i * step <= 180; ++i)
                gains[static_cast<std::size_t>(i)] = static_cast<float>(c.gain(i * step));
            const CutReadouts r = cutReadouts(gains, step, c.span);
            EXPECT_TRUE(std::fabs(r.peakAngleDeg - c.peakAngle) <= 1e-9) << r.peakAngleDeg;
            EXPECT_TRUE(std::fabs(r.peakDbi - c.gain(c.peakAngle)) <= 1e-5) << r.peakDbi;
            ASSERT_EQ(r.beamwidthDeg.has_value(), c.beamwidth.has_value());
            if (c.beamwidth) {
                EXPECT_TRUE(std::fabs(*r.beamwidthDeg - *c.beamwidth) <= 1e-3) << *r.beamwidthDeg;
            }
            ASSERT_EQ(r.strongestLobe.has_value(), c.lobe.has_value());
            if (c.lobe) {
                EXPECT_TRUE(std::fabs(r.strongestLobe->levelDb - c.lobe->levelDb) <= 1e-5)
                    << r.strongestLobe->levelDb;
                EXPECT_EQ(r.strongestLobe->angleDeg, c.lobe->angleDeg);
            }
        }
    }
}

TEST(PatternCuts, NoSolutionIsAComputationError) {
    test::AnalysisFixture fx;
    fx.workedExample(); // set up, never analysed: no input power
    try {
        computePatternCuts(*fx.model, 1);
        ADD_FAILURE() << "accepted";
    } catch (const QvError& e) {
        EXPECT_EQ(e.condition(), ErrorCondition::Computation);
    }
}

} // namespace
} // namespace qv
