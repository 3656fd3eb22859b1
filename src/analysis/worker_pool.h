#pragma once
// A pool of worker threads for independent analyses, each worker with a Model
// of its own (its own analysis state and caches).  The calling thread is one
// of the workers, so a pool of size 1 runs everything on the calling thread.
//
// A batch runs jobs 0..count-1; each job runs on one worker's Model, in any
// order and on any worker, so a job must start from what it is given (the
// design it is to analyse, the cache it is to start from) and never from
// what an earlier job left in the worker.  The jobs must not touch any Model
// but the one they are handed.  Between its own jobs, and while it waits for
// the others, the calling thread calls the batch's poll: that is where a
// search makes its key checks and its screen refresh, on the calling thread.
// When poll answers true the jobs not yet started are dropped.  A job that
// throws has its exception kept for the caller, who can throw the first (in
// job order) again on the calling thread.

#include "analysis/model.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

// A non-owning reference to a callable, cheap to pass for every batch.
template <class Signature> class FunctionRef;
template <class R, class... Args> class FunctionRef<R(Args...)> {
  public:
    template <class F>
    requires(!std::is_same_v<std::remove_cv_t<F>, FunctionRef>)
        FunctionRef(F& f) // implicit on purpose, like a function pointer
        : m_object(static_cast<void*>(&f)),
          m_call([](void* o, Args... a) -> R { return (*static_cast<F*>(o))(std::forward<Args>(a)...); }) {}
    R operator()(Args... a) const { return m_call(m_object, std::forward<Args>(a)...); }

  private:
    void* m_object;
    R (*m_call)(void*, Args...);
};

class WorkerPool {
  public:
    // size workers in all (at least 1): size - 1 threads beside the caller's.
    explicit WorkerPool(int size);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int size() const { return m_size; }

    // Every worker's Model becomes a copy of base, with the null observer, no
    // search running and no pool of its own.
    void load(const Model& base);
    // Worker w's Model (0 is the calling thread's); for the caller between
    // batches, after load.
    Model& model(int worker) { return *m_models[static_cast<std::size_t>(worker)]; }

    // Runs job(index, model) for every index 0..count-1 and returns when all
    // have run (or were dropped after poll answered true).  True when poll
    // stopped the batch.
    bool run(int count, FunctionRef<void(int, Model&)> job, FunctionRef<bool()> poll);
    bool run(int count, FunctionRef<void(int, Model&)> job);
    // Throws again the exception of the first job below jobsBefore (in job
    // order) of the last batch that threw one; nothing when none did.
    void rethrowFirstError(int jobsBefore);

  private:
    void start(); // the workers' Models and threads, at the first use
    void workerLoop(int worker);
    int claimJob(std::uint32_t generation); // -1 when the batch has no job left
    void runJob(int index, Model& model);

    int m_size = 1;
    std::vector<std::unique_ptr<Model>> m_models;
    std::vector<std::thread> m_threads;
    std::vector<std::exception_ptr> m_errors; // per job of the running batch

    // The running batch, published by m_generation.
    FunctionRef<void(int, Model&)>* m_job = nullptr;
    int m_firstJob = 0;                     // of the caller's jobs, the first of this batch
    std::atomic<std::uint64_t> m_ticket{0}; // generation, job count, next job
    std::atomic<int> m_jobsDone{0};
    std::atomic<bool> m_dropRest{false};
    std::atomic<std::uint32_t> m_generation{0};
    std::atomic<bool> m_quit{false};
};

// Runs count independent jobs on copies of base and gives their results in
// job order: job(index, model) returns the result of job index computed on
// model, a copy of base that the job may change freely.  Before every job the
// copy's design, settings, response figures, snapshot and merit are base's
// again; its analysis caches keep what earlier jobs left there, which only
// ever saves work (a cached term has the bits a fresh one would have).
template <class Result, class Job>
std::vector<Result> runOnCopies(WorkerPool& pool, const Model& base, int count, Job job) {
    pool.load(base);
    std::vector<Result> results(static_cast<std::size_t>(count > 0 ? count : 0));
    auto body = [&](int index, Model& model) {
        static_cast<DesignContext&>(model) = static_cast<const DesignContext&>(base);
        model.analysis.responses = base.analysis.responses;
        model.snapshot = base.snapshot;
        model.meritValue = base.meritValue;
        model.referenceMerit = base.referenceMerit;
        model.meritChange = base.meritChange;
        results[static_cast<std::size_t>(index)] = job(index, model);
    };
    pool.run(count, body);
    pool.rethrowFirstError(count);
    return results;
}

// The pool size asked for by QV_THREADS (a whole number 1..256), or the
// machine's cores when it is not set.  A bad value gives the cores and a
// one-line message in error (empty otherwise).
int poolSizeFromSetting(const char* value, std::string& error);

} // namespace qv
