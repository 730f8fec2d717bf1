#pragma once

#include "dialogs/curves/QorCurvesCtrDialogTemplate.h"

#include <cstddef>

// The controls of the five curve constructors' dialogs, top to bottom.
namespace QorCurvesCtrDialogTemplates {

extern const QorCurvesCtrDialogTemplate kCircle;
extern const QorCurvesCtrDialogTemplate kGear;
extern const QorCurvesCtrDialogTemplate kNGon;
extern const QorCurvesCtrDialogTemplate kSpiral;
extern const QorCurvesCtrDialogTemplate kText;

} // namespace QorCurvesCtrDialogTemplates
