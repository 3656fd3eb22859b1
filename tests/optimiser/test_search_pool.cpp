// The search on a worker pool against the search on the calling thread: the
// same design, figures, snapshot, analysis count and key checks, bit for bit,
// for several pool sizes, design shapes and stopping checks.

#include "support/model_fixture.h"

#include "analysis/worker_pool.h"
#include "base/errors.h"
#include "optimiser/search_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace qv {
namespace {

using fixture::Band;
using fixture::Quality;

// Runs the optimiser on freshly built models, once with no pool attached and then with pools of 2
// and 5 workers, and requires the outcomes to match exactly. A shape supplies the model, runSearch
// turns a shape, a pool size and a stop count into an Outcome, and the comparison helpers check
// two outcomes field by field. No tolerance is allowed, since one would hide a result that depends
// on which worker finishes first. The remaining tests drive the worker pool directly: jobs on
// model copies, stops, faults, and the pool size read from a text setting.
struct Shape {
    const char* name;
    void (*build)(Model&);
};

void wholeBand(Model& m) {
    fixture::buildYagi(m, {.elements = 6, .band = Band::Whole, .quality = Quality::Mediocre});
}
// The frequency option is changed after the build, so selectFrequencyRanges has to follow it for
// the model's ranges to agree with the option.
void midOnly(Model& m) {
    fixture::buildYagi(m, {.elements = 5, .band = Band::Whole, .quality = Quality::Mediocre});
    m.options.optimizationFrequency = OptimizationFrequency::Middle;
    selectFrequencyRanges(m);
}
// resetFixedMarks takes the design as its input, so it comes after dualDriven is set. Called
// earlier, it would work from the design without the second driven element.
void dualDriven(Model& m) {
    fixture::buildYagi(m, {.elements = 5, .band = Band::Whole, .quality = Quality::Mediocre});
    m.design.dualDriven = true;
    m.dualOptions.variableSpacing = 0;
    m.dualOptions.optimisePhasingZ = 1;
    resetFixedMarks(m.fixedMarks, m.design);
}
// Losses and ground are set before prepareAnalysis, so that it works from the finished setup and
// not from the one the fixture left.
void someFixed(Model& m) {
    fixture::buildYagi(m, {.elements = 7, .band = Band::Whole, .quality = Quality::Mediocre});
    m.fixedMarks.mark[3] = true;  // a length
    m.fixedMarks.mark[12] = true; // a position
    m.options.conductorLosses = ConductorLosses::Yes;
    m.design.ground = {GroundMode::Height, 15.0f};
    prepareAnalysis(m);
}
void stackedExample(Model& m) {
    fixture::loadExample(m, "2X7EL2M.YAG");
}

// The model sits behind a pointer, so returning or moving an Outcome leaves the Model itself at
// the same address.
struct Outcome {
    std::unique_ptr<Model> model = std::make_unique<Model>();
    SearchState search;
    int checks = 0;
};

// A pool size of 1 leaves m.pool null, which is the serial reference; larger sizes attach the
// pool. A stopAt of 0 means that the search is never stopped.
Outcome runSearch(const Shape& shape, int poolSize, int stopAt) {
    Outcome out;
    Model& m = *out.model;
    shape.build(m);
    fixture::settle(m);
    WorkerPool pool(poolSize);
    if (poolSize > 1) m.pool = &pool;
    fixture::StopAfterChecks observer(stopAt);
    m.observer = &observer;
    optimise(m, out.search);
    // The observer and the pool are locals of this function while the model lives on in the
    // Outcome, so both pointers must be detached before the return or they would dangle.
    m.observer = &nullObserver();
    m.pool = nullptr;
    out.checks = observer.checks;
    return out;
}

// Walks the whole element array, slot 0 and the slots beyond the element count included, so a
// stray write to an unused element also counts as a difference.
bool sameGeometry(const Design& a, const Design& b) {
    for (int e = 0; e <= kMaxElements; ++e) {
        const auto i = static_cast<std::size_t>(e);
        if (a.elements[i].position != b.elements[i].position ||
            a.elements[i].halfLength != b.elements[i].halfLength)
            return false;
    }
    return a.band.match == b.band.match && a.phasingLineZ == b.phasingLineZ;
}

// Compares entries 1 to 4 and leaves slot 0 out. A NaN differs from itself, so a NaN in both runs
// still makes this return false.
bool sameFigures(const std::array<Response, 5>& a, const std::array<Response, 5>& b) {
    for (std::size_t f = 1; f <= 4; ++f)
        if (a[f].resistance != b[f].resistance || a[f].reactance != b[f].reactance || a[f].swr != b[f].swr ||
            a[f].gain != b[f].gain || a[f].frontToBack != b[f].frontToBack || a[f].valid != b[f].valid)
            return false;
    return true;
}

// Here too only responses 1 to 4 are compared one by one, while the position, length and current
// arrays are compared whole by their own equality.
bool sameSnapshot(const DesignSnapshot& a, const DesignSnapshot& b) {
    for (std::size_t f = 1; f <= 4; ++f) {
        const SnapshotResponse &x = a.response[f], &y = b.response[f];
        if (x.resistance != y.resistance || x.reactance != y.reactance || x.swr != y.swr ||
            x.gain != y.gain || x.frontToBack != y.frontToBack)
            return false;
    }
    return a.saved == b.saved && a.position == b.position && a.halfLength == b.halfLength &&
           a.currentRe == b.currentRe && a.currentIm == b.currentIm && a.match == b.match &&
           a.phasingLineZ == b.phasingLineZ && a.powerReference == b.powerReference;
}

TEST(SearchPool, EveryPoolSizeGivesTheSerialSearchBitForBit) {
    const Shape shapes[] = {{"whole band", wholeBand},
                            {"Mid only", midOnly},
                            {"dual driven with phasing line", dualDriven},
                            {"fixed marks, losses, over ground", someFixed},
                            {"stacked example", stackedExample}};
    for (const Shape& shape : shapes) {
        // 0 lets the search run to its end, 1 stops it at the very first check, and the larger
        // counts stop it further in, where results from workers may be pending.
        for (const int stopAt : {0, 1, 9, 200, 1500}) {
            SCOPED_TRACE(std::string(shape.name) + ", stop at check " + std::to_string(stopAt));
            const Outcome serial = runSearch(shape, 1, stopAt);
            const Model& s = *serial.model;
            // A stop is expected only if the search got as far as the chosen check. With stopAt
            // 200 and a search that ends after 150 checks, 200 <= 150 is false and the search must
            // report that it was not stopped.
            ASSERT_EQ(serial.search.stopped, stopAt > 0 && stopAt <= serial.checks);
            for (const int size : {2, 5}) {
                SCOPED_TRACE(size);
                const Outcome pooled = runSearch(shape, size, stopAt);
                const Model& p = *pooled.model;
                // The number of checks decides where a stop lands, so the pooled search must ask
                // the observer exactly as often as the serial one.
                EXPECT_EQ(pooled.checks, serial.checks);
                EXPECT_EQ(pooled.search.stopped, serial.search.stopped);
                EXPECT_EQ(pooled.search.trials, serial.search.trials);
                EXPECT_EQ(pooled.search.successes, serial.search.successes);
                EXPECT_EQ(pooled.search.gradientEstimates, serial.search.gradientEstimates);
                // Analyses done on the workers' copies must end up in the main model's count just
                // as if they had run there.
                EXPECT_EQ(p.design.analysisCount, s.design.analysisCount);
                EXPECT_TRUE(sameGeometry(p.design, s.design));
                EXPECT_TRUE(sameSnapshot(p.snapshot, s.snapshot));
                EXPECT_EQ(p.meritValue, s.meritValue);
                EXPECT_EQ(p.referenceMerit, s.referenceMerit);
                EXPECT_TRUE(sameFigures(p.analysis.responses.response, s.analysis.responses.response));
                EXPECT_EQ(p.analysis.currents.re, s.analysis.currents.re);
                EXPECT_EQ(p.analysis.currents.im, s.analysis.currents.im);
                EXPECT_EQ(p.analysis.powerReference, s.analysis.powerReference);
            }
        }
    }
}

TEST(WorkerPool, RunsEveryJobOnceAndGivesResultsInJobOrder) {
    auto base = std::make_unique<Model>();
    fixture::buildYagi(*base, {.elements = 4});
    // Size 1 is included so that the same job interface is also covered with a single worker.
    for (const int size : {1, 3, 8}) {
        SCOPED_TRACE(size);
        WorkerPool pool(size);
        // Each job analyses its own half-length of element 3 on its copy.
        const std::vector<float> gains = runOnCopies<float>(pool, *base, 40, [](int index, Model& m) {
            // The factor multiplies whatever the copy holds, so each job needs a copy equal to the
            // base. Job 17 expects a factor of 1.017; on a copy still altered by an earlier job
            // the factors would pile up and the gain would differ.
            m.design.elements[3].halfLength *= 1.0f + 0.001f * static_cast<float>(index);
            analyseMid(m);
            return m.analysis.responses.response[kFrequencyMid].gain;
        });
        ASSERT_EQ(gains.size(), 40u);
        // First, middle and last job are recomputed on fresh copies, which shows that a result
        // sits at its job's index whatever the order of finishing.
        for (int index : {0, 17, 39}) {
            auto m = std::make_unique<Model>(*base);
            m->design.elements[3].halfLength *= 1.0f + 0.001f * static_cast<float>(index);
            analyseMid(*m);
            EXPECT_EQ(gains[static_cast<std::size_t>(index)],
                      m->analysis.responses.response[kFrequencyMid].gain);
        }
        EXPECT_EQ(base->design.analysisCount, 0); // the copies, never the base
    }
}

TEST(WorkerPool, AStopDropsTheJobsNotStartedAndAFaultReachesTheCaller) {
    WorkerPool pool(4);
    auto base = std::make_unique<Model>();
    // The jobs below receive a Model&, so the pool is given its model before run is called.
    pool.load(*base);
    // ran is atomic because several workers raise it at once. polls is a plain int, so it relies
    // on the stop check being called from one thread at a time.
    std::atomic<int> ran{0};
    int polls = 0;
    auto count = [&](int, Model&) {
        // The pause keeps the queue long: 1000 jobs of 200 microseconds on 4 workers take about 50
        // ms, so most are still waiting when the stop arrives.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ran.fetch_add(1);
    };
    auto stopAtOnce = [&] { return ++polls >= 1; };
    EXPECT_TRUE(pool.run(1000, count, stopAtOnce));
    EXPECT_TRUE(ran.load() < 500) << ran.load(); // the jobs begun before the stop, not all

    auto faulty = [](int index, Model&) {
        if (index == 7 || index == 30)
            raiseError(ErrorCondition::Computation, "job " + std::to_string(index));
    };
    // run returns whether it was stopped, not whether a job failed. The faults are kept until
    // rethrowFirstError is called.
    EXPECT_FALSE(pool.run(50, faulty));
    pool.rethrowFirstError(7); // none before job 7
    try {
        // The argument is an exclusive bound on the job index: 7 above covers jobs 0 to 6, while
        // 50 covers all of them. Job 30 may fail before job 7 in time, yet job 7 is reported.
        pool.rethrowFirstError(50);
        ADD_FAILURE() << "no fault";
    } catch (const QvError& e) {
        EXPECT_EQ(e.detail(), "job 7"); // the first in job order
    }
}

TEST(WorkerPool, SizeFromTheSetting) {
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    struct Case {
        const char* value;
        int size;
        bool message;
    };
    // An unset or empty setting falls back to the core count silently, while an unusable one does
    // so with a message. 12 is taken as it stands, even on a machine with fewer cores.
    const Case cases[] = {{nullptr, cores, false}, {"", cores, false},  {"1", 1, false},
                          {"12", 12, false},       {"0", cores, true},  {"-3", cores, true},
                          {"4x", cores, true},     {"999", cores, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        std::string message;
        EXPECT_EQ(poolSizeFromSetting(c.value, message), c.size);
        EXPECT_EQ(message.empty(), !c.message);
    }
}

} // namespace
} // namespace qv
