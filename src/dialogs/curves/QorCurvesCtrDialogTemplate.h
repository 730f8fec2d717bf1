#pragma once

#include <cstdint>
#include <vector>

class QorCurvesCtr;

// One row of a curve constructor's dialog, top to bottom. A number is a plain edit of an int or a
// double of the constructor, clamped into its range when any field is left, with a "-" and a "+"
// button that step the dialog's copy under the row's rule (the buttons do not clamp). Radio rows
// in a run are one group on an int; a group row opens a titled box up to the next end row.
struct QorCurvesCtrDialogRow {
    enum Kind : int32_t { kNumber, kRadio, kGroup, kEndGroup, kText, kFace };
    // The step rules: halve above 0 and double below 5000; halve always and double while the
    // magnitude is below 10000; or add and subtract the step within strict limits.
    enum Step : int32_t { kHalveDouble, kHalveAlways, kAdd };

    Kind kind;
    int32_t id;
    const char* label;
    double* (*number)(QorCurvesCtr&) = nullptr;
    int32_t* (*integer)(QorCurvesCtr&) = nullptr;
    double minimum = 0.0;
    double maximum = 0.0;
    int32_t minus = 0;
    int32_t plus = 0;
    Step rule = kAdd;
    double step = 0.0;
    // kAdd: "-" only above lower, "+" only below upper.
    double lower = 0.0;
    double upper = 0.0;
    // kRadio: the value the button stands for; kFace: the "Select..." button.
    int32_t value = 0;
    int32_t button = 0;
};

struct QorCurvesCtrDialogTemplate {
    const char* className;
    int32_t templateId;
    std::vector<QorCurvesCtrDialogRow> rows;
};

namespace QorCurvesCtrDialogRows {

using Row = QorCurvesCtrDialogRow;

inline Row Double(int32_t id, const char* label, double* (*field)(QorCurvesCtr&), double minimum, double maximum,
                  int32_t minus, int32_t plus, Row::Step rule, double step = 0.0, double lower = 0.0,
                  double upper = 0.0) {
    Row row{Row::kNumber, id, label};
    row.number = field;
    row.minimum = minimum;
    row.maximum = maximum;
    row.minus = minus;
    row.plus = plus;
    row.rule = rule;
    row.step = step;
    row.lower = lower;
    row.upper = upper;
    return row;
}
inline Row Int(int32_t id, const char* label, int32_t* (*field)(QorCurvesCtr&), double minimum, double maximum,
               int32_t minus, int32_t plus, double lower, double upper) {
    Row row{Row::kNumber, id, label};
    row.integer = field;
    row.minimum = minimum;
    row.maximum = maximum;
    row.minus = minus;
    row.plus = plus;
    row.rule = Row::kAdd;
    row.step = 1.0;
    row.lower = lower;
    row.upper = upper;
    return row;
}
inline Row Radio(int32_t id, const char* label, int32_t value, int32_t* (*field)(QorCurvesCtr&)) {
    Row row{Row::kRadio, id, label};
    row.integer = field;
    row.value = value;
    return row;
}
inline Row Group(const char* title) {
    return {Row::kGroup, 0, title};
}
inline Row EndGroup() {
    return {Row::kEndGroup, 0, ""};
}
// The text constructor's text, full width.
inline Row Text(int32_t id) {
    return {Row::kText, id, ""};
}
// The text constructor's face name, read-only, with the button that chooses a font.
inline Row Face(int32_t id, int32_t button) {
    Row row{Row::kFace, id, ""};
    row.button = button;
    return row;
}

} // namespace QorCurvesCtrDialogRows
