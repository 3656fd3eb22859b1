// The Graph command's sweep and the Plot command's file: a 41-point sweep of
// a 20-element design across its band (the bundled 70 cm example, and a
// 20-element Yagi 1.5 wavelengths above ground), and both pattern cuts of
// the plot file at 1 and 2 degree steps.

#include "analysis/analysis.h"
#include "analysis/model.h"
#include "analysis/pattern_cuts.h"
#include "cli/report.h"
#include "design/settings.h"
#include "optimiser/recompute.h"
#include "optimiser/response_sweep.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace qv;

std::unique_ptr<Model> loaded(const char* file, bool aboveGround) {
    auto model = std::make_unique<Model>();
    computeTradeoffFactors(model->tradeoffs);
    loadDesignForTool(*model, std::string(QV_SOURCE_DIR) + "/examples/" + file);
    if (aboveGround) {
        model->design.ground = {GroundMode::Height,
                                static_cast<float>(1.5 * kSpeedOfLight / model->design.band.mid)};
        prepareAnalysis(*model);
    }
    analyseAsAfterLoading(*model);
    return model;
}

void sweep(benchmark::State& state) {
    const auto model = loaded("20EL70CM.YAG", state.range(0) != 0);
    if (model->design.elementCount != 20) state.SkipWithError("not a 20-element design");
    for (auto _ : state) {
        const ResponseSweep s = computeResponseSweep(*model, 41);
        benchmark::DoNotOptimize(s.points.data());
    }
    state.counters["points"] = 41;
}

void plotCuts(benchmark::State& state) {
    const auto model = loaded("20EL70CM.YAG", false);
    const auto step = static_cast<std::int16_t>(state.range(0));
    for (auto _ : state) {
        const PlotCuts cuts = computePatternCuts(*model, step);
        benchmark::DoNotOptimize(cuts.firstCut.data());
    }
}

} // namespace

BENCHMARK(sweep)->ArgName("ground")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(plotCuts)->ArgName("step")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
