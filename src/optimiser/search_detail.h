#pragma once
// Pieces of the optimisation search that the search, the --optimise tool and
// the tests use directly.

#include <string>

namespace qv {

struct Model;
struct SearchState;

// One trial step of the search from the current design along the gradient in
// the search state, times its step scale, with every constraint applied
// element by element.
void applyTrialStep(Model& model, SearchState& state);

// The status-line text of the Optimize command ("Optimizing Gain + F/B + SWR").
std::string optimisingStatus(const Model& model);

} // namespace qv
