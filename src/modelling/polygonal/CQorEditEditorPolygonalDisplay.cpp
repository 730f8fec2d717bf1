/*
 * Builds a page of check boxes over the polygonal editor's display settings and carries values
 * both ways between them. Switch turns a box's index into a reference to its setting, so reading
 * and writing share one mapping. Refresh copies the settings into the boxes; OnSwitch copies one
 * clicked box back and asks the editor to update its display.
 */
#include "modelling/polygonal/CQorEditEditorPolygonalDisplay.h"

#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "scene/QorEditorBridgePolygonal.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {

// Matched by position with kIds and with the index order in Switch, so a reordering has to be made
// in all three.
constexpr const char* kCaptions[CQorEditEditorPolygonalDisplay::kSwitchCount] = {
    "Vertices", "Edges",   "Faces",   "Normals",           "Centers",           "Vertices",          "Edges",
    "Faces",    "Normals", "Centers", "Use Vertex Colors", "Transparent (D3D)", "Double Sided (D3D)"};
constexpr int32_t kPerGroup = 5;

} // namespace

CQorEditEditorPolygonalDisplay::CQorEditEditorPolygonalDisplay(CQorEditEditorPolygonal& editor, QWidget* parent)
    : CQorEditEditorPolygonalPage(editor, parent, "CQorEditEditorPolygonalDisplay") {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    QGroupBox* groups[2] = {new QGroupBox("Selected", this), new QGroupBox("Unselected", this)};
    for (int32_t i = 0; i < kSwitchCount; ++i) {
        // Integer division picks the group: index 7 gives 7 / 5 = 1, the Unselected box. Indices
        // 10 to 12 sit directly on the page.
        QWidget* parentWidget = i < 2 * kPerGroup ? static_cast<QWidget*>(groups[i / kPerGroup]) : this;
        const int32_t id = kIds[static_cast<size_t>(i)];
        QCheckBox* check = MakeCheck(parentWidget, kCaptions[i], id, [this, i] { OnSwitch(i); });
        check->setObjectName(QString::number(id));
        checks_[static_cast<size_t>(i)] = check;
    }
    for (int g = 0; g < 2; ++g) {
        auto* column = new QVBoxLayout(groups[g]);
        column->setContentsMargins(4, 2, 4, 2);
        column->setSpacing(1);
        for (int32_t i = 0; i < kPerGroup; ++i)
            column->addWidget(checks_[static_cast<size_t>(g * kPerGroup + i)]);
        layout->addWidget(groups[g]);
    }
    for (int32_t i = 2 * kPerGroup; i < kSwitchCount; ++i)
        layout->addWidget(checks_[static_cast<size_t>(i)]);
    // Comes last because Refresh dereferences every entry of checks_.
    Refresh(false);
}

// The index must be in range: a negative one would index outside showSelected, and one past 12
// would land on doubleSided. Index 7 gives showUnselected[2].
uint8_t& CQorEditEditorPolygonalDisplay::Switch(int32_t index) {
    QorEditorStatePolygonal& state = editor_.GetState();
    if (index < kPerGroup)
        return state.showSelected[static_cast<size_t>(index)];
    if (index < 2 * kPerGroup)
        return state.showUnselected[static_cast<size_t>(index - kPerGroup)];
    return index == 10 ? state.useVertexColors : index == 11 ? state.transparent : state.doubleSided;
}

void CQorEditEditorPolygonalDisplay::Refresh(bool redraw) {
    for (int32_t i = 0; i < kSwitchCount; ++i)
        checks_[static_cast<size_t>(i)]->setChecked(Switch(i) != 0);
    CQorEditDialog::Refresh(redraw);
}

void CQorEditEditorPolygonalDisplay::OnSwitch(int32_t index) {
    if (!editor_.IsReady() || index < 0 || index >= kSwitchCount)
        return;
    // The clicked switch alone: the context menu may have set the others since they were shown.
    uint8_t& setting = Switch(index);
    // Taken before the write, so the callback given to UpdateDisplay can restore it.
    const uint8_t was = setting;
    setting = checks_[static_cast<size_t>(index)]->isChecked() ? 1 : 0;
    // What is drawn changes, not where: the display words again, no normal pass.
    editor_.UpdateDisplay(CQorEditEditorPolygonal::kSelectionChanged, [&setting, was] { setting = was; });
}
