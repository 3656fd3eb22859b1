#pragma once
// The multiple-choice form of the Options and dual-driven dialogs: items of
// "( )" choices, one selected per item, the keys that move between items
// and choices, and the widget that runs them on the screen.

#include <array>
#include <cstdint>
#include <string>

namespace qv {

struct App;

inline constexpr int kMaxChoiceItems = 16;

struct ChoiceItem {
    std::string text;          // a label, then two to six choices, each "( )" and its name
    std::int16_t selected = 0; // 0-based
};

struct ChoiceList {
    std::int16_t itemCount = 0;
    std::array<ChoiceItem, kMaxChoiceItems + 1> items{}; // 1..itemCount
    std::int16_t firstRow = 1;
    std::int16_t leftColumn = 1;
    std::int16_t currentItem = 1; // remembered between openings
    std::string keyHelp;
};

// How many "( )" choices an item has, the screen column of the "(" of a
// choice (0-based), and the column of the item's marker (two left of the first "(").
int choiceCount(const ChoiceItem& item);
int choiceColumn(const ChoiceList& list, int item, int choice);
int markerColumn(const ChoiceList& list, int item);

// Brings the remembered item and every selection into range before the list is shown.
void startChoices(ChoiceList& list);

enum class ChoiceAction : std::int16_t {
    Ignored,     // nothing to redraw
    MovedItem,   // blank the marker of `previousItem`, draw it at currentItem
    ChangedItem, // blank the "*" of `previousChoice`, draw it at the new selection
    Leave,       // Esc: the current item is remembered; the selections are final
};

struct ChoiceKeyResult {
    ChoiceAction action = ChoiceAction::Ignored;
    int previousItem = 0;
    int previousChoice = 0;
};

// One key of the choice-list widget (key codes: lower-cased characters, 1000
// + scan code for cursor keys).  Up and Down wrap around; PgUp and PgDn move
// by half the items, stopping at the first or last item, and wrap only from
// there; Left and Right step the current item's choice, wrapping around.
ChoiceKeyResult choiceKey(ChoiceList& list, int key);

// The choice-list widget: prints every item with a "*" in its selected
// "( )", shows the key help on the status line and runs the keys with the
// marker "»" on the current item (none for a single item) until Esc, or a
// key that the key reader turns into Esc, leaves it.  The selections and the
// current item are then the list's.
void editChoices(App& app, ChoiceList& list);

} // namespace qv
