// The worker pool.  A batch is published by raising the generation number;
// the helper threads spin on it for a while (batches of a search follow each
// other within microseconds) and then sleep on it.  Jobs are handed out from
// one ticket that holds the batch's generation, its job count and the next
// job, so a fast worker takes more of them and a helper that wakes late can
// never take a job of another batch.  The calling thread takes jobs too and
// polls between them.  The batch ends when all its jobs are done; a helper
// that got none is not waited for (on a busy machine it may not run for a
// while).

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

namespace {

constexpr std::uint64_t ticket(std::uint32_t generation, std::uint32_t count, std::uint32_t next) {
    return (std::uint64_t{generation} << 32) | (std::uint64_t{count} << 16) | next;
}
constexpr std::uint32_t ticketGeneration(std::uint64_t t) {
    return static_cast<std::uint32_t>(t >> 32);
}
constexpr int ticketCount(std::uint64_t t) {
    return static_cast<int>((t >> 16) & 0xffff);
}
constexpr int ticketNext(std::uint64_t t) {
    return static_cast<int>(t & 0xffff);
}

} // namespace

int WorkerPool::claimJob(std::uint32_t generation) {
    std::uint64_t t = m_ticket.load(std::memory_order_acquire);
    for (;;) {
        if (ticketGeneration(t) != generation || ticketNext(t) >= ticketCount(t)) return -1;
        if (m_ticket.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            return ticketNext(t);
    }
}

void WorkerPool::runJob(int index, Model& model) {
    if (!m_dropRest.load(std::memory_order_relaxed)) {
        try {
            (*m_job)(m_firstJob + index, model);
        } catch (...) {
            m_errors[static_cast<std::size_t>(m_firstJob + index)] = std::current_exception();
        }
    }
    m_jobsDone.fetch_add(1, std::memory_order_acq_rel);
}

void WorkerPool::workerLoop(int worker) {
    Model& model = *m_models[static_cast<std::size_t>(worker)];
    std::uint32_t seen = 0;
    for (;;) {
        std::uint32_t now = m_generation.load(std::memory_order_acquire);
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
        for (int index = claimJob(seen); index >= 0; index = claimJob(seen))
            runJob(index, model);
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
    m_dropRest.store(false, std::memory_order_relaxed);
    bool stopped = false;
    Model& own = *m_models[0];
    // Batches of at most 65535 jobs (what a ticket can count).
    for (m_firstJob = 0; m_firstJob < count && !stopped; m_firstJob += 0xffff) {
        const int part = std::min(count - m_firstJob, 0xffff);
        m_jobsDone.store(0, std::memory_order_relaxed);
        const std::uint32_t generation = m_generation.load(std::memory_order_relaxed) + 1;
        m_ticket.store(ticket(generation, static_cast<std::uint32_t>(part), 0), std::memory_order_release);
        m_generation.store(generation, std::memory_order_release);
        if (!m_threads.empty()) m_generation.notify_all();
        // The calling thread works through the jobs too, polling after each.
        for (int index = claimJob(generation); index >= 0; index = claimJob(generation)) {
            runJob(index, own);
            if (!stopped && poll()) {
                stopped = true;
                m_dropRest.store(true, std::memory_order_relaxed);
            }
        }
        while (m_jobsDone.load(std::memory_order_acquire) < part) {
            if (!stopped && poll()) {
                stopped = true;
                m_dropRest.store(true, std::memory_order_relaxed);
            }
            cpuRelax();
        }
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
