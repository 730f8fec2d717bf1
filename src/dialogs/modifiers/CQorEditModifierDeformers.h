/*
 * Declares nine thin subclasses of the parameter dialog that add no fields and override nothing.
 * Q_OBJECT gives each its own meta-object, so className() and qobject_cast can tell, say, a bend
 * dialog from a skew dialog.
 */
#pragma once

#include "dialogs/framework/CQorEditParameterDialog.h"

// The dialogs of the deformers of a node's stack: each is its template (QorDeformerDialogTemplates)
// run by the parameter dialog framework, under a class name of its own.

class CQorEditModifierBend : public CQorEditParameterDialog {
    Q_OBJECT
public:
    // The bend template reads and writes the axis through an unchecked static_cast to
    // QorModifierAxial, so object must be of that type; the same holds for skew, stretch, taper,
    // twist and squeeze.
    CQorEditModifierBend(QorModifier* object, QWidget* parent);
};

class CQorEditModifierSkew : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierSkew(QorModifier* object, QWidget* parent);
};

class CQorEditModifierStretch : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierStretch(QorModifier* object, QWidget* parent);
};

class CQorEditModifierTaper : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierTaper(QorModifier* object, QWidget* parent);
};

class CQorEditModifierTwist : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierTwist(QorModifier* object, QWidget* parent);
};

class CQorEditModifierSqueeze : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierSqueeze(QorModifier* object, QWidget* parent);
};

class CQorEditModifierXForm : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierXForm(QorModifier* object, QWidget* parent);
};

class CQorEditModifierMirror : public CQorEditParameterDialog {
    Q_OBJECT
public:
    // The mirror template casts to QorModifierMirror and not to QorModifierAxial, so only that
    // modifier may be passed.
    CQorEditModifierMirror(QorModifier* object, QWidget* parent);
};

class CQorEditModifierNoise : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierNoise(QorModifier* object, QWidget* parent);
};
