/*
 * Offers two buttons that call InsertCenterPoints and SplitCurves on the editor, and enables them
 * in Refresh only while the bridge's element mode is spans.
 */
#include "modelling/curves/CQorEditEditorCurvesSpans.h"

#include "modelling/curves/CQorEditEditorCurves.h"
#include "modelling/curves/QorCurvesEditSelection.h"
#include "modelling/curves/QorCurvesPageControls.h"
#include "scene/QorEditorBridgeCurves.h"

#include <QHBoxLayout>
#include <QPushButton>

CQorEditEditorCurvesSpans::CQorEditEditorCurvesSpans(CQorEditEditorCurves& editor, QWidget* parent)
    : CQorEditDialog(parent), editor_(editor) {
    setObjectName("CQorEditEditorCurvesSpans");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    insert_ = QorCurvesPageControls::Button(this, "Insert Center CP", kInsertCenter);
    split_ = QorCurvesPageControls::Button(this, "Split Curves", kSplitCurves);
    row->addWidget(insert_);
    row->addWidget(split_);
    // The page is the context object of both connections, so Qt drops them when the page is
    // destroyed and the lambdas cannot run on a dead this.
    connect(insert_, &QPushButton::clicked, this, [this] { editor_.InsertCenterPoints(); });
    connect(split_, &QPushButton::clicked, this, [this] { editor_.SplitCurves(); });
}

void CQorEditEditorCurvesSpans::Refresh(bool redraw) {
    const bool on = editor_.GetBridge().elementMode == QorCurvesEditSelection::kSpans;
    insert_->setEnabled(on);
    split_->setEnabled(on);
    CQorEditDialog::Refresh(redraw);
}
