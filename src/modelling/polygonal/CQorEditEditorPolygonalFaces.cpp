/*
 * Lays out the group number and the face command buttons, and passes their input on to the editor,
 * which changes the mesh. The number field and the spinner are both bound to group_. Refresh loads
 * it from the first selected face, and OnGroup sends the entered value to the editor for the
 * selected faces. The handlers do nothing until the editor is ready.
 */
#include "modelling/polygonal/CQorEditEditorPolygonalFaces.h"

#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "modelling/polygonal/QorPolyEditSelection.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorPolyFaceEdits.h"
#include "scene/QorSurfacePolygonal.h"
#include "ui/controls/CQorNumericEdit.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/controls/CQorSpinnerControl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The highest number that can be entered, which gives 64 groups from 0 to 63. The Groups page has
// the same limit as a plain 63, so the two have to change together.
constexpr int32_t kLastGroup = 63;
// The buttons that Refresh switches with the selection mode. A new button has to be listed here
// too, or it stays enabled outside faces mode.
constexpr int32_t kButtons[] = {CQorEditEditorPolygonalFaces::kDelete, CQorEditEditorPolygonalFaces::kExtract,
                                CQorEditEditorPolygonalFaces::kFlatten, CQorEditEditorPolygonalFaces::kFlipNormals,
                                CQorEditEditorPolygonalFaces::kSplitFaces};

} // namespace

CQorEditEditorPolygonalFaces::CQorEditEditorPolygonalFaces(CQorEditEditorPolygonal& editor, QWidget* parent)
    : CQorEditEditorPolygonalPage(editor, parent, "CQorEditEditorPolygonalFaces") {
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
    // Takes the same variable and range as the field, so neither control can hold a value that the
    // other refuses.
    spinner_->SetValue(0, &group_, 0, kLastGroup, 0.1, 1.0, 0.0);
    spinner_->setFixedWidth(12);
    groupRow->addWidget(field_, 1);
    groupRow->addWidget(spinner_);
    layout->addLayout(groupRow);
    BindNumber(field_, spinner_, [this] { OnGroup(); });

    auto* grid = new QGridLayout;
    AddButton(grid, 0, 0, "Delete", kDelete, [this] { OnDelete(); });
    AddButton(grid, 0, 1, "Extract", kExtract, [this] { OnExtract(); });
    AddButton(grid, 1, 0, "Flatten", kFlatten, [this] { OnFlatten(); });
    AddButton(grid, 1, 1, "Flip Normals", kFlipNormals, [this] { OnFlipNormals(); });
    AddButton(grid, 2, 0, "Split Faces", kSplitFaces, [this] { OnSplitFaces(); });
    layout->addLayout(grid);
    // Has to come last, since Refresh uses the field, the spinner and the listed buttons without
    // checking that they exist.
    Refresh(false);
}

void CQorEditEditorPolygonalFaces::Refresh(bool redraw) {
    const bool faces = editor_.GetBridge().elementMode == QorPolyEditSelection::kFaces;
    field_->setEnabled(faces);
    spinner_->setEnabled(faces);
    for (int32_t id : kButtons)
        GetButton(id)->setEnabled(faces);
    const QorSurfacePolygonal* surface = editor_.GetSurface();
    // Without a surface this is -1, so the test below stops at its first part and never reaches
    // the null pointer. The comparison with the face count keeps an index past the end out of the
    // array.
    const int32_t first = surface != nullptr ? editor_.FirstSelected(QorPolyEditSelection::kFaces) : -1;
    // The group of the first selected face, 0 with none.
    group_ = first >= 0 && first < surface->GetFaceCount() ? surface->GetFaces()[static_cast<size_t>(first)].group : 0;
    field_->ShowValue();
    CQorEditDialog::Refresh(redraw);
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
