#include "modelling/polygonal/CQorEditEditorPolygonalFaces.h"

#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorPolyFaceEdits.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/controls/CQorSpinnerControl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The notification codes of the field and the spinner.
constexpr int kStored = 0x400;
constexpr int kGestureEnd = 0x200;
constexpr int32_t kLastGroup = 63;

} // namespace

CQorEditEditorPolygonalFaces::CQorEditEditorPolygonalFaces(CQorEditEditorPolygonal& editor, QWidget* parent)
    : CQorEditDialog(parent), editor_(editor) {
    setObjectName("CQorEditEditorPolygonalFaces");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(new QLabel("Face(s) Group ID", this));
    field_ = new CQorNumericEdit(this, kGroup);
    field_->setObjectName("Face(s) Group ID");
    field_->SetValue(CQorNumericEdit::kInt, &group_, 0, kLastGroup);
    spinner_ = new CQorSpinnerControl(this, kGroupSpinner);
    spinner_->setObjectName("GroupSpinner");
    spinner_->SetValue(0, &group_, 0, kLastGroup, 0.1, 1.0, 0.0);
    spinner_->setFixedWidth(12);
    groupRow->addWidget(field_, 1);
    groupRow->addWidget(spinner_);
    layout->addLayout(groupRow);

    auto* grid = new QGridLayout;
    grid->addWidget(AddButton(kDelete, "Delete"), 0, 0);
    grid->addWidget(AddButton(kExtract, "Extract"), 0, 1);
    grid->addWidget(AddButton(kFlatten, "Flatten"), 1, 0);
    grid->addWidget(AddButton(kFlipNormals, "Flip Normals"), 1, 1);
    grid->addWidget(AddButton(kSplitFaces, "Split Faces"), 2, 0);
    layout->addLayout(grid);

    connect(field_, &CQorNumericEdit::Notify, this, [this](int, int code) { OnFieldNotify(code); });
    connect(spinner_, &CQorSpinnerControl::Notify, this, [this](int, int code) { OnSpinnerNotify(code); });
    for (int32_t i = 0; i < buttonCount_; ++i) {
        const int32_t id = ids_[i];
        connect(buttons_[i], &CQorPushButton::clicked, this, [this, id] {
            switch (id) {
            case kDelete:
                OnDelete();
                break;
            case kExtract:
                OnExtract();
                break;
            case kFlatten:
                OnFlatten();
                break;
            case kFlipNormals:
                OnFlipNormals();
                break;
            default:
                OnSplitFaces();
                break;
            }
        });
    }
    Refresh(false);
}

CQorPushButton* CQorEditEditorPolygonalFaces::AddButton(int32_t id, const char* caption) {
    auto* button = new CQorPushButton(caption, this, id);
    button->setObjectName(caption);
    buttons_[buttonCount_] = button;
    ids_[buttonCount_] = id;
    ++buttonCount_;
    return button;
}

CQorPushButton* CQorEditEditorPolygonalFaces::GetButton(int32_t id) const {
    for (int32_t i = 0; i < buttonCount_; ++i)
        if (ids_[i] == id)
            return buttons_[i];
    return nullptr;
}

void CQorEditEditorPolygonalFaces::Refresh(bool redraw) {
    const bool faces = editor_.GetBridge().elementMode == QorPolyEditSelection::kFaces;
    field_->setEnabled(faces);
    spinner_->setEnabled(faces);
    for (int32_t i = 0; i < buttonCount_; ++i)
        buttons_[i]->setEnabled(faces);
    const QorSurfacePolygonal* surface = editor_.GetSurface();
    group_ = surface != nullptr ? QorPolyFaceEdits::FirstSelectedFaceGroup(*surface) : 0;
    field_->ShowValue();
    CQorEditDialog::Refresh(redraw);
}

void CQorEditEditorPolygonalFaces::OnOK() {
    // Enter only leaves the field, which commits it.
    setFocus(Qt::OtherFocusReason);
}

void CQorEditEditorPolygonalFaces::OnFieldNotify(int code) {
    if (code == kStored)
        OnGroup();
}

void CQorEditEditorPolygonalFaces::OnSpinnerNotify(int code) {
    if (code == kStored) {
        field_->ShowValue();
        OnGroup();
    } else if (code == kGestureEnd) {
        setFocus(Qt::OtherFocusReason);
    }
}

void CQorEditEditorPolygonalFaces::OnGroup() {
    if (!editor_.IsReady())
        return;
    editor_.SetSelectedFacesGroup(group_);
    field_->ShowValue();
}

void CQorEditEditorPolygonalFaces::OnDelete() {
    if (editor_.IsReady())
        editor_.DeleteSelectedFaces();
}

void CQorEditEditorPolygonalFaces::OnExtract() {
    if (editor_.IsReady())
        editor_.ExtractFaces();
}

void CQorEditEditorPolygonalFaces::OnFlatten() {
    if (editor_.IsReady())
        editor_.FlattenSelectedFaces();
}

void CQorEditEditorPolygonalFaces::OnFlipNormals() {
    if (editor_.IsReady())
        editor_.FlipSelectedFaces();
}

void CQorEditEditorPolygonalFaces::OnSplitFaces() {
    if (editor_.IsReady())
        editor_.SplitSelectedFaces();
}
