#pragma once
// The Bracket dialog: the mounting bracket of the elements, its four values
// for each of four kinds ("/" steps the kind), the equivalent section it
// makes on the first element, and on leaving that section put into (or taken
// out of) every element's taper schedule.

namespace qv {

struct App;

// The Bracket command.
void bracketDialog(App& app);

} // namespace qv
