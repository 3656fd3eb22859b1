// The figures of `qv --report` for every bundled example in four analysis
// settings, held against data/report_figures.txt: the values the program gave
// before its analysis was made faster (fast inline trigonometry, reordered
// sums).  Each figure must stay within 1e-6 relative of its kept value.
// With QV_UPDATE_FIGURES=1 the file is written from this build instead; do
// that only when a figure is meant to change.

#include "analysis/model.h"
#include "cli/report.h"
#include "optimiser/recompute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace qv {
namespace {

namespace fs = std::filesystem;

struct Setting {
    const char* name;
    Calibration calibration;
    AnalysisPlane plane;
    ConductorLosses losses;
    BacklobeMeasure backlobe;
    OptimizationFrequency optimisation;
};

const Setting kSettings[] = {
    {"nec-e", Calibration::Nec, AnalysisPlane::E, ConductorLosses::Yes, BacklobeMeasure::Average,
     OptimizationFrequency::All},
    {"mininec-h", Calibration::Mininec, AnalysisPlane::H, ConductorLosses::Yes, BacklobeMeasure::Peak,
     OptimizationFrequency::All},
    {"nec-h-lossless", Calibration::Nec, AnalysisPlane::H, ConductorLosses::No, BacklobeMeasure::Average,
     OptimizationFrequency::All},
    {"mininec-e-mid", Calibration::Mininec, AnalysisPlane::E, ConductorLosses::No, BacklobeMeasure::Average,
     OptimizationFrequency::Middle},
};

// "EXAMPLE SETTING FIGURE" -> value, for every figure of every report.
std::map<std::string, double> figuresNow() {
    std::map<std::string, double> out;
    const fs::path dir = fs::path(QV_SOURCE_DIR) / "examples";
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".YAG") continue;
        for (const Setting& s : kSettings) {
            std::unique_ptr<Model> model = openToolModel();
            model->options.calibration = s.calibration;
            model->options.analysisPlane = s.plane;
            model->options.conductorLosses = s.losses;
            model->options.backlobeMeasure = s.backlobe;
            model->options.optimizationFrequency = s.optimisation;
            loadDesignForTool(*model, entry.path().string());
            analyseAsAfterLoading(*model);
            const Report r = computeReport(*model);
            const std::string key = entry.path().stem().string() + " " + s.name + " ";
            for (const ReportFrequency& f : r.frequencies) {
                out[key + f.name + ".mhz"] = f.mhz;
                out[key + f.name + ".gain"] = f.gainDbi;
                out[key + f.name + ".fb"] = f.frontToBackDb;
                out[key + f.name + ".r"] = f.resistance;
                out[key + f.name + ".x"] = f.reactance;
                out[key + f.name + ".swr"] = f.swr;
            }
            out[key + "merit"] = r.merit;
            out[key + "analyses"] = static_cast<double>(r.analyses);
        }
    }
    return out;
}

const fs::path kKept = fs::path(QV_SOURCE_DIR) / "tests/cli/data/report_figures.txt";

TEST(ReportFigures, StayWithinOneMillionthOfTheKeptValues) {
    const std::map<std::string, double> now = figuresNow();
    if (std::getenv("QV_UPDATE_FIGURES")) {
        std::ofstream out(kKept);
        for (const auto& [key, value] : now) {
            char number[40];
            std::snprintf(number, sizeof number, "%.17g", value);
            out << key << ' ' << number << '\n';
        }
    }
    std::ifstream in(kKept);
    ASSERT_TRUE(in) << kKept;
    std::map<std::string, double> kept;
    for (std::string line; std::getline(in, line);) {
        const std::size_t cut = line.rfind(' ');
        kept[line.substr(0, cut)] = std::strtod(line.c_str() + cut + 1, nullptr);
    }
    ASSERT_EQ(kept.size(), now.size());
    for (const auto& [key, value] : kept) {
        SCOPED_TRACE(key);
        ASSERT_EQ(now.count(key), 1u);
        const double got = now.at(key);
        const double error = std::fabs(got - value) / std::max(std::fabs(value), 1e-9);
        EXPECT_TRUE(error <= 1e-6) << got << " against " << value;
    }
}

} // namespace
} // namespace qv
