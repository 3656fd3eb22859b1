// The field entry widget driven by key scripts on the headless EGA screen.
#include "support/ui_fixture.h"

#include "ui/field_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace qv {
namespace {

using testing::UiHarness;

// The Frequencies dialog's three fields at rows 10..12, column 30.
FieldForm frequencyForm() {
    // Fields count from 1, so slot 0 stays unused, and startField, currentField and changedField
    // use the same numbering. Each picture is 18 characters long and begins at column 30, which is
    // why the tests read it back with substr(29, 18).
    FieldForm form;
    form.fieldCount = 3;
    const char* labels[] = {"Low   ####.### MHz", "Mid   ####.### MHz", "High  ####.### MHz"};
    const float values[] = {14.0f, 14.175f, 14.35f};
    for (int i = 1; i <= 3; ++i) {
        FormField& f = form.fields[static_cast<std::size_t>(i)];
        f.row = static_cast<std::int16_t>(9 + i);
        f.column = 30;
        f.picture = labels[i - 1];
        f.value = values[i - 1];
    }
    return form;
}

// An element-table-like form: rows of position (column 27) and length (column 46).
FieldForm tableForm(int rows, std::array<bool, 101>& marks) {
    FieldForm form;
    // Row r holds the position in field 2r - 1 and the length in field 2r, so row 2 is fields 3
    // and 4. The start fields and expected marks in the table tests rest on this odd and even
    // numbering.
    form.fieldCount = static_cast<std::int16_t>(2 * rows);
    form.columns = 2;
    form.returnOnChange = true;
    // The form works on the caller's array, since the toggle test reads the marks back from it
    // afterwards. The array must therefore outlive the form.
    form.fixedMarks = marks;
    for (int r = 1; r <= rows; ++r) {
        FormField& pos = form.fields[static_cast<std::size_t>(2 * r - 1)];
        // Table row 1 lands on screen row 4. The position's label and spaces take 9 characters, so
        // its digits fill columns 36 to 44; the length's digits fill 46 to 53, which leaves column
        // 45 for the length's marker.
        pos.row = static_cast<std::int16_t>(3 + r);
        pos.column = 27;
        pos.picture = "Dir.     #####.###";
        pos.value = 10.0f * static_cast<float>(r);
        FormField& len = form.fields[static_cast<std::size_t>(2 * r)];
        len.row = pos.row;
        len.column = 46;
        len.picture = "####.###";
        len.value = 100.0f + static_cast<float>(r);
    }
    return form;
}

TEST(FieldForm, DerivedColumnWidthAndLimit) {
    struct Case {
        const char* picture;
        int digitColumn;
        int width;
        float limit;
    };
    // The digit column is the field's column plus the characters before the first #, the width
    // counts the point, and the limit is ten to the number of places before the point. For "Z
    // ##.# ohms" at column 10 that gives 10 + 3 = 13, width 4 and limit 100.
    const Case cases[] = {
        {"Low   ####.### MHz", 16, 8, 10000.0f},
        {"#######", 10, 7, 1e7f},
        {"Gain ### %", 15, 3, 1000.0f},
        {"Z  ##.# ohms", 13, 4, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        FormField f;
        f.column = 10;
        f.picture = c.picture;
        deriveField(f);
        EXPECT_EQ(f.digitColumn, c.digitColumn);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.limit, c.limit);
    }
}

// With OnChange the call returns as soon as Enter stores a changed value, but the move to the next
// field happens first: field 1 is reported as changed while field 2 is current. A further key wait
// would throw, because the script is used up.
TEST(FieldForm, TypingStoresMovesOnAndReturnsOnChange) {
    UiHarness h("12.5{Enter}");
    FieldForm form = frequencyForm();
    editFields(*h.app, form, FormReturn::OnChange);
    EXPECT_FLOAT_EQ(form.fields[1].value, 12.5f);
    EXPECT_EQ(form.changedField, 1);
    EXPECT_EQ(form.currentField, 2);
    EXPECT_FALSE(form.escaped);
    EXPECT_EQ(h.row(10).substr(29, 18), "Low     12.500 MHz");
    EXPECT_EQ(h.row(11).substr(29, 18), "Mid     14.175 MHz");
    EXPECT_NE(h.row(25).find(" Enter Esc"), std::string::npos);
    EXPECT_EQ(h.platform->bellCount(), 0);
}

TEST(FieldForm, TypedValuesAgainstThePicture) {
    struct Case {
        const char* name;
        const char* keys;
        float value;
        int changed;
        int bells;
        int current;
    };
    // Esc stores what has been typed before it closes the form, and a changed field of 0 means
    // that nothing changed. The limit itself is refused: 10000 rings the bell, 9999.9 is taken.
    // "1234.567" fills all 8 places and is stored without a move, so an 8 typed after it begins a
    // new number and the field ends as 8, not as a longer one.
    const Case cases[] = {
        {"at the limit is refused", "10000{Esc}", 14.0f, 0, 1, 1},
        {"below the limit", "9999.9{Esc}", 9999.9f, 1, 0, 1},
        {"the same value changes nothing", "14{Esc}", 14.0f, 0, 0, 1},
        {"backspace with nothing typed", "{Bksp}{Esc}", 14.0f, 0, 0, 1},
        {"backspace takes the last character", "12{Bksp}3{Esc}", 13.0f, 1, 0, 1},
        {"backspace past the start", "5{Bksp}{Bksp}7{Esc}", 7.0f, 1, 0, 1},
        {"minus ignored in a dialog", "-5{Esc}", 5.0f, 1, 0, 1},
        {"letters ignored", "x1y{Esc}", 1.0f, 1, 0, 1},
        {"reading stops at a second point", "1.2.3{Esc}", 1.2f, 1, 0, 1},
        {"a lone point reads as zero", ".{Esc}", 0.0f, 1, 0, 1},
        {"a full field ends the visit in place", "1234.567{Esc}", 1234.567f, 1, 0, 1},
        {"the next key starts a new visit", "1234.5678{Esc}", 8.0f, 1, 0, 1},
        {"Enter wraps from the last field", "{Enter}{Enter}{Enter}{Esc}", 14.0f, 0, 0, 1},
        {"Up wraps from the first field", "{Up}{Esc}", 14.0f, 0, 0, 3},
        {"Space stays", "{Down}{Space}{Esc}", 14.0f, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness h(c.keys);
        FieldForm form = frequencyForm();
        editFields(*h.app, form, FormReturn::OnEscape);
        EXPECT_TRUE(form.escaped);
        // This reads field 1 even where the keys end in field 2 or 3, so the movement cases also
        // show that passing through a field leaves its value alone.
        EXPECT_FLOAT_EQ(form.fields[1].value, c.value);
        EXPECT_EQ(form.changedField, c.changed);
        EXPECT_EQ(h.platform->bellCount(), c.bells);
        EXPECT_EQ(form.currentField, c.current);
    }
}

TEST(FieldForm, ValueTooWideForThePictureShowsTheOverflowForm) {
    UiHarness h("{Esc}");
    FieldForm form = frequencyForm();
    form.fields[2].value = 123456.0f;
    form.fields[3].value = -999.5f;
    editFields(*h.app, form, FormReturn::OnEscape);
    // 123456.000 needs 10 characters where the picture has 8, so it is printed in full behind a
    // percent sign and pushes the unit right, making 21 characters in all. -999.500 fits exactly,
    // with the minus taking one of the 8 places.
    EXPECT_EQ(h.row(11).substr(29, 21), "Mid   %123456.000 MHz");
    EXPECT_EQ(h.row(12).substr(29, 18), "High  -999.500 MHz");
}

TEST(FieldForm, RefusedValueIsShownAgainAndChangesAreKeptOnEsc) {
    UiHarness h("10000{Enter}7{Esc}");
    FieldForm form = frequencyForm();
    editFields(*h.app, form, FormReturn::OnChange);
    EXPECT_TRUE(form.escaped);
    // The refused 10000 is no change, so Enter moves on to field 2 and the form stays open even
    // with OnChange. Esc then stores the 7, so escaped and changedField are both set: a caller
    // can't take an escape to mean that nothing changed.
    EXPECT_EQ(form.changedField, 2);
    EXPECT_FLOAT_EQ(form.fields[2].value, 7.0f);
    EXPECT_EQ(h.row(10).substr(29, 18), "Low     14.000 MHz");
    EXPECT_EQ(h.row(11).substr(29, 18), "Mid      7.000 MHz");
}

TEST(FieldForm, CommandLetterClosesTheDialogWithItsChanges) {
    UiHarness h("5t");
    h.app->ui.currentCommand = 'f';
    FieldForm form = frequencyForm();
    editFields(*h.app, form, FormReturn::OnEscape);
    EXPECT_TRUE(form.escaped);
    EXPECT_FLOAT_EQ(form.fields[1].value, 5.0f);
    // The letter stores the typed 5 and closes the form as Esc would, and is left here as the next
    // command to run.
    EXPECT_EQ(h.app->ui.pendingCommand, "t");
}

TEST(FieldForm, KeyHelpOverrideSkipDrawAndTheSample) {
    {
        UiHarness h("{Esc}");
        // The key help depends on the command in progress: with 'm' it names Space as well, unlike
        // the plain " Enter Esc" line of the typing test.
        h.app->ui.currentCommand = 'm';
        FieldForm form = frequencyForm();
        editFields(*h.app, form, FormReturn::OnChange);
        EXPECT_NE(h.row(25).find(" Space Enter / Esc"), std::string::npos);
    }
    {
        UiHarness h("{Esc}");
        FieldForm form = frequencyForm();
        form.statusOverride = "Own help";
        form.skipDraw = true;
        editFields(*h.app, form, FormReturn::OnChange);
        // Both requests last for one call. The form clears them before it returns, so a caller
        // that edits in a loop must set them again each time.
        EXPECT_TRUE(form.statusOverride.empty());
        EXPECT_FALSE(form.skipDraw);
        // Nothing was drawn but the marker.
        EXPECT_EQ(h.row(10).substr(29, 18), std::string(18, ' '));
        EXPECT_EQ(h.row(25).find("Own help"), std::string::npos);
    }
    {
        UiHarness h("{Esc}");
        FieldForm form = frequencyForm();
        form.statusOverride = "Own help";
        editFields(*h.app, form, FormReturn::OnChange);
        EXPECT_NE(h.row(25).find("Own help"), std::string::npos);
    }
    {
        // The colour selection's sample: fields and marker drawn, no key read.
        UiHarness h("");
        FieldForm form = frequencyForm();
        // The key script is empty and a key wait would throw, so reaching the checks below proves
        // that the sample returns without reading one.
        form.colourSample = true;
        form.startField = 2;
        editFields(*h.app, form, FormReturn::OnEscape);
        // The marker sits in the cell just before the digits, here column 35. It takes two bytes
        // in UTF-8, so 18 screen cells need a substr length of 19.
        EXPECT_EQ(h.row(11).substr(29, 19), "Mid  \u00bb  14.175 MHz");
        EXPECT_EQ(h.row(25), std::string(80, ' '));
    }
}

TEST(FieldForm, TableMovesPagesAndWraps) {
    struct Case {
        const char* name;
        int rows;
        bool pageMode;
        int start;
        const char* keys;
        int current;
        int pageStep;
    };
    // A quarter page is 8 rows, or 16 fields: PgDn from 3 gives 19, and from 20 it would give 36,
    // past field 34, so it stops in the last row of the same column. Leaving the table from its
    // first or last row sets pageStep in page mode and wraps within the form otherwise.
    const Case cases[] = {
        {"PgDn by a quarter", 17, true, 3, "{PgDn}{Esc}", 19, 0},
        {"PgDn past the end to the last row", 17, true, 19, "{PgDn}{Esc}", 33, 0},
        {"PgDn past the end, length column", 17, true, 20, "{PgDn}{Esc}", 34, 0},
        {"PgDn on the last row pages", 17, true, 33, "{PgDn}{Esc}", 1, 1},
        {"Down on the last row pages", 17, true, 34, "{Down}{Esc}", 2, 1},
        {"PgUp by a quarter", 17, true, 19, "{PgUp}{Esc}", 3, 0},
        {"PgUp before the start to the first row", 17, true, 12, "{PgUp}{Esc}", 2, 0},
        {"PgUp on the first row pages", 17, true, 2, "{PgUp}{Esc}", 34, -1},
        {"Up on the first row pages", 17, true, 1, "{Up}{Esc}", 33, -1},
        {"short table PgDn to the last row", 5, false, 3, "{PgDn}{Esc}", 9, 0},
        {"short table PgDn, length column", 5, false, 4, "{PgDn}{Esc}", 10, 0},
        {"short table PgUp to the first row", 5, false, 8, "{PgUp}{Esc}", 2, 0},
        {"short table PgDn on the last row wraps", 5, false, 9, "{PgDn}{Esc}", 1, 0},
        {"Right and Left both cross the row", 5, false, 3, "{Right}{Right}{Left}{Esc}", 4, 0},
        {"Enter goes down a row", 5, false, 3, "{Enter}{Esc}", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness h(c.keys);
        std::array<bool, 101> marks{};
        FieldForm form = tableForm(c.rows, marks);
        form.pageMode = c.pageMode;
        form.startField = static_cast<std::int16_t>(c.start);
        editTableFields(*h.app, form);
        EXPECT_EQ(form.currentField, c.current);
        EXPECT_EQ(form.pageStep, c.pageStep);
        // A page step returns at once, before the script's Esc is read, so that the caller can
        // show the next page. Escaped is therefore true just in the cases that stay on the page.
        EXPECT_EQ(form.escaped, c.pageStep == 0);
    }
}

// The minus is dropped in the length column but the digit after it still counts, so the same keys
// give -5 in field 1 and 5 in field 2.
TEST(FieldForm, TableMinusOnlyInThePositionColumn) {
    for (int start : {1, 2}) {
        SCOPED_TRACE(start);
        UiHarness h("-5{Enter}");
        std::array<bool, 101> marks{};
        FieldForm form = tableForm(3, marks);
        form.startField = static_cast<std::int16_t>(start);
        editTableFields(*h.app, form);
        EXPECT_EQ(form.changedField, start);
        EXPECT_FLOAT_EQ(form.fields[static_cast<std::size_t>(start)].value, start == 1 ? -5.0f : 5.0f);
    }
}

TEST(FieldForm, TableKeysHandedBackToTheTable) {
    struct Case {
        const char* keys;
        KeyCode last;
        int changed;
    };
    // Del and Ins report the current field as changed although no value was typed, while "~" and
    // "d" report 0. The caller tells them apart by lastKey, where the capital D arrives in lower
    // case.
    const Case cases[] = {
        {"{Del}", Key::Del, 5},
        {"{Ins}", Key::Ins, 5},
        {"~", '~', 0},
        {"D", 'd', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        UiHarness h(c.keys);
        std::array<bool, 101> marks{};
        FieldForm form = tableForm(4, marks);
        form.startField = 5;
        editTableFields(*h.app, form);
        EXPECT_EQ(form.lastKey, c.last);
        EXPECT_EQ(form.changedField, c.changed);
        EXPECT_EQ(form.currentField, 5);
        EXPECT_FALSE(form.escaped);
    }
    // After typing, the table keys are not taken: Del is ignored and "d" too.
    UiHarness h("5{Del}d{Esc}");
    std::array<bool, 101> marks{};
    FieldForm form = tableForm(4, marks);
    form.startField = 5;
    editTableFields(*h.app, form);
    // Had Del or "d" been handed back, the call would have returned before Esc and escaped would
    // be false.
    EXPECT_TRUE(form.escaped);
    EXPECT_FLOAT_EQ(form.fields[5].value, 5.0f);
}

TEST(FieldForm, FixedMarksToggleByFieldRowAndColumn) {
    struct Case {
        const char* name;
        const char* keys;
        int start;
        int offset;
        std::vector<int> fixed;
    };
    // x sets or clears both fields of a row, i just the current one. The star goes through the
    // whole mark array up to 100, well beyond the 8 fields of this form, so elements on other
    // pages are fixed too.
    const Case cases[] = {
        {"x fixes the whole element", "x{Esc}", 3, 0, {3, 4}},
        {"x twice frees it again", "xx{Esc}", 4, 0, {}},
        {"i fixes one dimension", "i{Esc}", 4, 0, {4}},
        {"marks follow the page", "i{Esc}", 1, 16, {17}},
        {"star fixes the column", "*{Esc}", 2, 0, {2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26,
                                                   28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52,
                                                   54, 56, 58, 60, 62, 64, 66, 68, 70, 72, 74, 76, 78,
                                                   80, 82, 84, 86, 88, 90, 92, 94, 96, 98, 100}},
        {"typing first makes x a plain key", "5x{Esc}", 3, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness h(c.keys);
        std::array<bool, 101> marks{};
        FieldForm form = tableForm(4, marks);
        // A field's mark is at its number plus this offset: field 1 with offset 16 toggles mark
        // 17.
        form.markOffset = c.offset;
        form.startField = static_cast<std::int16_t>(c.start);
        int headings = 0;
        form.redrawHeadings = [&] { ++headings; };
        editTableFields(*h.app, form);
        std::vector<int> fixed;
        for (int k = 1; k <= 100; ++k)
            if (marks[static_cast<std::size_t>(k)]) fixed.push_back(k);
        EXPECT_EQ(fixed, c.fixed);
        // A toggle must redraw the headings. The one case that toggles nothing is the script
        // starting with 5, where x comes after a digit and is ignored.
        EXPECT_EQ(headings > 0, c.keys[0] != '5');
    }
    // The table's own column toggle takes over "*".
    UiHarness h("*{Esc}");
    std::array<bool, 101> marks{};
    FieldForm form = tableForm(4, marks);
    form.startField = 3;
    std::vector<int> toggled;
    form.toggleColumn = [&](int field) { toggled.push_back(field); };
    editTableFields(*h.app, form);
    EXPECT_EQ(toggled, std::vector<int>{3});
}

// The attributes found in the cells of a text row from column a to b.
std::vector<int> inkIn(Display& d, int row, int a, int b) {
    // A text cell is 8 by 14 pixels, so row 5 covers y from 56 to 69, and both end columns are
    // included. Background pixels (0) are skipped and each colour is listed once, so a range in a
    // single colour gives a list of one.
    std::vector<int> found;
    for (int y = (row - 1) * 14; y < row * 14; ++y)
        for (int x = (a - 1) * 8; x < b * 8; ++x)
            if (int v = d.pointAt(Pixel{x, y});
                v != 0 && std::find(found.begin(), found.end(), v) == found.end())
                found.push_back(v);
    return found;
}

TEST(FieldForm, FixedNumbersInColourTenOrUnderlinedOnMonochrome) {
    {
        UiHarness h("{Esc}");
        std::array<bool, 101> marks{};
        marks[3] = true;
        FieldForm form = tableForm(3, marks);
        // Field 6 is on screen row 6, which keeps the marker out of row 5, where the colours are
        // checked.
        form.startField = 6;
        editTableFields(*h.app, form);
        Display& d = h.display();
        // Row 5 holds fields 3 (fixed) and 4: label colour 9, number colour 10.
        EXPECT_EQ(inkIn(d, 5, 27, 35), std::vector<int>{9});
        EXPECT_EQ(inkIn(d, 5, 36, 44), std::vector<int>{10});
        EXPECT_EQ(inkIn(d, 5, 46, 53), std::vector<int>{9});
        EXPECT_EQ(h.row(5).substr(26, 18), "Dir.        20.000");
    }
    {
        UiHarness h("{Esc}", VideoMode::EgaMono);
        std::array<bool, 101> marks{};
        marks[3] = true;
        FieldForm form = tableForm(3, marks);
        editTableFields(*h.app, form);
        Display& d = h.display();
        // Field 3 at row 5, column 27, number from column 36: the line runs at
        // pixel row 5 * 14 - 2 from 36 * 8 to the picture's last column (44).
        const int y = 5 * 14 - 2;
        for (int x = 36 * 8; x < 44 * 8; ++x)
            EXPECT_NE(d.pointAt(Pixel{x, y}), 0) << x;
        EXPECT_EQ(d.pointAt(Pixel{44 * 8, y}), 0);
        // The unfixed field 5 below has no such line.
        int lit = 0;
        // The digits themselves may light some pixels at this height, so the test can't ask for
        // none; an underline would light all 64.
        for (int x = 36 * 8; x < 44 * 8; ++x)
            lit += d.pointAt(Pixel{x, 6 * 14 - 2}) != 0;
        EXPECT_LT(lit, 8 * 8);
    }
}

TEST(FieldForm, FieldTwoMarkerCellGetsTheUnitMarkBack) {
    UiHarness h("{Right}{Esc}");
    std::array<bool, 101> marks{};
    FieldForm form = tableForm(3, marks);
    form.startField = 2;
    // The length picture has no label, so field 2's marker covers column 45, where the table shows
    // its unit mark. Moving away must put this text back instead of a blank.
    form.field2MarkerText = "\"";
    editTableFields(*h.app, form);
    EXPECT_EQ(h.row(4).substr(44, 1), "\"");
    EXPECT_EQ(form.currentField, 1);
}

TEST(FieldForm, EmptyFormReturnsAtOnce) {
    UiHarness h("");
    FieldForm form;
    // With no fields there is nothing to wait for, and the empty script would throw on a key wait.
    // The form reports an escape, so a caller that loops until then still ends.
    editFields(*h.app, form, FormReturn::OnEscape);
    EXPECT_TRUE(form.escaped);
}

} // namespace
} // namespace qv
