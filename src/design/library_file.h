#pragma once
// The library file "qv.lib": the example designs and documents shipped in one
// file, read by the command line "UNPACK" and written by the build's packer.
//
// Layout, read front to back:
//   group   = pair table, entries, an all-blank entry name (the last group
//             ends after its last entry instead);
//   table   = 256 bytes, 128 little-endian 16-bit values; value i is the byte
//             pair that code byte 128 + i stands for (low byte first);
//   entry   = an 8-byte name padded with blanks, the compressed content, a 0.
// Entries of the first group are ".YAG" files, of every later group ".DOC".
// Code i expands before code i + 1, and a code met inside the expansion of
// code i expands only when it is higher than i; so the packer gives every
// pair a lower code than the codes inside it.
//
// The reader takes the file in 1024-byte reads and shows its progress once for
// every piece of content it takes (up to the next 0, or all bytes pending).
// A library that ends inside a table, a name or an entry, an entry name that
// is not a plain file name, and an entry that would expand beyond 16 MB are
// errors ("Error in Yagi file" with the reason); an entry is written only when
// it is complete, through a temporary file, so no half-written file remains.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr std::string_view kLibraryFileName = "qv.lib";
inline constexpr std::string_view kLibraryMissingMessage = "QV.LIB not found";
inline constexpr std::size_t kLibraryReadSize = 1024;
inline constexpr std::size_t kLibraryPairTableSize = 256;
inline constexpr std::size_t kLibraryNameSize = 8;
// The most one entry may expand to, so that a crafted library cannot fill the disk.
inline constexpr std::uint64_t kLibraryEntryLimit = 16u * 1024u * 1024u;

// One file of the library: its name with the group's extension, and its bytes.
struct LibraryEntry {
    std::string fileName;
    std::string bytes;
};

// Shown before every piece of content is taken: the share of the library read
// so far (bytes read x 100 div library length) and the file being written.
struct LibraryProgress {
    int percent = 0;
    std::string fileName;
};

using LibraryProgressFn = std::function<void(const LibraryProgress&)>;
using LibraryEntryFn = std::function<void(LibraryEntry&&)>;
// Fills up to `size` bytes of `buffer` and returns how many; 0 only at the end.
using LibraryReader = std::function<std::size_t(char* buffer, std::size_t size)>;

// Reads a whole library through `read` (libraryLength is its size in bytes,
// for the percentages) and hands every complete entry to onEntry.
// Raises QvError (DesignFile) on a malformed library.
void readLibrary(const LibraryReader& read, std::uint64_t libraryLength, const LibraryEntryFn& onEntry,
                 const LibraryProgressFn& onProgress = {});

// The entries of a library held in memory, in library order.
std::vector<LibraryEntry> decodeLibrary(std::string_view library, const LibraryProgressFn& onProgress = {});

enum class UnpackOutcome { Unpacked, LibraryMissing };

// Writes every entry of the library at libraryPath into folder (replacing
// files of the same name). LibraryMissing, with nothing written, when there is
// no such file; the caller then shows kLibraryMissingMessage.
UnpackOutcome unpackLibraryFile(const std::string& libraryPath, const std::string& folder,
                                const LibraryProgressFn& onProgress = {});

// "Unpacking NAME.YAG       42% done": the file name in a field of 15.
std::string libraryProgressLine(const LibraryProgress& progress);

// True when fileName (an entry name plus extension) names a plain file in the
// target folder: no "/", "\", ":", "..", control bytes, and not blank.
bool isPlainLibraryFileName(std::string_view fileName);

// Packs files named NAME.YAG or NAME.DOC (NAME of 1 to 8 characters, any case
// of the extension) into a library: the ".YAG" files form the first group, in
// the order given, the ".DOC" files the second. Raises QvError (FileCreation)
// for what the library cannot carry: another extension, a longer or unsafe
// name, a name given twice, a byte 0 or a byte above 127 in a file, a file
// above the entry limit, or no file at all.
std::string packLibrary(const std::vector<LibraryEntry>& files);

} // namespace qv
