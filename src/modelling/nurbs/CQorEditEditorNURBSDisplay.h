#pragma once

#include "ui/controls/CQorEditDialog.h"

#include <array>
#include <cstdint>

class CQorCheckButton;
class CQorEditEditorNURBS;
class QButtonGroup;
class QRadioButton;

// The Display page of the NURBS editor: which parts of selected and unselected patches the views
// show, the two drawing switches and the display quality. The switches are the editor's state,
// which outlives the window; a switch redraws, a quality tessellates every patch again.
class CQorEditEditorNURBSDisplay : public CQorEditDialog {
    Q_OBJECT
public:
    // Control ids.
    enum : int32_t {
        kSelectedPatches = 2218,
        kSelectedControlPoints = 1965,
        kSelectedControlNet = 1722,
        kSelectedIsoparms = 2209,
        kSelectedWireframe = 2210,
        kUnselectedPatches = 2215,
        kUnselectedControlPoints = 1968,
        kUnselectedControlNet = 2141,
        kUnselectedIsoparms = 1721,
        kUnselectedWireframe = 2217,
        kTransparent = 1872,
        kDoubleSided = 1896,
        kLowQuality = 1880,
        kNormalQuality = 1881,
        kHighQuality = 1954
    };
    static constexpr int32_t kSwitchCount = 12;

    CQorEditEditorNURBSDisplay(CQorEditEditorNURBS& editor, QWidget* parent);

    void Refresh(bool redraw) override;

    // A check box's click: its switch of the slot into the state, then a redraw.
    void OnSwitch(int32_t slot);
    // A quality button's click: 0 low, 1 normal, 2 high.
    void OnQuality(int32_t quality);

    CQorCheckButton* GetSwitch(int32_t id) const;
    QRadioButton* GetQualityButton(int32_t quality) const;

protected:
    void OnOK() override;

private:
    // The state's byte behind each switch, in the order of the ids.
    uint8_t* StateByte(int32_t slot) const;

    CQorEditEditorNURBS& editor_;
    std::array<CQorCheckButton*, kSwitchCount> switches_{};
    std::array<QRadioButton*, 3> quality_{};
    QButtonGroup* qualityGroup_ = nullptr;
};
