#pragma once

#include "dialogs/framework/CQorEditParameterDialog.h"

// The dialogs of the polygonal primitive constructors: each is its template
// (QorPrimitiveDialogTemplates) run by the parameter dialog framework, under a class name of its own.

class CQorEditModifierCtrPlane : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrPlane(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrCube : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrCube(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrCone : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrCone(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrCylinder : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrCylinder(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrSphere : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrSphere(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrTorus : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrTorus(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrTeapot : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrTeapot(QorModifier* object, QWidget* parent);
};
