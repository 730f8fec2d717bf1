#pragma once

#include "ui/controls/CQorEditDialog.h"

#include <array>
#include <cstdint>

class CQorEditEditorNURBS;
class CQorPushButton;
class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QRadioButton;

// The Patches page of the NURBS editor: the degrees and knot types of the single selected patch,
// the steps through the patches and through the grid of that patch, and the operations on every
// selected patch (knot type, degree, flip, reverse, delete). The modelling tool bar is told the
// same states and values, and its patch buttons reach the same handlers through the editor.
class CQorEditEditorNURBSPatches : public CQorEditDialog {
    Q_OBJECT
public:
    // Control ids.
    enum : int32_t {
        kPointU = 2130,
        kPointV = 2129,
        kPointUDown = 2133,
        kPointUUp = 1467,
        kPointVDown = 2131,
        kPointVUp = 2132,
        kUOpen = 2134,
        kUClamped = 2135,
        kUClosed = 2136,
        kVOpen = 2126,
        kVClamped = 2127,
        kVClosed = 2128,
        kPatchIndex = 2212,
        kPatchDown = 1875,
        kPatchUp = 1876,
        kDegreeU = 2137,
        kDegreeV = 2138,
        kDegreeUDown = 2139,
        kDegreeUUp = 2140,
        kDegreeVDown = 1669,
        kDegreeVUp = 1873,
        kDelete = 1666,
        kFlipNormals = 1667,
        kReverseU = 1877,
        kReverseV = 1879
    };

    CQorEditEditorNURBSPatches(CQorEditEditorNURBS& editor, QWidget* parent);

    void Refresh(bool redraw) override;

    // The handlers of the buttons, also the tool bar's and the context menu's entry points.
    // direction: QorNurbsPatchOperations::kU or kV; delta -1 or +1.
    void OnPointIndexStep(int32_t direction, int32_t delta);
    void OnPatchIndexStep(int32_t delta);
    void OnKnotType(int32_t direction, int32_t type);
    void OnDegreeStep(int32_t direction, int32_t delta);
    void OnFlipNormals();
    void OnReverse(int32_t direction);
    void OnDelete();

    int32_t GetPointIndex(int32_t direction) const { return pointIndex_[static_cast<size_t>(direction & 1)]; }
    int32_t GetPatchIndex() const { return patchIndex_; }
    int32_t GetDegree(int32_t direction) const { return degree_[static_cast<size_t>(direction & 1)]; }
    // -1 when no button is on.
    int32_t GetKnotType(int32_t direction) const { return knotType_[static_cast<size_t>(direction & 1)]; }
    CQorPushButton* GetButton(int32_t id) const;
    QRadioButton* GetRadio(int32_t id) const;
    QLineEdit* GetField(int32_t id) const;

protected:
    void OnOK() override;

private:
    CQorPushButton* AddButton(int32_t id, const char* caption);
    QLineEdit* AddField(int32_t id);
    QGroupBox* KnotGroup(const char* title, int32_t direction, const int32_t (&ids)[3]);
    void ShowValues();
    void SetSelectorEnabled(bool on);
    void SetSingleEnabled(bool on);

    CQorEditEditorNURBS& editor_;
    std::array<CQorPushButton*, 16> buttons_{};
    std::array<int32_t, 16> buttonIds_{};
    int32_t buttonCount_ = 0;
    std::array<QLineEdit*, 5> fields_{};
    std::array<int32_t, 5> fieldIds_{};
    int32_t fieldCount_ = 0;
    std::array<QRadioButton*, 6> radios_{};
    std::array<QButtonGroup*, 2> knotGroups_{};
    std::array<QGroupBox*, 2> knotBoxes_{};

    std::array<int32_t, 2> pointIndex_{0, 0};
    std::array<int32_t, 2> knotType_{1, 1};
    std::array<int32_t, 2> degree_{1, 1};
    int32_t patchIndex_ = 0;
    bool selectorFound_ = false;
};
