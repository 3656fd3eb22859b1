// The library unpacker.  No graphics mode is entered and no settings are
// read: the progress goes to the standard output as text, one line rewritten
// in place (carriage return, no line feed) for every piece of content taken.

#include "shell/unpack.h"

#include "base/errors.h"
#include "design/library_file.h"
#include "shell/startup.h"

#include <iostream>
#include <string>

namespace qv {

void unpackLibrary(App& app) {
    bool shown = false;
    const LibraryProgressFn progress = [&shown](const LibraryProgress& p) {
        std::cout << '\r' << libraryProgressLine(p) << std::flush;
        shown = true;
    };
    UnpackOutcome outcome = UnpackOutcome::Unpacked;
    try {
        outcome = unpackLibraryFile(std::string(kLibraryFileName), ".", progress);
    } catch (...) {
        // The handler's message goes on a line of its own.
        if (shown) std::cout << std::endl;
        throw;
    }
    if (shown) std::cout << std::endl;
    if (outcome == UnpackOutcome::LibraryMissing) {
        std::cerr << kLibraryMissingMessage << '\n';
        throw ProgramExit{1};
    }
    exitProgram(app);
}

} // namespace qv
