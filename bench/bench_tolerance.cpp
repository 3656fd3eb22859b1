// Build tolerance: 2,000 drawn builds of the largest bundled band design
// (20 elements, Low, Mid and High), with the sensitivities, on one core.

#include "analysis/model.h"
#include "cli/report.h"
#include "optimiser/recompute.h"
#include "optimiser/tolerance.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace qv;

void BM_Tolerance20ElementBand(benchmark::State& state) {
    std::unique_ptr<Model> model = openToolModel();
    loadDesignForTool(*model, std::string(QV_SOURCE_DIR) + "/examples/20EL70CM.YAG");
    analyseAsAfterLoading(*model);
    const ToleranceSettings settings{.runs = static_cast<int>(state.range(0))};
    for (auto _ : state) {
        const ToleranceResult r = analyseTolerance(*model, settings);
        benchmark::DoNotOptimize(r.frequencies.front().spread.front().median);
    }
    state.counters["builds/s"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                    benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Tolerance20ElementBand)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
