#include "modelling/polygonal/CQorEditEditorPolygonalEdges.h"

#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "ui/controls/CQorPushButton.h"

#include <QHBoxLayout>

CQorEditEditorPolygonalEdges::CQorEditEditorPolygonalEdges(CQorEditEditorPolygonal& editor, QWidget* parent)
    : CQorEditDialog(parent), editor_(editor) {
    setObjectName("CQorEditEditorPolygonalEdges");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    delete_ = new CQorPushButton("Delete", this, kDelete);
    delete_->setObjectName("Delete");
    loopCut_ = new CQorPushButton("Loop Cut", this, kLoopCut);
    loopCut_->setObjectName("Loop Cut");
    layout->addWidget(delete_);
    layout->addWidget(loopCut_);
    connect(delete_, &CQorPushButton::clicked, this, [this] { OnDelete(); });
    connect(loopCut_, &CQorPushButton::clicked, this, [this] { OnLoopCut(); });
    Refresh(false);
}

CQorPushButton* CQorEditEditorPolygonalEdges::GetButton(int32_t id) const {
    return id == kDelete ? delete_ : id == kLoopCut ? loopCut_ : nullptr;
}

void CQorEditEditorPolygonalEdges::Refresh(bool redraw) {
    const bool edges = editor_.GetBridge().elementMode == QorPolyEditSelection::kEdges;
    delete_->setEnabled(edges);
    loopCut_->setEnabled(edges);
    CQorEditDialog::Refresh(redraw);
}

void CQorEditEditorPolygonalEdges::OnOK() {
    setFocus(Qt::OtherFocusReason);
}

void CQorEditEditorPolygonalEdges::OnDelete() {
    if (editor_.IsReady())
        editor_.DeleteSelectedEdges();
}

void CQorEditEditorPolygonalEdges::OnLoopCut() {
    if (editor_.IsReady())
        editor_.CutAlongEdgeLoop();
}
