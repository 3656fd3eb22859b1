#pragma once
// The Match dialog: the match network's type ("/" cycles through the four),
// its dimensions, capacitor, leads and feed impedance, or for the transformer
// the match frequency and the state of its automatic adjustment.

namespace qv {

struct App;

// The Match command; opens the dual-driven options instead for a design with
// two driven elements.
void openMatch(App& app);
inline void matchDialog(App& app) {
    openMatch(app);
}

// The title of a match type (0 Transformer .. 3 T), as shown in the box.
const char* matchTitle(int type);

} // namespace qv
