// Typed file names: splitting, the one-line input and the case-insensitive
// file look-up.

#include "design/file_names.h"
#include "base/tokens.h"

#include "platform/platform.h"
#include "shell/app.h"
#include "shell/keys.h"
#include "base/tables.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qv {

namespace {


} // namespace

InputLineResult inputLine(App& app, int maxLength, HotKeys hotKeys)
{
    Display& d = app.display();
    const Cell start = d.cursor();
    const int savedColour = d.colour();
    const int textColour = app.screen.colour ? 9 : savedColour;
    InputLineResult out;
    auto drawCursor = [&](std::string_view glyph) {
        d.setColour(app.screen.colour ? 15 : savedColour);
        d.writeText(Cell{start.row, start.col + static_cast<int>(out.text.size())}, glyph);
        d.setColour(textColour);
    };
    drawCursor(kFullBlock);
    bool first = true;
    for (;;) {
        const int key = readKeyBlocking(app);
        if (first && hotKeys == HotKeys::On && app.ui.currentCommand != 'v' && app.ui.keyLower.size() == 1 &&
            kHotKeys.find(app.ui.keyLower[0]) != std::string_view::npos && key != app.ui.currentCommand) {
            // Another menu command: it runs once this input is left.
            app.ui.pendingCommand = app.ui.keyLower;
            drawCursor(" ");
            out.cancelled = true;
            break;
        }
        first = false;
        if (key == Key::Esc || key == Key::Enter) {
            out.cancelled = key == Key::Esc;
            drawCursor(" ");
            break;
        }
        if (key == Key::Backspace) {
            if (!out.text.empty()) {
                drawCursor(" ");
                out.text.pop_back();
                drawCursor(kFullBlock);
            }
            continue;
        }
        if (key >= 32 && key <= 999 && static_cast<int>(out.text.size()) < maxLength && app.ui.keyText.size() == 1) {
            d.setColour(textColour);
            d.writeText(Cell{start.row, start.col + static_cast<int>(out.text.size())}, app.ui.keyText);
            out.text += app.ui.keyText;
            drawCursor(kFullBlock);
        }
    }
    d.setCursor(Cell{start.row, start.col + static_cast<int>(out.text.size())});
    d.setColour(savedColour);
    return out;
}

SplitName splitName(const std::string& text)
{
    SplitName out;
    std::string t = upperCase(trimBlanks(text));
    if (t.find_first_of("*?") != std::string::npos)
        t.clear();
    // Everything after the first blank is the argument, kept whole.
    const auto blank = t.find(' ');
    if (blank != std::string::npos) {
        out.arg = trimBlanks(t.substr(blank));
        t.erase(blank);
    }
    const auto separator = t.find_last_of(":\\/");
    if (separator != std::string::npos) {
        out.dir = t.substr(0, separator + 1);
        t.erase(0, separator + 1);
    }
    const auto dot = t.rfind('.');
    if (dot != std::string::npos) {
        out.ext = t.substr(dot);
        t.erase(dot);
    }
    out.name = t;
    return out;
}

} // namespace qv
