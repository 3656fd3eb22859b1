#pragma once
// The element table: every element's position and length, edited in place,
// with Ins and Del, the fixed marks, the rounding steps and the switch
// between one and two driven elements.

namespace qv {

struct App;

// The Elements command.  The table opens on the page of the current element
// and leaves it on the element last visited; leaving signals a changed design
// to the command loop only when something changed.
void openElementTable(App& app);

} // namespace qv
