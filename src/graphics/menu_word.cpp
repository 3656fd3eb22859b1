/*
 * Prints one menu word at the cursor and marks its command letter on top of it, by a method chosen
 * from the screen mode. The word goes first because the mark either overwrites the letter or works
 * on its pixels. Calls chain: the cursor one call leaves is where the next one starts.
 */
#include "graphics/menu_word.h"

#include "graphics/screen_geometry.h"
#include "platform/platform.h"

namespace qv {

void printMenuWord(Display& d, const ScreenGeometry& screen, std::string_view word, int letterPosition,
                   int leftColumn) {
    const Cell start = d.cursor();
    const Cell letter{start.row, start.col + letterPosition - 1};
    const int mode = screen.mode;
    if (mode == 9) {
        d.setColour(9);
        d.writeText(start, word);
        d.setColour(10);
        // letterPosition has to be at least 1, and letterPosition - 1 at most the word's length,
        // since substr throws beyond that.
        d.writeText(letter, word.substr(static_cast<std::size_t>(letterPosition - 1), 1));
        d.setColour(9);
    } else {
        d.setColour(15);
        d.writeText(start, word);
        const int cw = screen.cw();
        const int ch = screen.ch();
        if (mode == 3 || mode == 10) {
            const int y = 14 * letter.row - 2;
            const int x = (letter.col - 1) * cw - (mode == 10 ? 1 : 0);
            // Pixel lines are relative to the box's view: draw in screen pixels.
            const PixelRect view = d.clipRect();
            d.resetClip();
            d.line(Pixel{x, y}, Pixel{x + 8, y}, 15);
            d.setClip(view);
        } else {
            // Mode 2: the letter's cell inverted, one pixel above and left of it.
            const Pixel corner{(letter.col - 1) * cw - 1, (letter.row - 1) * ch - 1};
            const PixelImage cell = d.getImage(PixelRect{corner.x, corner.y, corner.x + 8, corner.y + 8});
            d.putImage(corner, cell, PutMode::Invert);
        }
    }
    // A word ending in a blank keeps the cursor right behind it, so the next word continues the
    // row.
    d.setCursor(Cell{start.row, start.col + static_cast<int>(word.size())});
    if (!word.empty() && word.back() != ' ') d.setCursor(Cell{start.row + 1, leftColumn});
}

} // namespace qv
