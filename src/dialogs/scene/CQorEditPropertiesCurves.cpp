/*
 * Shows a curves node's counts and lets the user choose how its curves are drawn. The constructor
 * reads the counts from the stack's final result, builds the controls and fills them from the
 * record through ShowSettings. A click then goes the other way: the handler writes the control's
 * state into the record inside ChangeRecord and brings the views up to date. Switches only mark
 * the displayed curves as changed, while a quality evaluates the whole modifier stack.
 */
#include "dialogs/scene/CQorEditPropertiesCurves.h"

#include "core/QorResourceManager.h"
#include "dialogs/framework/QorShowChoice.h"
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

// Gives null for a negative id, for an id that finds nothing and for a resource that is not
// curves, so callers test one result.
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
        // A null curve still counts as a curve but adds no points: entries with 4, none and 7
        // control points show 3 and 11.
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
    // The button's id is the value stored as the record's quality, so the captions' order matters:
    // "High Quality" stores 2.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(captions[i]), qualityFrame);
        quality_->addButton(radio, i);
        qualityLayout->addWidget(radio);
    }
    displayLayout->addWidget(qualityFrame);
    displayLayout->addWidget(hide_);
    displayLayout->addWidget(start_);
    Body()->addWidget(display);

    // The base constructor cannot reach this override, since the controls do not exist yet while
    // it runs, so the first fill is made here.
    ShowSettings();
    connect(quality_, &QButtonGroup::idClicked, this, [this](int id) { QualityChosen(id); });
    connect(hide_, &CQorCheckButton::Notify, this, [this](int, int) { SwitchClicked(true); });
    connect(start_, &CQorCheckButton::Notify, this, [this](int, int) { SwitchClicked(false); });
}

// The cast holds because the constructor accepts only a curves record. After a detach the result
// is null, so callers check IsDetached first.
QorNodePropertiesCurves* CQorEditPropertiesCurves::Curves() const {
    return static_cast<QorNodePropertiesCurves*>(Record());
}

void CQorEditPropertiesCurves::ShowSettings() {
    if (IsDetached())
        return;
    const QorNodePropertiesCurves& record = *Curves();
    QorShowChoice(*quality_, record.quality);
    if (hide_->IsChecked() != (record.hidden != 0))
        hide_->SetChecked(record.hidden != 0);
    if (start_->IsChecked() != (record.showStartingPoint != 0))
        start_->SetChecked(record.showStartingPoint != 0);
}

void CQorEditPropertiesCurves::Redisplay() {
    if (IsDetached())
        return;
    // Works on the displayed result, not the final one the counts came from. Without displayed
    // curves the views are still redrawn.
    if (QorCurves* shown = CurvesOf(Global(), GetNode()->GetStack().GetDisplayedResultId()))
        shown->SetChanged(true);
    SendViewUpdate();
}

void CQorEditPropertiesCurves::SwitchClicked(bool hide) {
    if (IsDetached())
        return;
    // Read before the change runs, so the stored value is the one clicked even if the controls are
    // refreshed meanwhile.
    const uint8_t on = (hide ? hide_ : start_)->IsChecked() ? 1 : 0;
    ChangeRecord([this, hide, on] { (hide ? Curves()->hidden : Curves()->showStartingPoint) = on; });
    Redisplay();
}

void CQorEditPropertiesCurves::QualityChosen(int32_t quality) {
    // Button groups use negative ids for "no button", which must not reach the record.
    if (IsDetached() || quality < 0)
        return;
    ChangeRecord([this, quality] { Curves()->quality = quality; });
    // Evaluated after the record holds the new quality, and before the views are asked to redraw.
    GetNode()->GetStack().Evaluate();
    SendViewUpdate();
}
