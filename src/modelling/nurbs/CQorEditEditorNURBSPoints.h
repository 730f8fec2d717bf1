#pragma once

#include "ui/controls/CQorEditDialog.h"

#include <cstdint>

class CQorEditEditorNURBS;
class CQorNumericEdit;
class CQorPushButton;
class QLineEdit;

// The Control Points page of the NURBS editor: the index of the single selected control point,
// stepped through the surface's points, and its rational weight, typed (committed when the field
// loses the focus), halved or doubled. A weight must be a positive number.
class CQorEditEditorNURBSPoints : public CQorEditDialog {
    Q_OBJECT
public:
    // Control ids.
    enum : int32_t {
        kIndex = 1973,
        kIndexDown = 1983,
        kIndexUp = 1463,
        kWeight = 1977,
        kWeightDown = 1670,
        kWeightUp = 1671
    };

    CQorEditEditorNURBSPoints(CQorEditEditorNURBS& editor, QWidget* parent);

    void Refresh(bool redraw) override;

    void OnIndexStep(int32_t delta);
    // Halves (factor 0.5) or doubles (2) the weight.
    void OnWeightStep(double factor);
    // The weight field's commit: a positive finite value other than the weight becomes it; any
    // other text is refused and the field shows the weight again.
    void OnWeightTyped();

    int32_t GetIndex() const { return index_; }
    double GetWeight() const { return weight_; }
    CQorPushButton* GetButton(int32_t id) const;
    QLineEdit* GetIndexField() const { return indexField_; }
    CQorNumericEdit* GetWeightField() const { return weightField_; }

protected:
    void OnOK() override;

private:
    void ShowValues();

    CQorEditEditorNURBS& editor_;
    QLineEdit* indexField_ = nullptr;
    CQorNumericEdit* weightField_ = nullptr;
    CQorPushButton* buttons_[4] = {};
    int32_t index_ = 0;
    double weight_ = 1.0;
    // What the weight field reads a typed text into.
    double typed_ = 1.0;
    bool shown_ = false;
};
