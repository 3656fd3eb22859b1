// The field entry widget.
//
// One call runs a sequence of field visits.  A visit puts the marker "»" left
// of the current field's number and reads keys: digits (and "." or, in the
// position column of the table, "-") overtype the number, with a full block
// at the typing position; Backspace takes the last typed character back; Up,
// Down, Space, Enter and Esc (and in table mode Left, Right, PgUp, PgDn) end
// the visit.  A field that fills up ends the visit as Space does.  At the end
// of a visit the typed text is read as a number: one at or above the field's
// limit (10 to the number of "#" before the ".") is refused with the beep and
// the old value stays; a different value is stored and recorded in
// changedField.  Then the marker moves by the key that ended the visit,
// wrapping from the last field to the first and back, or in page mode
// returning a page step instead.
//
// The table mode serves the element table: two fields per row, the fixed
// marks shown in colour 10 (underlined on monochrome displays), and the table
// keys "x", "i", "*", Ins, Del, PgUp, PgDn, "~" and "d", which are taken only
// before anything is typed in a visit.  Ins, Del, "~" and "d" return to the
// table with lastKey telling which.
#include "ui/field_form.h"

#include "app/app.h"
#include "base/picture.h"
#include "base/tokens.h"
#include "ui/characters.h"
#include "ui/popup.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr int kNormalColour = 9;
constexpr int kFixedColour = 10;
constexpr int kMarkerColour = 6;

void selectColour(App& app, int colour) {
    if (app.screen.colour) app.display().setColour(colour);
}

void writeAt(App& app, int row, int col, std::string_view text, int colour) {
    if (col < 1) return;
    selectColour(app, colour);
    app.display().writeText(Cell{row, col}, text);
}

// The fixed mark of field i, or null outside table mode or the marks array.
bool* markOf(const FieldForm& form, int i) {
    const long index = static_cast<long>(i) + form.markOffset;
    if (!form.tableMode || index < 1 || index >= static_cast<long>(form.fixedMarks.size())) return nullptr;
    return &form.fixedMarks[static_cast<std::size_t>(index)];
}

int otherFieldOfRow(int i, int count) {
    const int other = (i % 2 == 1) ? i + 1 : i - 1;
    return std::clamp(other, 1, count);
}

// The monochrome form of a fixed mark: a line under the number and the text
// after it, a little above the bottom of the cells.
void underline(App& app, const FormField& field) {
    Display& d = app.display();
    const ScreenGeometry& g = app.screen;
    const int lastColumn = field.column + static_cast<int>(field.picture.size()) - 1;
    const int y = field.row * g.cellHeight - g.underlineOffset;
    const int x1 = field.digitColumn * g.cellWidth;
    const int x2 = lastColumn * g.cellWidth - 1;
    // Pixel drawing is relative to the open box's clip rectangle.
    const PixelRect clip = d.clipRect();
    d.line(Pixel{x1 - clip.left, y - clip.top}, Pixel{x2 - clip.left, y - clip.top}, d.colour());
}

struct FormRun {
    App& app;
    FieldForm& form;
    int count = 0;

    FormField& field(int i) { return form.fields[static_cast<std::size_t>(i)]; }

    void drawAll() {
        for (int i = 1; i <= count; ++i)
            drawField(app, form, i);
    }

    void headings() {
        if (form.redrawHeadings) form.redrawHeadings();
    }

    void toggleMark(int i) {
        if (bool* m = markOf(form, i)) *m = !*m;
    }

    void toggleColumn(int i) {
        if (form.toggleColumn) {
            form.toggleColumn(i);
            return;
        }
        bool* m = markOf(form, i);
        if (!m) return;
        const bool now = !*m;
        const std::size_t parity = static_cast<std::size_t>(static_cast<long>(i) + form.markOffset) % 2;
        for (std::size_t k = 1; k < form.fixedMarks.size(); ++k) {
            if (k % 2 == parity) form.fixedMarks[k] = now;
        }
    }

    void blankMarker(int i) {
        const FormField& f = field(i);
        const std::string cell = (form.tableMode && i == 2) ? form.field2MarkerText : std::string(" ");
        writeAt(app, f.row, f.digitColumn - 1, cell.empty() ? std::string(" ") : cell, kNormalColour);
    }

    // Moves the marker by the key that ended the visit; true when the call ends.
    int moved(int current, KeyCode key) {
        const int cols = std::max<int>(1, form.columns);
        auto down = [&](int cur) {
            cur += cols;
            if (cur > count) {
                cur -= count;
                if (form.pageMode) form.pageStep = 1;
            }
            return cur;
        };
        auto up = [&](int cur) {
            cur -= cols;
            if (cur < 1) {
                cur += count;
                if (form.pageMode) form.pageStep = -1;
            }
            return cur;
        };
        switch (key) {
        case Key::Down:
        case Key::Enter:
            return down(current);
        case Key::Up:
            return up(current);
        case Key::PgUp: {
            if (current <= 2) return up(current);
            const int firstRow = 2 - current % 2;
            if (count < 14) return firstRow;
            const int next = current - (count / 4) * 2;
            return next < 1 ? firstRow : next;
        }
        case Key::PgDn: {
            if (current >= count - 1) return down(current);
            const int lastRow = count - current % 2;
            if (count < 14) return lastRow;
            const int next = current + (count / 4) * 2;
            return next > count ? count - (next & 1) : next;
        }
        case Key::Left:
        case Key::Right:
            return form.tableMode ? otherFieldOfRow(current, count) : current;
        default:
            return current;
        }
    }

    enum class VisitEnd { Continue, Return };

    VisitEnd visit(int& current) {
        FormField& f = field(current);
        const int dc = f.digitColumn;
        int c = dc;
        std::string typed;
        bool typing = false;
        KeyCode key = Key::None;
        // Typed digits take the colour of the number ("x" and "i" may change it).
        const auto typeColour = [&] { return fieldFixed(form, current) ? kFixedColour : kNormalColour; };

        for (;;) {
            if (typing) {
                writeAt(app, f.row, c, kFullBlock, typeColour());
            } else {
                writeAt(app, f.row, dc - 1, kMarker, kMarkerColour);
            }
            if (form.colourSample) return VisitEnd::Return;

            key = waitKey(app);
            form.lastKey = key;

            if (key == Key::Up || key == Key::Down || key == Key::Space || key == Key::Enter ||
                key == Key::Esc)
                break;
            if (form.tableMode && (key == Key::Left || key == Key::Right)) break;

            if (key == Key::Backspace) {
                if (typing) writeAt(app, f.row, c, " ", typeColour());
                --c;
                if (c < dc) {
                    c = dc;
                } else if (!typed.empty()) {
                    typed.pop_back();
                }
                continue;
            }

            if (form.tableMode && !typing) {
                if (key == 'x') {
                    toggleMark(current);
                    drawField(app, form, current);
                    const int other = otherFieldOfRow(current, count);
                    bool* mine = markOf(form, current);
                    bool* theirs = markOf(form, other);
                    if (mine && theirs) *theirs = *mine;
                    drawField(app, form, other);
                    headings();
                    continue;
                }
                if (key == 'i') {
                    toggleMark(current);
                    drawField(app, form, current);
                    headings();
                    continue;
                }
                if (key == '*') {
                    toggleColumn(current);
                    drawAll();
                    headings();
                    continue;
                }
                if (key == Key::Ins || key == Key::Del) {
                    form.changedField = static_cast<std::int16_t>(current);
                    return VisitEnd::Return;
                }
                if (key == Key::PgUp || key == Key::PgDn) break;
                if (key == '~' || key == 'd') return VisitEnd::Return;
            }

            const bool digit = (key >= '0' && key <= '9') || key == '.';
            const bool minus = key == '-' && form.tableMode && current % 2 == 1;
            if (!digit && !minus) continue;

            if (!typing) {
                writeAt(app, f.row, dc - 1, std::string(static_cast<std::size_t>(f.width) + 1, ' '),
                        kNormalColour);
                typing = true;
            }
            const char ch = static_cast<char>(key);
            writeAt(app, f.row, c, std::string_view(&ch, 1), typeColour());
            typed += ch;
            ++c;
            if (c >= dc + f.width) {
                key = Key::Space; // a full field ends the visit in place
                break;
            }
        }

        if (!typed.empty()) {
            const double number = leadingNumber(typed);
            if (!(number < f.limit)) {
                beep(app);
            } else if (static_cast<float>(number) != f.value) {
                f.value = static_cast<float>(number);
                form.changedField = static_cast<std::int16_t>(current);
            }
        }
        blankMarker(current);
        if (typing) drawField(app, form, current);

        if (key == Key::Esc) {
            form.escaped = true;
            return VisitEnd::Return;
        }
        current = moved(current, key);
        return VisitEnd::Continue;
    }

    void run() {
        form.changedField = 0;
        form.escaped = false;
        form.pageStep = 0;
        form.lastKey = Key::None;
        count = std::clamp<int>(form.fieldCount, 0, FieldForm::kMaxFields);

        std::string help;
        if (!form.statusOverride.empty()) {
            help = form.statusOverride;
            form.statusOverride.clear();
        } else {
            help = std::string(kUpDownArrows);
            const int cmd = app.ui.currentCommand;
            help += (cmd == 'm' || cmd == 'b') ? " Space Enter / Esc" : " Enter Esc";
        }

        for (int i = 1; i <= count; ++i)
            deriveField(field(i));
        if (!form.skipDraw) {
            drawAll();
            if (!form.colourSample) showStatus(app, help, 5);
        }
        form.skipDraw = false;

        if (count == 0) {
            form.escaped = true;
            return;
        }
        int current = (form.startField >= 1 && form.startField <= count) ? form.startField : 1;
        for (;;) {
            form.currentField = static_cast<std::int16_t>(current);
            if ((form.returnOnChange && form.changedField != 0) || form.pageStep != 0) return;
            const VisitEnd end = visit(current);
            form.currentField = static_cast<std::int16_t>(current);
            if (end == VisitEnd::Return) return;
        }
    }
};

} // namespace

void deriveField(FormField& field) {
    const std::string& p = field.picture;
    const std::size_t first = p.find('#');
    if (first == std::string::npos) {
        field.digitColumn = static_cast<std::int16_t>(field.column + static_cast<int>(p.size()));
        field.width = 0;
        field.limit = 1.0f;
        return;
    }
    std::size_t end = first;
    int hashesBeforePoint = 0;
    bool point = false;
    while (end < p.size() && (p[end] == '#' || p[end] == '.')) {
        if (p[end] == '.')
            point = true;
        else if (!point)
            ++hashesBeforePoint;
        ++end;
    }
    field.digitColumn = static_cast<std::int16_t>(field.column + static_cast<int>(first));
    field.width = static_cast<std::int16_t>(end - first);
    field.limit = static_cast<float>(std::pow(10.0, hashesBeforePoint));
}

bool fieldFixed(const FieldForm& form, int i) {
    const bool* m = markOf(form, i);
    return m != nullptr && *m;
}

void drawField(App& app, const FieldForm& form, int i) {
    if (i < 1 || i > FieldForm::kMaxFields) return;
    FormField field = form.fields[static_cast<std::size_t>(i)];
    deriveField(field);
    const std::string& p = field.picture;
    const std::size_t first = static_cast<std::size_t>(field.digitColumn - field.column);
    const std::string label = p.substr(0, std::min(first, p.size()));
    const std::string number =
        field.width > 0 ? formatPicture(p.substr(first, static_cast<std::size_t>(field.width)), field.value)
                        : std::string();
    const std::string trailing = first + static_cast<std::size_t>(field.width) < p.size()
                                     ? p.substr(first + static_cast<std::size_t>(field.width))
                                     : std::string();
    const bool fixed = fieldFixed(form, i);
    Display& d = app.display();
    d.setCursor(Cell{field.row, field.column});
    selectColour(app, kNormalColour);
    d.writeText(label);
    selectColour(app, fixed ? kFixedColour : kNormalColour);
    d.writeText(number);
    selectColour(app, kNormalColour);
    d.writeText(trailing);
    if (fixed && !app.screen.colour) underline(app, field);
}

void editFields(App& app, FieldForm& form, FormReturn mode) {
    form.columns = 1;
    form.pageMode = false;
    form.tableMode = false;
    form.returnOnChange = mode == FormReturn::OnChange;
    FormRun{app, form}.run();
}

void editTableFields(App& app, FieldForm& form) {
    form.tableMode = true;
    FormRun{app, form}.run();
}

} // namespace qv
