/*
 * Edits the subdivision values that the editor owns and has the preview follow them. The number
 * fields are bound straight to those values and the check boxes write into them, then both run
 * OnChange, which shows the page again and asks the editor for an update. Refresh reports the
 * values as messages before showing them. OnSubdivide hands over to the editor, and like OnChange
 * does nothing until the editor is ready.
 */
#include "modelling/polygonal/CQorEditEditorPolygonalSubdivision.h"

#include "core/QorMessageIds.h"
#include "modelling/polygonal/CQorEditEditorPolygonal.h"
#include "ui/controls/CQorNumericEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QVBoxLayout>

namespace {
constexpr int32_t kSubdivisionEnableParam = 255;
}

CQorEditEditorPolygonalSubdivision::CQorEditEditorPolygonalSubdivision(CQorEditEditorPolygonal& editor, QWidget* parent)
    : CQorEditEditorPolygonalPage(editor, parent, "CQorEditEditorPolygonalSubdivision") {
    CQorEditEditorPolygonal::SubdivisionValues& values = editor_.GetSubdivisionValues();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    // The field is given the address of the editor's own value, so that value has to outlive the
    // page. When OnChange runs, the new number is already stored there.
    AddNumber(grid, "Iterations (0-5)", kIterations, kIterationsSpinner, CQorNumericEdit::kInt, &values.iterations, 0,
              5, 0.1, 1, 0, [this] { OnChange(); });
    AddNumber(grid, "Subdivision Weight", kWeight, kWeightSpinner, CQorNumericEdit::kDouble, &values.weight, 0, 1, 0.01,
              0.01, 0.5, [this] { OnChange(); });
    // Builds a box for one flag, named by a pointer to member. The inner lambda copies id and flag
    // because it runs on later clicks, long after these parameters are gone.
    const auto check = [&](const char* label, int32_t id, bool CQorEditEditorPolygonal::SubdivisionValues::*flag) {
        AddCheck(grid, label, id, [this, id, flag] {
            // The flag is stored before OnChange, since OnChange sets the boxes from the stored
            // values and would otherwise undo the click.
            editor_.GetSubdivisionValues().*flag = GetCheck(id)->isChecked();
            OnChange();
        });
    };
    using V = CQorEditEditorPolygonal::SubdivisionValues;
    check("Use Faces Edges", kUseFacesEdges, &V::useFacesEdges);
    check("Freeze Contour", kFreezeContour, &V::freezeContour);
    check("Hide Source Surface", kHideSource, &V::hideSource);
    check("Subdivide Only Selected Faces", kSelectedFaces, &V::selectedFaces);
    auto* buttons = new QGridLayout;
    layout->addLayout(buttons);
    AddButton(buttons, 0, 0, "Subdivide", kSubdivide, [this] { OnSubdivide(); });
    layout->addStretch(1);
    ShowValues();
}

void CQorEditEditorPolygonalSubdivision::ShowValues() {
    const CQorEditEditorPolygonal::SubdivisionValues& values = editor_.GetSubdivisionValues();
    GetCheck(kUseFacesEdges)->setChecked(values.useFacesEdges);
    GetCheck(kFreezeContour)->setChecked(values.freezeContour);
    GetCheck(kHideSource)->setChecked(values.hideSource);
    GetCheck(kSelectedFaces)->setChecked(values.selectedFaces);
    ShowNumbers();
}

void CQorEditEditorPolygonalSubdivision::Refresh(bool redraw) {
    const CQorEditEditorPolygonal::SubdivisionValues& values = editor_.GetSubdivisionValues();
    // The step count goes out as a number and the switches as 0 or 1; the weight is not sent.
    Send(QOR_MESSAGE_MODELING_POLY_SET_SUBDIVIDE_ITERATIONS, kSubdivisionEnableParam, values.iterations);
    Send(QOR_MESSAGE_MODELING_POLY_SET_SUBDIVIDE_CONTOUR, kSubdivisionEnableParam, values.freezeContour ? 1 : 0);
    Send(QOR_MESSAGE_MODELING_POLY_SET_SUBDIVIDE_FACES, kSubdivisionEnableParam, values.useFacesEdges ? 1 : 0);
    Send(QOR_MESSAGE_MODELING_POLY_SET_SUBDIVIDE_HIDE, kSubdivisionEnableParam, values.hideSource ? 1 : 0);
    Send(QOR_MESSAGE_MODELING_POLY_SET_SUBDIVIDE_SELECTED, kSubdivisionEnableParam, values.selectedFaces ? 1 : 0);
    ShowValues();
    CQorEditDialog::Refresh(redraw);
}

void CQorEditEditorPolygonalSubdivision::OnChange() {
    // The value was stored before this call, so with an editor that is not ready the setting is
    // kept and just the redisplay and the update are skipped.
    if (!editor_.IsReady())
        return;
    ShowValues();
    // A new preview over the same positions: no normal pass.
    editor_.UpdateAfterEdit(CQorEditEditorPolygonal::kRestored);
}

void CQorEditEditorPolygonalSubdivision::OnSubdivide() {
    if (editor_.IsReady())
        editor_.SubdivideSurface();
}
