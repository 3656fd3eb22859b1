#pragma once
// What the command loop recomputes at its entry after a command invalidated
// the responses, and what the command-line tools run after loading a design:
// the responses that are not valid, the SWR, the automatic re-tuning of the
// match frequency and the figure of merit kept with the snapshot.

namespace qv {

struct Model;
enum class MatchMessage;

// Marks every response as to be analysed again.
void clearValidFlags(Model& model);

// Analyses Low, High and (for a transformer on one driven element) the match
// impedance where they are not valid, Mid unless it is valid (then its
// currents come back from the snapshot), and computes the SWR.
void analyseInvalidResponses(Model& model);

// The re-tuning of the loop entry: snapshot, adjustMatchFrequency, the
// snapshot's currents back, the merit saved with the snapshot.
void retuneMatchAndEvaluate(Model& model, MatchMessage message);

// Everything at once, as after loading: every response analysed, the match
// re-tuned, the merit evaluated.
void analyseAsAfterLoading(Model& model);

} // namespace qv
