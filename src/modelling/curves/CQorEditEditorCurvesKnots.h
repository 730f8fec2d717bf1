#pragma once

#include "ui/controls/CQorEditDialog.h"

#include <cstdint>

class CQorEditEditorCurves;
class QLineEdit;
class QPushButton;

// The curves editor's Knots page: index and value of the single selected knot, steps of the index
// and Delete; enabled in knots mode only.
class CQorEditEditorCurvesKnots : public CQorEditDialog {
    Q_OBJECT
public:
    enum : int32_t { kIndex = 1984, kValue = 1985, kIndexDown = 1875, kIndexUp = 1876, kDelete = 1877 };

    CQorEditEditorCurvesKnots(CQorEditEditorCurves& editor, QWidget* parent);

    void Refresh(bool redraw) override;

    int32_t GetIndex() const { return index_; }
    double GetValue() const { return value_; }

private:
    CQorEditEditorCurves& editor_;
    QLineEdit* indexField_ = nullptr;
    QLineEdit* valueField_ = nullptr;
    QPushButton* buttons_[3] = {};
    int32_t index_ = 0;
    double value_ = 0.0;
};
