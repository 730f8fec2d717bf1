/*
 * Binds each polygonal primitive's dialog to its template by passing it, with the modifier and the
 * parent, to CQorEditParameterDialog. The classes override nothing, so a change to one dialog's
 * controls belongs in its template, and a change to their common behaviour in the base.
 */
#include "dialogs/constructors/CQorEditModifierCtrPrimitives.h"

#include "dialogs/constructors/QorPrimitiveDialogTemplates.h"

CQorEditModifierCtrPlane::CQorEditModifierCtrPlane(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorPrimitiveDialogTemplates::kPlane, object, parent) {}

CQorEditModifierCtrCube::CQorEditModifierCtrCube(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorPrimitiveDialogTemplates::kCube, object, parent) {}

CQorEditModifierCtrCone::CQorEditModifierCtrCone(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorPrimitiveDialogTemplates::kCone, object, parent) {}

CQorEditModifierCtrCylinder::CQorEditModifierCtrCylinder(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorPrimitiveDialogTemplates::kCylinder, object, parent) {}

CQorEditModifierCtrSphere::CQorEditModifierCtrSphere(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorPrimitiveDialogTemplates::kSphere, object, parent) {}

// Unlike the NURBS torus, this one has no ApplyEnabling of its own, so no control here depends on
// a sweep switch through this class.
CQorEditModifierCtrTorus::CQorEditModifierCtrTorus(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorPrimitiveDialogTemplates::kTorus, object, parent) {}

CQorEditModifierCtrTeapot::CQorEditModifierCtrTeapot(QorModifier* object, QWidget* parent)
    : CQorEditParameterDialog(QorPrimitiveDialogTemplates::kTeapot, object, parent) {}
