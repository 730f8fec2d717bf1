/*
 * Builds a row of two edge buttons and passes their clicks on to the editor, which does the mesh
 * edits. The page keeps no state of its own here: it reads the selection mode from the editor's
 * bridge at each refresh.
 */
#include "modelling/polygonal/CQorEditEditorPolygonalEdges.h"

#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "ui/controls/CQorPushButton.h"

#include <QHBoxLayout>

CQorEditEditorPolygonalEdges::CQorEditEditorPolygonalEdges(CQorEditEditorPolygonal& editor, QWidget* parent)
    : CQorEditEditorPolygonalPage(editor, parent, "CQorEditEditorPolygonalEdges") {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(MakeButton(this, "Delete", kDelete, [this] { OnDelete(); }));
    layout->addWidget(MakeButton(this, "Loop Cut", kLoopCut, [this] { OnLoopCut(); }));
    // Comes after the buttons are added, because Refresh fetches them by id; it also gives them
    // their first enabled state.
    Refresh(false);
}

void CQorEditEditorPolygonalEdges::Refresh(bool redraw) {
    const bool edges = editor_.GetBridge().elementMode == QorPolyEditSelection::kEdges;
    GetButton(kDelete)->setEnabled(edges);
    GetButton(kLoopCut)->setEnabled(edges);
    CQorEditDialog::Refresh(redraw);
}

void CQorEditEditorPolygonalEdges::OnDelete() {
    if (editor_.IsReady())
        editor_.DeleteSelectedEdges();
}

void CQorEditEditorPolygonalEdges::OnLoopCut() {
    if (editor_.IsReady())
        editor_.CutAlongEdgeLoop();
}
