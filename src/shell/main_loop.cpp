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

#include "shell/main_loop.h"

#include "analysis/analysis.h"
#include "analysis/snapshot.h"
#include "app/app.h"
#include "base/errors.h"
#include "base/tokens.h"
#include "design/design_file.h"
#include "design/fixed_marks.h"
#include "optimiser/merit.h"
#include "optimiser/recompute.h"
#include "optimiser/search.h"
#include "screens/browser.h"
#include "screens/ground_dialog.h"
#include "screens/main_screen.h"
#include "screens/match_dialog.h"
#include "screens/results_panel.h"
#include "screens/save_dialog.h"
#include "screens/tradeoffs_dialog.h"
#include "shell/history.h"
#include "shell/startup.h"
#include "ui/keys.h"
#include "ui/popup.h"

#include <string>

namespace qv {

namespace {

// What ends one run of the command loop.
enum class LoopExit { OtherDesign };

void resetWorkingState(App& app) {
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

void notAvailable(App& app, const char* command) {
    showStatus(app, std::string(command) + " not available yet", 13);
}

// The Notes command: the title (line 0) is edited together with the notes.
void notesCommand(App& app) {
    if (!app.loop.notesEditor) {
        notAvailable(app, "Notes");
        return;
    }
    openPopup(app, 5, 16, 15, 52);
    showStatus(app, "\x18\x19\x1b\x1a ^\x1b^ Home End PgUp PgDn  Esc", 5);
    std::array<std::string, 16> lines{};
    std::string title = app.design.title;
    if (title.size() < 52) title = std::string((52 - title.size()) / 2, ' ') + title;
    lines[0] = title;
    for (int i = 1; i <= kMaxNotes; ++i)
        lines[static_cast<std::size_t>(i)] = app.design.notes[static_cast<std::size_t>(i)];
    app.loop.notesEditor(app, lines, 52);
    app.design.title = trimBlanks(lines[0]);
    std::int16_t count = 0;
    for (int i = 1; i <= kMaxNotes; ++i) {
        app.design.notes[static_cast<std::size_t>(i)] = lines[static_cast<std::size_t>(i)];
        if (!lines[static_cast<std::size_t>(i)].empty()) count = static_cast<std::int16_t>(i);
    }
    app.design.noteCount = count;
    closePopup(app);
}

// Where a pass through the loop entry starts: with the recomputation of what
// the last command invalidated, with the menu, or with the status line only.
enum class EntryStep { Recompute, Menu, Status };

// The loop entry: recomputes what the last command invalidated (responses,
// match re-tuning, merit, history), shows the menu and the status line;
// returns the key to run next (0 when none is pending).
int loopEntry(App& app, EntryStep from) {
    LoopState& loop = app.loop;
    if (from == EntryStep::Recompute) {
        loop.previousMatch = app.design.band.match;
        if (loop.recomputeNeeded) {
            loop.recomputeNeeded = false;
            closeTwoPopups(app);
            showStatus(app, "Computing Response", 13);
            loop.firstRedrawAfterEntry = true;
            refreshResponses(app);
            if (loop.skipMatchAdjust)
                evaluateMeritAndSave(app);
            else
                retuneMatchAndEvaluate(app, MatchMessage::Shown);
            loop.skipMatchAdjust = false;
        }
        if (loop.historyResetNeeded) historyReset(app);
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
    if (app.ui.pendingCommand.size() != 1) showStatus(app, app.design.title, 12);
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

bool isMenuFirstKey(int key) {
    switch (key) {
    case 'a':
    case 'h':
    case 'q':
    case 'p':
    case 'z':
    case Key::Esc:
    case 'r':
    case 'u':
        return false;
    default:
        return true;
    }
}

// Quit and Antenna write "OUT.YAG" first.  When it cannot be written (a
// folder of that name, a full disk, a read-only file or folder, a design no
// file can hold) the reason is shown and the program stays on the main
// screen, so that the work is not lost: the user can save it elsewhere.
bool outputFileWritten(App& app) {
    try {
        writeOutputFile(app);
        return true;
    } catch (const QvError& error) {
        showFailure(app, "OUT.YAG not saved", error);
        return false;
    }
}

// What the key loop does after a key.
enum class Next { LoopEntry, MenuAndStatus, StatusOnly, WaitKey, OtherDesign };

Next dispatch(App& app, int key) {
    LoopState& loop = app.loop;
    const std::string raw = app.ui.keyText;
    if ((key == Key::Up || key == Key::Down) && app.options.currentProfile == CurrentProfile::On) {
        loop.currentScale = key == Key::Up ? loop.currentScale * 1.1f : loop.currentScale / 1.1f;
        loop.menuRedrawRequested = true;
        redrawMainScreen(app);
        flushKeys(app);
        return Next::MenuAndStatus;
    }
    if (key == Key::Left || key == Key::Right) {
        // The pick has just shown or closed the menu for the element's place;
        // showing it again at the loop entry would cover the element.
        pickElement(app, key);
        return Next::StatusOnly;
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
    if (isCommandLetter(key) && isMenuFirstKey(key) && app.ui.popupLevel == 0) showMenu(app);
    switch (key) {
    case 'z':
        closeTwoPopups(app);
        optimise(app, app.search, raw == "Z" ? EndBeep::On : EndBeep::Off);
        loop.designChanged = true;
        // The search's own analyses filled the other pattern bank with trial
        // designs; analyse the best design again so that the sketches and
        // figures are its own.  The search has just re-tuned the match.
        clearValidFlags(app);
        loop.recomputeNeeded = true;
        loop.skipMatchAdjust = true;
        return Next::LoopEntry;
    case 'u':
        undo(app, raw == "U" ? HistoryJump::ToEnd : HistoryJump::OneStep);
        return Next::LoopEntry;
    case 'r':
        redo(app, raw == "R" ? HistoryJump::ToEnd : HistoryJump::OneStep);
        return Next::LoopEntry;
    case 'v':
        saveDesignDialog(app);
        return Next::LoopEntry;
    case 'm':
        matchDialog(app);
        return Next::LoopEntry;
    case 'n':
        notesCommand(app);
        return app.loop.notesEditor ? Next::LoopEntry : Next::WaitKey;
    case 't':
        tradeoffsDialog(app);
        return Next::LoopEntry;
    case 'g':
        groundDialog(app);
        return Next::LoopEntry;
    case 'a':
        if (!outputFileWritten(app)) return Next::WaitKey;
        return Next::OtherDesign;
    case 'q':
        if (!outputFileWritten(app)) return Next::WaitKey;
        exitProgram(app);
    case 'h':
        notAvailable(app, "Graph");
        return Next::WaitKey;
    case 'e':
        notAvailable(app, "Elements");
        return Next::WaitKey;
    case 'o':
        notAvailable(app, "Options");
        return Next::WaitKey;
    case 'p':
        notAvailable(app, "Plot");
        return Next::WaitKey;
    case 's':
        notAvailable(app, "Scale");
        return Next::WaitKey;
    case 'b':
        notAvailable(app, "Bracket");
        return Next::WaitKey;
    case 'f':
        notAvailable(app, "Frequency");
        return Next::WaitKey;
    case Key::Enter:
    case Key::Space:
        return Next::LoopEntry;
    case Key::Esc:
        closeTwoPopups(app);
        return Next::WaitKey;
    default:
        helpBox(app);
        return Next::LoopEntry;
    }
}

LoopExit commandLoop(App& app) {
    Next next = Next::LoopEntry;
    for (;;) {
        int key = 0;
        if (next == Next::LoopEntry)
            key = loopEntry(app, EntryStep::Recompute);
        else if (next == Next::MenuAndStatus)
            key = loopEntry(app, EntryStep::Menu);
        else if (next == Next::StatusOnly)
            key = loopEntry(app, EntryStep::Status);
        if (key == 0) {
            app.platform.present();
            key = readKeyBlocking(app);
        }
        next = dispatch(app, key);
        if (next == Next::OtherDesign) return LoopExit::OtherDesign;
    }
}

} // namespace

void refreshResponses(App& app) {
    analyseInvalidResponses(app);
    redrawMainScreen(app);
    clearValidFlags(app);
}

void runMainSequence(App& app) {
    for (;;) {
        resetWorkingState(app);
        const BrowseResult chosen = browseFile(app, app.commandLine, app.loop.designExtension, "Yagi");
        if (!chosen.chosen) exitProgram(app);
        // A file that vanished since the listing (or cannot be read) is not
        // the end of the program: the browser shows its folder again and says so.
        const std::string path = Platform::resolvePath(chosen.dir + chosen.name + app.loop.designExtension);
        std::string text;
        try {
            text = Platform::readFile(path);
        } catch (const QvError& error) {
            std::string reason = error.detail();
            if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
            app.loop.browser.notice = "Cannot read " + chosen.name + app.loop.designExtension + ": " + reason;
            beep(app);
            app.commandLine = chosen.dir.empty() ? Platform::currentDirectory() : chosen.dir;
            continue;
        }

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
        loadDesignText(app, text);
        prepareAnalysis(app);
        app.loop.view = antennaViewFor(app.screen, app.design);
        resetFixedMarks(app.fixedMarks, app.design);

        commandLoop(app);
        // Antenna: the browser opens again in the current directory.
        app.commandLine = Platform::currentDirectory();
    }
}

} // namespace qv
