// Build-time library packer.
//
// Usage: qv_pack OUT.lib FILE...
//
// Packs design files (NAME.YAG) and documents (NAME.DOC) into the library
// that the command line "UNPACK" writes out again; the designs form the first
// group in the order given, the documents the second.

#include "base/errors.h"
#include "design/library_file.h"
#include "platform/platform.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: qv_pack OUT.lib FILE...\n";
        return 2;
    }
    try {
        std::vector<qv::LibraryEntry> files;
        for (int k = 2; k < argc; ++k) {
            files.push_back(
                {std::filesystem::path(argv[k]).filename().string(), qv::Platform::readFile(argv[k])});
        }
        qv::Platform::writeFileAtomic(argv[1], qv::packLibrary(files));
    } catch (const qv::QvError& error) {
        std::cerr << "qv_pack: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
