#pragma once
// The command line "UNPACK": the library of example files unpacked into the
// current folder.

namespace qv {

struct App;

// Writes every file of "qv.lib" into the current folder, rewriting the
// progress line "Unpacking NAME.YAG      42% done" in place on the standard
// output, and ends the program.  A missing library prints "QV.LIB not found"
// on stderr and ends with status 1; a malformed one raises its error for the
// program-wide handler, and the file it was writing is not left behind.
[[noreturn]] void unpackLibrary(App& app);

} // namespace qv
