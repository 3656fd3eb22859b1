#pragma once
// The program-wide handler for a fault that no recovery point caught.

#include "base/errors.h"

namespace qv {

struct App;

// Restores the snapshot, writes "OUT.YAG" when a design is loaded (never after
// a design-file error), shows the message on the text screen and stderr, and
// returns the exit status to end with.
int handleFatalError(App& app, const QvError& error);

} // namespace qv
