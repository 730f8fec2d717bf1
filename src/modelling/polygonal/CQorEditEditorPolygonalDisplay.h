#pragma once

#include "modelling/polygonal/CQorEditEditorPolygonalPage.h"

#include <array>
#include <cstdint>

// The Display page of the polygonal editor: the thirteen switches of what the views show of the
// edited surface, kept in the editor's settings.
class CQorEditEditorPolygonalDisplay : public CQorEditEditorPolygonalPage {
    Q_OBJECT
public:
    static constexpr int32_t kSwitchCount = 13;
    // Control ids in the settings' order: selected vertices, edges, faces, normals, centres; the
    // same unselected; vertex colours, transparent, double sided.
    static constexpr std::array<int32_t, kSwitchCount> kIds = {1897, 1721, 1870, 1898, 1894, 1899, 1722,
                                                               1871, 1893, 1895, 1934, 1872, 1896};

    CQorEditEditorPolygonalDisplay(CQorEditEditorPolygonal& editor, QWidget* parent);

    void Refresh(bool redraw) override;
    // A click on the switch of the index: the settings take its box, the display follows.
    void OnSwitch(int32_t index);

private:
    uint8_t& Switch(int32_t index);

    std::array<QCheckBox*, kSwitchCount> checks_{};
};
