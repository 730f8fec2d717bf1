#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class QorEditorTool;

// One row of an editing tool's settings dialog, top to bottom. Every value lives in the tool: a
// number is a numeric edit and a spinner on one double, a check box edits a flag, a radio run and
// a combo box edit an int through the dialog's copy. A group row opens a titled box that holds the
// rows up to the next group or end row.
struct QorEditorToolDialogRow {
    enum Kind : int32_t { kNumber, kCheck, kRadio, kCombo, kGroup, kEndGroup };
    // What a radio click does: an axis run (its fourth button, "View", stands for the view's axis
    // 6) or an index run commits like every other control; a mode run stores the index and sends
    // nothing, as the button mode draws nothing in the views.
    enum Choice : int32_t { kAxis, kIndex, kMode };

    Kind kind;
    int32_t id;
    const char* label;
    double* (*number)(QorEditorTool&) = nullptr;
    bool* (*flag)(QorEditorTool&) = nullptr;
    int32_t* (*choice)(QorEditorTool&) = nullptr;
    // kNumber: the range, the spinner and its steps and reset value.
    double minimum = 0.0;
    double maximum = 0.0;
    int32_t spinner = 0;
    double dragStep = 0.0;
    double clickStep = 0.0;
    double reset = 0.0;
    // kRadio: the index the button stands for and what a click does.
    int32_t value = 0;
    Choice behaviour = kAxis;
    // kCombo: the entries, their index the value.
    std::vector<const char*> items{};
};

// Everything that tells one tool dialog from another.
struct QorEditorToolDialogTemplate {
    const char* className;
    int32_t templateId;
    // The sender of the view updates; null: the dialog sends none.
    const char* sender;
    std::vector<QorEditorToolDialogRow> rows;
};

namespace QorEditorToolDialogRows {

// The axis code the "View" button stands for, and the button's index in its run.
constexpr int32_t kViewAxis = 6;
constexpr int32_t kViewIndex = 3;

// The radio index that shows an axis code, and the axis code a radio index stores.
constexpr int32_t AxisToIndex(int32_t axis) {
    return axis == kViewAxis ? kViewIndex : axis;
}
constexpr int32_t IndexToAxis(int32_t index) {
    return index == kViewIndex ? kViewAxis : index;
}

inline QorEditorToolDialogRow Number(int32_t id, const char* label, double* (*field)(QorEditorTool&), double minimum,
                                     double maximum, int32_t spinner, double drag, double click, double reset) {
    QorEditorToolDialogRow row{QorEditorToolDialogRow::kNumber, id, label};
    row.number = field;
    row.minimum = minimum;
    row.maximum = maximum;
    row.spinner = spinner;
    row.dragStep = drag;
    row.clickStep = click;
    row.reset = reset;
    return row;
}
inline QorEditorToolDialogRow Check(int32_t id, const char* label, bool* (*field)(QorEditorTool&)) {
    QorEditorToolDialogRow row{QorEditorToolDialogRow::kCheck, id, label};
    row.flag = field;
    return row;
}
inline QorEditorToolDialogRow Radio(int32_t id, const char* label, int32_t value, int32_t* (*field)(QorEditorTool&),
                                    QorEditorToolDialogRow::Choice behaviour) {
    QorEditorToolDialogRow row{QorEditorToolDialogRow::kRadio, id, label};
    row.choice = field;
    row.value = value;
    row.behaviour = behaviour;
    return row;
}
inline QorEditorToolDialogRow Combo(int32_t id, const char* label, int32_t* (*field)(QorEditorTool&),
                                    std::vector<const char*> items) {
    QorEditorToolDialogRow row{QorEditorToolDialogRow::kCombo, id, label};
    row.choice = field;
    row.items = std::move(items);
    return row;
}
inline QorEditorToolDialogRow Group(const char* title) {
    return {QorEditorToolDialogRow::kGroup, 0, title};
}
inline QorEditorToolDialogRow EndGroup() {
    return {QorEditorToolDialogRow::kEndGroup, 0, ""};
}

} // namespace QorEditorToolDialogRows
