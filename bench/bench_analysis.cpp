// One analysis of a Yagi of N = 3, 10, 20 and 50 elements, in free space and
// 1.5 wavelengths above ground: in the optimiser's mode (forward gain and the
// rear region) and with the whole pattern.  "Probe" changes one element's
// half-length before each analysis, as the optimiser's gradient estimate does;
// "Step" changes every element, as a trial step does, so nothing of the
// previous analysis can be reused.

#include "bench_yagi.h"

#include "analysis/analysis.h"
#include "analysis/model.h"
#include "design/design_file.h"
#include "platform/platform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace qv;

enum class Change { Probe, Step };

void runAnalysis(benchmark::State& state, bool full, Change change) {
    const int n = static_cast<int>(state.range(0));
    std::unique_ptr<Model> owner = benchYagi(n, state.range(1) != 0);
    Model& app = *owner;
    int probed = 1;
    float sign = 1.0f;
    for (auto _ : state) {
        if (change == Change::Probe) {
            app.design.elements[static_cast<std::size_t>(probed)].halfLength *= 1.0f + sign * 1e-4f;
            probed = probed % n + 1;
            if (probed == 1) sign = -sign;
        } else {
            for (int e = 1; e <= n; ++e)
                app.design.elements[static_cast<std::size_t>(e)].halfLength *= 1.0f + sign * 1e-4f;
            sign = -sign;
        }
        if (full) {
            analyseMid(app);
        } else {
            analyseForOptimiser(app, kFrequencyMid);
        }
        benchmark::DoNotOptimize(app.analysis.responses.response[2].gain);
    }
    state.counters["analyses/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void OptimiserProbe(benchmark::State& s) {
    runAnalysis(s, false, Change::Probe);
}
void OptimiserStep(benchmark::State& s) {
    runAnalysis(s, false, Change::Step);
}
void FullPatternProbe(benchmark::State& s) {
    runAnalysis(s, true, Change::Probe);
}
void FullPatternStep(benchmark::State& s) {
    runAnalysis(s, true, Change::Step);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int ground = 0; ground <= 1; ++ground)
        for (int n : {3, 10, 20, 50})
            b->Args({n, ground});
    b->ArgNames({"N", "ground"});
}

// One complete Mid analysis (whole pattern, nothing reused from the previous
// one) of each bundled example, for comparison with nec2c on the deck that
// `qv --export-nec` writes for the same design (bench/nec2c_timing.sh).
void ExampleDesign(benchmark::State& state, const std::string& path) {
    auto app = std::make_unique<Model>();
    loadDesignFile(*app, path);
    prepareAnalysis(*app);
    for (auto _ : state) {
        invalidateSolverCache(*app);
        analyseMid(*app);
        benchmark::DoNotOptimize(app->analysis.responses.response[2].gain);
    }
    state.counters["analyses/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

int registerExamples() {
    const std::filesystem::path dir = std::filesystem::path(QV_SOURCE_DIR) / "examples";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".YAG") continue;
        const std::string path = entry.path().string();
        benchmark::RegisterBenchmark(("ExampleDesign/" + entry.path().stem().string()).c_str(),
                                     [path](benchmark::State& s) { ExampleDesign(s, path); });
    }
    return 0;
}
const int examplesRegistered = registerExamples();

} // namespace

BENCHMARK(OptimiserProbe)->Apply(sizes);
BENCHMARK(OptimiserStep)->Apply(sizes);
BENCHMARK(FullPatternProbe)->Apply(sizes);
BENCHMARK(FullPatternStep)->Apply(sizes);

BENCHMARK_MAIN();
