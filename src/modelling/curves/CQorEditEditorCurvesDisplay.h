#pragma once

#include "ui/controls/CQorEditDialog.h"

#include <array>
#include <cstdint>

class CQorEditEditorCurves;
class QCheckBox;
class QRadioButton;

// The curves editor's Display page: which elements the views draw on the selected and the other
// curves, and the drawing quality. A click writes the controls into the editing state; clicks
// while the editor closes are ignored.
class CQorEditEditorCurvesDisplay : public CQorEditDialog {
    Q_OBJECT
public:
    // Selected control points, knots, spans, tangents, curves, then the unselected ones.
    static constexpr std::array<int32_t, 10> kSwitchIds{1965, 1978, 1966, 1967, 1986, 1968, 1979, 1969, 1970, 1987};
    static constexpr std::array<int32_t, 3> kQualityIds{1880, 1881, 1954};

    CQorEditEditorCurvesDisplay(CQorEditEditorCurves& editor, QWidget* parent);

    void Refresh(bool redraw) override;

    QCheckBox* GetSwitch(int32_t index) const { return switches_[static_cast<size_t>(index)]; }
    QRadioButton* GetQualityButton(int32_t quality) const { return qualities_[static_cast<size_t>(quality)]; }
    // A click on the switch of the slot (0 to 4 selected, 5 to 9 unselected) or a quality's button:
    // that value into the editing state.
    void OnSwitch(int32_t slot);
    void OnQuality(int32_t quality);

private:
    CQorEditEditorCurves& editor_;
    std::array<QCheckBox*, 10> switches_{};
    std::array<QRadioButton*, 3> qualities_{};
};
