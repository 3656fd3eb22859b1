// The one-line text input of the dialogs: typed characters at the cursor with
// a block cursor after them, Backspace, Enter and Esc.

#include "ui/input_line.h"

#include "app/app.h"
#include "ui/characters.h"
#include "ui/keys.h"

namespace qv {

// Each drawing position is worked out from start and the length of out.text, so the text and the
// block stay in step. Text typed before Esc is still returned, with cancelled set.
InputLineResult inputLine(App& app, int maxLength, HotKeys hotKeys) {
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
        // Only the first key can switch commands; later letters are text. The running command's
        // own key, and any first key under 'v', goes on to the tests below.
        if (first && hotKeys == HotKeys::On && app.ui.currentCommand != 'v' && app.ui.keyLower.size() == 1 &&
            kHotKeys.find(app.ui.keyLower[0]) != std::string_view::npos && key != app.ui.currentCommand) {
            // Another menu command: it runs once this input is left.
            keepAsPendingCommand(app);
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
                // The block's cell follows from the text length, so it is blanked before the text
                // shrinks: with "12" from column 5 the cell at 7 is cleared, then the block covers
                // the "2" at 6.
                drawCursor(" ");
                out.text.pop_back();
                drawCursor(kFullBlock);
            }
            continue;
        }
        // Codes from 1000 are extended keys and add no text.
        if (key >= 32 && key <= 999 && static_cast<int>(out.text.size()) < maxLength &&
            app.ui.keyText.size() == 1) {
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

} // namespace qv
