// The Dual Driven-Element Options dialog: two yes/no choices that steer the
// optimiser for a design with two driven elements.  Up and Down pick the
// item, Left and Right its choice; Esc (or a command key) leaves.  The item
// last visited is remembered for the next opening.

#include "screens/dual_driven_dialog.h"

#include "app/app.h"
#include "ui/keys.h"
#include "ui/popup.h"

#include <algorithm>
#include <array>
#include <string>

namespace qv {

namespace {

constexpr int kFirstRow = 13;
constexpr int kLeft = 20;
constexpr int kItems = 2;

struct ChoiceItem {
    std::string text;
    int selected = 0;
};

// Column of the n-th "(" (0-based) of an item text, 0-based within the text.
int choiceOffset(const std::string& text, int n) {
    int found = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(' && ++found == n) return static_cast<int>(i);
    }
    return -1;
}

int choiceCount(const std::string& text) {
    int count = 0;
    for (char c : text)
        count += c == '(' ? 1 : 0;
    return count;
}

void writeIn(App& app, Cell at, std::string_view text, int colour) {
    if (app.screen.colour) app.display().setColour(colour);
    app.display().writeText(at, text);
}

void drawStar(App& app, int item, const ChoiceItem& c, std::string_view mark) {
    const int offset = choiceOffset(c.text, c.selected);
    if (offset >= 0) writeIn(app, Cell{kFirstRow + item - 1, kLeft + offset + 1}, mark, 6);
}

int markerColumn(const ChoiceItem& c) {
    return kLeft + choiceOffset(c.text, 0) - 2;
}

} // namespace

void openDualDrivenOptions(App& app) {
    DualDrivenOptions& options = app.dualOptions;
    openPopup(app, 11, 4, kLeft, 42);
    writeIn(app, Cell{11, 27}, "Dual Driven-Element Options", app.screen.colour ? 14 : 7);

    std::array<ChoiceItem, kItems + 1> items{};
    items[1] = {"Variable D.E. Spacing     ( ) Yes   ( ) No", 1 - options.variableSpacing};
    items[2] = {"Optimize Phasing-Line Z   ( ) Yes   ( ) No", 1 - options.optimisePhasingZ};
    for (int i = 1; i <= kItems; ++i) {
        writeIn(app, Cell{kFirstRow + i - 1, kLeft}, items[static_cast<std::size_t>(i)].text, 9);
        drawStar(app, i, items[static_cast<std::size_t>(i)], "*");
    }
    showStatus(app, "\x1B\x18\x19\x1A Esc", 5);

    std::int16_t& remembered = app.loop.dialogCursor[static_cast<std::size_t>(DialogId::Dual)];
    int current = remembered >= 1 && remembered <= kItems ? remembered : 1;
    for (;;) {
        ChoiceItem& item = items[static_cast<std::size_t>(current)];
        const Cell marker{kFirstRow + current - 1, markerColumn(item)};
        writeIn(app, marker, "\xAF", 6);
        const KeyCode key = waitKey(app);
        if (key == Key::Esc) break;
        if (key == Key::Up || key == Key::Down || key == Key::PgUp || key == Key::PgDn) {
            writeIn(app, marker, " ", 9);
            if (key == Key::Up) current = current == 1 ? kItems : current - 1;
            if (key == Key::Down) current = current == kItems ? 1 : current + 1;
            if (key == Key::PgUp) current = current == 1 ? kItems : std::max(1, current - kItems / 2);
            if (key == Key::PgDn) current = current == kItems ? 1 : std::min(kItems, current + kItems / 2);
        } else if (key == Key::Left || key == Key::Right) {
            const int n = choiceCount(item.text);
            drawStar(app, current, item, " ");
            item.selected = key == Key::Left ? (item.selected + n - 1) % n : (item.selected + 1) % n;
            drawStar(app, current, item, "*");
        }
    }
    remembered = static_cast<std::int16_t>(current);
    closePopup(app);
    options.variableSpacing = static_cast<std::int16_t>(1 - items[1].selected);
    options.optimisePhasingZ = static_cast<std::int16_t>(1 - items[2].selected);
}

} // namespace qv
