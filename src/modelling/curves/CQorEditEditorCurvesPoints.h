#pragma once

#include "ui/controls/CQorEditDialog.h"

#include <cstdint>

class CQorEditEditorCurves;
class QLineEdit;
class QPushButton;

// The curves editor's Control Points page: the index and weight of the single selected point,
// steps of the index, halving or doubling the weight, a typed weight (taken when the field loses
// the focus), Delete and Split. Everything is enabled in control points mode only.
class CQorEditEditorCurvesPoints : public CQorEditDialog {
    Q_OBJECT
public:
    enum : int32_t {
        kIndex = 1973,
        kWeight = 1977,
        kIndexDown = 1983,
        kIndexUp = 1463,
        kWeightDown = 1670,
        kWeightUp = 1671,
        kDelete = 1971,
        kSplit = 1467,
    };

    CQorEditEditorCurvesPoints(CQorEditEditorCurves& editor, QWidget* parent);

    void Refresh(bool redraw) override;

    int32_t GetIndex() const { return index_; }
    double GetWeight() const { return weight_; }
    QLineEdit* GetIndexField() const { return indexField_; }
    QLineEdit* GetWeightField() const { return weightField_; }
    // The typed weight: taken when it is a positive number, else the field shows the weight again.
    void CommitWeight();

private:
    CQorEditEditorCurves& editor_;
    QLineEdit* indexField_ = nullptr;
    QLineEdit* weightField_ = nullptr;
    QPushButton* buttons_[6] = {};
    int32_t index_ = 0;
    double weight_ = 1.0;
};
