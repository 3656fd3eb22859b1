// Plot files: the writer's exact layout, every format the reader accepts,
// and the files it refuses with the plot-file error.

#include "design/plot_file.h"

#include "base/errors.h"
#include "support/working_directory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace qv {
namespace {

// A first cut falling 0.5 dB per direction from 7.22 dBi with three specials
// (1.5 dB above the peak, 20 dB above it, no gain at all), and a second cut
// peaking at its eleventh direction with no gain at the horizons.
PlotCuts syntheticCuts(std::int16_t step) {
    PlotCuts c;
    c.title = "GOLDEN";
    GroundSettings ground;
    ground.mode = GroundMode::Height;
    ground.distance = 9.144f; // 30 feet
    c.groundText = plotGroundText(ground, UnitSystem{});
    c.frequency = 14.175f;
    c.elevationAngle = 12.5f;
    c.forwardGain = 7.22f;
    c.step = step;
    const int count = 180 / step + 1;
    for (int k = 0; k < count; ++k) {
        const auto i = static_cast<std::size_t>(k);
        c.firstCut[i] = 7.22f - 0.5f * static_cast<float>(k);
        c.secondCut[i] = 3.0f - 0.25f * static_cast<float>(std::abs(k - 10));
    }
    c.firstCut[3] = 7.22f + 1.5f;
    c.firstCut[5] = 7.22f + 20.0f;
    c.firstCut[static_cast<std::size_t>(count - 1)] = -200.0f;
    c.secondCut[0] = -200.0f;
    c.secondCut[static_cast<std::size_t>(count - 1)] = -200.0f;
    return c;
}

TEST(PlotFileWriter, TwoDegreeFileIsExact) {
    const std::string expected =
        "GOLDEN\r\n"
        "   30.0' High\r\n"
        "  14.175\r\n"
        "12.5\r\n"
        " 722 \r\n"
        " 91 \r\n"
        "   0  50 100-150 200-999 300 350 400 450 500 550 600 650 700 750 800 850 900 950\r\n"
        "10001050110011501200125013001350140014501500155016001650170017501800185019001950\r\n"
        "20002050210021502200225023002350240024502500255026002650270027502800285029002950\r\n"
        "30003050310031503200325033003350340034503500355036003650370037503800385039003950\r\n"
        "40004050410041504200425043004350440044509999\r\n"
        "  0\r\n"
        " 300 \r\n"
        " 91 \r\n"
        "9999 225 200 175 150 125 100  75  50  25   0  25  50  75 100 125 150 175 200 225\r\n"
        " 250 275 300 325 350 375 400 425 450 475 500 525 550 575 600 625 650 675 700 725\r\n"
        " 750 775 800 825 850 875 900 925 950 9751000102510501075110011251150117512001225\r\n"
        "12501275130013251350137514001425145014751500152515501575160016251650167517001725\r\n"
        "17501775180018251850187519001925195019759999\r\n";
    EXPECT_EQ(formatPlotFile(syntheticCuts(2)), expected);
}

TEST(PlotFileWriter, HeaderTexts) {
    GroundSettings ground;
    EXPECT_EQ(plotGroundText(ground, UnitSystem{}), "Free Space");
    ground.mode = GroundMode::Stacked;
    ground.distance = 10.0f;
    EXPECT_EQ(plotGroundText(ground, UnitSystem{}), "Free Space");
    ground.mode = GroundMode::Height;
    UnitSystem metres;
    metres.largePerMetre = 1.0f;
    metres.largeMark = "m";
    ground.distance = 12.34f;
    EXPECT_EQ(plotGroundText(ground, metres), "   12.3m High");

    EXPECT_EQ(plotStepFromRes(std::string("2")), 2);
    EXPECT_EQ(plotStepFromRes(std::string(" 2")), 1);
    EXPECT_EQ(plotStepFromRes(std::nullopt), 1);

    PlotCuts free = syntheticCuts(1);
    free.groundText = "Free Space";
    free.elevationAngle = 0.0f;
    free.forwardGain = -1.5f;
    free.frequency = 144.3f;
    const std::string text = formatPlotFile(free);
    EXPECT_EQ(text.substr(0, text.find(" 181 ")), "GOLDEN\r\nFree Space\r\n 144.300\r\n 0.0\r\n-150 \r\n");
}

// Lines of values: 20 fields of 4 characters, the rest on a last line.
TEST(PlotFileWriter, ValueLinesPerStep) {
    struct Case {
        std::int16_t step;
        int fullLines;
        std::size_t lastLine;
    };
    for (const Case& c : {Case{1, 9, 4}, Case{2, 4, 44}}) {
        SCOPED_TRACE(c.step);
        const std::string text = formatPlotFile(syntheticCuts(c.step));
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        const auto cutLines = static_cast<std::size_t>(c.fullLines + 1);
        ASSERT_EQ(lines.size(), 6 + cutLines + 3 + cutLines);
        for (std::size_t first : {std::size_t{6}, 6 + cutLines + 3}) {
            for (std::size_t i = 0; i < cutLines - 1; ++i)
                EXPECT_EQ(lines[first + i].size(), 80u);
            EXPECT_EQ(lines[first + cutLines - 1].size(), c.lastLine);
        }
        EXPECT_EQ(lines[6 + cutLines], "  0");
    }
}

TEST(PlotFileWriter, NonFiniteGainIsAComputationError) {
    PlotCuts cuts = syntheticCuts(2);
    cuts.secondCut[4] = std::nanf("");
    try {
        formatPlotFile(cuts);
        FAIL() << "no error";
    } catch (const QvError& e) {
        EXPECT_EQ(e.condition(), ErrorCondition::Computation);
    }
}

// What is written is what the viewer reads back, to the hundredth, mirrored.
TEST(PlotFileWriter, ReadsBackThroughTheFile) {
    test::WorkingDirectory dir("qv-plot");
    PlotCuts cuts = syntheticCuts(1);
    savePlotFile("ROUND.PLT", cuts);
    const PlotAntenna a = readPlotFile("round.plt", GainUnit{0.0f, "dBi"});
    EXPECT_EQ(a.fileName, "round.plt");
    EXPECT_EQ(a.title, "GOLDEN");
    EXPECT_EQ(a.groundText, "30.0' High");
    EXPECT_TRUE(a.overGround);
    EXPECT_EQ(a.frequencyText, "14.175");
    EXPECT_EQ(a.cutAngle1, "12.5\xF8");
    EXPECT_EQ(a.cutAngle2, "0\xF8");
    EXPECT_FLOAT_EQ(a.peak1, 7.22f);
    EXPECT_FLOAT_EQ(a.peak2, 3.0f);
    EXPECT_EQ(a.zeroLabel1, "0 dB = 7.22 dBi");
    for (int i = 0; i <= 180; ++i) {
        SCOPED_TRACE(i);
        const auto k = static_cast<std::size_t>(i);
        const double want1 = std::clamp(static_cast<double>(cuts.firstCut[k]) - 7.22, -99.99, 9.99);
        const double want2 = std::clamp(static_cast<double>(cuts.secondCut[k]) - 3.0, -99.99, 9.99);
        EXPECT_TRUE(std::fabs(a.pattern1[k] - want1) <= 0.0051);
        EXPECT_TRUE(std::fabs(a.pattern2[k] - want2) <= 0.0051);
        EXPECT_EQ(a.pattern1[360 - k], a.pattern1[k]);
        EXPECT_EQ(a.pattern2[360 - k], a.pattern2[k]);
    }
}

// ---- reader ----

// Fields of 4 characters, 20 to a line, with text after the last field.
std::string valueLines(const std::vector<int>& fields, const std::string& afterLast = "") {
    std::string out;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        char field[16];
        std::snprintf(field, sizeof field, "%4d", fields[k]);
        out += field;
        if (k + 1 == fields.size()) out += afterLast;
        if ((k + 1) % 20 == 0 || k + 1 == fields.size()) out += "\r\n";
    }
    return out;
}

std::vector<int> fieldsOf(int count, const std::function<int(int)>& f) {
    std::vector<int> v;
    for (int k = 0; k < count; ++k)
        v.push_back(f(k));
    return v;
}

std::string header(const std::string& ground = "Free Space", const std::string& peak = " 710 ") {
    return "Beam\r\n" + ground + "\r\n  14.175\r\n 0.0\r\n" + peak + "\r\n";
}

std::string cut(const std::string& peak, const std::vector<int>& fields, const std::string& code = "") {
    return peak + "\r\n " + std::to_string(fields.size()) + " \r\n" + valueLines(fields, code);
}

std::string fileOf(const std::vector<int>& first, const std::string& code = "") {
    return "Beam\r\nFree Space\r\n  14.175\r\n 0.0\r\n" + cut(" 710 ", first, code);
}

struct Probe {
    int index;
    float value;
};

TEST(PlotFileReader, CountsAndSteps) {
    struct Case {
        const char* name;
        std::vector<int> fields;
        int step;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"181 values, 1 degree, mirrored",
         fieldsOf(181, [](int k) { return k; }),
         1,
         {{0, 0.0f}, {90, -0.90f}, {180, -1.80f}, {270, -0.90f}, {359, -0.01f}, {360, 0.0f}}},
        {"91 values, 2 degrees, mirrored",
         fieldsOf(91, [](int k) { return 10 * k; }),
         2,
         {{2, -0.1f}, {180, -9.0f}, {270, -4.5f}, {358, -0.1f}, {360, 0.0f}}},
        {"360 values taken as they are",
         fieldsOf(360, [](int k) { return k + 1; }),
         1,
         {{0, -0.01f}, {181, -1.82f}, {359, -3.60f}, {360, -0.01f}}},
        {"180 values, 2 degrees, not mirrored",
         fieldsOf(180, [](int k) { return k + 1; }),
         2,
         {{2, -0.02f}, {180, -0.91f}, {358, -1.80f}, {360, -0.01f}}},
        {"3 values, 2 degrees", {5, -20, 7}, 2, {{0, -0.05f}, {2, 0.20f}, {4, -0.07f}, {360, -0.05f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlotAntenna a = parsePlotFile(fileOf(c.fields), GainUnit{});
        EXPECT_EQ(a.dataStep, c.step);
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(p.index);
            EXPECT_FLOAT_EQ(a.pattern1[static_cast<std::size_t>(p.index)], p.value);
        }
        EXPECT_FALSE(a.hasSecondCut());
        EXPECT_FALSE(a.firstCutFlat);
    }
}

TEST(PlotFileReader, PolarisationCodes) {
    struct Case {
        std::string code;
        const char* polarisation;
        const char* zeroLabel;
    };
    const Case cases[] = {
        {" 1", "Horizontal", "0 dB = 4.95 dBd"},      {"-1", "Vertical", "0 dB = 4.95 dBd"},
        {" 2", "Right Circular", "0 dB = 4.95 dBdc"}, {"-2", "Left Circular", "0 dB = 4.95 dBdc"},
        {" 3", "Maximum Linear", "0 dB = 4.95 dBd"},  {"-3", "Minimum Linear", "0 dB = 4.95 dBd"},
        {" 5", "Maximum", "0 dB = 4.95 dBd"},         {"xy", "Maximum", "0 dB = 4.95 dBd"},
        {"", "Maximum", "0 dB = 4.95 dBd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const PlotAntenna a = parsePlotFile(fileOf({0, 100, 300}, c.code), GainUnit{});
        EXPECT_EQ(a.polarisation, c.polarisation);
        EXPECT_EQ(a.zeroLabel1, c.zeroLabel);
        EXPECT_FLOAT_EQ(a.pattern1[4], -3.0f);
    }
}

// Code 4: the values become absolute axial ratios, both peaks 0.
TEST(PlotFileReader, AxialRatioCode) {
    const std::string text = fileOf({0, 100, 300}, " 4") + "  0\r\n" + cut(" 200 ", {50, 0, 150});
    const PlotAntenna a = parsePlotFile(text, GainUnit{});
    EXPECT_EQ(a.polarisation, "Axial Ratio");
    EXPECT_TRUE(a.axialRatio());
    EXPECT_EQ(a.peak1, 0.0f);
    EXPECT_EQ(a.peak2, 0.0f);
    EXPECT_FLOAT_EQ(a.pattern1[0], 7.10f);
    EXPECT_FLOAT_EQ(a.pattern1[4], 4.10f);
    EXPECT_FLOAT_EQ(a.pattern2[0], 1.5f);
    EXPECT_FLOAT_EQ(a.pattern2[4], 0.5f);
    EXPECT_EQ(a.zeroLabel1, "0 dB = -2.15 dBd");
}

TEST(PlotFileReader, GroundTextFlatCutAndSecondCut) {
    struct Case {
        std::string ground;
        std::string shown;
        bool overGround;
    };
    const Case cases[] = {
        {"Free Space", "Free Space", false},
        {"   free SPACE", "free SPACE", false},
        {"Free Space Plus", "Free Space Plus", true},
        {"   30.0' High", "30.0' High", true},
        {"  " + std::string(40, 'x'), std::string(28, 'x'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ground);
        const PlotAntenna a = parsePlotFile(header(c.ground) + " 3 \r\n   0   0   0\r\n", GainUnit{});
        EXPECT_EQ(a.groundText, c.shown);
        EXPECT_EQ(a.overGround, c.overGround);
        EXPECT_TRUE(a.firstCutFlat);
    }

    // A second cut with a count of its own, LF line ends, blank lines and a ^Z at the end.
    std::string text = fileOf(fieldsOf(181, [](int k) { return k % 7; })) + "12.50\r\n" +
                       cut("-150", fieldsOf(91, [](int k) { return 3 * k; }));
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.replace(at, 2, "\n");
    const PlotAntenna a = parsePlotFile(text + "\n\n\x1a", GainUnit{0.0f, "dBi"});
    EXPECT_EQ(a.cutAngle1, "0\xF8");
    EXPECT_EQ(a.cutAngle2, "12.5\xF8");
    EXPECT_EQ(a.dataStep, 1);
    EXPECT_EQ(a.dataStep2, 2);
    EXPECT_FLOAT_EQ(a.peak2, -1.5f);
    EXPECT_EQ(a.zeroLabel2, "0 dB = -1.50 dBi");
    EXPECT_FLOAT_EQ(a.pattern2[180], -2.70f);
    EXPECT_FLOAT_EQ(a.pattern2[358], -0.03f);
    EXPECT_FLOAT_EQ(a.pattern1[354], -0.06f);
    // A file that ends after its first cut, blank lines aside, has no second cut.
    EXPECT_FALSE(parsePlotFile(fileOf({1, 2}) + "\r\n  \r\n", GainUnit{}).hasSecondCut());
}

TEST(PlotFileReader, ZeroLabelDecimals) {
    struct Case {
        const char* peak;
        const char* label;
    };
    for (const Case& c :
         {Case{" 710 ", "0 dB = 7.10 dBi"}, Case{"5", "0 dB = 0.05 dBi"}, Case{"-50", "0 dB = -0.50 dBi"},
          Case{"-0.4", "0 dB = -0.00 dBi"}, Case{"123456", "0 dB = 1234.56 dBi"}}) {
        SCOPED_TRACE(c.peak);
        EXPECT_EQ(
            parsePlotFile(header("Free Space", c.peak) + " 1 \r\n   0\r\n", GainUnit{0.0f, "dBi"}).zeroLabel1,
            c.label);
    }
    EXPECT_EQ(fixedDecimalText(0.0, 2), "0.00");
    EXPECT_EQ(fixedDecimalText(-7.0, 0), "-7");
}

// Everything the viewer cannot hold is the plot-file error, never a crash or a
// write past the pattern tables.
TEST(PlotFileReader, BadFilesAreErrorsInPlotFile) {
    const std::string good = fileOf({0, 10, 20});
    const std::string head = "Beam\r\nFree Space\r\n  14.175\r\n 0.0\r\n";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"title only", "Beam\r\n"},
        {"no count", head + " 710 \r\n"},
        {"no values", head + " 710 \r\n 3 \r\n"},
        {"count 0", head + " 710 \r\n 0 \r\n"},
        {"count 182", head + cut(" 0 ", std::vector<int>(182, 0))},
        {"count 359", head + cut(" 0 ", std::vector<int>(359, 0))},
        {"count 361", head + cut(" 0 ", std::vector<int>(361, 0))},
        {"count 100000", head + " 710 \r\n 100000 \r\n" + valueLines(std::vector<int>(400, 0))},
        {"count -3", head + " 710 \r\n-3 \r\n   0   0   0\r\n"},
        {"count 2.5", head + " 710 \r\n 2.5 \r\n   0   0   0\r\n"},
        {"count text", head + " 710 \r\n abc \r\n   0   0   0\r\n"},
        {"count 1e39", head + " 710 \r\n 1e39 \r\n   0   0   0\r\n"},
        {"peak 1e39", head + " 1e39 \r\n 3 \r\n   0   0   0\r\n"},
        {"peak -1e39", head + "-1e39\r\n 3 \r\n   0   0   0\r\n"},
        {"peak NaN", head + "NaN\r\n 3 \r\n   0   0   0\r\n"},
        {"peak inf", head + "inf\r\n 3 \r\n   0   0   0\r\n"},
        {"peak garbled", head + " 7.1.0 \r\n 3 \r\n   0   0   0\r\n"},
        {"peak empty", head + "\r\n 3 \r\n   0   0   0\r\n"},
        {"angle 1e39", "Beam\r\nFree Space\r\n 14.175\r\n1e39\r\n 710 \r\n 3 \r\n   0   0   0\r\n"},
        {"values cut short", head + " 710 \r\n 30 \r\n" + valueLines(std::vector<int>(20, 0))},
        {"line of values short", head + " 710 \r\n 3 \r\n   0   1\r\n"},
        {"garbled value", head + " 710 \r\n 3 \r\n   0ab12   2\r\n"},
        {"blank value", head + " 710 \r\n 3 \r\n   0       2\r\n"},
        {"NaN value", head + " 710 \r\n 3 \r\n   0 NaN   2\r\n"},
        {"value 1E39", head + " 710 \r\n 3 \r\n   01E39   2\r\n"},
        {"second cut without peak", good + "  0\r\n"},
        {"second cut without values", good + "  0\r\n 500 \r\n 3 \r\n"},
        {"second cut count 182", good + "  0\r\n" + cut(" 500 ", std::vector<int>(182, 0))},
        {"second cut garbled", good + "  0\r\n 500 \r\n 2 \r\n   0 x 1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parsePlotFile(c.text, GainUnit{});
            ADD_FAILURE() << "accepted";
        } catch (const QvError& e) {
            EXPECT_EQ(e.condition(), ErrorCondition::PlotFile);
        }
    }
    EXPECT_EQ(errorMessage(ErrorCondition::PlotFile), "Error in plot file");
}

TEST(PlotFileReader, OnlyRegularFilesOfSaneSize) {
    test::WorkingDirectory dir("qv-plot");
    const std::string good = fileOf({0, 10, 20});
    {
        std::ofstream("BIG.PLT", std::ios::binary) << good << std::string(kMaxPlotFileBytes, ' ');
        std::ofstream("FIT.PLT", std::ios::binary)
            << good << std::string(kMaxPlotFileBytes - good.size(), '\n');
    }
    std::filesystem::create_directory("DIR.PLT");
    EXPECT_EQ(readPlotFile("FIT.PLT", GainUnit{}).title, "Beam");
    for (const char* path : {"BIG.PLT", "DIR.PLT", "MISSING.PLT", "/dev/zero"}) {
        SCOPED_TRACE(path);
        try {
            readPlotFile(path, GainUnit{});
            ADD_FAILURE() << "accepted";
        } catch (const QvError& e) {
            EXPECT_EQ(e.condition(), ErrorCondition::PlotFile);
        }
    }
}

} // namespace
} // namespace qv
