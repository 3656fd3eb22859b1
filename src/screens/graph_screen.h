#pragma once
// The Graph command: the design swept across its band, drawn as four panels
// (gain, F/B, SWR, feed resistance) on the hidden page and shown, then the
// graph's keys: F8 keeps it as the reference, Space flips to the reference
// graph and back, F5 changes the graph colours, F10 prints, the Graph key and
// Esc leave, a command letter leaves and runs next, any other key shows the
// key box.  Leaving puts the design, its frequencies and its figures back, so
// the main screen shows what it showed before.

namespace qv {

struct App;

void showResponseGraph(App& app);

} // namespace qv
