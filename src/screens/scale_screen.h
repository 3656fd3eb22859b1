#pragma once
// The Scale command: a design moved to another Mid frequency and, if asked,
// to other tubing, every element keeping its self X/R.

namespace qv {

struct App;

// Shows the present taper schedule of element 1 and asks for the new Mid,
// the new diameters and (when every element has the same tubing) the new
// inner section lengths; a refused line beeps and is asked again, Esc at any
// line leaves the design exactly as it was.  Then every tip is solved anew
// and the design is marked changed, with a fresh history.
void openScale(App& app);

} // namespace qv
