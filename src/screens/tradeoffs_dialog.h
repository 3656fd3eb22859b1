#pragma once
// The Tradeoffs dialog: the weights of gain, F/B and SWR or impedance, the
// flatness or minimum feed resistance, the back-lobe region and the
// dual-driven impedances.

namespace qv {

struct App;

// The Tradeoffs command.
void openTradeoffs(App& app);
inline void tradeoffsDialog(App& app) {
    openTradeoffs(app);
}

} // namespace qv
