#pragma once
// The Frequencies dialog: the Low, Mid and High design frequencies.

namespace qv {

struct App;

// The Frequency command.  A refused set of frequencies (no Mid; only one band
// edge on a single-frequency design) beeps and goes back to the fields.
// When a frequency changed, the band is set up again and the design is
// marked changed; the responses of the frequencies that stayed are kept.
void openFrequencies(App& app);

} // namespace qv
