// The Dual Driven-Element Options dialog: two yes/no choices that steer the
// optimiser for a design with two driven elements, on the choice-list
// widget.  The item last visited is remembered for the next opening.

#include "screens/dual_driven_dialog.h"

#include "app/app.h"
#include "ui/choice_list.h"
#include "ui/popup.h"

namespace qv {

namespace {

constexpr int kFirstRow = 13;
constexpr int kLeft = 20;

// "Yes" is the first choice of each item, the option's 1.
std::int16_t choiceOf(std::int16_t option) {
    return static_cast<std::int16_t>(option != 0 ? 0 : 1);
}
std::int16_t optionOf(std::int16_t choice) {
    return static_cast<std::int16_t>(choice == 0 ? 1 : 0);
}

} // namespace

void openDualDrivenOptions(App& app) {
    DualDrivenOptions& options = app.dualOptions;
    openPopup(app, 11, 4, kLeft, 42);
    if (app.screen.colour) app.display().setColour(14);
    app.display().writeText(Cell{11, 27}, "Dual Driven-Element Options");

    std::int16_t& remembered = app.loop.dialogCursor[static_cast<std::size_t>(DialogId::Dual)];
    ChoiceList list;
    list.itemCount = 2;
    list.items[1] = {"Variable D.E. Spacing     ( ) Yes   ( ) No", choiceOf(options.variableSpacing)};
    list.items[2] = {"Optimize Phasing-Line Z   ( ) Yes   ( ) No", choiceOf(options.optimisePhasingZ)};
    list.firstRow = kFirstRow;
    list.leftColumn = kLeft;
    list.currentItem = remembered;
    list.keyHelp = "\x1B\x18\x19\x1A Esc";
    editChoices(app, list);
    remembered = list.currentItem;
    closePopup(app);
    options.variableSpacing = optionOf(list.items[1].selected);
    options.optimisePhasingZ = optionOf(list.items[2].selected);
}

} // namespace qv
