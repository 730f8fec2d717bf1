#pragma once

#include "dialogs/curves/CQorEditCurvesCtr.h"

// The dialogs of the five curve constructors: each is its template (QorCurvesCtrDialogTemplates)
// run by CQorEditCurvesCtr under a class name of its own.

class CQorEditCurvesCtrCircle : public CQorEditCurvesCtr {
    Q_OBJECT
public:
    CQorEditCurvesCtrCircle(QorCurvesCtr* constructor, QWidget* parent);
};

class CQorEditCurvesCtrGear : public CQorEditCurvesCtr {
    Q_OBJECT
public:
    CQorEditCurvesCtrGear(QorCurvesCtr* constructor, QWidget* parent);
};

class CQorEditCurvesCtrNGon : public CQorEditCurvesCtr {
    Q_OBJECT
public:
    CQorEditCurvesCtrNGon(QorCurvesCtr* constructor, QWidget* parent);
};

class CQorEditCurvesCtrSpiral : public CQorEditCurvesCtr {
    Q_OBJECT
public:
    CQorEditCurvesCtrSpiral(QorCurvesCtr* constructor, QWidget* parent);
};

class CQorEditCurvesCtrText : public CQorEditCurvesCtr {
    Q_OBJECT
public:
    CQorEditCurvesCtrText(QorCurvesCtr* constructor, QWidget* parent);
};

namespace QorCurvesCtrDialogs {

// The dialog of the constructor's kind, a child of parent; null for a kind without one.
CQorEditCurvesCtr* Create(QorCurvesCtr* constructor, QWidget* parent);

} // namespace QorCurvesCtrDialogs
