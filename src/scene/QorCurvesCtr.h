#pragma once

#include "core/QorList.h"

class QorCurve;

// A parameter object that generates ready-made curves for the curve editor's creator page. The
// curves have control points, degree and knot type set; the caller adds them to a Curves resource
// and rebuilds its knots and spans. Parameters are public fields: the constructors accept any value
// and leave limits to their dialogs.
class QorCurvesCtr {
public:
    QorCurvesCtr() = default;
    QorCurvesCtr(const QorCurvesCtr&) = delete;
    QorCurvesCtr& operator=(const QorCurvesCtr&) = delete;
    virtual ~QorCurvesCtr() = default;

    // A new list of new curves, both owned by the caller; null when there is nothing to build.
    virtual QorList<QorCurve>* Build() { return nullptr; }
    // The settings dialog for the Creator page, a child of parent, from the installed edit-panel
    // factory; null headless or for a kind without one.
    virtual void* CreateEditor(void* parent);
};
