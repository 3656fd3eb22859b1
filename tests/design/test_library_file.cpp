// The library file: packing and reading back, the code expansion order, the
// progress, unpacking into a folder and libraries that must be refused.

#include "design/library_file.h"

#include "base/errors.h"
#include "platform/platform.h"
#include "support/working_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

// ---- hand-built libraries ----

using Pairs = std::vector<std::pair<int, std::string>>; // code index -> its two bytes

std::string pairTable(const Pairs& pairs = {}) {
    std::string table(kLibraryPairTableSize, '\0');
    for (const auto& [code, two] : pairs)
        table.replace(2 * static_cast<std::size_t>(code), 2, two);
    return table;
}

std::string name8(std::string name) {
    name.resize(kLibraryNameSize, ' ');
    return name;
}

std::string entry(const std::string& name, const std::string& content) {
    return name8(name) + content + '\0';
}

const std::string kGroupEnd = name8("");

// Text whose byte pairs rarely repeat, so that it stays long when packed.
std::string noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> printable(32, 126);
    std::string text;
    for (std::size_t k = 0; k < size; ++k)
        text += static_cast<char>(printable(random));
    return text;
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

void expectEntries(const std::vector<LibraryEntry>& got, const std::vector<LibraryEntry>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(got[k].fileName, want[k].fileName);
        EXPECT_TRUE(got[k].bytes == want[k].bytes) << want[k].fileName << " differs";
    }
}

// ---- packing and reading back ----

TEST(LibraryFile, PackedFilesReadBackExactly) {
    std::vector<LibraryEntry> examples;
    for (const char* name : {"3EL20M.YAG", "10EL2M.YAG", "DUAL20M.YAG"}) {
        examples.push_back({name, Platform::readFile(std::string(QV_SOURCE_DIR) + "/examples/" + name)});
    }
    const std::string repeated = [] {
        std::string text;
        for (int k = 0; k < 400; ++k)
            text += "abababab cdcdcdcd\r\n";
        return text;
    }();
    struct Case {
        const char* what;
        std::vector<LibraryEntry> files;
        std::vector<LibraryEntry> expected; // empty: the files themselves
    };
    const Case cases[] = {
        {"designs and a document",
         {examples[0], examples[1], {"README.DOC", "Read me.\r\n"}, examples[2]},
         {examples[0], examples[1], examples[2], {"README.DOC", "Read me.\r\n"}}},
        {"files across several reads", {{"NOISE.YAG", noise(5000, 1)}, {"TAIL.YAG", noise(3000, 2)}}, {}},
        {"no designs: the first group is empty", {{"A.DOC", "first\r\n"}, {"B.DOC", noise(1500, 3)}}, {}},
        {"repetitive text nests codes", {{"REP.DOC", repeated}}, {}},
        {"an empty file and one of one byte", {{"EMPTY.YAG", ""}, {"X.YAG", "x"}}, {}},
        {"extension in lower case", {{"low.yag", "abc"}}, {{"low.YAG", "abc"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string library = packLibrary(c.files);
        expectEntries(decodeLibrary(library), c.expected.empty() ? c.files : c.expected);
    }
}

TEST(LibraryFile, BuiltLibraryHoldsTheExamples) {
    const fs::path built = fs::path(QV_BINARY).parent_path() / "qv.lib";
    std::vector<LibraryEntry> examples;
    for (const auto& e : fs::directory_iterator(fs::path(QV_SOURCE_DIR) / "examples")) {
        examples.push_back({e.path().filename().string(), Platform::readFile(e.path().string())});
    }
    std::sort(examples.begin(), examples.end(),
              [](const LibraryEntry& a, const LibraryEntry& b) { return a.fileName < b.fileName; });
    auto entries = decodeLibrary(Platform::readFile(built.string()));
    std::sort(entries.begin(), entries.end(),
              [](const LibraryEntry& a, const LibraryEntry& b) { return a.fileName < b.fileName; });
    expectEntries(entries, examples);
}

TEST(LibraryFile, PackerCompressesWithNestedPairs) {
    std::string text;
    for (int k = 0; k < 500; ++k)
        text += "The quick brown fox. ";
    const std::string library = packLibrary({{"FOX.DOC", text}});
    EXPECT_TRUE(library.size() < text.size() / 4) << library.size();
    // A pair that holds a code: the expansion order matters for this library.
    const std::string docTable =
        library.substr(kLibraryPairTableSize + kLibraryNameSize, kLibraryPairTableSize);
    EXPECT_TRUE(std::any_of(docTable.begin(), docTable.end(), [](char c) { return (c & 0x80) != 0; }));
    expectEntries(decodeLibrary(library), {{"FOX.DOC", text}});
}

TEST(LibraryFile, PackerRefusesWhatTheLibraryCannotCarry) {
    const std::vector<LibraryEntry> cases[] = {
        {},
        {{"README.TXT", "x"}},
        {{"NOEXT", "x"}},
        {{"TOOLONGNAME.YAG", "x"}},
        {{".YAG", "x"}},
        {{"A B .YAG", "x"}},
        {{"A:B.YAG", "x"}},
        {{"A.YAG", "x"}, {"a.yag", "y"}},
        {{"ZERO.YAG", std::string("a\0b", 3)}},
        {{"HIGH.DOC", "caf\xE9"}},
    };
    for (const auto& files : cases) {
        SCOPED_TRACE(files.empty() ? "no files" : files.back().fileName);
        try {
            packLibrary(files);
            ADD_FAILURE() << "packed";
        } catch (const QvError& error) {
            EXPECT_EQ(error.condition(), ErrorCondition::FileCreation);
            EXPECT_FALSE(error.detail().empty());
        }
    }
}

// ---- reading hand-built libraries ----

// Codes expanded as the reader must: code 0 first, then 1, ..., each pass
// replacing the code's bytes once and scanning on behind the expansion.
std::string expandPassByPass(std::string piece, const std::string& table) {
    for (int code = 0; code < 128; ++code) {
        std::string out;
        for (const char c : piece) {
            if (static_cast<unsigned char>(c) == 128 + code) {
                out += table.substr(2 * static_cast<std::size_t>(code), 2);
            } else {
                out += c;
            }
        }
        piece = out;
    }
    return piece;
}

TEST(LibraryFile, CodesExpandInOrderOnlyIntoHigherCodes) {
    // Code 0 holds code 1, which expands after it; code 2 holds code 1, which
    // stays a plain byte because it has already been expanded.
    const std::string table = pairTable({{0, "\x81"
                                             "a"},
                                         {1, "bc"},
                                         {2, "\x81"
                                             "x"}});
    expectEntries(decodeLibrary(table + entry("ORDER", "\x80-\x82")), {{"ORDER.YAG", "bca-\x81x"}});

    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        std::string randomTable;
        for (std::size_t k = 0; k < kLibraryPairTableSize; ++k)
            randomTable += static_cast<char>(byte(random));
        std::string content;
        for (int k = 0; k < 300; ++k)
            content += static_cast<char>(1 + byte(random) % 255);
        const auto entries = decodeLibrary(randomTable + entry("R", content));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(entries[0].bytes == expandPassByPass(content, randomTable));
    }
}

TEST(LibraryFile, GroupsAndTheirEnds) {
    struct Case {
        const char* what;
        std::string library;
        std::vector<LibraryEntry> expected;
    };
    const std::string ab = pairTable({{0, "ab"}});
    const std::string cd = pairTable({{0, "cd"}});
    const Case cases[] = {
        {"each group its own table and extension",
         ab + entry("ONE", "\x80") + kGroupEnd + cd + entry("TWO", "\x80") + kGroupEnd + ab +
             entry("SIX", "\x80"),
         {{"ONE.YAG", "ab"}, {"TWO.DOC", "cd"}, {"SIX.DOC", "ab"}}},
        {"empty first group", ab + kGroupEnd + cd + entry("DOC", "\x80\x80"), {{"DOC.DOC", "cdcd"}}},
        {"two empty groups in a row after a long entry",
         ab + entry("BIG", std::string(3000, 'z')) + kGroupEnd + ab + kGroupEnd + cd + entry("LATE", "\x80"),
         {{"BIG.YAG", std::string(3000, 'z')}, {"LATE.DOC", "cd"}}},
        {"a blank name after the last entry", ab + entry("END", "x") + kGroupEnd, {{"END.YAG", "x"}}},
        {"a table and a blank name only", ab + kGroupEnd, {}},
        {"names keep inner blanks", ab + entry("A B", "1"), {{"A B.YAG", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectEntries(decodeLibrary(c.library), c.expected);
    }
}

TEST(LibraryFile, ContentAcrossReadBoundariesGetsNoExtraBytes) {
    // One entry of raw text whose pieces end at every 1024-byte read, then a
    // packed one; the percentages climb with the reads to 100.
    const std::string raw = noise(4000, 4);
    const std::string library = pairTable() + entry("RAW", raw) + entry("NEXT", "\x80\x80");
    std::vector<LibraryProgress> progress;
    const auto entries = decodeLibrary(library, [&](const LibraryProgress& p) { progress.push_back(p); });
    expectEntries(entries, {{"RAW.YAG", raw}, {"NEXT.YAG", std::string(4, '\0')}});

    ASSERT_GE(progress.size(), 5u);
    EXPECT_EQ(progress.front().percent, static_cast<int>(1024 * 100 / library.size()));
    EXPECT_EQ(progress.front().fileName, "RAW.YAG");
    EXPECT_EQ(progress.back().percent, 100);
    EXPECT_EQ(progress.back().fileName, "NEXT.YAG");
    for (std::size_t k = 1; k < progress.size(); ++k)
        EXPECT_LE(progress[k - 1].percent, progress[k].percent);
}

TEST(LibraryFile, PercentagesOfALargeLibraryStayInRange) {
    // 30 MB, generated while it is read: bytes read x 100 passes 2^31.
    constexpr std::uint64_t kEntryBytes = 15u << 20;
    constexpr std::uint64_t kEntrySize = kLibraryNameSize + kEntryBytes + 1;
    const std::uint64_t length = kLibraryPairTableSize + 2 * kEntrySize;
    const std::string names8[] = {name8("BIG1"), name8("BIG2")};
    std::uint64_t position = 0;
    const LibraryReader read = [&](char* buffer, std::size_t size) {
        std::size_t count = 0;
        for (; count < size && position < length; ++count, ++position) {
            char c = '\0';
            if (position >= kLibraryPairTableSize) {
                const std::uint64_t offset = (position - kLibraryPairTableSize) % kEntrySize;
                const std::uint64_t index = (position - kLibraryPairTableSize) / kEntrySize;
                if (offset < kLibraryNameSize)
                    c = names8[index][offset];
                else if (offset + 1 < kEntrySize)
                    c = 'q';
            }
            buffer[count] = c;
        }
        return count;
    };
    int last = -1;
    bool inRange = true;
    std::vector<std::string> names;
    readLibrary(
        read, length,
        [&](LibraryEntry&& e) { names.push_back(e.fileName + " " + std::to_string(e.bytes.size())); },
        [&](const LibraryProgress& p) {
            inRange = inRange && p.percent >= last && p.percent <= 100;
            last = p.percent;
        });
    EXPECT_TRUE(inRange);
    EXPECT_EQ(last, 100);
    EXPECT_EQ(names, (std::vector<std::string>{"BIG1.YAG 15728640", "BIG2.YAG 15728640"}));
}

TEST(LibraryFile, ProgressLine) {
    EXPECT_EQ(libraryProgressLine({45, "3EL20M.YAG"}), "Unpacking 3EL20M.YAG      45% done");
    EXPECT_EQ(libraryProgressLine({100, "12EL70CM.YAG"}), "Unpacking 12EL70CM.YAG    100% done");
}

// ---- unpacking into a folder ----

TEST(LibraryFile, UnpackWritesEveryEntryIntoTheFolder) {
    test::WorkingDirectory dir("qv-unpack");
    const std::vector<LibraryEntry> files = {{"BEAM.YAG", "1\r\n2\r\n"}, {"NOTES.DOC", noise(3000, 5)}};
    Platform::writeFileAtomic(dir.file("QV.LIB"), packLibrary(files));
    fs::create_directory(dir.path() / "out");
    Platform::writeFileAtomic(dir.file("out/BEAM.YAG"), "an older file, longer than the new one");

    std::vector<std::string> lines;
    EXPECT_EQ(unpackLibraryFile("qv.lib", dir.file("out"),
                                [&](const LibraryProgress& p) { lines.push_back(libraryProgressLine(p)); }),
              UnpackOutcome::Unpacked);
    EXPECT_EQ(namesIn(dir.path() / "out"), (std::set<std::string>{"BEAM.YAG", "NOTES.DOC"}));
    EXPECT_EQ(dir.read("out/BEAM.YAG"), files[0].bytes);
    EXPECT_EQ(dir.read("out/NOTES.DOC"), files[1].bytes);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Unpacking NOTES.DOC       100% done");
}

TEST(LibraryFile, MissingLibraryWritesNothing) {
    test::WorkingDirectory dir("qv-unpack");
    EXPECT_EQ(unpackLibraryFile("qv.lib", dir.path().string()), UnpackOutcome::LibraryMissing);
    EXPECT_TRUE(namesIn(dir.path()).empty());
    EXPECT_EQ(kLibraryMissingMessage, "QV.LIB not found");
}

TEST(LibraryFile, MalformedLibrariesEndInTheErrorAndLeaveNoPartialFile) {
    const std::string good = entry("GOOD", "kept\r\n");
    std::string bomb = pairTable({{127, "aa"}}); // code i holds code i + 1 twice: 2^128 bytes
    for (int code = 0; code < 127; ++code) {
        bomb.replace(2 * static_cast<std::size_t>(code), 2, std::string(2, static_cast<char>(0x81 + code)));
    }
    // Code 108 expands to 2^20 bytes: 16 of them fit, 17 do not.
    const std::string megabyte = std::string(1, static_cast<char>(0x80 + 108));

    struct Case {
        const char* what;
        std::string library;
        const char* detail;
    };
    const Case cases[] = {
        {"empty", "", "ends inside a pair table"},
        {"short table", std::string(100, 'x'), "ends inside a pair table"},
        {"short name", pairTable() + "BAD", "ends inside an entry name"},
        {"short name after an entry", pairTable() + good + "BA", "ends inside an entry name"},
        {"short table after a group", pairTable() + good + kGroupEnd + std::string(200, 'x'),
         "ends inside a pair table"},
        {"no terminating 0", pairTable() + good + name8("BAD") + "abc", "ends inside BAD.YAG"},
        {"no terminating 0 after several reads", pairTable() + good + name8("BAD") + noise(2500, 6),
         "ends inside BAD.YAG"},
        {"parent folder", pairTable() + good + entry("../BAD", "x"), "not a plain file name"},
        {"dots", pairTable() + good + entry(".", "x"), "not a plain file name"},
        {"slash", pairTable() + good + entry("A/BAD", "x"), "not a plain file name"},
        {"backslash", pairTable() + good + entry("..\\BAD", "x"), "not a plain file name"},
        {"drive", pairTable() + good + entry("C:BAD", "x"), "not a plain file name"},
        {"control byte", pairTable() + good + entry("BAD\x07", "x"), "not a plain file name"},
        {"zero byte in the name", pairTable() + good + std::string("BAD\0\0\0\0\0x\0", 10),
         "not a plain file name"},
        {"expansion bomb", bomb + good + entry("BAD", "\x80"), "BAD.YAG expands beyond 16 MB"},
        {"17 MB from 17 bytes", bomb + good + entry("BAD", std::string(17, megabyte[0])), "expands beyond"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WorkingDirectory dir("qv-unpack");
        Platform::writeFileAtomic(dir.file("qv.lib"), c.library);
        fs::create_directory(dir.path() / "out");
        Platform::writeFileAtomic(dir.file("out/BAD.YAG"), "the user's own file");
        try {
            unpackLibraryFile("qv.lib", dir.file("out"));
            ADD_FAILURE() << "unpacked";
        } catch (const QvError& error) {
            EXPECT_EQ(error.condition(), ErrorCondition::DesignFile);
            EXPECT_NE(error.detail().find(c.detail), std::string::npos) << error.detail();
        }
        EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"out", "qv.lib"}));
        const bool goodFirst = c.library.find(good) != std::string::npos;
        const std::set<std::string> expected =
            goodFirst ? std::set<std::string>{"BAD.YAG", "GOOD.YAG"} : std::set<std::string>{"BAD.YAG"};
        EXPECT_EQ(namesIn(dir.path() / "out"), expected);
        EXPECT_EQ(dir.read("out/BAD.YAG"), "the user's own file");
        if (goodFirst) {
            EXPECT_EQ(dir.read("out/GOOD.YAG"), "kept\r\n");
        }
    }
    // Exactly the limit still unpacks.
    const auto entries = decodeLibrary(bomb + entry("FULL", std::string(16, megabyte[0])));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].bytes.size(), kLibraryEntryLimit);
}

} // namespace
} // namespace qv
