// Key scripts and the headless backend: key names, idles, dumps and the end
// of the script.

#include "platform/headless/headless_platform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Turns short key scripts into keys, idles and dumps, and checks both the parsed items and what a
// HeadlessPlatform makes of them. The parser is tested alone first; then platforms built on a
// script are read through pollKey and waitForKey, and the DumpDir tests compare the text and
// picture files left in a folder of their own. The expected keys are built here: an extended key
// is two bytes, zero and then the scan code, and a plain key is one byte. The last tests pass the
// script through QV_KEYS, which belongs to the whole process and so is cleared after use.
RawKey ext(int scan) {
    return RawKey{'\0', static_cast<char>(scan)};
}
// The parentheses choose the count-and-character constructor; braces would give a two-byte key of
// 1 and c.
RawKey ch(int c) {
    return RawKey(1, static_cast<char>(c));
}

// Keeps the keys in script order and drops idles and dumps: "a{Idle 2}b" gives a and b. A refused
// script leaves as KeyScriptError.
std::vector<RawKey> keysOf(std::string_view script) {
    std::vector<RawKey> keys;
    for (const ScriptItem& item : parseKeyScript(script))
        if (item.kind == ScriptItem::Kind::Key) keys.push_back(item.key);
    return keys;
}

TEST(KeyScript, NamedKeys) {
    struct Case {
        const char* script;
        RawKey key;
    };
    // Names and letters are case-blind. {^A} to {^z} give the letter's place in the alphabet, 1 to
    // 26, while {~...} gives a scan code after a zero byte. F1 to F10 run on from 59, so F5 is 59
    // + 4 = 63. A "}" outside an item is an ordinary key, but "{" has to be written {{}. The last
    // two rows are UTF-8 characters turned into their code page 437 bytes.
    const Case cases[] = {
        {"{Enter}", ch(13)},    {"{Esc}", ch(27)},    {"{Tab}", ch(9)},      {"{Bksp}", ch(8)},
        {"{Space}", ch(32)},    {"{^Enter}", ch(10)}, {"{Up}", ext(72)},     {"{Down}", ext(80)},
        {"{Left}", ext(75)},    {"{Right}", ext(77)}, {"{Home}", ext(71)},   {"{End}", ext(79)},
        {"{PgUp}", ext(73)},    {"{PgDn}", ext(81)},  {"{Ins}", ext(82)},    {"{Del}", ext(83)},
        {"{F1}", ext(59)},      {"{F5}", ext(63)},    {"{F10}", ext(68)},    {"{^Left}", ext(115)},
        {"{^Right}", ext(116)}, {"{^A}", ch(1)},      {"{^z}", ch(26)},      {"{~A}", ext(30)},
        {"{~q}", ext(16)},      {"{~M}", ext(50)},    {"{~1}", ext(120)},    {"{{}", ch('{')},
        {"{enter}", ch(13)},    {"}", ch('}')},       {"\xC2\xB5", ch(230)}, {"\xE2\x95\x90", ch(0xCD)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Comparing whole lists also catches a script that yields a second key or none.
        EXPECT_EQ(keysOf(c.script), std::vector<RawKey>{c.key});
    }
}

TEST(KeyScript, BadScriptsAreRefusedWithTheirItem) {
    struct Case {
        const char* script;
        const char* mentions;
    };
    // The second column is text the message has to contain. An unclosed item is reported by its
    // brace, and the escape byte has to come out as the four characters \x1b, so that printing the
    // message cannot drive the terminal. An idle count takes digits alone: a sign, a trailing
    // letter or space, and a number too large for 32 bits are all refused.
    const Case cases[] = {
        {"ab{Foo}cd", "{Foo}"},
        {"{F11}", "{F11}"},
        {"{^1}", "{^1}"},
        {"{~}", "{~}"},
        {"{Enter", "\"{\""},
        {"{Idle}", "{Idle}"},
        {"{Idle x}", "{Idle x}"},
        {"{Idle -2}", "{Idle -2}"},
        {"{Idle 3x}", "{Idle 3x}"},
        {"{Idle 3 }", "{Idle 3 }"},
        {"{Idle 99999999999}", "{Idle 99999999999}"},
        {"{Nonsense\x1b[2J}", "{Nonsense\\x1b[2J}"},
        {"{Dump}", "{Dump}"},
        {"{Dump a/b}", "{Dump a/b}"},
        {"{}", "{}"},
        {"\xE2\x82\xAC", "not a key"},
        {"\xFF", "not a key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            parseKeyScript(c.script);
            // ADD_FAILURE lets the loop go on to the remaining rows, where FAIL would leave the
            // test.
            ADD_FAILURE() << "accepted";
        } catch (const KeyScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

TEST(KeyScript, PlainTextDumpsAndIdles) {
    const auto items = parseKeyScript("aB {Dump first}\n{Idle 3}z\r\n");
    // The line breaks add no items, while the space after B counts as a key: a, B, space, dump,
    // idle, z. The assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].key, ch('a'));
    EXPECT_EQ(items[1].key, ch('B'));
    EXPECT_EQ(items[2].key, ch(' '));
    EXPECT_EQ(items[3].kind, ScriptItem::Kind::Dump);
    EXPECT_EQ(items[3].name, "first");
    EXPECT_EQ(items[4].kind, ScriptItem::Kind::Idle);
    EXPECT_EQ(items[4].count, 3);
    EXPECT_EQ(items[5].key, ch('z'));
}

// A patient typist: the script's keys go to the blocking reads; a
// non-blocking read (a key check) finds one only right after {Idle N}, at the
// (N+1)-th check.  "p" stands for a non-blocking read, "w" for a blocking one;
// each read's result is listed, "-" for no key.
TEST(HeadlessKeys, ChecksFindOnlyTheKeyAfterAnIdle) {
    struct Case {
        const char* script;
        const char* reads;
        std::vector<std::string> results;
    };
    // In the second row two checks use up the idle, the third finds x, and y then waits for the
    // blocking read because no idle stands before it. In the {Dump d} row the dump stands between
    // the idle and x, so the checks go on finding nothing and the blocking read gets x. Past the
    // end of a script a check still reports no key, but a blocking read throws.
    const Case cases[] = {
        {"ab", "ppwpw", {"-", "-", "a", "-", "b"}},
        {"{Idle 2}xy", "pppppw", {"-", "-", "x", "-", "-", "y"}},
        {"{Idle 0}x", "pp", {"x", "-"}},
        {"a{Idle 2}b{Idle 5}c", "wppppww", {"a", "-", "-", "b", "-", "c", "end"}},
        {"{Idle 3}xz", "pwp", {"-", "x", "-"}}, // a blocking read passes over the idle
        {"{Idle 1}{Dump d}x", "pppw", {"-", "-", "-", "x"}},
        {"", "pw", {"-", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        HeadlessPlatform p(c.script);
        std::vector<std::string> got;
        for (const char* r = c.reads; *r; ++r) {
            try {
                const RawKey key = *r == 'p' ? p.pollKey() : p.waitForKey();
                got.push_back(key.empty() ? "-" : key);
            } catch (const KeyScriptEnded&) {
                got.push_back("end");
            }
        }
        EXPECT_EQ(got, c.results);
    }
}

// Gives each test a new, empty folder, so dump names cannot clash between tests or runs.
class DumpDir : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so it needs a writable buffer and not a literal.
        std::string templ = (fs::temp_directory_path() / "qv_dump_XXXXXX").string();
        dir = mkdtemp(templ.data());
    }
    void TearDown() override {
        // With an error code remove_all reports failure without throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
    // string.
    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
};

TEST_F(DumpDir, DumpsAtTheNextBlockingReadAndAtShutdown) {
    const std::string prefix = (dir / "run").string();
    // The named dumps go to run-menu and run-last, the closing one to plain run, each as .txt and
    // .png.
    HeadlessPlatform p("x{Dump menu}y{Dump last}", ScriptEnd::Throw, Adapter::Ega, prefix);
    ASSERT_TRUE(p.enterMode(VideoMode::Ega));
    p.display().writeText(Cell{1, 1}, "Before");
    EXPECT_EQ(p.waitForKey(), ch('x'));
    // One bell before the menu dump and one after it make the two files end in different counts, 1
    // and 2.
    p.bell();
    p.display().writeText(Cell{1, 1}, "Busy  ");
    EXPECT_EQ(p.pollKey(), RawKey{}); // a key check takes no dump
    // The dump has been due since x was read, yet it has to show this text: the screen is taken
    // when the next blocking read begins.
    p.display().writeText(Cell{1, 1}, "Menu  ");
    EXPECT_EQ(p.waitForKey(), ch('y'));
    p.display().writeText(Cell{1, 1}, "Final ");
    p.bell();
    p.shutdown();

    const std::string menu = read("run-menu.txt");
    const std::string final = read("run.txt");
    EXPECT_EQ(menu.substr(0, 6), "Menu  ");
    EXPECT_EQ(final.substr(0, 6), "Final ");
    // 25 lines of 80 characters, then the bell count.
    EXPECT_EQ(std::count(final.begin(), final.end(), '\n'), 26);
    EXPECT_EQ(menu.substr(menu.size() - 2), "1\n");
    EXPECT_EQ(final.substr(final.size() - 2), "2\n");

    const std::string png = read("run.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // A PNG has an 8-byte signature, then 8 bytes of chunk length and type, then width at 16 and
    // height at 20, high byte first. 640 is 00 00 02 80: 2 << 8 | 0x80. The casts stop bytes above
    // 127 from being sign-extended.
    auto be32 = [&](std::size_t at) {
        return static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
               static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 640);
    EXPECT_EQ(be32(20), 480); // the 4:3 shape of the screen
    EXPECT_TRUE(fs::exists(dir / "run-menu.png"));
    EXPECT_EQ(read("run-last.txt"), final); // a dump after the last key is taken at the end
}

TEST_F(DumpDir, DumpNamesAreUsedExactlyAsGiven) {
    // These names differ from the dump's in case alone, so a case-blind lookup would overwrite
    // them. The test needs a file system that tells case apart.
    std::ofstream(dir / "abc.txt") << "older";
    std::ofstream(dir / "abc-m.png") << "older";
    HeadlessPlatform p("{Dump m}x", ScriptEnd::Throw, Adapter::Ega, (dir / "ABC").string());
    ASSERT_TRUE(p.enterMode(VideoMode::Ega));
    // This read takes dump m before it returns x; shutdown then writes the unnamed pair.
    p.waitForKey();
    p.shutdown();
    EXPECT_EQ(read("abc.txt"), "older");
    EXPECT_EQ(read("abc-m.png"), "older");
    for (const char* name : {"ABC.txt", "ABC.png", "ABC-m.txt", "ABC-m.png"})
        EXPECT_TRUE(fs::exists(dir / name)) << name;
}

// The program's runs: at the end of the script the dumps are written first
// (the last screen, before the program clears it), then KeyScriptEnded ends
// the program as a closed window does.
TEST_F(DumpDir, EndOfScriptWritesTheDumpsThenThrows) {
    const std::string prefix = (dir / "end").string();
    HeadlessPlatform p("a{Dump last}", ScriptEnd::Exit, Adapter::Ega, prefix);
    ASSERT_TRUE(p.enterMode(VideoMode::Ega));
    EXPECT_EQ(p.waitForKey(), ch('a'));
    p.display().writeText(Cell{2, 3}, "last screen");
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(p.waitForKey(), KeyScriptEnded);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "key script ended\n");
    // This text comes after the dumps were written, so finding it in end.txt would mean that
    // shutdown had written them again.
    p.display().writeText(Cell{2, 3}, "cleared    ");
    p.shutdown();
    // Row 2 starts after 80 characters and a newline, and column 3 is two further on: offset 83.
    EXPECT_EQ(read("end.txt").substr(80 + 1 + 2, 11), "last screen");
    EXPECT_EQ(read("end-last.txt"), read("end.txt"));
}

TEST_F(DumpDir, BadScriptFromTheEnvironmentExitsWithStatus2) {
    // EXPECT_EXIT runs the block in a child process, so its QV_KEYS does not reach this one. The
    // braces are escaped because the expected message is a regular expression.
    EXPECT_EXIT(
        {
            ::setenv("QV_KEYS", "ok{Nonsense}", 1);
            HeadlessPlatform::fromEnvironment(Adapter::Ega);
        },
        ::testing::ExitedWithCode(2), "unknown key name \\{Nonsense\\}");
    // A leading "@" makes the rest of QV_KEYS the path of a script file.
    EXPECT_EXIT(
        {
            ::setenv("QV_KEYS", ("@" + (dir / "missing.keys").string()).c_str(), 1);
            HeadlessPlatform::fromEnvironment(Adapter::Ega);
        },
        ::testing::ExitedWithCode(2), "cannot read the key script file");
    // A pipe or a device is no key script file: it would hang the run or fill the memory.
    ASSERT_EQ(::mkfifo((dir / "fifo.keys").c_str(), 0600), 0);
    // A link puts the device in this folder without the privilege that making a device node needs.
    fs::create_symlink("/dev/zero", dir / "zero.keys");
    for (const char* name : {"fifo.keys", "zero.keys"}) {
        SCOPED_TRACE(name);
        EXPECT_EXIT(
            {
                ::setenv("QV_KEYS", ("@" + (dir / name).string()).c_str(), 1);
                HeadlessPlatform::fromEnvironment(Adapter::Ega);
            },
            ::testing::ExitedWithCode(2), "cannot read the key script file .*not a regular file");
    }
}

TEST_F(DumpDir, ScriptFromAFile) {
    const fs::path keys = dir / "keys";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // platform reads it.
    std::ofstream(keys) << "ab\n{F2}\n";
    ::setenv("QV_KEYS", ("@" + keys.string()).c_str(), 1);
    ::unsetenv("QV_DUMP");
    auto p = HeadlessPlatform::fromEnvironment(Adapter::Hercules);
    ::unsetenv("QV_KEYS");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->adapter(), Adapter::Hercules);
    EXPECT_EQ(p->waitForKey(), ch('a'));
    EXPECT_EQ(p->waitForKey(), ch('b'));
    EXPECT_EQ(p->waitForKey(), ext(60));
    // The newline that ends the file must not count as an item still to come.
    EXPECT_TRUE(p->scriptUsedUp());
}

} // namespace
} // namespace qv
