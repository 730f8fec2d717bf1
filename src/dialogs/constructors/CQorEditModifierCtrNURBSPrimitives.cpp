/*
 * Ties each NURBS primitive dialog to its template and leaves the exchange of values to
 * CQorEditParameterDialog. Only the torus adds behaviour: ApplyEnabling reads its two sweep
 * switches and enables or disables the controls that belong to each.
 */
#include "dialogs/constructors/CQorEditModifierCtrNURBSPrimitives.h"

#include "core/QorController.h"
#include "dialogs/constructors/QorNURBSDialogTemplates.h"
#include "scene/QorModifier.h"

namespace NurbsT = QorNURBSDialogTemplates;

CQorEditModifierCtrNURBSPlane::CQorEditModifierCtrNURBSPlane(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(NurbsT::kPlane, object, parent) {}

CQorEditModifierCtrNURBSCube::CQorEditModifierCtrNURBSCube(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(NurbsT::kCube, object, parent) {}

CQorEditModifierCtrNURBSCone::CQorEditModifierCtrNURBSCone(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(NurbsT::kCone, object, parent) {}

CQorEditModifierCtrNURBSCylinder::CQorEditModifierCtrNURBSCylinder(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(NurbsT::kCylinder, object, parent) {}

CQorEditModifierCtrNURBSSphere::CQorEditModifierCtrNURBSSphere(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(NurbsT::kSphere, object, parent) {}

CQorEditModifierCtrNURBSTorus::CQorEditModifierCtrNURBSTorus(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(NurbsT::kTorus, object, parent) {
    // The base's exchange ran before this class's hook existed.
    ApplyEnabling();
}

// Takes the switches from the modifier's controllers, not from the check boxes, so it shows the
// state the object holds.
void CQorEditModifierCtrNURBSTorus::ApplyEnabling() {
    if (GetObject() == nullptr)
        return;
    // Controllers are looked up by these names, which must match the modifier's own exactly.
    for (const auto& [name, ids] : {std::pair{"Major Sweep Enable", &NurbsT::kTorusMajorSweep},
                                    std::pair{"Minor Sweep Enable", &NurbsT::kTorusMinorSweep}}) {
        // Stays 0 when no controller is found, which disables that sweep's controls.
        double on = 0.0;
        if (const QorController* controller = GetObject()->GetAnimatable().Find(QorString(name)))
            controller->ReadVariable(on);
        // The switch is a number, split at the middle: 1.0 enables the group, 0.0 disables it. Ids
        // without a control are skipped.
        for (int32_t id : *ids)
            if (QWidget* control = GetControl(id))
                control->setEnabled(on > 0.5);
    }
}

CQorEditModifierCtrNURBSTeapot::CQorEditModifierCtrNURBSTeapot(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(NurbsT::kTeapot, object, parent) {}
