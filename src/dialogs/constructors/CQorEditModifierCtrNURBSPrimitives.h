/*
 * Gives each NURBS primitive its own dialog class over CQorEditParameterDialog, none with data of
 * its own. The constructors take the modifier to edit and the parent widget, and all state stays
 * in the base and the modifier.
 */
#pragma once

#include "dialogs/framework/CQorEditParameterDialog.h"

// The dialogs of the NURBS primitive constructors, each its template (QorNURBSDialogTemplates) run
// by the parameter dialog framework; the torus switches its two sweep boxes apart.

class CQorEditModifierCtrNURBSPlane : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrNURBSPlane(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrNURBSCube : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrNURBSCube(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrNURBSCone : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrNURBSCone(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrNURBSCylinder : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrNURBSCylinder(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrNURBSSphere : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrNURBSSphere(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrNURBSTorus : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrNURBSTorus(QorModifier* object, QWidget* parent);

protected:
    // Sets the controls of each sweep by its own switch, so one can be on while the other is off.
    // The constructor calls it once itself, as the base's constructor cannot reach an override.
    void ApplyEnabling() override;
};

class CQorEditModifierCtrNURBSTeapot : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrNURBSTeapot(QorModifier* object, QWidget* parent);
};
