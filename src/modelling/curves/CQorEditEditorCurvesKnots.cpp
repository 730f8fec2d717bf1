/*
 * Shows the index and value of the current curve's single selected knot, with buttons that step to
 * another knot or delete it through the curves editor. The page changes nothing itself: each
 * button calls the editor, and Refresh reads the result back from the curve. Both fields are
 * read-only.
 */
#include "modelling/curves/CQorEditEditorCurvesKnots.h"

#include "modelling/curves/CQorEditEditorCurves.h"
#include "modelling/curves/QorCurvesEditSelection.h"
#include "modelling/curves/QorCurvesPageControls.h"
#include "scene/QorCurve.h"
#include "scene/QorCurveEditOperations.h"
#include "scene/QorCurves.h"
#include "scene/QorEditorBridgeCurves.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Controls = QorCurvesPageControls;

CQorEditEditorCurvesKnots::CQorEditEditorCurvesKnots(CQorEditEditorCurves& editor, QWidget* parent)
    : CQorEditDialog(parent), editor_(editor) {
    setObjectName("CQorEditEditorCurvesKnots");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);
    indexField_ = Controls::ReadOnlyNumber(this, "Knot Index");
    valueField_ = Controls::ReadOnlyNumber(this, "Knot Value");
    buttons_[0] = Controls::Button(this, "-", kIndexDown);
    buttons_[1] = Controls::Button(this, "+", kIndexUp);
    buttons_[2] = Controls::Button(this, "Delete", kDelete);
    grid->addWidget(new QLabel("Knot Index", this), 0, 0);
    grid->addWidget(indexField_, 0, 1);
    grid->addWidget(buttons_[0], 0, 2);
    grid->addWidget(buttons_[1], 0, 3);
    grid->addWidget(new QLabel("Knot Value", this), 1, 0);
    grid->addWidget(valueField_, 1, 1);
    // Spans two columns, so that Delete fills the width under the "-" and "+" buttons.
    grid->addWidget(buttons_[2], 1, 2, 1, 2);
    connect(buttons_[0], &QPushButton::clicked, this, [this] { editor_.StepKnot(-1); });
    connect(buttons_[1], &QPushButton::clicked, this, [this] { editor_.StepKnot(1); });
    connect(buttons_[2], &QPushButton::clicked, this, [this] { editor_.DeleteKnot(); });
}

void CQorEditEditorCurvesKnots::Refresh(bool redraw) {
    // Enabling depends on the element mode alone, not on whether a knot is selected.
    const bool on = editor_.GetBridge().elementMode == QorCurvesEditSelection::kKnots;
    // Reset first, so that no values of an earlier knot remain when there is no curve or no single
    // selected knot. Index 0 can therefore mean the first knot or none.
    index_ = 0;
    value_ = 0.0;
    const QorCurves* curves = editor_.GetCurves();
    const QorCurve* curve = curves != nullptr ? curves->GetCurve(editor_.GetCurrentCurve()) : nullptr;
    if (curve != nullptr) {
        const int32_t k = QorCurveEditOperations::SingleSelectedKnot(*curve);
        // A negative result means there is no single selected knot, and must not reach GetKnotPtr.
        if (k >= 0) {
            index_ = k;
            // A knot keeps its value in the field named weight.
            value_ = curve->GetKnotPtr(k)->weight;
        }
    }
    // Done even without a redraw, so the controls follow a change of mode on every refresh.
    for (QPushButton* button : buttons_)
        button->setEnabled(on);
    indexField_->setEnabled(on);
    valueField_->setEnabled(on);
    if (redraw) {
        indexField_->setText(QString::number(index_));
        valueField_->setText(QString::number(value_));
    }
    CQorEditDialog::Refresh(redraw);
}
