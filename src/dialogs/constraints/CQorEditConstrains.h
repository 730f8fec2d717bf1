#pragma once

#include "dialogs/constraints/CQorEditConstrainTarget.h"
#include "dialogs/framework/CQorEditParameterDialog.h"

// The dialogs of the constraints: each is its template (QorConstrainDialogTemplates) run by the
// parameter dialog framework under a class name of its own; the midpoint's is
// CQorEditConstrainNodeAverage.

class CQorEditConstrainLockPosition : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditConstrainLockPosition(QorConstrain* constraint, QWidget* parent);
};

class CQorEditConstrainLockXForm : public CQorEditParameterDialog {
    Q_OBJECT
public:
    CQorEditConstrainLockXForm(QorConstrain* constraint, QWidget* parent);
};

class CQorEditConstrainCurve : public CQorEditConstrainTarget {
    Q_OBJECT
public:
    static constexpr QorConstrainSourceInput kSource{1460, 1002, 0x1100, "Pick a curve you wish to constrain to.",
                                                     true};
    CQorEditConstrainCurve(QorConstrain* constraint, QWidget* parent);
};

class CQorEditConstrainNodeOffset : public CQorEditConstrainTarget {
    Q_OBJECT
public:
    static constexpr QorConstrainSourceInput kSource{2831, 2832, 0x1101, "Pick a node you wish to offset from.",
                                                     false};
    CQorEditConstrainNodeOffset(QorConstrain* constraint, QWidget* parent);
};

class CQorEditConstrainNodeDistance : public CQorEditConstrainTarget {
    Q_OBJECT
public:
    static constexpr QorConstrainSourceInput kSource{2831, 2832, 0x1102, "Pick a node you wish to distance from.",
                                                     false};
    CQorEditConstrainNodeDistance(QorConstrain* constraint, QWidget* parent);
};

class CQorEditDialog;
class QorString;

namespace QorConstrainDialogs {

// The dialog of the constraint's engine class, a child of parent; null for a class without one.
CQorEditDialog* Create(const QorString& engineClass, QorConstrain* constraint, QWidget* parent);
// The engine classes with a dialog, for the tests that open every one.
const char* const* EngineClasses(size_t& count);

} // namespace QorConstrainDialogs
