// The worker pool.  A batch is published by raising the generation number;
// the helper threads spin on it for a while (batches of a search follow each
// other within microseconds) and then sleep on it.  Jobs are handed out by
// one shared counter, so a fast worker takes more of them; the calling
// thread takes jobs too and polls between them.  The batch ends when every
// helper has said it is done with it, so no helper can still be reading the
// batch when the next one is published.

#include "analysis/worker_pool.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace qv {

namespace {

// About 50 to 100 microseconds of spinning before a helper sleeps.
constexpr int kSpinsBeforeSleep = 2000;

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

WorkerPool::WorkerPool(int size) : m_size(size < 1 ? 1 : size) {}

void WorkerPool::start() {
    if (!m_models.empty()) return;
    for (int w = 0; w < m_size; ++w)
        m_models.push_back(std::make_unique<Model>());
    for (int w = 1; w < m_size; ++w)
        m_threads.emplace_back([this, w] { workerLoop(w); });
}

WorkerPool::~WorkerPool() {
    m_quit.store(true, std::memory_order_release);
    m_generation.fetch_add(1, std::memory_order_acq_rel);
    m_generation.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void WorkerPool::load(const Model& base) {
    start();
    for (std::unique_ptr<Model>& m : m_models) {
        *m = base;
        m->observer = &nullObserver();
        m->pool = nullptr;
        m->analysis.search = SearchActivity::None;
        m->analysis.stopRequested = false;
    }
}

void WorkerPool::runJobs(int worker) {
    Model& model = *m_models[static_cast<std::size_t>(worker)];
    for (;;) {
        const int index = m_nextJob.fetch_add(1, std::memory_order_relaxed);
        if (index >= m_count) return;
        if (m_dropRest.load(std::memory_order_relaxed)) continue;
        try {
            (*m_job)(index, model);
        } catch (...) {
            m_errors[static_cast<std::size_t>(index)] = std::current_exception();
        }
    }
}

void WorkerPool::workerLoop(int worker) {
    unsigned seen = 0;
    for (;;) {
        unsigned now = m_generation.load(std::memory_order_acquire);
        for (int spins = 0; now == seen; now = m_generation.load(std::memory_order_acquire)) {
            if (spins < kSpinsBeforeSleep) {
                ++spins;
                cpuRelax();
            } else {
                m_generation.wait(seen, std::memory_order_acquire);
            }
        }
        seen = now;
        if (m_quit.load(std::memory_order_acquire)) return;
        runJobs(worker);
        m_busyHelpers.fetch_sub(1, std::memory_order_acq_rel);
    }
}

bool WorkerPool::run(int count, FunctionRef<void(int, Model&)> job) {
    bool never = false;
    auto noPoll = [&never] { return never; };
    return run(count, job, noPoll);
}

bool WorkerPool::run(int count, FunctionRef<void(int, Model&)> job, FunctionRef<bool()> poll) {
    for (std::exception_ptr& e : m_errors)
        e = nullptr;
    if (count <= 0) return false;
    start();
    if (m_errors.size() < static_cast<std::size_t>(count)) m_errors.resize(static_cast<std::size_t>(count));
    m_job = &job;
    m_count = count;
    m_nextJob.store(0, std::memory_order_relaxed);
    m_dropRest.store(false, std::memory_order_relaxed);
    m_busyHelpers.store(static_cast<int>(m_threads.size()), std::memory_order_relaxed);
    if (!m_threads.empty()) {
        m_generation.fetch_add(1, std::memory_order_acq_rel);
        m_generation.notify_all();
    }

    // The calling thread works through the jobs too, polling after each.
    bool stopped = false;
    Model& own = *m_models[0];
    for (;;) {
        const int index = m_nextJob.fetch_add(1, std::memory_order_relaxed);
        if (index >= m_count) break;
        if (stopped) continue;
        try {
            job(index, own);
        } catch (...) {
            m_errors[static_cast<std::size_t>(index)] = std::current_exception();
        }
        if (poll()) {
            stopped = true;
            m_dropRest.store(true, std::memory_order_relaxed);
        }
    }
    while (m_busyHelpers.load(std::memory_order_acquire) > 0) {
        if (!stopped && poll()) {
            stopped = true;
            m_dropRest.store(true, std::memory_order_relaxed);
        }
        cpuRelax();
    }
    if (!stopped && poll()) stopped = true; // the checks of the last jobs
    m_job = nullptr;
    return stopped;
}

void WorkerPool::rethrowFirstError(int jobsBefore) {
    const std::size_t n =
        std::min(m_errors.size(), static_cast<std::size_t>(jobsBefore < 0 ? 0 : jobsBefore));
    for (std::size_t i = 0; i < n; ++i)
        if (m_errors[i]) std::rethrow_exception(m_errors[i]);
}

int poolSizeFromSetting(const char* value, std::string& error) {
    error.clear();
    const unsigned cores = std::thread::hardware_concurrency();
    const int machine = cores == 0 ? 1 : static_cast<int>(cores);
    if (value == nullptr || *value == '\0') return machine;
    const std::string_view text(value);
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 256) {
        error = "qv: QV_THREADS must be a whole number from 1 to 256; using " + std::to_string(machine);
        return machine;
    }
    return n;
}

} // namespace qv
