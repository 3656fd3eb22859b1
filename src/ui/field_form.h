#pragma once
// The field entry widget: the numeric form of every number-entry dialog.
//
// A dialog lays out its fields in its pop-up box, each a one-line picture such
// as "Low   ####.### MHz" with its value, and hands the form to editFields.
// The widget draws the fields, moves the marker from field to field, lets the
// user overtype a number, refuses a number too wide for the picture with the
// beep, and returns on Esc or, in the return-on-change mode, as soon as one
// value changed.  The table mode (the element table) adds two fields per row,
// paging, the fixed marks and the table keys, which it hands back to the
// table.

#include "ui/keys.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace qv {

struct App;

struct FormField {
    std::int16_t row = 1; // text position of the picture's first character
    std::int16_t column = 1;
    std::string picture; // label, one numeric picture, trailing text
    float value = 0.0f;
    // Derived each time the fields are drawn.
    std::int16_t digitColumn = 0; // screen column of the first "#"
    std::int16_t width = 0;       // "#" and "." characters of the numeric picture
    float limit = 0.0f;           // a typed value must be below this
};

struct FieldForm {
    static constexpr int kMaxFields = 40; // the element table uses 34 (17 rows of 2)

    std::int16_t fieldCount = 0;
    std::int16_t startField = 1;
    std::int16_t columns = 1; // 2 in table mode: fields 2r-1 and 2r form row r
    bool returnOnChange = false;
    bool pageMode = false; // past the last or first row: return a page step
    bool tableMode = false;
    std::string statusOverride; // key help for this call only; emptied when used
    bool skipDraw = false;      // fields already shown; cleared on entry
    // The colour selection draws the dialog as a sample: fields and marker are
    // drawn, no key is read and the status line is left alone.
    bool colourSample = false;

    // Table mode: the fixed marks (index 1..100) and the mark index of field f,
    // which is f + markOffset (the element table pages by whole rows).
    std::span<bool> fixedMarks;
    int markOffset = 0;
    // Text kept in field 2's marker cell (the unit mark between the columns),
    // put back when the marker leaves field 2.
    std::string field2MarkerText = " ";
    // Table hooks: "*" on a field toggles its whole column (without a hook
    // every mark of the column takes the current field's new mark); the "Fixed"
    // headings are redrawn after "x", "i" and "*".
    std::function<void(int field)> toggleColumn;
    std::function<void()> redrawHeadings;

    std::array<FormField, kMaxFields + 1> fields{}; // 1..fieldCount

    // Results of a call.
    std::int16_t currentField = 1;
    std::int16_t changedField = 0; // last changed field; the field of Ins or Del
    bool escaped = false;
    std::int16_t pageStep = 0;   // +1 / -1 after moving past the last / first row in page mode
    KeyCode lastKey = Key::None; // tells Ins from Del, "~" and "d" for the table
};

enum class FormReturn {
    OnEscape, // leave only with Esc (the Frequencies dialog)
    OnChange, // return as soon as a value changed
};

// The ordinary dialogs' entry: one column, no paging, no table mode.
void editFields(App& app, FieldForm& form, FormReturn mode);
// The element table's entry: columns, pageMode and returnOnChange as the
// table set them, table mode on.
void editTableFields(App& app, FieldForm& form);

// Recomputes digitColumn, width and limit of field i from its picture.
void deriveField(FormField& field);
// Draws field i with its value (fixed numbers in colour 10, or underlined on
// monochrome displays).
void drawField(App& app, const FieldForm& form, int i);
// Whether field i is marked fixed (table mode only).
bool fieldFixed(const FieldForm& form, int i);

} // namespace qv
