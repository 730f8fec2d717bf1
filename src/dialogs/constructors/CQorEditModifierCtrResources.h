#pragma once

#include "dialogs/framework/CQorEditParameterDialog.h"

// The dialogs of the constructors that hold a finished resource: the editable resource
// constructor lists what was folded into it, in the order it was recorded; the curves
// constructor only points to the curves editor.
class CQorEditModifierCtrCollapsed : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrCollapsed(QorModifier* object, QWidget* parent);
};

class CQorEditModifierCtrCurves : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditModifierCtrCurves(QorModifier* object, QWidget* parent);
};
