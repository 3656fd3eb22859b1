// The choice-list widget: its keys, and the widget on the screen.

#include "ui/choice_list.h"

#include "base/index.h"

#include "app/app.h"
#include "base/errors.h"
#include "ui/characters.h"
#include "ui/keys.h"
#include "ui/popup.h"

#include <algorithm>

namespace qv {

namespace {

// 0-based offsets of the "(" of every "( )" in an item text.
int choiceOffset(const std::string& text, int choice) {
    // Starting at -1 makes the first match number 0, and the && chain advances the count only on a
    // full "( )". In "Mode ( ) A ( ) B" choice 0 gives 5, choice 1 gives 11 and choice 2 gives -1.
    int found = -1;
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] == '(' && text[i + 1] == ' ' && text[i + 2] == ')' && ++found == choice) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Items count from 1. The item count is checked against the array size too, so a list that has not
// been through startChoices cannot index past its end.
void requireItem(const ChoiceList& list, int item) {
    if (item < 1 || item > list.itemCount || list.itemCount > kMaxChoiceItems) {
        raiseError(ErrorCondition::Internal, "choice item out of range");
    }
}

} // namespace

// Asks for choice 0, 1, 2 and so on until the search fails, so a text without "( )" counts 0.
int choiceCount(const ChoiceItem& item) {
    int n = 0;
    while (choiceOffset(item.text, n) >= 0)
        ++n;
    return n;
}

// An absent choice gives column 0, which the drawing code takes as nothing to draw. With
// leftColumn 10 and an offset of 5 the "(" is in column 15.
int choiceColumn(const ChoiceList& list, int item, int choice) {
    requireItem(list, item);
    const int offset = choiceOffset(list.items[at(item)].text, choice);
    return offset < 0 ? 0 : list.leftColumn + offset;
}

// For an item without choices this is -2, which writeChoiceText ignores.
int markerColumn(const ChoiceList& list, int item) {
    return choiceColumn(list, item, 0) - 2;
}

// The count is clamped first because the later checks and the loop rely on it. An empty list still
// gets current item 1, so callers must test the count before using it.
void startChoices(ChoiceList& list) {
    list.itemCount = static_cast<std::int16_t>(std::clamp<int>(list.itemCount, 0, kMaxChoiceItems));
    if (list.currentItem < 1 || list.currentItem > list.itemCount) list.currentItem = 1;
    for (int i = 1; i <= list.itemCount; ++i) {
        ChoiceItem& item = list.items[at(i)];
        const int n = choiceCount(item);
        if (item.selected < 0 || item.selected >= n) item.selected = 0;
    }
}

// Changes only the list and draws nothing; the result tells editChoices which cells to repaint.
ChoiceKeyResult choiceKey(ChoiceList& list, int key) {
    ChoiceKeyResult out;
    const int n = list.itemCount;
    out.previousItem = list.currentItem;
    // Tested before the empty-list check, so that Esc leaves an empty list too.
    if (key == Key::Esc) {
        out.action = ChoiceAction::Leave;
        return out;
    }
    if (n < 1) return out;
    int item = list.currentItem;
    switch (key) {
    case Key::Up:
        item = item == 1 ? n : item - 1;
        break;
    case Key::Down:
        item = item == n ? 1 : item + 1;
        break;
    case Key::PgUp:
        // With 7 items the step is 3: from item 6 PgUp goes to 3, then 1, then wraps to 7.
        item = item == 1 ? n : std::max(1, item - n / 2);
        break;
    case Key::PgDn:
        item = item == n ? 1 : std::min(n, item + n / 2);
        break;
    case Key::Left:
    case Key::Right: {
        ChoiceItem& chosen = list.items[at(item)];
        const int count = choiceCount(chosen);
        // Without choices the remainders below would divide by zero.
        if (count < 1) return out;
        out.previousChoice = chosen.selected;
        // Adding count - 1 steps back without going negative: with 3 choices, Left from 0 gives 2.
        chosen.selected = static_cast<std::int16_t>(key == Key::Left ? (chosen.selected + count - 1) % count
                                                                     : (chosen.selected + 1) % count);
        out.action = ChoiceAction::ChangedItem;
        return out;
    }
    default:
        return out;
    }
    list.currentItem = static_cast<std::int16_t>(item);
    out.action = ChoiceAction::MovedItem;
    return out;
}

namespace {

constexpr int kTextColour = 9;
constexpr int kMarkColour = 6;

void writeChoiceText(App& app, int row, int column, std::string_view text, int colour) {
    if (column < 1) return;
    if (app.screen.colour) app.display().setColour(colour);
    app.display().writeText(Cell{row, column}, text);
}

int itemRow(const ChoiceList& list, int item) {
    return list.firstRow + item - 1;
}

// The "*" (or a blank) in the cell after the "(" of a choice.
void drawSelection(App& app, const ChoiceList& list, int item, int choice, std::string_view mark) {
    // The mark goes to the screen only; the item text keeps its "( )", which later searches need.
    const int column = choiceColumn(list, item, choice);
    if (column > 0) writeChoiceText(app, itemRow(list, item), column + 1, mark, kMarkColour);
}

} // namespace

void editChoices(App& app, ChoiceList& list) {
    startChoices(list);
    const int n = list.itemCount;
    for (int i = 1; i <= n; ++i) {
        const ChoiceItem& item = list.items[at(i)];
        // The text goes first, since it would overwrite the "*".
        writeChoiceText(app, itemRow(list, i), list.leftColumn, item.text, kTextColour);
        drawSelection(app, list, i, item.selected, "*");
    }
    showStatus(app, list.keyHelp, 5);
    if (n < 1) return;
    for (;;) {
        // Drawn on every pass, so a move only has to blank the old marker.
        if (n > 1) {
            writeChoiceText(app, itemRow(list, list.currentItem), markerColumn(list, list.currentItem),
                            kMarker, kMarkColour);
        }
        const ChoiceKeyResult r = choiceKey(list, waitKey(app));
        switch (r.action) {
        case ChoiceAction::MovedItem:
            writeChoiceText(app, itemRow(list, r.previousItem), markerColumn(list, r.previousItem), " ",
                            kTextColour);
            break;
        case ChoiceAction::ChangedItem:
            // Blanking comes first: with a single choice both calls hit the same cell, and the "*"
            // must remain.
            drawSelection(app, list, list.currentItem, r.previousChoice, " ");
            drawSelection(app, list, list.currentItem, list.items[at(list.currentItem)].selected, "*");
            break;
        case ChoiceAction::Leave:
            if (n > 1) {
                writeChoiceText(app, itemRow(list, list.currentItem), markerColumn(list, list.currentItem),
                                " ", kTextColour);
            }
            return;
        case ChoiceAction::Ignored:
            break;
        }
    }
}

} // namespace qv
