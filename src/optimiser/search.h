#pragma once
// The Optimize command: steepest ascent of the figure of merit over the free
// element lengths and positions (and the phasing-line impedance and match
// frequency where they apply), and the automatic re-tuning of the transformer
// match frequency.

namespace qv {

struct Model;
struct SearchState;

// Whether the search sounds the two bells when it converges (the command was
// started with the upper-case key "Z").
enum class EndBeep { Off, On };

// Whether adjustMatchFrequency writes "Adjusting Match Frequency" on the status line.
enum class MatchMessage { Hidden, Shown };

// Runs the search to convergence or until a key is pressed.  Leaves the best
// design found in model.design (never a trial design), and the snapshot and
// the figure of merit describing it.
void optimise(Model& model, SearchState& state, EndBeep beep = EndBeep::Off);

// Re-tunes BandFrequencies.match for the best merit when the design is
// optimised over the whole band with one driven element, a transformer match,
// a non-zero SWR share and a match frequency not fixed by the user; in every
// case recomputes the SWR and the displayed figures.
void adjustMatchFrequency(Model& model, MatchMessage message = MatchMessage::Hidden);

} // namespace qv
