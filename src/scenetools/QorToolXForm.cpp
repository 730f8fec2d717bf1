/*
 * Places the selected nodes from typed values and remembers the last values that gave finite
 * results. Compute calls Place, which starts from the snapshots in records_, so repeated runs do
 * not add up. Apply and the destructor turn the snapshots into an undo step, and applied tells the
 * destructor whether one is due.
 */
#include "scenetools/QorToolXForm.h"

#include "core/QorHistoryKinds.h"
#include "core/QorMessageIds.h"
#include "scene/QorTransformFinite.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorToolAlign.h"

QorToolXForm::QorToolXForm(const QorSceneToolContext& context) : QorSceneTool(context), records_(SelectedNodes()) {
    Reset();
}

QorToolXForm::~QorToolXForm() {
    if (applied != 0)
        RecordUndo();
}

bool QorToolXForm::CanRun() {
    return records_.GetCount() > 0 || Refuse(QorToolAlign::kEmptySelection);
}

void QorToolXForm::Compute() {
    const uint8_t wasApplied = applied;
    if (Place()) {
        placed_ = GetValues();
        applied = 1;
        return;
    }
    // Place has already written the refused transforms to the nodes, so the old values must be
    // placed again, not just shown. Before a first success placed_ is neutral, which returns the
    // nodes to their snapshots.
    SetValues(placed_);
    Place();
    applied = wasApplied;
}

bool QorToolXForm::Place() {
    const QorVector angles{rotationX, rotationY, rotationZ, 0.0};
    const QorVector offset{translationX, translationY, translationZ, 0.0};
    bool finite = true;
    for (int i = 0; i < records_.GetCount(); ++i) {
        QorToolNodeRecords::Record& record = records_.GetAt(i);
        QorNodeXForm& transform = record.node->GetTransform();
        transform.CopyFrom(record.saved);
        // Scales are percentages: 150 becomes a factor of 1.5, and 100 leaves the size alone.
        transform.ScaleAboutPivot(scaleX * 0.01, scaleY * 0.01, scaleZ * 0.01);
        if (space == 1) {
            transform.RotateLocal(angles);
            transform.TranslateLocal(offset);
        } else {
            transform.Rotate(angles);
            transform.Translate(offset.x, offset.y, offset.z);
        }
        record.node->UpdateTransform();
        // After a failure && skips further checks but not the placement above, so the remaining
        // nodes still get the same values.
        finite = finite && QorTransformFinite::IsSubtreeFinite(*record.node);
    }
    return finite;
}

QorToolXForm::Values QorToolXForm::GetValues() const {
    return {space, {translationX, translationY, translationZ, rotationX, rotationY, rotationZ, scaleX, scaleY, scaleZ}};
}

void QorToolXForm::SetValues(const Values& values) {
    space = values.space;
    // The order must match GetValues and the defaults in Values: translation at 0 to 2, rotation
    // at 3 to 5, scale at 6 to 8.
    double* fields[9] = {&translationX, &translationY, &translationZ, &rotationX, &rotationY,
                         &rotationZ,    &scaleX,       &scaleY,       &scaleZ};
    for (int i = 0; i < 9; ++i)
        *fields[i] = values.numbers[i];
}

void QorToolXForm::Revert() {
    records_.RestoreAll();
    Reset();
    Send(QOR_MESSAGE_UI_VIEW_UPDATE);
    Send(QOR_MESSAGE_UI_XFORM_UPDATE);
}

void QorToolXForm::Reset() {
    applied = 0;
    space = 0;
    translationX = translationY = translationZ = 0.0;
    rotationX = rotationY = rotationZ = 0.0;
    scaleX = scaleY = scaleZ = 100.0;
    placed_ = Values();
}

void QorToolXForm::Apply() {
    // The undo step needs the old snapshots, so it comes before Renew. Reset then clears applied,
    // which keeps the destructor from recording the step twice.
    RecordUndo();
    records_.Renew();
    Reset();
}

void QorToolXForm::RecordUndo() {
    if (QorHistoryRecord* record = records_.MakeUndo(QorHistoryKind::kToolXForm, "Tool XForm"))
        Push(record);
}
