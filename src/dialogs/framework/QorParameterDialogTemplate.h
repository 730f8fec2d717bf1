#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

class QorModifier;
class QorString;

// A value of the object that is not animatable (a sample count, a render switch, a list's choice):
// shown without key colours, read from the object on every exchange into the controls and written
// back on every commit. Integers travel as doubles.
struct QorParameterDialogField {
    double (*get)(const QorModifier&) = nullptr;
    void (*set)(QorModifier&, double) = nullptr;
    bool integer = false;
};

// A text of the object shown in a plain edit field, exchanged as UTF-8; read-only without a setter.
struct QorParameterDialogText {
    QorString (*get)(const QorModifier&) = nullptr;
    void (*set)(QorModifier&, const QorString&) = nullptr;
};

// One row of a parameter dialog, top to bottom. Edit fields and check boxes bind to the object's
// controller whose edit-control id is the row's id; a glider binds to the controller whose glider
// id it carries, with its drag and click steps. Radio rows in a run form one group whose button
// ids are the stored values. A group row opens a titled box that holds the rows up to the next
// group or end row.
struct QorParameterDialogRow {
    // kField, kFieldCheck and kList edit a field of the object; a list stores the item data of its
    // entry (the entry's index for a fixed list), and an entry of -1 or none shows no selection.
    // kButton and kSwatch are the dialog's own: it handles the button and fills the swatch.
    // kStepper shows an integer field read-only with a "-" and a "+" button that step it within
    // kStepMinimum .. kStepMaximum, one undo record a click. kSourceList is a list the dialog
    // fills by position (never sorted) and handles itself when an entry is chosen. kTable is a
    // report-style list the dialog fills, its columns' titles in items and widths in widths (no
    // columns: one column without a header); a click in it goes to the dialog with the row hit.
    // kSlider is a horizontal slider from 0 to 100 with the label left and items[0] right of it,
    // whose press, moves and release go to the dialog.
    enum Kind : int32_t {
        kEdit,
        kCheck,
        kRadio,
        kGroup,
        kEndGroup,
        kText,
        kField,
        kFieldCheck,
        kList,
        kButton,
        kSwatch,
        kStepper,
        kSourceList,
        kTextField,
        kTable,
        kSlider
    };
    static constexpr int32_t kStepMinimum = 1;
    static constexpr int32_t kStepMaximum = 16;

    Kind kind;
    int32_t id;
    const char* label;
    // The controller's display name (edits and checks) for the table's check against the object.
    const char* parameter = nullptr;
    int32_t glider = 0;
    double dragStep = 0.0;
    double clickStep = 0.0;
    // Radio rows: the value the button stands for.
    int32_t value = 0;
    const QorParameterDialogField* field = nullptr;
    // A fixed list's entries; empty for a list the dialog fills.
    std::vector<const char*> items{};
    // A stepper's "-" and "+" buttons.
    int32_t minus = 0;
    int32_t plus = 0;
    // An edit row's label, when the dialog enables it with its row.
    int32_t labelId = 0;
    // A text field's text; it commits when it loses the focus.
    const QorParameterDialogText* text = nullptr;
    // A stepper's range, and whether its field takes typed numbers (clamped to the range, committed
    // on leaving the field).
    int32_t stepMinimum = kStepMinimum;
    int32_t stepMaximum = kStepMaximum;
    bool stepTyped = false;
    // A table's column widths.
    std::vector<int32_t> widths{};
};

// The object's own choice field that a radio group edits: not animatable, read from the object
// on every exchange into the controls and written back on every commit.
struct QorParameterDialogChoice {
    int32_t (*get)(const QorModifier&) = nullptr;
    void (*set)(QorModifier&, int32_t) = nullptr;
};

// Everything that tells one parameter dialog class from another.
struct QorParameterDialogTemplate {
    // The dialog's class name: its bus name and the sender of its messages.
    const char* className;
    // The engine class (GetBaseName) whose dialog this is.
    const char* engineClass;
    int32_t templateId;
    // The title of the box that frames the dialog.
    const char* title;
    std::vector<QorParameterDialogRow> rows;
    QorParameterDialogChoice choice{};
    // A bool parameter whose value enables the controls listed (their labels stay enabled).
    const char* switchParameter = nullptr;
    std::vector<int32_t> switched{};
    // A commit exchanges back into the controls; without, a value shows rounded only at the next
    // refresh.
    bool exchangeBack = true;
};

namespace QorParameterDialogRows {

inline QorParameterDialogRow Edit(int32_t id, const char* label, const char* parameter, int32_t glider, double drag,
                                  double click) {
    return {QorParameterDialogRow::kEdit, id, label, parameter, glider, drag, click, 0};
}
// The usual glider: one step for drag and click.
inline QorParameterDialogRow Edit(int32_t id, const char* label, const char* parameter, int32_t glider, double step) {
    return Edit(id, label, parameter, glider, step, step);
}
inline QorParameterDialogRow Check(int32_t id, const char* label, const char* parameter) {
    return {QorParameterDialogRow::kCheck, id, label, parameter, 0, 0.0, 0.0, 0};
}
inline QorParameterDialogRow Radio(int32_t id, const char* label, int32_t value) {
    return {QorParameterDialogRow::kRadio, id, label, nullptr, 0, 0.0, 0.0, value};
}
// A radio button of a group that edits a field of the object: the field's radio rows in a run are
// one group, apart from any other radio group of the dialog.
inline QorParameterDialogRow Radio(int32_t id, const char* label, int32_t value, const QorParameterDialogField& field) {
    return {QorParameterDialogRow::kRadio, id, label, nullptr, 0, 0.0, 0.0, value, &field};
}
inline QorParameterDialogRow Stepper(int32_t id, const char* label, int32_t minus, int32_t plus,
                                     const QorParameterDialogField& field) {
    return {QorParameterDialogRow::kStepper, id, label, nullptr, 0, 0.0, 0.0, 0, &field, {}, minus, plus};
}
// A stepper of its own range; typed: its field takes numbers too.
inline QorParameterDialogRow Stepper(int32_t id, const char* label, int32_t minus, int32_t plus,
                                     const QorParameterDialogField& field, int32_t minimum, int32_t maximum,
                                     bool typed) {
    QorParameterDialogRow row = Stepper(id, label, minus, plus, field);
    row.stepMinimum = minimum;
    row.stepMaximum = maximum;
    row.stepTyped = typed;
    return row;
}
inline QorParameterDialogRow TextField(int32_t id, const char* label, const QorParameterDialogText& text) {
    QorParameterDialogRow row{QorParameterDialogRow::kTextField, id, label, nullptr, 0, 0.0, 0.0, 0};
    row.text = &text;
    return row;
}
inline QorParameterDialogRow Table(int32_t id, std::vector<std::pair<const char*, int32_t>> columns) {
    QorParameterDialogRow row{QorParameterDialogRow::kTable, id, "", nullptr, 0, 0.0, 0.0, 0};
    for (const auto& [title, width] : columns) {
        row.items.push_back(title);
        row.widths.push_back(width);
    }
    return row;
}
inline QorParameterDialogRow Slider(int32_t id, const char* left, const char* right) {
    QorParameterDialogRow row{QorParameterDialogRow::kSlider, id, left, nullptr, 0, 0.0, 0.0, 0};
    row.items.push_back(right);
    return row;
}
inline QorParameterDialogRow SourceList(int32_t id, const char* label) {
    return {QorParameterDialogRow::kSourceList, id, label, nullptr, 0, 0.0, 0.0, 0};
}
// The row with its label known by an id of its own.
inline QorParameterDialogRow Labelled(QorParameterDialogRow row, int32_t labelId) {
    row.labelId = labelId;
    return row;
}
inline QorParameterDialogRow Group(const char* title) {
    return {QorParameterDialogRow::kGroup, 0, title, nullptr, 0, 0.0, 0.0, 0};
}
inline QorParameterDialogRow EndGroup() {
    return {QorParameterDialogRow::kEndGroup, 0, "", nullptr, 0, 0.0, 0.0, 0};
}
inline QorParameterDialogRow Text(const char* label) {
    return {QorParameterDialogRow::kText, 0, label, nullptr, 0, 0.0, 0.0, 0};
}
inline QorParameterDialogRow Field(int32_t id, const char* label, const QorParameterDialogField& field) {
    return {QorParameterDialogRow::kField, id, label, nullptr, 0, 0.0, 0.0, 0, &field};
}
inline QorParameterDialogRow FieldCheck(int32_t id, const char* label, const QorParameterDialogField& field) {
    return {QorParameterDialogRow::kFieldCheck, id, label, nullptr, 0, 0.0, 0.0, 0, &field};
}
inline QorParameterDialogRow List(int32_t id, const char* label, const QorParameterDialogField& field,
                                  std::vector<const char*> items = {}) {
    return {QorParameterDialogRow::kList, id, label, nullptr, 0, 0.0, 0.0, 0, &field, std::move(items)};
}
inline QorParameterDialogRow Button(int32_t id, const char* label) {
    return {QorParameterDialogRow::kButton, id, label, nullptr, 0, 0.0, 0.0, 0};
}
inline QorParameterDialogRow Swatch(int32_t id, const char* label) {
    return {QorParameterDialogRow::kSwatch, id, label, nullptr, 0, 0.0, 0.0, 0};
}
// Shared runs of rows and a dialog's own, one after the other.
inline std::vector<QorParameterDialogRow> Join(std::initializer_list<std::vector<QorParameterDialogRow>> parts) {
    std::vector<QorParameterDialogRow> rows;
    for (const auto& part : parts)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

} // namespace QorParameterDialogRows
