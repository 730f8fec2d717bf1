/*
 * Builds a page that shows the index and weight of a single selected control point and turns its
 * buttons and weight field into calls on the editor. Refresh reads the bridge's element mode and
 * the current curve, caches index_ and weight_, and sets what is enabled; CommitWeight takes the
 * typed text the other way. The two share weight_: it must be what Refresh last read, because a
 * refused entry is replaced by it.
 */
#include "modelling/curves/CQorEditEditorCurvesPoints.h"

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

CQorEditEditorCurvesPoints::CQorEditEditorCurvesPoints(CQorEditEditorCurves& editor, QWidget* parent)
    : CQorEditDialog(parent), editor_(editor) {
    setObjectName("CQorEditEditorCurvesPoints");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);
    indexField_ = Controls::ReadOnlyNumber(this, "CP Index");
    weightField_ = new QLineEdit(this);
    weightField_->setObjectName("CP Weight");
    weightField_->setAlignment(Qt::AlignRight);
    buttons_[0] = Controls::Button(this, "-", kIndexDown);
    buttons_[1] = Controls::Button(this, "+", kIndexUp);
    buttons_[2] = Controls::Button(this, "-", kWeightDown);
    buttons_[3] = Controls::Button(this, "+", kWeightUp);
    buttons_[4] = Controls::Button(this, "Delete", kDelete);
    buttons_[5] = Controls::Button(this, "Split CP Point", kSplit);
    grid->addWidget(new QLabel("CP Index", this), 0, 0);
    grid->addWidget(indexField_, 0, 1);
    grid->addWidget(buttons_[0], 0, 2);
    grid->addWidget(buttons_[1], 0, 3);
    grid->addWidget(new QLabel("CP Weight", this), 1, 0);
    grid->addWidget(weightField_, 1, 1);
    grid->addWidget(buttons_[2], 1, 2);
    grid->addWidget(buttons_[3], 1, 3);
    grid->addWidget(buttons_[4], 2, 0, 1, 2);
    grid->addWidget(buttons_[5], 2, 2, 1, 2);

    connect(buttons_[0], &QPushButton::clicked, this, [this] { editor_.StepPoint(-1); });
    connect(buttons_[1], &QPushButton::clicked, this, [this] { editor_.StepPoint(1); });
    connect(buttons_[2], &QPushButton::clicked, this, [this] { editor_.ScaleWeight(0.5); });
    connect(buttons_[3], &QPushButton::clicked, this, [this] { editor_.ScaleWeight(2.0); });
    connect(buttons_[4], &QPushButton::clicked, this, [this] { editor_.DeletePoints(); });
    connect(buttons_[5], &QPushButton::clicked, this, [this] { editor_.SplitPoints(); });
    // editingFinished comes on Return and again when the field loses the focus, so CommitWeight
    // has to cope with two calls for one entry.
    connect(weightField_, &QLineEdit::editingFinished, this, &CQorEditEditorCurvesPoints::CommitWeight);
}

void CQorEditEditorCurvesPoints::CommitWeight() {
    // A field left without a keystroke commits nothing: it may show a weight set since.
    if (editor_.IsClosing() || IsDetached() || !weightField_->isEnabled() || !weightField_->isModified())
        return;
    // Cleared before the commit, so the second signal for the same entry stops at the isModified
    // test.
    weightField_->setModified(false);
    bool ok = false;
    const double typed = weightField_->text().trimmed().toDouble(&ok);
    bool taken = false;
    // Refused for memory: the field shows the point's weight again, not the one typed.
    RunChange([&] { taken = ok && typed > 0.0 && editor_.ChangeWeight(typed); }, true);
    // A refused weight leaves the point as it was and puts its weight back in the field.
    if (!taken)
        weightField_->setText(QString::number(weight_));
}

void CQorEditEditorCurvesPoints::Refresh(bool redraw) {
    const bool on = editor_.GetBridge().elementMode == QorCurvesEditSelection::kPoints;
    // Without exactly one selected point the page falls back to index 0 and weight 1, and single
    // stays false, which disables both fields so that these defaults cannot be edited.
    index_ = 0;
    weight_ = 1.0;
    bool single = false;
    const QorCurves* curves = editor_.GetCurves();
    const QorCurve* curve = curves != nullptr ? curves->GetCurve(editor_.GetCurrentCurve()) : nullptr;
    if (curve != nullptr) {
        const int32_t i = QorCurveEditOperations::SingleSelectedPoint(*curve);
        if (i >= 0) {
            index_ = i;
            weight_ = curve->ControlPointAt(i).weight;
            single = true;
        }
    }
    for (QPushButton* button : buttons_)
        button->setEnabled(on);
    indexField_->setEnabled(on && single);
    weightField_->setEnabled(on && single);
    // Without redraw only the cached values and the enabled looks change; the text, perhaps half
    // typed, stays.
    if (redraw) {
        indexField_->setText(QString::number(index_));
        weightField_->setText(QString::number(weight_));
    }
    CQorEditDialog::Refresh(redraw);
}
