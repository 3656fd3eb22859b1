/*
 * Hands every caller the same stateless observer, built on first call.
 */
#include "analysis/observer.h"

namespace qv {

EngineObserver& nullObserver() {
    static EngineObserver observer;
    return observer;
}

} // namespace qv
