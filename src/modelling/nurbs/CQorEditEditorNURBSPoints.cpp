/*
 * Shows the index and the weight of the one selected control point, and turns the buttons and the
 * typed weight into edits of the surface. Refresh copies both values from the surface into the
 * page, and the handlers do nothing to the surface while that copy says no single point is
 * selected. Each change goes through the editor's RunEdit with a callback that returns whether it
 * changed anything. The handlers leave index_ and weight_ alone, so a new value reaches the page
 * through the next Refresh.
 */
#include "modelling/nurbs/CQorEditEditorNURBSPoints.h"

#include "modelling/nurbs/CQorEditEditorNURBS.h"
#include "modelling/nurbs/QorNurbsPatchOperations.h"
#include "scene/QorControlPoint.h"
#include "scene/QorSurfaceNURBS.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorPushButton.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <limits>

namespace P = QorNurbsPatchOperations;

namespace {

// The position counts as well as the id: even entries get a minus and odd ones a plus, the first
// two sit in the index row and the last two in the weight row.
constexpr int32_t kButtonIds[4] = {CQorEditEditorNURBSPoints::kIndexDown, CQorEditEditorNURBSPoints::kIndexUp,
                                   CQorEditEditorNURBSPoints::kWeightDown, CQorEditEditorNURBSPoints::kWeightUp};
// The field reads any number; the page decides which weights it takes.
constexpr double kTypedRange = std::numeric_limits<double>::max();
constexpr int kStoredCode = 0x400;

} // namespace

CQorEditEditorNURBSPoints::CQorEditEditorNURBSPoints(CQorEditEditorNURBS& editor, QWidget* parent)
    : CQorEditDialog(parent), editor_(editor) {
    setObjectName("CQorEditEditorNURBSPoints");
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new CQorPushButton(i % 2 == 0 ? "-" : "+", this, kButtonIds[i]);
        buttons_[i]->setObjectName(QString::number(kButtonIds[i]));
    }

    auto* indexBox = new QGroupBox("Index", this);
    auto* indexRow = new QGridLayout(indexBox);
    indexField_ = new QLineEdit(indexBox);
    indexField_->setObjectName(QString::number(kIndex));
    indexField_->setReadOnly(true);
    indexField_->setFocusPolicy(Qt::NoFocus);
    indexField_->setAlignment(Qt::AlignRight);
    indexRow->addWidget(indexField_, 0, 0);
    indexRow->addWidget(buttons_[0], 0, 1);
    indexRow->addWidget(buttons_[1], 0, 2);
    layout->addWidget(indexBox);

    auto* weightBox = new QGroupBox("Weight", this);
    auto* weightRow = new QGridLayout(weightBox);
    weightField_ = new CQorNumericEdit(weightBox, kWeight);
    weightField_->setObjectName(QString::number(kWeight));
    // The field writes into typed_ and not into weight_, so OnWeightTyped can still compare the
    // new number with the weight last read from the surface.
    weightField_->SetValue(CQorNumericEdit::kDouble, &typed_, -kTypedRange, kTypedRange);
    weightRow->addWidget(weightField_, 0, 0);
    weightRow->addWidget(buttons_[2], 0, 1);
    weightRow->addWidget(buttons_[3], 0, 2);
    layout->addWidget(weightBox);

    connect(buttons_[0], &CQorPushButton::clicked, this, [this] { OnIndexStep(-1); });
    connect(buttons_[1], &CQorPushButton::clicked, this, [this] { OnIndexStep(1); });
    // The two factors undo each other: a weight of 3 doubles to 6 and halves back to 3.
    connect(buttons_[2], &CQorPushButton::clicked, this, [this] { OnWeightStep(0.5); });
    connect(buttons_[3], &CQorPushButton::clicked, this, [this] { OnWeightStep(2.0); });
    connect(weightField_, &CQorNumericEdit::Notify, this, [this](int, int code) {
        if (code == kStoredCode)
            OnWeightTyped();
    });
    // Enter leaves the field for the page, which commits it.
    connect(weightField_, &QLineEdit::returnPressed, this, [this] { OnOK(); });
    // Until the first Refresh the fields show index 0 and weight 1, and shown_ is false, so the
    // step handlers return at once.
    ShowValues();
}

CQorPushButton* CQorEditEditorNURBSPoints::GetButton(int32_t id) const {
    for (int i = 0; i < 4; ++i)
        if (kButtonIds[i] == id)
            return buttons_[i];
    return nullptr;
}

void CQorEditEditorNURBSPoints::ShowValues() {
    indexField_->setText(QString::number(index_));
    // typed_ must be set before ShowValue, because the field shows the variable it is bound to.
    // This also drops a typed text that was refused.
    typed_ = weight_;
    weightField_->ShowValue();
}

void CQorEditEditorNURBSPoints::Refresh(bool redraw) {
    const QorSurfaceNURBS* surface = editor_.GetSurface();
    // A missing surface and a selection without exactly one point both end as a negative index, so
    // shown_ also guarantees that the surface pointer can be used below.
    const int32_t point = surface != nullptr ? P::GetSingleSelectedPoint(*surface) : -1;
    shown_ = point >= 0;
    index_ = shown_ ? point : 0;
    weight_ = shown_ ? surface->GetControlPoint(point)->weight : 0.0;
    indexField_->setEnabled(shown_);
    weightField_->setEnabled(shown_);
    for (CQorPushButton* button : buttons_)
        button->setEnabled(shown_);
    ShowValues();
    CQorEditDialog::Refresh(redraw);
}

void CQorEditEditorNURBSPoints::OnIndexStep(int32_t delta) {
    if (!shown_)
        return;
    // The step gets a local copy; index_ changes when Refresh reads the selection again.
    int32_t index = index_;
    editor_.RunEdit(
        "Update Point Index", [&](QorSurfaceNURBS& surface) { return P::StepPointIndex(surface, index, delta); },
        CQorEditEditorNURBS::kSelectionChanged);
}

void CQorEditEditorNURBSPoints::OnWeightStep(double factor) {
    if (!shown_)
        return;
    const int32_t index = index_;
    editor_.RunEdit(
        "Update Point Weight",
        [&](QorSurfaceNURBS& surface) {
            // The point is looked up by index in the surface the callback receives, and the new
            // weight starts from that point's own weight: 1.5 with factor 0.5 gives 0.75. The
            // result is checked before it is stored, so a step that leaves the valid range returns
            // false and changes nothing.
            QorControlPoint* point = surface.GetControlPoint(index);
            const double weight = point != nullptr ? point->weight * factor : 0.0;
            if (point == nullptr || !P::IsValidWeight(weight))
                return false;
            point->weight = weight;
            return true;
        },
        CQorEditEditorNURBS::kStructureChanged);
}

void CQorEditEditorNURBSPoints::OnWeightTyped() {
    // Copied first because ShowValues overwrites typed_. An unchanged number is turned away with
    // the invalid ones, so leaving the field without a new value makes no edit.
    const double typed = typed_;
    if (!shown_ || !editor_.IsReady() || IsDetached() || !P::IsValidWeight(typed) || typed == weight_) {
        ShowValues();
        return;
    }
    const int32_t index = index_;
    const bool changed = editor_.RunEdit(
        "Update Point Weight",
        [&](QorSurfaceNURBS& surface) {
            QorControlPoint* point = surface.GetControlPoint(index);
            if (point == nullptr)
                return false;
            point->weight = typed;
            return true;
        },
        CQorEditEditorNURBS::kStructureChanged);
    // A failed edit would otherwise leave the typed number standing in the field as if it were the
    // weight.
    if (!changed)
        ShowValues();
}

void CQorEditEditorNURBSPoints::OnOK() {
    // Taking the focus away from the weight field is what commits its text, so Enter needs no
    // commit of its own.
    setFocus(Qt::OtherFocusReason);
}
