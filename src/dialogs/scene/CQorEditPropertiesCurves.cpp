#include "dialogs/scene/CQorEditPropertiesCurves.h"

#include "core/QorResourceManager.h"
#include "engine/QorGlobal.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodePropertiesCurves.h"
#include "scene/QorWorldNode.h"
#include "ui/controls/CQorCheckButton.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QorCurves* CurvesOf(QorGlobal& global, int32_t id) {
    return id >= 0 ? dynamic_cast<QorCurves*>(global.GetResourceManager().Find(id, false)) : nullptr;
}

} // namespace

CQorEditPropertiesCurves::CQorEditPropertiesCurves(QorGlobal& global, QorWorldNode* node,
                                                   QorNodePropertiesCurves* record, QWidget* parent)
    : CQorEditProperties(global, node, record,
                         {"Curves Properties - ", "Curves Information", "Change Color", kClientName}, parent),
      curveCount_(new QLineEdit(this)), pointCount_(new QLineEdit(this)), quality_(new QButtonGroup(this)),
      hide_(new CQorCheckButton(QStringLiteral("Don't Display (Hide)"), this)),
      start_(new CQorCheckButton(QStringLiteral("Show Starting Point"), this)) {
    // Taken once: the counts describe the curves as the window found them.
    int32_t curves = 0;
    int32_t points = 0;
    if (const QorCurves* result = CurvesOf(global, node->GetStack().GetFinalResultId())) {
        curves = result->GetCurveCount();
        for (int i = 0; i < curves; ++i)
            if (const QorCurve* curve = result->GetCurve(i))
                points += curve->GetControlPointCount();
    }
    // The record's flags are not animated: no key colours.
    hide_->SetPlain(true);
    start_->SetPlain(true);
    curveCount_->setReadOnly(true);
    pointCount_->setReadOnly(true);
    curveCount_->setText(QString::number(curves));
    pointCount_->setText(QString::number(points));
    auto* counts = new QFormLayout;
    counts->addRow(QStringLiteral("Curve Count"), curveCount_);
    counts->addRow(QStringLiteral("Total Control Points"), pointCount_);
    Body()->addLayout(counts);

    auto* display = new QGroupBox(QStringLiteral("Display Parameters"), this);
    auto* displayLayout = new QVBoxLayout(display);
    auto* qualityFrame = new QGroupBox(QStringLiteral("Display Quality"), display);
    auto* qualityLayout = new QVBoxLayout(qualityFrame);
    const char* captions[] = {"Low Quality", "Normal Quality", "High Quality"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(captions[i]), qualityFrame);
        quality_->addButton(radio, i);
        qualityLayout->addWidget(radio);
    }
    displayLayout->addWidget(qualityFrame);
    displayLayout->addWidget(hide_);
    displayLayout->addWidget(start_);
    Body()->addWidget(display);

    if (QAbstractButton* button = quality_->button(record->quality))
        button->setChecked(true);
    hide_->SetChecked(record->hidden != 0);
    start_->SetChecked(record->showStartingPoint != 0);
    shownQuality_ = quality_->checkedId();
    shownHide_ = hide_->IsChecked();
    shownStart_ = start_->IsChecked();
    connect(quality_, &QButtonGroup::idClicked, this, [this](int) { QualityChosen(); });
    connect(hide_, &CQorCheckButton::Notify, this, [this](int, int) { DisplayChanged(); });
    connect(start_, &CQorCheckButton::Notify, this, [this](int, int) { DisplayChanged(); });
}

QorNodePropertiesCurves* CQorEditPropertiesCurves::Curves() const {
    return static_cast<QorNodePropertiesCurves*>(Record());
}

void CQorEditPropertiesCurves::ReadControls() {
    // Only what the user changed since the window showed it: the words may have set the record
    // meanwhile, and the other controls still show the values from before.
    QorNodePropertiesCurves* record = Curves();
    if (hide_->IsChecked() != shownHide_) {
        shownHide_ = hide_->IsChecked();
        record->hidden = shownHide_ ? 1 : 0;
    }
    if (start_->IsChecked() != shownStart_) {
        shownStart_ = start_->IsChecked();
        record->showStartingPoint = shownStart_ ? 1 : 0;
    }
    if (quality_->checkedId() >= 0 && quality_->checkedId() != shownQuality_)
        record->quality = shownQuality_ = quality_->checkedId();
}

void CQorEditPropertiesCurves::DisplayChanged() {
    if (IsDetached())
        return;
    ReadControls();
    if (QorCurves* shown = CurvesOf(Global(), GetNode()->GetStack().GetDisplayedResultId()))
        shown->SetChanged(true);
    SendViewUpdate();
}

void CQorEditPropertiesCurves::QualityChosen() {
    if (IsDetached())
        return;
    ReadControls();
    GetNode()->GetStack().Evaluate();
    SendViewUpdate();
}
