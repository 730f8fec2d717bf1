#include "dialogs/constructors/CQorEditModifierCtrNURBSPrimitives.h"

#include "core/QorController.h"
#include "dialogs/constructors/QorNURBSDialogTemplates.h"
#include "scene/QorModifier.h"

namespace T = QorNURBSDialogTemplates;

CQorEditModifierCtrNURBSPlane::CQorEditModifierCtrNURBSPlane(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(T::kPlane, object, parent) {}

CQorEditModifierCtrNURBSCube::CQorEditModifierCtrNURBSCube(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(T::kCube, object, parent) {}

CQorEditModifierCtrNURBSCone::CQorEditModifierCtrNURBSCone(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(T::kCone, object, parent) {}

CQorEditModifierCtrNURBSCylinder::CQorEditModifierCtrNURBSCylinder(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(T::kCylinder, object, parent) {}

CQorEditModifierCtrNURBSSphere::CQorEditModifierCtrNURBSSphere(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(T::kSphere, object, parent) {}

CQorEditModifierCtrNURBSTorus::CQorEditModifierCtrNURBSTorus(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(T::kTorus, object, parent) {
    // The base's exchange ran before this class's hook existed.
    ApplyEnabling();
}

void CQorEditModifierCtrNURBSTorus::ApplyEnabling() {
    if (GetObject() == nullptr)
        return;
    for (const auto& [name, ids] : {std::pair{"Major Sweep Enable", &T::kTorusMajorSweep},
                                    std::pair{"Minor Sweep Enable", &T::kTorusMinorSweep}}) {
        double on = 0.0;
        if (const QorController* controller = GetObject()->GetAnimatable().Find(QorString(name)))
            controller->ReadVariable(on);
        for (int32_t id : *ids)
            if (QWidget* control = GetControl(id))
                control->setEnabled(on > 0.5);
    }
}

CQorEditModifierCtrNURBSTeapot::CQorEditModifierCtrNURBSTeapot(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(T::kTeapot, object, parent) {}
