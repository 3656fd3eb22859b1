// The settings file "qv.ini", the environment settings and the key names.

#include "design/design_context.h"
#include "design/settings.h"
#include "platform/platform.h"
#include "support/working_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Each test runs in a directory of its own, so "qv.ini" never meets another test's.
class SettingsTest : public ::testing::Test {
  protected:
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file, so a load on the next line sees the whole text. Binary mode keeps the CR LF pairs as
    // written.
    static void writeIni(const std::string& text) { std::ofstream("qv.ini", std::ios::binary) << text; }
    // Reads in binary as well, so a test can compare the saved line ends byte for byte.
    static std::string readIni() {
        std::ifstream in("qv.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The test framework builds a new fixture object for each test, so the directory, the context
    // and the palettes start afresh every time. Being declared first, the directory is also
    // destroyed last.
    test::WorkingDirectory directory{"qv-settings"};
    DesignContext context;
    Palettes palettes;
};

// Most enumerations are compared with plain numbers, since numbers are what the file stores:
// renumbering an enumerator would change the meaning of saved files and fails here. The palettes
// are only sampled. The dual-driven options and the flatness are left out because a faulty file
// may legitimately leave them changed.
void expectBuiltInDefaults(const DesignContext& context, const Palettes& palettes) {
    const AnalysisOptions defaults;
    EXPECT_EQ(context.options.calibration, defaults.calibration);
    EXPECT_EQ(context.options.tapering, static_cast<TaperMethod>(2));
    EXPECT_EQ(context.options.units, static_cast<UnitCode>(4));
    EXPECT_EQ(context.options.monotonicDirectors, static_cast<MonotonicDirectors>(1));
    EXPECT_EQ(context.options.taperedOutputFile, static_cast<TaperedOutputFile>(1));
    EXPECT_FLOAT_EQ(context.tradeoffs.gainShare, 0.3333333f);
    EXPECT_FLOAT_EQ(context.tradeoffs.minimumZ, 10.0f);
    EXPECT_EQ(context.tradeoffs.fbRegion, 18);
    EXPECT_EQ(palettes.table[1][0], 8);
    EXPECT_EQ(palettes.table[1][15], 25);
    EXPECT_EQ(palettes.table[0][8], -1);
}

// The missing file has to be tried first, before writeIni creates one. A field is spoiled ahead of
// each load, so the test passes only if loading actively puts the defaults back, not merely if it
// leaves the objects alone.
TEST_F(SettingsTest, MissingOrEmptyFileGivesTheBuiltInDefaults) {
    context.options.units = UnitCode::Millimetres;
    palettes.table[1][0] = 3;
    loadSettings(context, palettes);
    expectBuiltInDefaults(context, palettes);
    writeIni("");
    context.options.tapering = TaperMethod::W6QHS;
    loadSettings(context, palettes);
    expectBuiltInDefaults(context, palettes);
}

// A settings file that is a pipe, a device or larger than any settings file
// gives the defaults at once: start-up neither waits nor fills the memory.
// Past the size the valid numbers at its start count for nothing.
TEST_F(SettingsTest, OnlyARegularFileOfSaneSizeIsRead) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing. They
        // return void, as ASSERT_EQ requires, and a failed assertion leaves only the lambda, not
        // the test.
        void (*make)();
    };
    const Case cases[] = {
        {"a pipe", [] { ASSERT_EQ(::mkfifo("qv.ini", 0600), 0); }},
        {"a link to /dev/zero", [] { std::filesystem::create_symlink("/dev/zero", "qv.ini"); }},
        {"valid numbers, then more than 64 kB",
         [] {
             // The padding alone is as long as the limit, so the twenty numbers in front of it
             // push the file over.
             std::ofstream("qv.ini") << " 0  0  0  0  0  0  0  0  0  0  0  0  .5  .25  .25  20  10  0  0  0 "
                                     << std::string(kMaxSettingsFileBytes, ' ');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This removes the directory entry itself and does not follow a link, so /dev/zero is
        // untouched. Without it the next mkfifo or create_symlink would fail on the existing name,
        // and the last case would write through the link instead of making a regular file.
        std::filesystem::remove("qv.ini");
        c.make();
        // The previous round left the default units behind, so they are spoiled again; otherwise a
        // load that did nothing would pass.
        context.options.units = UnitCode::Millimetres;
        loadSettings(context, palettes);
        expectBuiltInDefaults(context, palettes);
    }
}

// Fixes the order of the first line. Tapering is the 2nd number, variable spacing the 11th, the
// gain, front-to-back and SWR shares the 13th to 15th, then minimum Z, the F/B region, the
// flatness and the units as the 19th. The values set here differ from their neighbours where
// possible, so that a swap shows: 10, 20, 1.5 and 0 stand for the 16th to 19th.
TEST_F(SettingsTest, WrittenFormIsTwentyNumbersThenSixtyFourPaletteLines) {
    context.options.units = UnitCode::Millimetres;
    context.options.tapering = TaperMethod::W2PV;
    context.dualOptions.variableSpacing = 1;
    context.tradeoffs.gainShare = 0.5f;
    context.tradeoffs.frontToBackShare = 0.25f;
    context.tradeoffs.flatness = 1.5f;
    context.tradeoffs.fbRegion = 20;
    saveSettings(context, palettes);
    const std::string text = readIni();
    // Fractions have no zero before the point, and the untouched SWR share of one third comes out
    // with seven digits. Each number has a blank on both sides, hence the double blanks between
    // them.
    const std::string firstLine =
        " 1  1  1  1  1  1  1  1  1  1  1  0  .5  .25  .3333333  10  20  1.5  0  1 \r\n";
    // Stops the test on a short file, where the substr that starts at firstLine.size() would
    // throw.
    ASSERT_GE(text.size(), firstLine.size());
    EXPECT_EQ(text.substr(0, firstLine.size()), firstLine);
    std::string paletteLines = text.substr(firstLine.size());
    EXPECT_EQ(paletteLines.substr(0, 20), " 8 \r\n 36 \r\n 27 \r\n 63");
    int lines = 0;
    // Each search resumes two characters on, past the CR LF just counted, so the loop moves
    // forward and counts every line end once.
    for (std::size_t p = paletteLines.find("\r\n"); p != std::string::npos;
         p = paletteLines.find("\r\n", p + 2)) {
        ++lines;
    }
    EXPECT_EQ(lines, 64);
    // A negative entry has its minus sign where a positive one has a blank. Including the
    // preceding CR LF in the search proves that nothing stands before the sign.
    EXPECT_NE(paletteLines.find("\r\n-1 \r\n"), std::string::npos);
}

// Loads into fresh objects, so each value checked must have come through the file. The share
// 0.1234567 needs all seven digits to survive as a float, and table[3][15] is the last of the 64
// palette entries, so a reader that stops early is caught.
TEST_F(SettingsTest, SaveThenLoadGivesTheSameSettings) {
    context.options.units = UnitCode::Wavelengths;
    context.options.analysisPlane = AnalysisPlane::H;
    context.options.calibration = Calibration::Mininec;
    context.dualOptions.optimisePhasingZ = 1;
    context.tradeoffs.swrShare = 0.1234567f;
    context.tradeoffs.minimumZ = 22.5f;
    context.tradeoffs.flatness = 3.0f;
    palettes.table[3][15] = 12;
    saveSettings(context, palettes);

    DesignContext loaded;
    Palettes loadedPalettes;
    loadSettings(loaded, loadedPalettes);
    EXPECT_EQ(loaded.options.units, static_cast<UnitCode>(5));
    EXPECT_EQ(loaded.options.analysisPlane, static_cast<AnalysisPlane>(0));
    EXPECT_EQ(loaded.options.calibration, static_cast<Calibration>(0));
    EXPECT_EQ(loaded.dualOptions.optimisePhasingZ, 1);
    EXPECT_FLOAT_EQ(loaded.tradeoffs.swrShare, 0.1234567f);
    EXPECT_FLOAT_EQ(loaded.tradeoffs.minimumZ, 22.5f);
    EXPECT_FLOAT_EQ(loaded.tradeoffs.flatness, 3.0f);
    EXPECT_EQ(loadedPalettes.table[3][15], 12);
    EXPECT_EQ(loadedPalettes.table, palettes.table);
    // The derived tradeoff factors follow the loaded shares.
    EXPECT_DOUBLE_EQ(loaded.tradeoffs.swrFactor, 0.6 * static_cast<double>(0.1234567f));
}

// Line ends carry no meaning to the reader: the twenty numbers are spread over three lines as 10,
// 2 and 8, and the 64 palette entries stand eight to a line.
TEST_F(SettingsTest, NumbersMaySpreadOverLinesAndCommas) {
    std::string text = "0,1,0,0,0,0,0,0,0,0\r\n1 1\r\n.2 .3 .5 15 10 2 2 0\r\n";
    for (int i = 0; i < 64; ++i) {
        // Even entries are -1 and odd ones 5, so entry 0 lands in table[0][0] as -1 and entry 63
        // in table[3][15] as 5. The blank before each comma must not count as a separator of its
        // own, or extra empty entries would shift the table.
        text += (i % 2 ? " 5 " : "-1 ");
        text += (i % 8 == 7 ? "\r\n" : ",");
    }
    writeIni(text);
    loadSettings(context, palettes);
    EXPECT_EQ(context.options.calibration, static_cast<Calibration>(0));
    EXPECT_EQ(context.options.tapering, static_cast<TaperMethod>(1));
    EXPECT_EQ(context.dualOptions.variableSpacing, 1);
    EXPECT_FLOAT_EQ(context.tradeoffs.frontToBackShare, 0.3f);
    EXPECT_EQ(context.tradeoffs.fbRegion, 10);
    EXPECT_EQ(context.options.units, static_cast<UnitCode>(2));
    EXPECT_EQ(context.options.monotonicDirectors, static_cast<MonotonicDirectors>(0));
    EXPECT_EQ(palettes.table[0][0], -1);
    EXPECT_EQ(palettes.table[3][15], 5);
}

// A fault anywhere discards even the good values read before it, for the fields that have a
// default. The faults here all come after the 18th number, the flatness, so the fields without a
// default have already been taken from the file.
TEST_F(SettingsTest, AFaultKeepsOnlyTheFieldsWithoutABuiltInDefault) {
    struct Case {
        const char* name;
        std::string text;
    };
    // The checked values differ from the defaults, for example units 0 against 4 and a gain share
    // of .1 against a third, so a partly applied file cannot pass for a restored one.
    const std::string twenty = "0 0 0 0 0 0 0 0 0 0 1 1 .1 .2 .7 5 9 4 0 0\r\n";
    const Case cases[] = {
        {"too few palette entries", twenty + " 1 \r\n 2 \r\n"},
        {"a word among the palettes", twenty + std::string(30 * 3, ' ').replace(0, 5, "1 2 x")},
        {"units out of range", "0 0 0 0 0 0 0 0 0 0 1 1 .1 .2 .7 5 9 4 7 0\r\n"},
        {"palette colour out of range", twenty +
                                            [] {
                                                std::string s;
                                                // Forty good entries come before the bad one and 23
                                                // after it. 64 is just past the range, since 63 is
                                                // itself among the default colours.
                                                for (int i = 0; i < 64; ++i)
                                                    s += i == 40 ? " 64 " : " 1 ";
                                                return s;
                                            }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New objects for each case, because the dual-driven options and the flatness outlive a
        // fault and would otherwise satisfy the checks of the next case.
        DesignContext fresh;
        Palettes freshPalettes;
        writeIni(c.text);
        loadSettings(fresh, freshPalettes);
        expectBuiltInDefaults(fresh, freshPalettes);
        // Dual-driven options and flatness were read before the fault and remain.
        EXPECT_EQ(fresh.dualOptions.variableSpacing, 1);
        EXPECT_EQ(fresh.dualOptions.optimisePhasingZ, 1);
        EXPECT_FLOAT_EQ(fresh.tradeoffs.flatness, 4.0f);
    }
}

TEST(TradeoffFactors, DerivedFromTheShares) {
    DesignContext context;
    context.tradeoffs.gainShare = 0.5f;
    context.tradeoffs.frontToBackShare = 0.25f;
    context.tradeoffs.swrShare = 0.125f;
    computeTradeoffFactors(context.tradeoffs);
    EXPECT_DOUBLE_EQ(context.tradeoffs.gainFactor, 1.0);
    EXPECT_DOUBLE_EQ(context.tradeoffs.fbFactor, 0.05);
    EXPECT_DOUBLE_EQ(context.tradeoffs.swrFactor, 0.075);
    EXPECT_DOUBLE_EQ(context.tradeoffs.impedanceFactor, 0.125);
}

// Function keys are 1058 plus their number, from F1 to F10 only. A caret with a letter gives its
// place in the alphabet, 1 to 26. A tilde with a letter follows the keyboard rows instead: Q
// starts at 1016 and P, tenth in the row, is 1025; A starts at 1030 and Z at 1044. Case does not
// matter, and 0 means that the name is no key.
TEST(KeyNames, Table) {
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"F9", 1067}, {"f1", 1059},   {"F10", 1068},  {"F11", 0},   {"F0", 0},    {"F", 0},
        {"FOO", 0},   {"^Enter", 10}, {"^BKSP", 127}, {"^a", 1},    {"^Z", 26},   {"^", 0},
        {"~W", 1017}, {"~q", 1016},   {"~P", 1025},   {"~A", 1030}, {"~L", 1038}, {"~Z", 1044},
        {"~M", 1050}, {"~1", 0},      {"", 0},        {"Enter", 0}, {"~", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyNameToCode(c.name), c.code);
    }
}

// The environment as the platform reports it: each case sets some variables.
class EnvironmentTest : public ::testing::Test {
  protected:
    // The environment belongs to the whole process, so a variable left set would reach later
    // tests. A variable newly used in a test must be added to this list.
    void TearDown() override {
        for (const char* name :
             {"BOUNCE", "FCHECK", "BEEP", "NORM", "RES", "LDEL", "WDEL", "DB", "POLAR", "TRACE", "UPDATE",
              "MAXPULSES", "NFREQ", "MINSP", "FOM", "LPT", "PINS", "YAG", "PLT"}) {
            unsetenv(name);
        }
    }
    // Clears the listed variables first, so neither an earlier call nor the shell that started the
    // tests can add to the given ones. The settings are returned by value and do not depend on the
    // local context.
    EnvironmentSettings read(std::initializer_list<std::pair<const char*, const char*>> vars) {
        TearDown();
        for (const auto& [name, value] : vars) {
            setenv(name, value, 1);
        }
        DesignContext context;
        readEnvironmentSettings(context.env, processEnvironment());
        return context.env;
    }
};

// The defaults are compared exactly, without the narrowing to float that some parsed values get
// below. The two delete keys are the codes of F9 (1067) and ^Enter (10) in the key table.
TEST_F(EnvironmentTest, DefaultsWhenNothingIsSet) {
    const EnvironmentSettings env = read({});
    EXPECT_EQ(env.bounceSeconds, 0.0);
    EXPECT_TRUE(env.fileCheck);
    EXPECT_TRUE(env.beep);
    EXPECT_FALSE(env.normalisedSketches);
    EXPECT_FALSE(env.plotTwoDegree);
    EXPECT_EQ(env.lineDeleteKey, 1067);
    EXPECT_EQ(env.wordDeleteKey, 10);
    EXPECT_FALSE(env.dBi);
    EXPECT_FALSE(env.linearPolar);
    EXPECT_FALSE(env.thickTrace);
    EXPECT_EQ(env.updateSeconds, 1.0);
    EXPECT_EQ(env.maxPulses, 128);
    EXPECT_EQ(env.nfreq, 41);
    EXPECT_EQ(env.minSpacing, 0.05);
    EXPECT_EQ(env.fom, ReferenceCurve::WA2PHW);
    EXPECT_EQ(env.fomA, 5.4075);
    EXPECT_EQ(env.fomB, 4.25);
    EXPECT_EQ(env.printerPort, "LPT1");
    EXPECT_EQ(env.printerType, "");
}

// Gives each variable a value other than its default, so a variable that is ignored shows up.
// Words are accepted in either case, and the text after a number, as in "0.5 s", is dropped.
TEST_F(EnvironmentTest, EachVariable) {
    EnvironmentSettings env = read({{"BOUNCE", "1.5"},
                                    {"FCHECK", "no"},
                                    {"BEEP", "Off"},
                                    {"NORM", "on"},
                                    {"RES", "2"},
                                    {"LDEL", "F8"},
                                    {"WDEL", "~W"},
                                    {"DB", "dbi"},
                                    {"POLAR", "linear"},
                                    {"TRACE", "thick"},
                                    {"UPDATE", "0.5 s"},
                                    {"MAXPULSES", "126.6"},
                                    {"NFREQ", "21"},
                                    {"MINSP", "0.1"},
                                    {"LPT", "lpt3"},
                                    {"PINS", "hplj L"},
                                    {"YAG", "/a;/b"},
                                    {"PLT", "/c"}});
    EXPECT_EQ(env.bounceSeconds, 1.5);
    EXPECT_FALSE(env.fileCheck);
    EXPECT_FALSE(env.beep);
    EXPECT_TRUE(env.normalisedSketches);
    EXPECT_TRUE(env.plotTwoDegree);
    EXPECT_EQ(env.lineDeleteKey, 1066);
    EXPECT_EQ(env.wordDeleteKey, 1017);
    EXPECT_TRUE(env.dBi);
    EXPECT_TRUE(env.linearPolar);
    EXPECT_TRUE(env.thickTrace);
    EXPECT_FLOAT_EQ(static_cast<float>(env.updateSeconds), 0.5f);
    // 126.6 is rounded to the nearest whole number, not cut to 126.
    EXPECT_EQ(env.maxPulses, 127);
    EXPECT_EQ(env.nfreq, 21);
    EXPECT_FLOAT_EQ(static_cast<float>(env.minSpacing), 0.1f);
    EXPECT_EQ(env.printerPort, "LPT3");
    // rfind with position 0 can match only at the start, so this checks the upper-case prefix and
    // leaves the rest of the printer type open.
    EXPECT_EQ(env.printerType.rfind("HPLJ", 0), 0u);
    EXPECT_EQ(env.yagDirs, "/a;/b");
    EXPECT_EQ(env.pltDirs, "/c");
}

// Values outside the accepted forms leave the default in place. An empty UPDATE gives 1.0 second
// and not zero, although the variable is set.
TEST_F(EnvironmentTest, ValuesThatDoNotSelect) {
    EnvironmentSettings env = read({{"LPT", "PRN"},
                                    {"RES", " 2"},
                                    {"DB", "dBd"},
                                    {"FCHECK", "YES"},
                                    {"BEEP", "ON"},
                                    {"UPDATE", ""},
                                    {"NFREQ", "0"},
                                    {"MAXPULSES", "-5"}});
    EXPECT_EQ(env.printerPort, "LPT1");
    EXPECT_FALSE(env.plotTwoDegree); // exactly "2" only
    EXPECT_FALSE(env.dBi);
    EXPECT_TRUE(env.fileCheck);
    EXPECT_TRUE(env.beep);
    EXPECT_EQ(env.updateSeconds, 1.0);
    // Sizes that would leave the graph or the export without room are kept sane.
    EXPECT_GE(env.nfreq, 2);
    EXPECT_GE(env.maxPulses, 1);
}

// A name alone selects the curve with its own constants, and numbers after it replace them from
// the first on: "K1GQ 2.5" changes a from 3.0 to 2.5 and keeps b at 9.85. Blanks and commas both
// separate.
TEST_F(EnvironmentTest, ReferenceCurves) {
    struct Case {
        const char* value;
        ReferenceCurve curve;
        double a;
        double b;
    };
    const Case cases[] = {
        {"K1GQ 2.5", ReferenceCurve::K1GQ, 2.5, 9.85},    {"k1gq", ReferenceCurve::K1GQ, 3.0, 9.85},
        {"DL6WU", ReferenceCurve::DL6WU, 7.773, 9.28},    {"DL6WU 7 9", ReferenceCurve::DL6WU, 7.0, 9.0},
        {"WA2PHW,5,4", ReferenceCurve::WA2PHW, 5.0, 4.0}, {"WA2PHW", ReferenceCurve::WA2PHW, 5.4075, 4.25},
        {"NONE", ReferenceCurve::Off, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const EnvironmentSettings env = read({{"FOM", c.value}});
        EXPECT_EQ(env.fom, c.curve);
        // With the curve off the constants have no use, so the zeros in the table are only fillers
        // and are not compared.
        if (c.curve != ReferenceCurve::Off) {
            EXPECT_DOUBLE_EQ(env.fomA, c.a);
            EXPECT_DOUBLE_EQ(env.fomB, c.b);
        }
    }
}

} // namespace
} // namespace qv
