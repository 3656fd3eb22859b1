// QV's analysis against nec2c on the same design, per frequency, for Yagis of
// 3, 6, 10, 15 and 20 elements (bench_yagi.h).  Each benchmark writes the
// NEC-2 deck that `qv --export-nec` would write for the design, times nec2c on
// it (the best of five runs of the whole program, divided by the deck's
// frequencies), then times QV's complete analysis at one frequency with
// nothing kept from the previous one (the whole pattern, the solver cache
// cleared).  The counters give both times per frequency and their ratio, all
// measured in the same run.  nec2c is found on PATH or named by QV_NEC2C;
// without it the benchmark reports an error.

#include "bench_yagi.h"

#include "analysis/nec_export.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace qv;

std::string nec2cProgram() {
    if (const char* named = std::getenv("QV_NEC2C")) return named;
    return "nec2c";
}

// The best wall time of five runs of nec2c on the deck, in seconds; negative
// when nec2c cannot be run.
double nec2cSeconds(const std::string& deck, const std::string& output) {
    const std::string command =
        "'" + nec2cProgram() + "' '-i" + deck + "' '-o" + output + "' > /dev/null 2>&1";
    double best = -1.0;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0) return -1.0;
        if (best < 0.0 || seconds < best) best = seconds;
    }
    return best;
}

void AgainstNec2c(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::unique_ptr<Model> model = benchYagi(n, false);
    const NecDeck deck = buildNecDeck(*model);
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string stem =
        (dir / ("qv_bench_" + std::to_string(::getpid()) + "_" + std::to_string(n))).string();
    writeNecDeck(deck, stem + ".nec");
    const double necSeconds = nec2cSeconds(stem + ".nec", stem + ".out");
    std::filesystem::remove(stem + ".nec");
    std::filesystem::remove(stem + ".out");
    if (necSeconds < 0.0) {
        state.SkipWithError("nec2c could not be run (install nec2c or set QV_NEC2C)");
        return;
    }
    const double necPerFrequency = necSeconds / static_cast<double>(deck.frequencyMhz.size());

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        invalidateSolverCache(*model);
        analyseMid(*model);
        benchmark::DoNotOptimize(model->analysis.responses.response[kFrequencyMid].gain);
    }
    const double qvPerFrequency =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["segments"] = deck.segmentCount;
    state.counters["nec2c_us"] = necPerFrequency * 1e6;
    state.counters["qv_us"] = qvPerFrequency * 1e6;
    state.counters["ratio"] = necPerFrequency / qvPerFrequency;
}

} // namespace

BENCHMARK(AgainstNec2c)->ArgName("N")->Arg(3)->Arg(6)->Arg(10)->Arg(15)->Arg(20)->MinTime(0.5);

BENCHMARK_MAIN();
