// The main sequence and the command loop.
//
// runMainSequence lets the user pick a design in the file browser, loads it,
// prepares the analysis and runs the command loop.  Every command returns to
// the loop entry, which recomputes what the command invalidated (responses,
// match frequency, snapshot and merit), records the design in the history,
// shows the menu and the status line; the key loop then reads the next key
// and dispatches it.  The Antenna command starts the sequence again in the
// current directory; Quit and a browser left without a choice end the
// program through exitProgram.
//
// The main screen is drawn on the hidden one of the two graphics pages and
// then shown, so the user never sees it half drawn.

#include "shell/main_loop.h"
#include "base/tokens.h"

#include "analysis/analysis.h"
#include "analysis/ground_dialog.h"
#include "analysis/results_panel.h"
#include "design/browser.h"
#include "design/design_file.h"
#include "design/file_names.h"
#include "design/save_dialog.h"
#include "editing/snapshot.h"
#include "graphics/menu_word.h"
#include "matching/match_dialog.h"
#include "matching/match_network.h"
#include "optimiser/search.h"
#include "optimiser/tradeoffs.h"
#include "shell/app.h"
#include "shell/history.h"
#include "shell/keys.h"
#include "shell/popup.h"
#include "shell/startup.h"

#include <chrono>
#include <string>
#include <thread>

namespace qv {

namespace {

// What ends one run of the command loop.
enum class LoopExit { OtherDesign };

struct MenuWord {
    const char* word;
    int letter;
};

// Each box: its words in order; a word ending in a blank keeps the row.
constexpr MenuWord kLeftMenu[] = {{"Optimize ", 7}, {"Graph", 5}, {"Undo ", 1}, {"Redo ", 1},
                                  {"Save", 3},      {"Elements ", 1}, {"Match", 1}, {"Options  ", 1},
                                  {"Notes", 1}};
constexpr MenuWord kRightMenu[] = {{"Tradeoffs ", 1}, {"Plot", 1},  {"Antenna  ", 1}, {"Scale", 1},
                                   {"Bracket ", 1},   {"Ground", 1}, {"Frequency ", 1}, {"Quit", 1}};

int menuRow(const App& app) { return app.design.band.bandMode() ? 20 : 11; }

void drawMenuBox(App& app, const MenuWord* words, std::size_t count, int column)
{
    const int row = menuRow(app);
    openPopup(app, row, 4, column, 14);
    app.display().setCursor(Cell{row, column});
    for (std::size_t i = 0; i < count; ++i)
        printMenuWord(app, words[i].word, words[i].letter, column);
}

void writeAnalysisCount(App& app)
{
    Display& d = app.display();
    if (app.screen.colour)
        d.setColour(11);
    const std::int32_t n = app.design.analysisCount;
    const std::string text = (n < 0 ? std::string() : std::string(" ")) + std::to_string(n) + " ";
    d.writeText(Cell{25, 5}, text);
    if (app.screen.colour)
        d.setColour(9);
}

void resetWorkingState(App& app)
{
    BrowserMemory browser = std::move(app.loop.browser);
    NotesEditor notes = std::move(app.loop.notesEditor);
    app.loop = LoopState{};
    app.loop.browser = std::move(browser);
    app.loop.notesEditor = std::move(notes);
    app.analysis.responses = ResponseSet{};
    app.ui.popupLevel = 0;
    app.ui.pendingCommand.clear();
    app.ui.currentCommand = 0;
    app.ui.statusText.clear();
}

// Waits for the next timer tick (about 55 ms).
void waitTick(App& app)
{
    const std::int64_t start = app.platform.ticks();
    for (int i = 0; i < 200 && app.platform.ticks() == start; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void notAvailable(App& app, const char* command)
{
    showStatus(app, std::string(command) + " not available yet", 13);
}

// The "Other Keys" help box.
void helpBox(App& app)
{
    Display& d = app.display();
    const bool colour = app.screen.colour;
    const bool mono = !colour;
    openPopup(app, 6, mono ? 13 : 14, 32, app.screen.mode == 2 ? 19 : 18);
    showStatus(app, "Esc", 5);
    d.setColour(colour ? 14 : 15);
    d.writeText(Cell{6, 36}, "Other Keys");
    d.writeText(Cell{mono ? 13 : 14, 36}, "Upper Case");
    d.setColour(colour ? 9 : 15);
    int row = 8;
    int col = 32;
    if (colour) {
        d.writeText(Cell{row++, col}, "F5   Change Colors");
        d.writeText(Cell{row++, col}, "F10  Print Screen");
    } else if (app.screen.hiRes) {
        d.writeText(Cell{row++, col}, "F10  Print Screen");
    } else {
        d.writeText(Cell{row++, col}, "PrtSc Print Screen");
        col = 33;
    }
    d.writeText(Cell{row++, col}, "\x18\x19  Scale Current");
    d.writeText(Cell{row++, col}, "\x1b\x1a  Pick Element");
    d.writeText(Cell{row, col}, "Esc  No Main Menu");
    row += 4;
    for (const char* line : {" U   Oldest Design", " R   Newest Design", " P   New Filename", " Z   Beep at End"})
        d.writeText(Cell{row++, col}, line);
    waitKey(app);
    closePopup(app);
}

// The Notes command: the title (line 0) is edited together with the notes.
void notesCommand(App& app)
{
    if (!app.loop.notesEditor) {
        notAvailable(app, "Notes");
        return;
    }
    openPopup(app, 5, 16, 15, 52);
    showStatus(app, "\x18\x19\x1b\x1a ^\x1b^ Home End PgUp PgDn  Esc", 5);
    std::array<std::string, 16> lines{};
    std::string title = app.design.title;
    if (title.size() < 52)
        title = std::string((52 - title.size()) / 2, ' ') + title;
    lines[0] = title;
    for (int i = 1; i <= kMaxNotes; ++i)
        lines[static_cast<std::size_t>(i)] = app.design.notes[static_cast<std::size_t>(i)];
    app.loop.notesEditor(app, lines, 52);
    app.design.title = trimBlanks(lines[0]);
    std::int16_t count = 0;
    for (int i = 1; i <= kMaxNotes; ++i) {
        app.design.notes[static_cast<std::size_t>(i)] = lines[static_cast<std::size_t>(i)];
        if (!lines[static_cast<std::size_t>(i)].empty())
            count = static_cast<std::int16_t>(i);
    }
    app.design.noteCount = count;
    closePopup(app);
}

// Left and Right: the element pick with its flash.
void pickElement(App& app, int key)
{
    LoopState& loop = app.loop;
    const int n = app.design.elementCount;
    if (n < 1)
        return;
    if (key == Key::Left)
        loop.currentElement = static_cast<std::int16_t>(loop.currentElement <= 1 ? n : loop.currentElement - 1);
    else
        loop.currentElement = static_cast<std::int16_t>(loop.currentElement >= n ? 1 : loop.currentElement + 1);
    const double place = elementViewFraction(app, loop.currentElement);
    if (app.design.band.bandMode() && (place < 0.22 || place > 0.78))
        closeTwoPopups(app); // the menu boxes would cover the element
    else if (app.ui.popupLevel == 0)
        showMenu(app);
    waitTick(app);
    drawElementLine(app, loop.currentElement, 0);
    app.platform.present();
    waitTick(app);
    drawElementLine(app, loop.currentElement, app.screen.colour ? 7 : 15);
}

// Where a pass through the loop entry starts.
enum class EntryStep { Recompute, Menu, Status };

// The loop entry, steps 1 to 8; returns the key to run (0 when none is pending).
int loopEntry(App& app, EntryStep from)
{
    LoopState& loop = app.loop;
    if (from == EntryStep::Recompute) {
        loop.previousMatch = app.design.band.match;
        if (loop.recomputeNeeded) {
            loop.recomputeNeeded = false;
            closeTwoPopups(app);
            showStatus(app, "Computing Response", 13);
            loop.firstRedrawAfterEntry = true;
            refreshResponses(app);
            if (!loop.skipMatchAdjust) {
                saveSnapshot(app);
                adjustMatchFrequency(app, MatchMessage::Shown);
                restoreSnapshotCurrents(app);
            }
            loop.skipMatchAdjust = false;
            evaluateMeritAndSave(app);
        }
        if (loop.historyResetNeeded)
            historyReset(app);
        if (loop.designChanged) {
            historyStoreIfChanged(app);
        } else if (loop.history.values[static_cast<std::size_t>(loop.history.current + 3)] !=
                   app.design.band.match) {
            historyUpdateMatch(app); // only the match frequency moved
        }
        loop.historyResetNeeded = false;
        loop.designChanged = false;
    }
    const bool pendingEsc = app.ui.pendingCommand == "\x1b";
    if (from != EntryStep::Status && !pendingEsc && loop.lastKey != 'u' && loop.lastKey != 'r' &&
        app.ui.popupLevel == 0)
        showMenu(app);
    if (app.ui.pendingCommand.size() != 1)
        showStatus(app, app.design.title, 12);
    int key = 0;
    if (!app.ui.pendingCommand.empty()) {
        key = keyCodeOf(app.ui.pendingCommand);
        app.ui.keyText = app.ui.pendingCommand;
        app.ui.keyLower = app.ui.pendingCommand;
        app.ui.keyCode = key;
        app.ui.pendingCommand.clear();
    }
    app.platform.present();
    return key;
}

void clearValidFlags(App& app)
{
    for (Response& r : app.analysis.responses.response)
        r.valid = 0;
}

bool isMenuFirstKey(int key)
{
    switch (key) {
    case 'a': case 'h': case 'q': case 'p': case 'z': case Key::Esc: case 'r': case 'u': return false;
    default: return true;
    }
}

bool isCommandLetter(int key)
{
    return key < 128 && key > 0 && std::string_view("gtfovsebmaruzpqhn").find(static_cast<char>(key)) !=
                                       std::string_view::npos;
}

// What the key loop does after a key.
enum class Next { LoopEntry, StepSix, AfterPick, WaitKey, OtherDesign };

Next dispatch(App& app, int key)
{
    LoopState& loop = app.loop;
    const std::string raw = app.ui.keyText;
    if ((key == Key::Up || key == Key::Down) && app.options.currentProfile == 1) {
        loop.currentScale = key == Key::Up ? loop.currentScale * 1.1f : loop.currentScale / 1.1f;
        loop.menuRedrawRequested = true;
        redrawMainScreen(app);
        flushKeys(app);
        return Next::StepSix;
    }
    if (key == Key::Left || key == Key::Right) {
        // The pick has just shown or closed the menu for the element's place;
        // showing it again at the loop entry would cover the element.
        pickElement(app, key);
        return Next::AfterPick;
    }
    if (key == Key::F10 && app.screen.hiRes) {
        if (app.ui.printScreenHook)
            app.ui.printScreenHook(app);
        else
            notAvailable(app, "Print Screen");
        return Next::WaitKey;
    }
    if (key == Key::F5 && app.screen.colour) {
        notAvailable(app, "Change Colors");
        return Next::WaitKey;
    }

    app.ui.currentCommand = key;
    loop.lastKey = key;
    if (isCommandLetter(key) && isMenuFirstKey(key) && app.ui.popupLevel == 0)
        showMenu(app);
    switch (key) {
    case 'z':
        closeTwoPopups(app);
        optimise(app, raw == "Z" ? EndBeep::On : EndBeep::Off);
        // The search's own analyses filled the other pattern bank with trial
        // designs; analyse the best design again so that the sketches and
        // figures are its own.  The search has just re-tuned the match.
        clearValidFlags(app);
        loop.recomputeNeeded = true;
        loop.skipMatchAdjust = true;
        return Next::LoopEntry;
    case 'u': undo(app, raw == "U" ? HistoryJump::ToEnd : HistoryJump::OneStep); return Next::LoopEntry;
    case 'r': redo(app, raw == "R" ? HistoryJump::ToEnd : HistoryJump::OneStep); return Next::LoopEntry;
    case 'v': saveDesignDialog(app); return Next::LoopEntry;
    case 'm': matchDialog(app); return Next::LoopEntry;
    case 'n': notesCommand(app); return app.loop.notesEditor ? Next::LoopEntry : Next::WaitKey;
    case 't': tradeoffsDialog(app); return Next::LoopEntry;
    case 'g': groundDialog(app); return Next::LoopEntry;
    case 'a':
        writeOutputFile(app);
        return Next::OtherDesign;
    case 'q':
        writeOutputFile(app);
        exitProgram(app);
    case 'h': notAvailable(app, "Graph"); return Next::WaitKey;
    case 'e': notAvailable(app, "Elements"); return Next::WaitKey;
    case 'o': notAvailable(app, "Options"); return Next::WaitKey;
    case 'p': notAvailable(app, "Plot"); return Next::WaitKey;
    case 's': notAvailable(app, "Scale"); return Next::WaitKey;
    case 'b': notAvailable(app, "Bracket"); return Next::WaitKey;
    case 'f': notAvailable(app, "Frequency"); return Next::WaitKey;
    case Key::Enter:
    case Key::Space: return Next::LoopEntry;
    case Key::Esc:
        closeTwoPopups(app);
        return Next::WaitKey;
    default:
        helpBox(app);
        return Next::LoopEntry;
    }
}

LoopExit commandLoop(App& app)
{
    Next next = Next::LoopEntry;
    for (;;) {
        int key = 0;
        if (next == Next::LoopEntry)
            key = loopEntry(app, EntryStep::Recompute);
        else if (next == Next::StepSix)
            key = loopEntry(app, EntryStep::Menu);
        else if (next == Next::AfterPick)
            key = loopEntry(app, EntryStep::Status);
        if (key == 0) {
            app.platform.present();
            key = readKeyBlocking(app);
        }
        next = dispatch(app, key);
        if (next == Next::OtherDesign)
            return LoopExit::OtherDesign;
    }
}

} // namespace

void showMenu(App& app)
{
    drawMenuBox(app, kLeftMenu, std::size(kLeftMenu), 3);
    drawMenuBox(app, kRightMenu, std::size(kRightMenu), 65);
    app.display().resetClip();
}

void redrawMainScreen(App& app)
{
    Display& d = app.display();
    LoopState& loop = app.loop;
    loop.elevationSketch = app.options.analysisPlane == 0 && app.design.ground.mode == GroundMode::Height;
    const bool twoPages = app.screen.hiRes && d.pageCount() > 1;
    const int hidden = twoPages ? 1 - d.showPage() : d.showPage();
    d.setDrawPage(hidden);
    d.resetClip();
    if (loop.fullRedrawRequested) {
        d.clearScreen();
    } else {
        d.setClip(PixelRect{0, 0, app.screen.maxX, app.screen.workAreaBottom});
        d.clearClip(0);
        d.resetClip();
    }
    drawSketches(app);
    drawAntenna(app);
    drawResults(app);
    d.resetClip();
    // The hidden page holds an older status line: draw it again there.
    redrawStatus(app);
    writeAnalysisCount(app);
    loop.firstRedrawAfterEntry = false;
    if (loop.menuRedrawRequested) {
        loop.menuRedrawRequested = false;
        app.ui.popupLevel = 0;
        showMenu(app);
    }
    if (twoPages) {
        if (loop.fullRedrawRequested && app.screen.colour) {
            int table[16];
            for (int i = 0; i < 16; ++i)
                table[i] = app.palettes.table[1][static_cast<std::size_t>(i)];
            d.setPaletteAll(table);
        }
        d.setShowPage(hidden);
    }
    loop.displayPage = static_cast<std::int16_t>(hidden);
    loop.fullRedrawRequested = false;
    app.platform.present();
}

void refreshResponses(App& app)
{
    auto& r = app.analysis.responses.response;
    if (app.design.band.bandMode()) {
        if (!r[kFrequencyLow].valid)
            analyseLow(app);
        if (!r[kFrequencyHigh].valid)
            analyseHigh(app);
        if (!r[kFrequencyMatch].valid && !app.design.dualDriven && app.match.type == MatchType::Transformer)
            analyseMatchImpedance(app);
    }
    if (r[kFrequencyMid].valid) {
        restoreSnapshotCurrents(app);
    } else {
        analyseMid(app);
        if (!app.analysis.optimiseAll)
            matchFromMid(app);
    }
    computeSwr(app);
    redrawMainScreen(app);
    clearValidFlags(app);
}

void runMainSequence(App& app)
{
    for (;;) {
        resetWorkingState(app);
        const BrowseResult chosen = browseFile(app, app.commandLine, app.loop.designExtension, "Yagi");
        if (chosen.name.empty())
            exitProgram(app);

        Display& d = app.display();
        app.platform.enterMode(static_cast<VideoMode>(app.screen.mode));
        d.setDrawPage(0);
        d.setShowPage(0);
        if (app.screen.colour) {
            int table[16];
            for (int i = 0; i < 16; ++i)
                table[i] = app.palettes.table[1][static_cast<std::size_t>(i)];
            d.setPaletteAll(table);
        }

        app.loop.designPath = chosen.dir + chosen.name;
        loadDesignFile(app, Platform::resolvePath(app.loop.designPath + app.loop.designExtension));
        prepareAnalysis(app);
        setUpAntennaView(app);
        resetFixedMarks(app);

        commandLoop(app);
        // Antenna: the browser opens again in the current directory.
        app.commandLine = Platform::currentDirectory();
    }
}

} // namespace qv
