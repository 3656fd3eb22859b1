// The moment-method export file: golden files of bundled examples in both
// variants, the variant flags on a small design, the unit rule, the pulse
// allocation, and every bundled example read back and checked for consistent
// wires, pulses and sources.

#include "design/export_file.h"
#include "design/units.h"

#include "base/errors.h"
#include "design/design_context.h"
#include "design/design_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Checks the text that momentMethodExportText returns by three routes: comparison byte for byte
// with stored golden files, exact lines expected for a three-element design built in memory, and a
// parser that turns the text back into wires and sources. linesOf feeds the last two, and
// parseExport builds on it. LoadedExample pairs a design read from the examples directory with
// export settings in the same units. Files are read here in binary mode so that CR LF endings
// reach the comparison unchanged; a file that cannot be opened gives an empty string.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Cuts at CR LF alone, so a lone LF stays inside its line and spoils the comparison. An
// unterminated last line gets a suffix for the same reason. A text that ends with CR LF adds no
// empty entry, because start then equals text.size().
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// A bundled example as the reader leaves it, shown in the given unit.
struct LoadedExample {
    // The unit is set after loading, so the code asked for wins over whatever the load left. The
    // default code 4 is inches.
    explicit LoadedExample(const std::string& name, int unitCode = 4) {
        loadDesignFile(app, (fs::path(QV_SOURCE_DIR) / "examples" / name).string());
        app.options.units = static_cast<UnitCode>(unitCode);
        setUnits(app, unitCode);
    }
    // Units come from app and so follow the code given to the constructor. The currents are
    // nonzero because a dual-driven design with drivenCurrent2 at zero is refused.
    MomentExportSettings settings(int maxPulses) const {
        MomentExportSettings s;
        s.maxPulses = maxPulses;
        s.units = app.units;
        s.drivenCurrent2 = {0.012f, -0.004f};
        s.drivenCurrent3 = {-0.006f, 0.009f};
        return s;
    }
    DesignContext app;
};

TEST(ExportFile, GoldenFilesOfBundledExamples) {
    struct Case {
        const char* example;
        int unitCode;
        int maxPulses;
        const char* golden;
    };
    // A tapered dual-driven design in feet (diameters in inches) and a
    // stacked pair in inches, each in the large and in the small variant.
    const Case cases[] = {
        {"DUAL20M.YAG", 3, 128, "DUAL20M-128.ANT"},
        {"DUAL20M.YAG", 3, 60, "DUAL20M-60.ANT"},
        {"2X7EL2M.YAG", 4, 128, "2X7EL2M-128.ANT"},
        {"2X7EL2M.YAG", 4, 60, "2X7EL2M-60.ANT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        const LoadedExample example(c.example, c.unitCode);
        const std::string text = momentMethodExportText(example.app.design, example.settings(c.maxPulses));
        const fs::path golden = fs::path(QV_SOURCE_DIR) / "tests" / "design" / "data" / c.golden;
        const std::string expected = fileText(golden);
        // EXPECT rather than ASSERT, so that after a mismatch the written text is still saved
        // below and the remaining cases still run.
        EXPECT_EQ(text, expected);
        if (text != expected) {
            // What was written, for a deliberate update of the golden file.
            const fs::path actual = fs::temp_directory_path() / (std::string(c.golden) + ".actual");
            std::ofstream(actual, std::ios::binary) << text;
            ADD_FAILURE() << "written text in " << actual;
        }
    }
}

// Three single-tube elements 1 m apart, 10 mm tube, shown in metres.
Design smallDesign(GroundMode ground) {
    Design d;
    d.title = "test";
    d.elementCount = 3;
    // 299.8 / 100 MHz = 2.998 m. Nothing here derives one from the other, so both values must be
    // changed together.
    d.band.mid = 100.0f;
    d.wavelength = 2.998f;
    d.ground.mode = ground;
    d.ground.distance = 5.0f;
    const float halves[] = {1.0f, 0.95f, 0.9f};
    // Elements and taper sections count from 1, hence halves[e - 1]. The elements sit at 0, 1 and
    // 2 m, which puts the middle of the boom at 1 m.
    for (int e = 1; e <= 3; ++e) {
        Element& element = d.elements[static_cast<std::size_t>(e)];
        element.position = static_cast<float>(e - 1);
        element.taper.sectionCount = 1;
        element.taper.length[1] = halves[e - 1];
        element.taper.diameter[1] = 0.01f;
        element.halfLength = halves[e - 1];
        element.radius = 0.005f;
    }
    return d;
}

UnitSystem metres() {
    UnitSystem u;
    u.code = UnitCode::Metres;
    u.name = "meters";
    u.mark = "m";
    u.largeMark = "m";
    u.diameterMark = "mm";
    u.lengthPerMetre = 1.0f;
    u.largePerMetre = 1.0f;
    u.diameterPerMetre = 1000.0f;
    return u;
}

// The budget picks the form: 126 ends with a loads line, 127 gives the source as a bare pulse
// number, 128 adds the wire material and names the source by wire. The ground decides the first
// line and, for GroundMode::Height from 127 up, adds a zones line.
TEST(ExportFile, VariantByBudgetAndGround) {
    struct Case {
        int maxPulses;
        GroundMode ground;
        std::vector<std::string> head; // the lines before the wires
        std::vector<std::string> tail; // the lines after them
    };
    // Every element gets 10 pulses; the driven element 2 is the second copy
    // (the third and fourth in a stacked pair).
    const Case cases[] = {
        {126,
         GroundMode::FreeSpace,
         {"Free Space", "100 MHz", "3 wires, meters"},
         {"1 source", "14 1 0", "0 loads"}},
        {127,
         GroundMode::FreeSpace,
         {"Free Space Symmetric", "100 MHz", "3 wires, meters"},
         {"1 source", "6"}},
        {128,
         GroundMode::FreeSpace,
         {"Free Space Symmetric", "100 MHz", "3 6061-T6 wires, meters"},
         {"1 source", "Wire 2, center"}},
        {126,
         GroundMode::Height,
         {"Perfect Ground", "100 MHz", "3 wires, meters"},
         {"1 source", "14 1 0", "0 loads"}},
        {127,
         GroundMode::Height,
         {"Perfect Ground", "0 zones", "100 MHz", "3 wires, meters"},
         {"1 source", "14"}},
        {128,
         GroundMode::Height,
         {"Perfect Ground", "0 zones", "100 MHz", "3 6061-T6 wires, meters"},
         {"1 source", "Wire 2, center"}},
        {126,
         GroundMode::Stacked,
         {"Free Space", "100 MHz", "6 wires, meters"},
         {"2 sources", "23 1 0", "32 1 0", "0 loads"}},
        {128,
         GroundMode::Stacked,
         {"Free Space Symmetric", "100 MHz", "6 6061-T6 wires, meters"},
         {"2 sources", "Wire 3, center", "Wire 4, center"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxPulses) + " ground " + std::to_string(static_cast<int>(c.ground)));
        MomentExportSettings settings;
        settings.maxPulses = c.maxPulses;
        settings.units = metres();
        const std::vector<std::string> lines =
            linesOf(momentMethodExportText(smallDesign(c.ground), settings));
        const std::size_t wires = c.ground == GroundMode::Stacked ? 6 : 3;
        // ASSERT, because the iterator arithmetic and the index below need the right number of
        // lines.
        ASSERT_EQ(lines.size(), c.head.size() + wires + c.tail.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(c.head.size())),
                  c.head);
        EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(c.tail.size()), lines.end()),
                  c.tail);
        // The reflector's centre wire: 10 pulses, centred on the boom, 10 mm.
        const std::string z = c.ground == GroundMode::FreeSpace ? "0.0000" : "5.0000";
        // x is measured from the middle of the boom, so the first element is at 0 - 1 = -1 m. The
        // first wire of a stacked pair lies at 5 m too.
        EXPECT_EQ(lines[c.head.size()],
                  "10     -1.0000   -1.0000    " + z + "     -1.0000    1.0000    " + z + "   10.0000mm");
    }
}

TEST(ExportFile, WavelengthsAreWrittenInInchesAndMaterialLowerCased) {
    Design d = smallDesign(GroundMode::FreeSpace);
    d.materialText = "COPPER Wire";
    MomentExportSettings settings;
    settings.units.code = UnitCode::Wavelengths;
    settings.units.name = "wavelengths";
    settings.units.diameterMark = "w";
    // With these factors the 1 m half-length would read 0.3336. The expected 39.3700 requires
    // 39.37 inches per metre instead, and the tube becomes 0.01 * 39.37 = 0.3937 with no mark
    // behind it.
    settings.units.lengthPerMetre = settings.units.diameterPerMetre = 1.0f / d.wavelength;
    const std::vector<std::string> lines = linesOf(momentMethodExportText(d, settings));
    // Wires start at index 3 after the header, so index 5 is the third element: x = (2 - 1) *
    // 39.37, half-length 0.9 * 39.37 = 35.4330.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[2], "3 copper wire wires, inches");
    EXPECT_EQ(lines[3], "10    -39.3700  -39.3700    0.0000    -39.3700   39.3700    0.0000    0.3937");
    EXPECT_EQ(lines[5], "10     39.3700  -35.4330    0.0000     39.3700   35.4330    0.0000    0.3937");
}

// Five elements of three tubes take 30 pulses at one per tube and half, far above these budgets,
// so the minimum of one outranks the budget. total counts both halves: 2 * 3 = 6.
TEST(ExportFile, EveryTubeKeepsAPulseWhateverTheBudget) {
    const LoadedExample example("DUAL20M.YAG");
    for (const int budget : {0, 1, 7}) {
        SCOPED_TRACE(budget);
        const PulseAllocation a = allocatePulses(example.app.design, budget, ElementModel::Whole, 2);
        for (int e = 1; e <= 5; ++e) {
            for (int j = 1; j <= 3; ++j) {
                EXPECT_EQ(a.pulses[static_cast<std::size_t>(e)][static_cast<std::size_t>(j)], 1);
            }
            EXPECT_EQ(a.total[static_cast<std::size_t>(e)], 6);
        }
    }
}

// A plain quotient im / re is not enough on the axes: it divides by zero at re = 0 and cannot tell
// 180 from 0. The case with -0.0f requires +180, where std::atan2 by itself gives -180.
TEST(ExportFile, CurrentPhaseByQuadrant) {
    struct Case {
        float re, im;
        double degrees;
    };
    const Case cases[] = {{1, 0, 0},    {1, 1, 45},       {0, 2, 90},     {0, -2, -90}, {-1, 1, 135},
                          {-1, 0, 180}, {-1, -0.0f, 180}, {-1, -1, -135}, {1, -1, -45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.re) + " " + std::to_string(c.im));
        EXPECT_TRUE(std::fabs(currentPhaseDegrees({c.re, c.im}) - c.degrees) <= 1e-9);
    }
}

// Element 2 is the source, joined by element 3 when dual-driven, so one element is too few for the
// first design and two for the second. The third has its elements but no current in element 2.
TEST(ExportFile, DesignsWithoutTheirSourceAreRefused) {
    Design tooShort = smallDesign(GroundMode::FreeSpace);
    tooShort.elementCount = 1;
    Design dualTooShort = smallDesign(GroundMode::FreeSpace);
    dualTooShort.dualDriven = true;
    dualTooShort.elementCount = 2;
    Design dualNoCurrent = smallDesign(GroundMode::FreeSpace);
    dualNoCurrent.dualDriven = true;
    for (const Design* d : {&tooShort, &dualTooShort, &dualNoCurrent}) {
        MomentExportSettings settings;
        settings.drivenCurrent2 = {0.0f, 0.0f};
        try {
            momentMethodExportText(*d, settings);
            ADD_FAILURE() << "no error for " << d->elementCount << " elements";
        } catch (const QvError& e) {
            EXPECT_EQ(e.condition(), ErrorCondition::Computation);
        }
    }
}

// The export file read back: wires grouped into elements, sources resolved.
struct ParsedWire {
    int pulses = 0;
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0, diameter = 0;
};

// declaredWires is the number the text claims, while wires holds what was read and can be shorter
// if the text ends early. Sources stay as text because their form depends on the variant.
struct ParsedExport {
    int declaredWires = 0;
    std::vector<ParsedWire> wires;
    std::vector<std::string> sources;
};

ParsedExport parseExport(const std::string& text) {
    ParsedExport p;
    const std::vector<std::string> lines = linesOf(text);
    std::size_t i = 0;
    // The header length varies, so the wire count line is found by its wording, which matches with
    // or without a material name.
    while (i < lines.size() && lines[i].find(" wires, ") == std::string::npos) {
        ++i;
    }
    if (i == lines.size()) {
        ADD_FAILURE() << "no wire count line";
        return p;
    }
    p.declaredWires = std::stoi(lines[i++]);
    for (int w = 0; w < p.declaredWires && i < lines.size(); ++w, ++i) {
        // Reading the diameter stops at the unit mark, so 10.0000mm yields 10. A malformed line is
        // reported but its wire is kept, so indices still follow the text.
        std::istringstream in(lines[i]);
        ParsedWire wire;
        in >> wire.pulses >> wire.x1 >> wire.y1 >> wire.z1 >> wire.x2 >> wire.y2 >> wire.z2 >> wire.diameter;
        EXPECT_FALSE(in.fail()) << lines[i];
        p.wires.push_back(wire);
    }
    if (i < lines.size()) {
        const int count = std::stoi(lines[i++]);
        for (int s = 0; s < count && i < lines.size(); ++s) {
            p.sources.push_back(lines[i++]);
        }
    }
    return p;
}

// Within the rounding of four decimals.
bool same(double a, double b) {
    // Each printed value is off by up to 0.00005, so two of them can differ by 0.0001; the bound
    // allows twice that.
    return std::fabs(a - b) <= 2e-4;
}

TEST(ExportFile, EveryBundledExampleReadsBackConsistently) {
    for (const auto& entry : fs::directory_iterator(fs::path(QV_SOURCE_DIR) / "examples")) {
        if (entry.path().extension() != ".YAG") {
            continue;
        }
        for (const int maxPulses : {128, 100}) {
            SCOPED_TRACE(entry.path().filename().string() + " " + std::to_string(maxPulses));
            // Code 2 is metres, so wire ends compare directly with elementPhysicalHalfLength
            // below.
            const LoadedExample example(entry.path().filename().string(), 2);
            const Design& d = example.app.design;
            const ParsedExport p = parseExport(momentMethodExportText(d, example.settings(maxPulses)));
            ASSERT_EQ(static_cast<int>(p.wires.size()), p.declaredWires);

            // Consecutive wires at one x and z that join end to start form an
            // element copy; each runs symmetrically about the boom.
            struct Group {
                std::size_t first = 0, count = 0;
                int pulses = 0;
            };
            std::vector<Group> groups;
            for (std::size_t w = 0; w < p.wires.size(); ++w) {
                const ParsedWire& wire = p.wires[w];
                EXPECT_GE(wire.pulses, 1);
                EXPECT_TRUE(same(wire.x1, wire.x2) && same(wire.z1, wire.z2));
                // The next element changes x and the other stacked copy changes z, so separate
                // chains do not join. Wire 0 starts a group, which makes groups.back() valid.
                const bool joins = w > 0 && same(p.wires[w - 1].x1, wire.x1) &&
                                   same(p.wires[w - 1].z1, wire.z1) && same(p.wires[w - 1].y2, wire.y1);
                if (!joins) {
                    groups.push_back({w, 0, 0});
                }
                ++groups.back().count;
                groups.back().pulses += wire.pulses;
            }
            const int copies = d.ground.mode == GroundMode::Stacked ? 2 : 1;
            ASSERT_EQ(static_cast<int>(groups.size()), d.elementCount * copies);
            int pulsesBefore = 0;
            int symmetricPulses = 0;
            for (std::size_t g = 0; g < groups.size(); ++g) {
                const Group& group = groups[g];
                const Element& e = d.elements[g / static_cast<std::size_t>(copies) + 1];
                // The innermost tube runs through the boom as one wire and the others appear on
                // both sides, so three sections give 5 wires.
                ASSERT_EQ(static_cast<int>(group.count), 2 * e.taper.sectionCount - 1);
                for (std::size_t w = 0; w < group.count; ++w) {
                    const ParsedWire& a = p.wires[group.first + w];
                    const ParsedWire& b = p.wires[group.first + group.count - 1 - w];
                    EXPECT_TRUE(same(a.y1, -b.y2) && a.pulses == b.pulses && same(a.diameter, b.diameter));
                }
                const ParsedWire& outer = p.wires[group.first];
                EXPECT_TRUE(same(outer.y1, -static_cast<double>(elementPhysicalHalfLength(e))));
                // The divisions by 2 below rely on an even number; an odd one would lose a pulse.
                EXPECT_EQ(group.pulses % 2, 0);
                // The driven copies are the sources, in wire-list order.
                const bool driven = g / static_cast<std::size_t>(copies) == 1 ||
                                    (d.dualDriven && g / static_cast<std::size_t>(copies) == 2);
                if (driven) {
                    // The first element is not driven, so its copies are subtracted: in a stacked
                    // pair groups 2 and 3 are sources 0 and 1.
                    const std::size_t source = g - static_cast<std::size_t>(copies);
                    ASSERT_LT(source, p.sources.size());
                    const std::string& line = p.sources[source];
                    if (maxPulses > 127) {
                        // Wire numbers in the text start at 1: a group of 5 wires from index 5 has
                        // its centre at 5 + 2 + 1 = 8.
                        const std::size_t centre = group.first + group.count / 2 + 1;
                        EXPECT_EQ(line.rfind("Wire " + std::to_string(centre) + ", center", 0), 0u) << line;
                    } else {
                        EXPECT_EQ(std::stoi(line), pulsesBefore + group.pulses / 2) << line;
                    }
                }
                pulsesBefore += group.pulses - 1;
                symmetricPulses += group.pulses / 2;
            }
            EXPECT_EQ(p.sources.size(), static_cast<std::size_t>((d.dualDriven ? 2 : 1) * copies));
            // The examples keep within the budget, counted per half in the
            // symmetric model.
            const bool symmetric = maxPulses >= 127 && d.ground.mode != GroundMode::Height;
            // GroundMode::Height has no symmetric form at either budget, so there the whole count
            // is held against the limit.
            EXPECT_LE(symmetric ? symmetricPulses : pulsesBefore, maxPulses);
        }
    }
}

} // namespace
} // namespace qv
