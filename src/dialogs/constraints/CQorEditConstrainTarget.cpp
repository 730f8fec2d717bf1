/*
 * Binds the source list to a constraint with a single target: each refill selects the current
 * target, and a choice writes it back as one undo step.
 */
#include "dialogs/constraints/CQorEditConstrainTarget.h"

#include "scene/QorConstrainTargeted.h"

CQorEditConstrainTarget::CQorEditConstrainTarget(const QorParameterDialogTemplate& layout,
                                                 const QorConstrainSourceInput& input, QorConstrain* constraint,
                                                 QWidget* parent)
    : CQorEditConstrainSourced(layout, input, constraint, parent),
      target_(dynamic_cast<QorConstrainTargeted*>(constraint)) {
    FillLists(-1);
}

bool CQorEditConstrainTarget::FillLists(int32_t leaveOut) {
    const int32_t target = target_ != nullptr ? target_->GetTarget() : -1;
    FillSourceList(leaveOut, false, target);
    // With no target and nothing left out both ids are -1; the first test keeps that from counting
    // as a lost source.
    return leaveOut >= 0 && target == leaveOut;
}

void CQorEditConstrainTarget::OnSourceChosen() {
    if (!CanCommit() || target_ == nullptr)
        return;
    // One record for the change: the commit that follows only re-arms.
    RecordUndo();
    SuppressNextUndo();
    target_->SetTarget(GetChosenSource());
    OnChange();
}
