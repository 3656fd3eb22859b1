// Whole optimisations, run to convergence as the Optimize command runs them:
// a 3-element design at one frequency, a 6-element and a 12-element design
// optimised over the whole band, and the largest example (20 elements, whole
// band) on worker pools of 1, 2, 4 and 8 threads.  Each run starts again from
// the design as loaded; the counters give the analyses and trial steps per
// run and the analyses per second.

#include "analysis/analysis.h"
#include "analysis/model.h"
#include "analysis/snapshot.h"
#include "analysis/worker_pool.h"
#include "cli/report.h"
#include "design/design_file.h"
#include "design/fixed_marks.h"
#include "design/settings.h"
#include "optimiser/recompute.h"
#include "optimiser/search.h"
#include "optimiser/search_state.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace qv;

enum class Shape { SingleFrequency, WholeBand };

struct Case {
    const char* file;
    Shape shape;
    float low = 0.0f; // a band given to a single-frequency example
    float high = 0.0f;
};

struct OptimiseBench {
    std::unique_ptr<Model> app = std::make_unique<Model>();
    SearchState search;
    Design loaded;

    explicit OptimiseBench(const Case& c) {
        Model& a = *app;
        computeTradeoffFactors(a.tradeoffs);
        a.options.optimizationFrequency =
            c.shape == Shape::WholeBand ? OptimizationFrequency::All : OptimizationFrequency::Middle;
        loadDesignForTool(a, std::string(QV_SOURCE_DIR) + "/examples/" + c.file);
        if (c.shape == Shape::SingleFrequency) {
            a.design.band.low = 0.0f;
            a.design.band.high = 0.0f;
        } else if (c.low != 0.0f) {
            a.design.band.low = c.low;
            a.design.band.high = c.high;
        }
        loaded = a.design;
    }

    void restart() {
        Model& a = *app;
        a.design = loaded;
        a.snapshot = DesignSnapshot{};
        prepareAnalysis(a);
        invalidateSolverCache(a);
        resetFixedMarks(a.fixedMarks, a.design);
        analyseAsAfterLoading(a);
    }
};

void runOptimisation(benchmark::State& state, const Case& c, int threads = 1) {
    OptimiseBench bench(c);
    WorkerPool pool(threads);
    if (threads > 1) bench.app->pool = &pool;
    double analyses = 0.0;
    double trials = 0.0;
    double meritGain = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.restart();
        const double before = bench.app->referenceMerit;
        const std::int32_t count = bench.app->design.analysisCount;
        state.ResumeTiming();
        optimise(*bench.app, bench.search);
        state.PauseTiming();
        analyses += bench.app->design.analysisCount - count;
        trials += bench.search.trials;
        meritGain += bench.app->referenceMerit - before;
        state.ResumeTiming();
    }
    state.counters["analyses"] = benchmark::Counter(analyses, benchmark::Counter::kAvgIterations);
    state.counters["trials"] = benchmark::Counter(trials, benchmark::Counter::kAvgIterations);
    state.counters["merit_gain"] = benchmark::Counter(meritGain, benchmark::Counter::kAvgIterations);
    state.counters["analyses/s"] = benchmark::Counter(analyses, benchmark::Counter::kIsRate);
}

void BM_Optimise3ElementSingleFrequency(benchmark::State& state) {
    runOptimisation(state, {"3EL20M.YAG", Shape::SingleFrequency});
}
void BM_Optimise6ElementWholeBand(benchmark::State& state) {
    runOptimisation(state, {"6EL2M.YAG", Shape::WholeBand});
}
void BM_Optimise12ElementWholeBand(benchmark::State& state) {
    runOptimisation(state, {"12EL70CM.YAG", Shape::WholeBand, 430.1f, 434.1f});
}

void BM_Optimise20ElementWholeBand(benchmark::State& state) {
    runOptimisation(state, {"20EL70CM.YAG", Shape::WholeBand}, static_cast<int>(state.range(0)));
}

BENCHMARK(BM_Optimise3ElementSingleFrequency)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Optimise6ElementWholeBand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Optimise12ElementWholeBand)->Unit(benchmark::kMillisecond);
// Wall time: the pool's threads work while the timed thread waits for them.
BENCHMARK(BM_Optimise20ElementWholeBand)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
