#pragma once
// The library unpacker: the command line "UNPACK" writes the example files
// packed in "qv.lib" into the current directory and ends the program.

namespace qv {

struct App;

void unpackLibrary(App& app);

} // namespace qv
