#pragma once
// What the engine needs from the program while it works: a key check that can
// stop a running search, the progress and redraw calls of a search, and the
// bells.  The shell installs the screen's observer; everything else (the
// command-line tools, the tests, a binding) runs with the null observer,
// which never draws and never stops anything.

#include <string_view>

namespace qv {

struct Model;

enum class KeyCheck { Continue, Stop };

class EngineObserver {
  public:
    virtual ~EngineObserver() = default;

    // One more analysis was counted (Design::analysisCount).
    virtual void analysisCounted(const Model& /*model*/) {}
    // The check made once per analysis while a search or a match adjustment
    // runs; Stop ends it at once.  The model holds the trial design (or the
    // best one while a pool's workers probe); always the calling thread.
    virtual KeyCheck checkKey(Model& /*model*/) { return KeyCheck::Continue; }
    // Point index of the response sweep is computed (the sweep's key check
    // follows).
    virtual void sweepPointDone(Model& /*model*/, int /*index*/) {}
    // The status text of a running computation ("Optimizing Gain + F/B").
    virtual void progress(std::string_view /*text*/) {}
    // The optimiser holds a new best design (the snapshot).
    virtual void bestDesignChanged(Model& /*model*/) {}
    // A gradient probe is about to run: a pending refresh may be shown now.
    virtual void searchStep(Model& /*model*/) {}
    // The search has ended; the model holds the best design again.
    virtual void searchEnded(Model& /*model*/) {}
    // The SWR and the figures were recomputed outside a search.
    virtual void figuresChanged(Model& /*model*/) {}
    // The search converged and was asked to say so (two bells).
    virtual void convergenceBells() {}
};

// The observer that does nothing.
EngineObserver& nullObserver();

} // namespace qv
