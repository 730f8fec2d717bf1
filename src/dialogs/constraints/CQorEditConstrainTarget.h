#pragma once

#include "dialogs/constraints/CQorEditConstrainSourced.h"

class QorConstrainTargeted;

// The dialogs of the constraints that follow one node (curve follow, node offset, node distance):
// the list shows the constraint's target selected, and choosing an entry sets the target as one
// undo step.
class CQorEditConstrainTarget : public CQorEditConstrainSourced {
    Q_OBJECT
public:
    CQorEditConstrainTarget(const QorParameterDialogTemplate& layout, const QorConstrainSourceInput& input,
                            QorConstrain* constraint, QWidget* parent);

protected:
    void OnSourceChosen() override;
    bool FillLists(int32_t leaveOut) override;

private:
    QorConstrainTargeted* target_;
};
