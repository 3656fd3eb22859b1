// Reading, unpacking and packing the library file "qv.lib".

#include "design/library_file.h"

#include "base/errors.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

namespace qv {

namespace {

constexpr int kCodeCount = 128;
// Bytes from 128 up are pair codes, numbered 0 to 127 by subtracting this value. Byte 0 ends an
// entry, which leaves 1 to 127 for plain content.
constexpr unsigned char kFirstCode = 128;
// After a piece of content has been taken, fewer pending bytes than this
// (a pair table and two names) start the next read.
constexpr std::size_t kRefillBelow = 272;

[[noreturn]] void malformed(const std::string& detail) {
    raiseError(ErrorCondition::DesignFile, std::string(kLibraryFileName) + ": " + detail);
}

[[noreturn]] void unpackable(const std::string& detail) {
    raiseError(ErrorCondition::FileCreation, "cannot pack " + detail);
}

// The 128 byte pairs of one group and how long each code's expansion is.
class PairTable {
  public:
    // The table must hold 256 bytes, two for each code. They are copied, so the object may outlive
    // the text it was built from, as it does in readLibrary. The casts matter where char is
    // signed.
    explicit PairTable(std::string_view table) {
        for (int i = 0; i < kCodeCount; ++i) {
            m_first[i] = static_cast<unsigned char>(table[2 * i]);
            m_second[i] = static_cast<unsigned char>(table[2 * i + 1]);
        }
        // Lengths from the highest code down: a code's pair can only hold
        // expanding codes above it.  Lengths saturate beyond the entry limit.
        for (int i = kCodeCount - 1; i >= 0; --i) {
            // If code 127 is the pair "ab", its length is 2; if code 126 is byte 255 followed by
            // "c", its length is 2 + 1 = 3. Both parts are capped, so their sum cannot overflow.
            m_length[i] = std::min(partLength(m_first[i], i) + partLength(m_second[i], i), kCap);
        }
    }

    // Expanded length of a piece of content, saturated above the entry limit.
    std::uint64_t expandedLength(std::string_view piece) const {
        // Passing -1 as the enclosing code lets every code from 0 up expand, because content is
        // not itself inside an expansion.
        std::uint64_t total = 0;
        for (const char c : piece) {
            total = std::min(total + partLength(static_cast<unsigned char>(c), -1), kCap);
        }
        return total;
    }

    // No limit is applied here, so the caller has to test expandedLength first.
    void expandInto(std::string_view piece, std::string& out) const {
        for (const char c : piece)
            expandByte(static_cast<unsigned char>(c), -1, out);
    }

  private:
    // One above the limit, so a capped length still compares as too long.
    static constexpr std::uint64_t kCap = kLibraryEntryLimit + 1;

    // A byte inside the expansion of code `within` expands only as a higher code.
    static bool expands(unsigned char byte, int within) {
        // Inside code 5, byte 134 (code 6) expands, but byte 133 (code 5) is copied as it stands.
        // Since each level needs a higher code than the last, the recursion ends after at most 128
        // levels, whatever the table holds.
        return byte >= kFirstCode && byte - kFirstCode > within;
    }

    std::uint64_t partLength(unsigned char byte, int within) const {
        return expands(byte, within) ? m_length[byte - kFirstCode] : 1;
    }

    void expandByte(unsigned char byte, int within, std::string& out) const {
        if (!expands(byte, within)) {
            out.push_back(static_cast<char>(byte));
            return;
        }
        const int code = byte - kFirstCode;
        expandByte(m_first[code], code, out);
        expandByte(m_second[code], code, out);
    }

    std::array<unsigned char, kCodeCount> m_first{};
    std::array<unsigned char, kCodeCount> m_second{};
    std::array<std::uint64_t, kCodeCount> m_length{};
};

// The bytes read from the library and not yet taken, refilled 1024 at a time.
class PendingBytes {
  public:
    // The reader is held by reference and must outlive this object.
    PendingBytes(const LibraryReader& read, std::uint64_t libraryLength)
        : m_read(read), m_libraryLength(libraryLength) {}

    // One read of up to 1024 bytes; false at the end of the library.
    bool readMore() {
        if (m_atEnd) return false;
        // Taken bytes are dropped only here, before the buffer grows, so it does not collect the
        // whole library.
        if (m_start > 0) {
            m_bytes.erase(0, m_start);
            m_start = 0;
        }
        const std::size_t old = m_bytes.size();
        m_bytes.resize(old + kLibraryReadSize);
        const std::size_t got = m_read(m_bytes.data() + old, kLibraryReadSize);
        // The buffer is cut back to what arrived, and a reader that reports more than it was asked
        // for cannot push the size past the space provided.
        m_bytes.resize(old + std::min(got, kLibraryReadSize));
        m_bytesRead += m_bytes.size() - old;
        // Only a read of 0 bytes marks the end. A short read is normal and further reads follow
        // it.
        if (got == 0) m_atEnd = true;
        return got > 0;
    }

    std::size_t pending() const { return m_bytes.size() - m_start; }

    // True when at least `count` bytes are pending, reading as far as needed.
    bool ensure(std::size_t count) {
        while (pending() < count) {
            if (!readMore()) return false;
        }
        return true;
    }

    std::string take(std::size_t count, const char* what) {
        if (!ensure(count)) malformed("the library ends inside " + std::string(what));
        std::string taken = m_bytes.substr(m_start, count);
        m_start += count;
        return taken;
    }

    // Everything up to the next 0 (the 0 is dropped), or everything pending.
    std::string takePiece(bool& endsEntry) {
        // Without a 0 in the buffer the piece is just part of an entry and endsEntry is false.
        // Cutting there does no harm, as every stored byte expands independently of its
        // neighbours.
        const std::size_t zero = m_bytes.find('\0', m_start);
        endsEntry = zero != std::string::npos;
        const std::size_t end = endsEntry ? zero : m_bytes.size();
        std::string piece = m_bytes.substr(m_start, end - m_start);
        m_start = endsEntry ? zero + 1 : end;
        // The result can be ignored: at the end of the library the next ensure finds too few bytes
        // and reports it.
        if (pending() < kRefillBelow) readMore();
        return piece;
    }

    int percent() const {
        if (m_libraryLength == 0) return 100;
        // Counts bytes read, not bytes taken, so it runs slightly ahead of the unpacking. With
        // 1024 of 4096 bytes read it gives 25. The minimum holds it at 100 if the reader delivers
        // more than the stated length.
        return static_cast<int>(std::min<std::uint64_t>(m_bytesRead, m_libraryLength) * 100 /
                                m_libraryLength);
    }

  private:
    const LibraryReader& m_read;
    std::uint64_t m_libraryLength = 0;
    std::uint64_t m_bytesRead = 0;
    std::string m_bytes;
    std::size_t m_start = 0;
    bool m_atEnd = false;
};

std::string trimTrailingBlanks(std::string text) {
    // A text of blanks only becomes empty, which readLibrary takes as the end of a group.
    const std::size_t last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

std::string printable(std::string_view name) {
    std::string shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            static const char* digits = "0123456789ABCDEF";
            shown += "\\x";
            // High half of the byte first: a line feed, byte 10, is shown as \x0A.
            shown += digits[byte >> 4];
            shown += digits[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string upperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// ---- packing ----

using Symbols = std::vector<unsigned char>;

// names[k] and contents[k] belong to the same entry. Table slots of codes that were not needed
// stay 0.
struct PackedGroup {
    std::array<unsigned char, kLibraryPairTableSize> table{};
    std::vector<std::string> names;
    std::vector<Symbols> contents;
};

// Byte-pair compression of one group: the most frequent adjacent pair gets the
// highest free code, so a pair only ever holds codes above its own.
void compressGroup(PackedGroup& group) {
    // One counter for every possible pair, at index first * 256 + second.
    std::vector<std::uint32_t> counts(256 * 256);
    for (int code = kCodeCount - 1; code >= 0; --code) {
        // The counts are made afresh for each code, because the last replacement removed some
        // pairs and formed new ones.
        std::fill(counts.begin(), counts.end(), 0u);
        for (const Symbols& s : group.contents) {
            for (std::size_t k = 1; k < s.size(); ++k)
                ++counts[s[k - 1] * 256u + s[k]];
        }
        // Among equally frequent pairs the first, with the lowest index, is chosen, so the same
        // files always give the same library.
        const auto best = std::max_element(counts.begin(), counts.end());
        // A pair that occurs only once is not worth a code. An empty group stops here too, in the
        // first round, with its table all zeros.
        if (*best < 2) break;
        const auto pair = static_cast<unsigned>(best - counts.begin());
        const auto first = static_cast<unsigned char>(pair / 256);
        const auto second = static_cast<unsigned char>(pair % 256);
        const auto symbol = static_cast<unsigned char>(kFirstCode + code);
        group.table[2 * static_cast<std::size_t>(code)] = first;
        group.table[2 * static_cast<std::size_t>(code) + 1] = second;
        for (Symbols& s : group.contents) {
            std::size_t out = 0;
            for (std::size_t k = 0; k < s.size(); ++k) {
                // Replaces in place: `out` never passes k, so no unread byte is overwritten. With
                // the pair "ab", the content "ababc" becomes two symbols and "c", and the size
                // drops from 5 to 3.
                if (k + 1 < s.size() && s[k] == first && s[k + 1] == second) {
                    s[out++] = symbol;
                    ++k;
                } else {
                    s[out++] = s[k];
                }
            }
            s.resize(out);
        }
    }
}

void appendGroup(std::string& library, const PackedGroup& group) {
    library.append(reinterpret_cast<const char*>(group.table.data()), group.table.size());
    for (std::size_t k = 0; k < group.names.size(); ++k) {
        std::string name = group.names[k];
        // Pads with blanks to the fixed width. A longer name would be cut, so packLibrary refuses
        // those beforehand.
        name.resize(kLibraryNameSize, ' ');
        library += name;
        library.append(reinterpret_cast<const char*>(group.contents[k].data()), group.contents[k].size());
        library.push_back('\0');
    }
}

} // namespace

// Names from a library are appended to a folder path when unpacking, hence no separators, no drive
// colon and no "..", not even in the middle of a name. Bytes above 127 are accepted.
bool isPlainLibraryFileName(std::string_view fileName) {
    if (fileName.empty() || fileName.find_first_not_of(' ') == std::string_view::npos) return false;
    if (fileName.find("..") != std::string_view::npos) return false;
    for (const char c : fileName) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

void readLibrary(const LibraryReader& read, std::uint64_t libraryLength, const LibraryEntryFn& onEntry,
                 const LibraryProgressFn& onProgress) {
    PendingBytes input(read, libraryLength);
    input.readMore();
    // The extension is not stored: entries of the first group get .YAG and those of any later
    // group .DOC.
    std::string extension = ".YAG";
    for (;;) {
        const PairTable pairs(input.take(kLibraryPairTableSize, "a pair table"));
        for (;;) {
            const std::string name = trimTrailingBlanks(input.take(kLibraryNameSize, "an entry name"));
            // A blank name ends the group, and either another pair table or the end of the library
            // follows.
            if (name.empty()) break;
            LibraryEntry entry{name + extension, {}};
            if (!isPlainLibraryFileName(entry.fileName)) {
                malformed("the entry name \"" + printable(name) + "\" is not a plain file name");
            }
            bool endsEntry = false;
            do {
                if (onProgress) onProgress(LibraryProgress{input.percent(), entry.fileName});
                // This also guarantees that takePiece has at least one byte to take, so every pass
                // of the loop makes progress.
                if (!input.ensure(1)) malformed("the library ends inside " + entry.fileName);
                const std::string piece = input.takePiece(endsEntry);
                // Tested before expanding, so a short piece that stands for a huge text is refused
                // without building it.
                if (entry.bytes.size() + pairs.expandedLength(piece) > kLibraryEntryLimit) {
                    malformed(entry.fileName + " expands beyond " + std::to_string(kLibraryEntryLimit >> 20) +
                              " MB");
                }
                pairs.expandInto(piece, entry.bytes);
            } while (!endsEntry);
            // Entries are handed over one by one. If a later entry turns out malformed, the
            // earlier ones have already been delivered, and unpackLibraryFile has already written
            // them.
            onEntry(std::move(entry));
            // The library may stop right after an entry's 0, without a blank name.
            if (!input.ensure(1)) return;
        }
        extension = ".DOC";
        // A blank name after the last group's entries ends the library as well.
        if (!input.ensure(1)) return;
    }
}

std::vector<LibraryEntry> decodeLibrary(std::string_view library, const LibraryProgressFn& onProgress) {
    std::size_t position = 0;
    const LibraryReader read = [&](char* buffer, std::size_t size) {
        // Gives 0 once everything has been copied, which PendingBytes takes as the end.
        const std::size_t count = std::min(size, library.size() - position);
        std::memcpy(buffer, library.data() + position, count);
        position += count;
        return count;
    };
    std::vector<LibraryEntry> entries;
    readLibrary(
        read, library.size(), [&](LibraryEntry&& entry) { entries.push_back(std::move(entry)); }, onProgress);
    return entries;
}

UnpackOutcome unpackLibraryFile(const std::string& libraryPath, const std::string& folder,
                                const LibraryProgressFn& onProgress) {
    if (!Platform::fileExists(libraryPath)) return UnpackOutcome::LibraryMissing;
    const std::string path = Platform::resolvePath(libraryPath);
    std::ifstream in(path, std::ios::binary);
    if (!in) raiseError(conditionFromErrno(errno), path);
    // The length serves only the progress percentage; the end of the data is found by reading.
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    in.seekg(0, std::ios::beg);
    if (length < 0 || !in) raiseError(ErrorCondition::DiskError, path);

    const LibraryReader read = [&](char* buffer, std::size_t size) {
        in.read(buffer, static_cast<std::streamsize>(size));
        // A last, short read sets the end and fail bits but not the bad bit, so it is no error,
        // and gcount tells how many bytes came. The following read gives 0.
        if (in.bad()) raiseError(ErrorCondition::DiskError, path);
        return static_cast<std::size_t>(in.gcount());
    };
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    readLibrary(
        read, static_cast<std::uint64_t>(length),
        [&](LibraryEntry&& entry) { Platform::writeFileAtomic(prefix + entry.fileName, entry.bytes); },
        onProgress);
    return UnpackOutcome::Unpacked;
}

std::string libraryProgressLine(const LibraryProgress& progress) {
    std::string line = "Unpacking " + progress.fileName;
    // The test keeps the unsigned subtraction from wrapping. "K1.YAG" has 6 characters and gets 9
    // blanks, which keeps the percentage in one column.
    if (progress.fileName.size() < 15) line.append(15 - progress.fileName.size(), ' ');
    // A number is printed with a blank where a minus sign would stand.
    line += (progress.percent < 0 ? "" : " ") + std::to_string(progress.percent) + "% done";
    return line;
}

std::string packLibrary(const std::vector<LibraryEntry>& files) {
    if (files.empty()) unpackable("an empty library");
    PackedGroup designs;
    PackedGroup documents;
    std::set<std::string> seen;
    for (const LibraryEntry& file : files) {
        // The last dot counts, so "A.B.YAG" is stored under the name "A.B".
        const std::size_t dot = file.fileName.rfind('.');
        const std::string extension =
            dot == std::string::npos ? std::string() : upperCase(file.fileName.substr(dot));
        const std::string name = dot == std::string::npos ? file.fileName : file.fileName.substr(0, dot);
        const std::string shown = "\"" + printable(file.fileName) + "\"";
        if (extension != ".YAG" && extension != ".DOC") unpackable(shown + ": only .YAG and .DOC files");
        // A trailing blank could not be told from the padding and would be lost on reading.
        if (name.empty() || name.size() > kLibraryNameSize || name.back() == ' ' ||
            !isPlainLibraryFileName(name + extension)) {
            unpackable(shown + ": the name must be 1 to 8 plain characters");
        }
        // Names that differ only in case count as the same. The name keeps its own case in the
        // library, but its extension comes back in capitals.
        if (!seen.insert(upperCase(name + extension)).second) unpackable(shown + ": the name is given twice");
        if (file.bytes.size() > kLibraryEntryLimit) unpackable(shown + ": larger than the entry limit");
        for (std::size_t k = 0; k < file.bytes.size(); ++k) {
            const auto byte = static_cast<unsigned char>(file.bytes[k]);
            // A 0 would end the entry early, and a byte from 128 up would be read back as a pair
            // code.
            if (byte == 0 || byte >= kFirstCode) {
                unpackable(shown + ": byte " + std::to_string(byte) + " at offset " + std::to_string(k) +
                           " (only bytes 1 to 127 can be stored)");
            }
        }
        PackedGroup& group = extension == ".YAG" ? designs : documents;
        group.names.push_back(name);
        group.contents.emplace_back(file.bytes.begin(), file.bytes.end());
    }
    compressGroup(designs);
    compressGroup(documents);

    std::string library;
    // The design group is written even when it is empty, because the reader gives .YAG to whatever
    // comes first. With documents only, the library is a zero table, a blank name and then the
    // document group.
    appendGroup(library, designs);
    if (!documents.names.empty()) {
        library.append(kLibraryNameSize, ' ');
        appendGroup(library, documents);
    }
    return library;
}

} // namespace qv
