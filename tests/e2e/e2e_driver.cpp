// The driver of the headless end-to-end scenarios.
//
// Every folder beside this file that holds a "keys" file is one scenario (see
// README.md): QV runs headless in a fresh temporary working directory with
// the scenario's key script, and the driver compares the screen dumps, the
// files left behind, the exit status, the figures against "qv --report" and
// a few pixels of the screenshots.  A mismatch of a text file prints a
// unified diff.

#include "base/picture.h"
#include "design/design_context.h"
#include "design/design_file.h"
#include "graphics/screen_print.h"
#include "platform/platform.h"
#include "platform/png_image.h"
#include "screens/results_panel.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs one parameterised test for each scenario folder, where each optional file in the folder
// turns on one kind of check. A test builds its own temporary directory, works out the canonical
// output while the inputs are still untouched, runs the program through runQv and then judges what
// that run left on disk. The order of the checks matters: the tool step may add files that later
// steps look at. Missing inputs mostly show up as empty texts, so the checks treat emptiness with
// care.
const fs::path kScenarios = QV_E2E_DIR;
const fs::path kExamples = fs::path(QV_SOURCE_DIR) / "examples";

// Reads in binary so that line ends and control bytes compare exactly. A file that cannot be
// opened gives an empty text, not an error, so absence has to be tested separately where it
// matters.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A final newline adds no extra entry and an empty text gives no entries at all. Carriage returns
// at line ends are dropped, so scenario files may have either kind of line end.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

// Quotes a word so that the shell takes blanks and $ literally. A single quote cannot stand inside
// single quotes, so it closes them, adds an escaped quote and opens them again: it's becomes
// 'it'\''s'.
std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// What a shell command prints (stdout and whatever it sends there).
std::string commandOutput(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        // Appending by the count read, not as a C string, keeps zero bytes in the output.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The diff tool compares files, so the actual text first goes into scratch under the golden file's
// name with actual- in front.
std::string diff(const fs::path& expected, const std::string& actual, const fs::path& scratch) {
    const fs::path tmp = scratch / ("actual-" + expected.filename().string());
    writeText(tmp, actual);
    return commandOutput("diff -u " + shellQuote(expected.string()) + " " + shellQuote(tmp.string()) +
                         " 2>&1");
}

// Just the variable's presence counts, so QV_E2E_UPDATE=0 switches updating on as well.
bool updating() {
    return std::getenv("QV_E2E_UPDATE") != nullptr;
}

// Compares a produced text with its golden file (written when updating and missing).
void compareGolden(const fs::path& golden, const std::string& actual, const fs::path& scratch) {
    // An existing golden file is not overwritten, even when updating: to renew one, delete it and
    // run again with updating on. Without updating, a missing golden file ends the comparison with
    // no failure.
    if (!fs::exists(golden)) {
        if (updating()) writeText(golden, actual);
        return;
    }
    const std::string expected = readText(golden);
    if (expected != actual)
        ADD_FAILURE() << golden.filename() << " differs:\n" << diff(golden, actual, scratch);
}

// Gives one element per character, so that an index into a row is a screen column. The lead byte
// tells how many bytes follow, and each of those adds six bits: C3 A9 starts as 3 and becomes 3 x
// 64 + 41 = 233.
std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out += cp;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Makes one element of each byte, which is the right character only for plain ASCII.
std::u32string widen(const std::string& ascii) {
    return std::u32string(ascii.begin(), ascii.end());
}

struct QvRun {
    int status = -1;
    std::string stdoutText;
    std::string stderrText;
};

// Waits until the program ends. The scenario's settings come after the built-in ones, and env
// applies them in order, so a scenario can override QV_VIDEO or QV_KEYS. args goes in unquoted,
// which leaves the shell to split it into words.
QvRun runQv(const fs::path& work, const fs::path& scenario, const std::vector<std::string>& env,
            const std::string& args) {
    std::string cmd = "cd " + shellQuote(work.string()) + " && env QV_VIDEO=headless QV_KEYS=@" +
                      shellQuote((scenario / "keys").string()) +
                      " QV_DUMP=" + shellQuote((work / "dump").string());
    for (const std::string& e : env)
        cmd += " " + shellQuote(e);
    // A run that hangs is ended after 120 seconds; timeout then exits with 124, which shows up as
    // the status. With /dev/null as standard input, a read ends at once instead of waiting.
    cmd += " timeout 120 " + shellQuote(QV_BINARY) + " " + args + " > stdout.log 2> stderr.log < /dev/null";
    const int raw = std::system(cmd.c_str());
    QvRun r;
    // std::system returns a wait status, from which the exit code has to be extracted. If the
    // shell did not exit normally the status is -1, which no real exit code equals.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.stdoutText = readText(work / "stdout.log");
    r.stderrText = readText(work / "stderr.log");
    return r;
}

// A PNG as RGB triples.
struct Picture {
    // Rows follow each other without padding, so pixel (x, y) starts at byte (y * width + x) * 3:
    // with a width of 640, pixel (2, 1) starts at 1926.
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// libpng's simplified reader takes two steps: the first reads the header and gives the size, the
// second converts the pixels. On false, pic may be partly filled.
bool readPng(const fs::path& p, Picture& pic) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, p.c_str())) return false;
    // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer size from it.
    image.format = PNG_FORMAT_RGB;
    pic.width = static_cast<int>(image.width);
    pic.height = static_cast<int>(image.height);
    pic.rgb.resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, pic.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// What the printer gets for a printed screen saved as a PNG: a dot for every
// pixel that is not the background's colour, the 640 x 200 screen printed 350
// rows high as the printer takes it.  The main screen, the dialogs and the
// notes print framed, unsqueezed, without a heading.
std::string printedBytes(const Picture& pic, int screenHeight, std::uint32_t background,
                         const std::string& pins) {
    qv::PrintRaster raster;
    raster.format = pic.width == 720 ? qv::PrintFormat::Wide : qv::PrintFormat::Standard;
    raster.width = pic.width;
    raster.height = screenHeight == 200 ? 350 : screenHeight;
    // Every dot starts clear, because the loops below only set bits.
    raster.bits.assign(static_cast<std::size_t>(raster.height * raster.bytesPerRow()), 0);
    for (int y = 0; y < raster.height; ++y) {
        // Stretches 200 rows over 350 by repeating some: printed rows 0 and 1 both take screen row
        // 0, and printed row 349 takes 349 x 200 / 350 = 199, the last.
        const int screenRow = screenHeight == 200 ? y * 200 / 350 : y;
        // The PNG has a height of its own, so the screen row is mapped once more, to a row of the
        // picture.
        const int row = qv::pictureRowOf(screenRow, screenHeight, pic.height);
        for (int x = 0; x < pic.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(pic.width) +
                                   static_cast<std::size_t>(x)) *
                                  3;
            const std::uint32_t rgb =
                (std::uint32_t{pic.rgb[i]} << 16) | (std::uint32_t{pic.rgb[i + 1]} << 8) | pic.rgb[i + 2];
            // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x80 >> 2 = 0x20 in
            // byte 1 of the row.
            if (rgb != background)
                raster.bits[static_cast<std::size_t>(y * raster.bytesPerRow() + x / 8)] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    return qv::screenPrintBytes(raster, qv::printerTypeFromPins(pins), {});
}

// The canonical writer's output for a design file, in the display unit of
// the built-in settings unless another unit code is given.
std::string canonicalOutput(const fs::path& design, const fs::path& scratch, int unitCode = -1) {
    qv::DesignContext context;
    if (unitCode >= 0) context.options.units = static_cast<qv::UnitCode>(unitCode);
    qv::loadDesignFile(context, design.string());
    // Each call writes to this same name, so the result is read back before returning.
    const fs::path out = scratch / "canonical.YAG";
    qv::writeDesign(context, out.string());
    return readText(out);
}

// Searches the text instead of parsing it and takes the first match, so object should be one flat
// object. A missing key gives NaN. The key goes into the pattern as it is and must hold no special
// regex characters.
double jsonNumber(const std::string& object, const std::string& key) {
    const std::regex re("\"" + key + "\"\\s*:\\s*(-?[0-9.eE+-]+)");
    std::smatch m;
    if (!std::regex_search(object, m, re)) return std::nan("");
    return std::stod(m[1]);
}

// The figures of dump text against `qv --report DESIGN --json`.
void checkReport(const fs::path& work, const std::string& design, const std::string& dumpText, int r0) {
    const std::string json =
        commandOutput("cd " + shellQuote(work.string()) + " && " + shellQuote(QV_BINARY) + " --report " +
                      shellQuote(design) + " --json 2>&1");
    // Decoded before indexing, since a multi-byte character left of a figure would otherwise shift
    // its column.
    std::vector<std::u32string> rows;
    for (const std::string& l : lines(dumpText))
        rows.push_back(decodeUtf8(l));
    // Five rows from r0 are read below, so with 25 rows r0 may be at most 21.
    ASSERT_GE(rows.size(), 25u);
    // Matches innermost objects, with no brace inside, that are named low, mid or high.
    const std::regex freq("\\{[^{}]*\"name\"\\s*:\\s*\"(low|mid|high)\"[^{}]*\\}");
    int seen = 0;
    for (std::sregex_iterator it(json.begin(), json.end(), freq), end; it != end; ++it) {
        const std::string obj = (*it)[0];
        const std::string name = (*it)[1];
        // Screen columns count from 1, as r0 does for rows. For mid, the SWR with its offset of 4
        // starts at index 34 + 4 - 1 = 37.
        const int c = name == "low" ? 9 : name == "mid" ? 34 : 59;
        // The report gives the gain over an isotropic radiator and the screen over a dipole, which
        // itself has 2.15 dBi: 8.15 dBi is expected as 6 dBd. The comparison is between formatted
        // texts, so rounding has to agree too.
        const qv::FigureLine expected[] = {
            qv::frequencyLine(jsonNumber(obj, "mhz")),
            qv::gainLine(jsonNumber(obj, "gain_dbi") - 2.15, "dBd"),
            qv::frontToBackLine(jsonNumber(obj, "front_to_back_db")),
            qv::impedanceLine(jsonNumber(obj, "r_ohm"), jsonNumber(obj, "x_ohm")),
            qv::FigureLine{4, qv::formatPicture("##.##", jsonNumber(obj, "swr"))},
        };
        for (int k = 0; k < 5; ++k) {
            const std::u32string& row = rows[static_cast<std::size_t>(r0 - 1 + k)];
            const std::size_t at = static_cast<std::size_t>(c + expected[k].offset - 1);
            const std::u32string want = widen(expected[k].text);
            // A row too short for the text gives an empty string and so a mismatch; substr would
            // throw if it started past the end.
            const std::u32string got = row.size() >= at + want.size() ? row.substr(at, want.size()) : U"";
            EXPECT_TRUE(got == want) << name << " row " << r0 + k << ": screen \""
                                     << std::string(got.begin(), got.end()) << "\" report \""
                                     << expected[k].text << "\"";
        }
        ++seen;
    }
    // Without this, a report with no matching object would pass with nothing compared.
    EXPECT_GT(seen, 0) << "no figures in the report:\n" << json;
}

// Puts a fixed name in place of the random one so that dumps match from run to run. Both are eight
// characters long, so the screen columns do not shift.
std::string normalise(std::string text, const std::string& workName) {
    for (std::size_t p; (p = text.find(workName)) != std::string::npos;)
        text.replace(p, workName.size(), "qvXXXXXX");
    return text;
}

// Directory iteration has no set order, so sorting keeps the order of the tests stable.
std::vector<std::string> scenarioNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kScenarios)) {
        if (e.is_directory() && fs::exists(e.path() / "keys")) names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The parameter is the name of a scenario folder. The fixture holds no state, since each test
// makes its own working directory.
class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, Runs) {
    const fs::path scenario = kScenarios / GetParam();
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char templ[] = "/tmp/qvXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const fs::path work = templ;
    const std::string workName = work.filename().string();
    // Holds the driver's own files, apart from those the checks look for.
    const fs::path scratch = work / ".e2e";
    fs::create_directories(scratch);

    // Set up the working directory.
    if (fs::exists(scenario / "examples")) {
        for (const std::string& n : lines(readText(scenario / "examples")))
            if (!n.empty()) fs::copy_file(kExamples / n, work / n, fs::copy_options::overwrite_existing);
    }
    if (fs::exists(scenario / "IN.YAG")) fs::copy_file(scenario / "IN.YAG", work / "IN.YAG");
    if (fs::exists(scenario / "start")) {
        for (const auto& e : fs::directory_iterator(scenario / "start"))
            fs::copy(e.path(), work / e.path().filename(),
                     fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    }
    std::vector<std::string> env;
    if (fs::exists(scenario / "env")) {
        for (const std::string& l : lines(readText(scenario / "env")))
            if (!l.empty()) env.push_back(l);
    }
    // An args file needs at least one line, as at(0) throws on an empty list; further lines are
    // ignored.
    const std::string args = fs::exists(scenario / "args") ? lines(readText(scenario / "args")).at(0) : "";
    // Worked out before the run, because the program may overwrite the design in the working
    // directory.
    const std::string canonical =
        fs::exists(scenario / "canonical")
            ? canonicalOutput(work / lines(readText(scenario / "canonical")).at(0), scratch)
            : std::string();

    const QvRun run = runQv(work, scenario, env, args);
    const int expectedStatus = fs::exists(scenario / "status") ? std::stoi(readText(scenario / "status")) : 0;
    EXPECT_EQ(run.status, expectedStatus) << "stderr:\n" << run.stderrText;
    for (const auto& [file, text] :
         {std::pair{"stdout", &run.stdoutText}, std::pair{"stderr", &run.stderrText}}) {
        if (!fs::exists(scenario / file)) continue;
        // Each listed line has to occur somewhere in the output, in any order; extra output is
        // accepted.
        for (const std::string& l : lines(readText(scenario / file)))
            EXPECT_NE(text->find(l), std::string::npos) << file << " lacks \"" << l << "\":\n" << *text;
    }

    // Screen dumps: dump.txt -> screen.txt, dump-NAME.txt -> screen-NAME.txt.
    for (const auto& e : fs::directory_iterator(work)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("dump", 0) != 0 || e.path().extension() != ".txt") continue;
        const std::string golden = "screen" + n.substr(4);
        compareGolden(scenario / golden, normalise(readText(e.path()), workName), scratch);
    }
    // The loop above starts from the dumps, so a golden screen whose dump was not made is caught
    // here.
    for (const auto& e : fs::directory_iterator(scenario)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("screen", 0) == 0 && !fs::exists(work / ("dump" + n.substr(6))))
            ADD_FAILURE() << "no dump for " << n;
    }

    // Where a canonical file exists the expected text is computed, so updating creates no golden
    // OUT.YAG beside it.
    if (fs::exists(scenario / "OUT.YAG") ||
        (updating() && fs::exists(work / "OUT.YAG") && !fs::exists(scenario / "canonical"))) {
        if (!fs::exists(work / "OUT.YAG"))
            ADD_FAILURE() << "OUT.YAG was not written";
        else
            compareGolden(scenario / "OUT.YAG", readText(work / "OUT.YAG"), scratch);
    }
    if (!canonical.empty()) {
        ASSERT_TRUE(fs::exists(work / "OUT.YAG")) << "OUT.YAG was not written";
        EXPECT_EQ(readText(work / "OUT.YAG"), canonical) << "OUT.YAG is not the writer's output";
    }
    if (fs::exists(scenario / "readback")) {
        // Each file named here reads back to the design it holds: written
        // again from what the reader made of it, it comes out byte for byte.
        for (const std::string& l : lines(readText(scenario / "readback"))) {
            std::istringstream in(l);
            std::string n;
            // A line without a unit code leaves -1, which keeps the built-in display unit.
            int unitCode = -1;
            if (!(in >> n)) continue;
            in >> unitCode;
            if (!fs::exists(work / n)) {
                ADD_FAILURE() << n << " was not written";
                continue;
            }
            const std::string again = canonicalOutput(work / n, scratch, unitCode);
            EXPECT_EQ(again, readText(work / n)) << n << " does not read back to itself";
        }
    }
    if (fs::exists(scenario / "expect")) {
        for (const auto& e : fs::directory_iterator(scenario / "expect")) {
            const fs::path produced = work / e.path().filename();
            if (!fs::exists(produced))
                ADD_FAILURE() << e.path().filename() << " was not written";
            else
                compareGolden(e.path(), readText(produced), scratch);
        }
    }
    if (fs::exists(scenario / "contains")) {
        for (const std::string& l : lines(readText(scenario / "contains"))) {
            std::istringstream in(l);
            std::string file, part;
            if (!(in >> file >> part)) continue;
            const std::string wanted = readText(fs::path(QV_SOURCE_DIR) / part);
            // An empty text would be found in any file, so a missing or empty part counts as a
            // failure.
            EXPECT_TRUE(!wanted.empty() && readText(work / file).find(wanted) != std::string::npos)
                << file << " does not hold " << part;
        }
    }
    // Runs before the same and absent checks, so those can look at files a tool line writes. Each
    // line is split by the shell and has to exit with 0.
    if (fs::exists(scenario / "tool")) {
        for (const std::string& l : lines(readText(scenario / "tool"))) {
            if (l.empty()) continue;
            const std::string cmd = "cd " + shellQuote(work.string()) + " && " + shellQuote(QV_BINARY) + " " +
                                    l + " > tool.log 2>&1 < /dev/null";
            EXPECT_EQ(std::system(cmd.c_str()), 0) << "qv " << l << ":\n" << readText(work / "tool.log");
        }
    }
    if (fs::exists(scenario / "same")) {
        for (const std::string& l : lines(readText(scenario / "same"))) {
            std::istringstream in(l);
            std::string a, b;
            if (!(in >> a >> b)) continue;
            // Two missing files would both read as empty and compare equal, so existence is tested
            // first.
            EXPECT_TRUE(fs::exists(work / a) && fs::exists(work / b) &&
                        readText(work / a) == readText(work / b))
                << a << " and " << b << " differ or are missing";
        }
    }
    if (fs::exists(scenario / "absent")) {
        for (const std::string& n : lines(readText(scenario / "absent"))) {
            if (!n.empty()) {
                EXPECT_FALSE(fs::exists(work / n)) << n << " should not exist";
            }
        }
    }

    if (fs::exists(scenario / "report")) {
        std::istringstream in(readText(scenario / "report"));
        std::string design, dump;
        int r0 = 5;
        in >> design >> dump >> r0;
        const fs::path dumpFile = work / (dump == "-" ? "dump.txt" : "dump-" + dump + ".txt");
        ASSERT_TRUE(fs::exists(dumpFile)) << dumpFile;
        // A row that is left out keeps the 5 set above, and one given as 0 becomes 5 as well.
        checkReport(work, design, readText(dumpFile), r0 == 0 ? 5 : r0);
    }

    // Follows the QV_ADAPTER setting passed to the program, the last one winning; the checks below
    // derive the screen height from it.
    std::string adapter = "EGA";
    for (const std::string& e : env)
        if (e.rfind("QV_ADAPTER=", 0) == 0) adapter = e.substr(11);

    if (fs::exists(scenario / "bells")) {
        // The last line of a text dump is the number of bells rung so far.
        for (const std::string& l : lines(readText(scenario / "bells"))) {
            std::istringstream in(l);
            std::string dump;
            std::string count;
            if (!(in >> dump >> count)) continue;
            const fs::path dumpFile = work / (dump == "-" ? "dump.txt" : "dump-" + dump + ".txt");
            const std::vector<std::string> text = lines(readText(dumpFile));
            // The count is compared as text, so 3 does not match 03.
            EXPECT_TRUE(!text.empty() && text.back() == count)
                << dump << ": " << (text.empty() ? std::string("no dump") : text.back())
                << " bells, expected " << count;
        }
    }

    if (fs::exists(scenario / "rows")) {
        // "DUMP ROW TEXT": that row of the text dump holds TEXT.
        for (const std::string& l : lines(readText(scenario / "rows"))) {
            std::istringstream in(l);
            std::string dump;
            int row = 0;
            if (!(in >> dump >> row)) continue;
            std::string text;
            // Blanks before the text are skipped, while inner and trailing ones are part of what
            // must be found.
            std::getline(in >> std::ws, text);
            const fs::path dumpFile = work / (dump == "-" ? "dump.txt" : "dump-" + dump + ".txt");
            const std::vector<std::string> screen = lines(normalise(readText(dumpFile), workName));
            // Rows count from 1. A row outside the dump is taken as empty, so the check fails
            // instead of reading past the end.
            const std::string shown = row >= 1 && static_cast<std::size_t>(row) <= screen.size()
                                          ? screen[static_cast<std::size_t>(row - 1)]
                                          : std::string();
            EXPECT_NE(shown.find(text), std::string::npos)
                << dump << " row " << row << ": \"" << shown << "\"";
        }
    }

    if (fs::exists(scenario / "pixels")) {
        // Screen coordinates, probed where the 4:3 picture shows that screen
        // pixel; the attribute's colour is taken from the named palette.
        const qv::Palettes palettes;
        // A name's position is its index into palettes.table, so the order matters: main selects
        // table[1].
        const std::vector<std::string> paletteNames = {"browser", "main", "plot", "graph"};
        for (const std::string& l : lines(readText(scenario / "pixels"))) {
            std::istringstream in(l);
            std::string dump;
            std::string paletteName = "main";
            int x = 0, y = 0, attribute = 0;
            if (!(in >> dump >> x >> y >> attribute)) continue;
            in >> paletteName;
            SCOPED_TRACE(l);
            const auto palette = std::find(paletteNames.begin(), paletteNames.end(), paletteName);
            ASSERT_NE(palette, paletteNames.end()) << "unknown palette";
            const std::string stem = dump == "-" ? "dump" : "dump-" + dump;
            Picture pic;
            ASSERT_TRUE(readPng(work / (stem + ".png"), pic));
            // A dump of more than 40 lines is taken as the 43-row text screen of 43 x 8 = 344
            // pixel rows, and this is tested before the adapter.
            const bool text43 = lines(readText(work / (stem + ".txt"))).size() > 40;
            const int screenHeight = text43                  ? 344
                                     : adapter == "CGA"      ? 200
                                     : adapter == "HERCULES" ? 348
                                                             : 350;
            ASSERT_TRUE(x >= 0 && y >= 0 && x < pic.width && y < screenHeight);
            ASSERT_EQ(pic.height, qv::pictureHeight(pic.width));
            const int py = qv::pictureRowOf(y, screenHeight, pic.height);
            const std::size_t i = (static_cast<std::size_t>(py) * static_cast<std::size_t>(pic.width) +
                                   static_cast<std::size_t>(x)) *
                                  3;
            // Packs the bytes as 0xRRGGBB, the form in which the expected colour is compared.
            const std::uint32_t got =
                (std::uint32_t{pic.rgb[i]} << 16) | (std::uint32_t{pic.rgb[i + 1]} << 8) | pic.rgb[i + 2];
            const auto table = palettes.table[static_cast<std::size_t>(palette - paletteNames.begin())];
            const std::uint32_t want = qv::Display::egaColourRgb(table[static_cast<std::size_t>(attribute)]);
            EXPECT_EQ(got, want) << std::hex << "pixel " << got << " expected " << want;
        }
    }

    if (fs::exists(scenario / "printed")) {
        // SPOOL PICTURE BACKGROUND lines: the spool file holds the prints of
        // the pictures in this order, BACKGROUND the EGA colour of attribute 0.
        std::string pins;
        for (const std::string& e : env)
            if (e.rfind("PINS=", 0) == 0) pins = e.substr(5);
        std::map<std::string, std::string> spools;
        for (const std::string& l : lines(readText(scenario / "printed"))) {
            std::istringstream in(l);
            std::string spool, picture;
            int background = 0;
            if (!(in >> spool >> picture >> background)) continue;
            Picture pic;
            ASSERT_TRUE(readPng(work / picture, pic)) << picture;
            const int screenHeight = adapter == "CGA" ? 200 : adapter == "HERCULES" ? 348 : 350;
            // Prints that go to the same spool are joined in the order of the lines, so swapping
            // two lines changes the expected bytes.
            spools[spool] += printedBytes(pic, screenHeight, qv::Display::egaColourRgb(background), pins);
        }
        for (const auto& [spool, expected] : spools) {
            const std::string printed = readText(work / spool);
            EXPECT_TRUE(printed == expected)
                << spool << ": " << printed.size() << " bytes printed, " << expected.size() << " expected";
        }
    }

    // A failed test keeps its directory for inspection. A failed ASSERT in this body returns
    // earlier, so its directory stays too, but without the message.
    if (!HasFailure())
        fs::remove_all(work);
    else
        std::cerr << "working directory kept: " << work << "\n";
}

// The folder name becomes the test name, and gtest takes just letters, digits and underscores
// there, so folders must be named accordingly.
INSTANTIATE_TEST_SUITE_P(E2e, Scenario, ::testing::ValuesIn(scenarioNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

} // namespace
