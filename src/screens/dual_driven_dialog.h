#pragma once
// The Dual Driven-Element Options dialog: whether the optimiser may vary the
// spacing of the two driven elements and the phasing-line impedance.

namespace qv {

struct App;

// Called by the Match command when Design.dualDriven is set.
void openDualDrivenOptions(App& app);

} // namespace qv
