#pragma once

#include "dialogs/framework/QorParameterDialogTemplate.h"

// The controls of the six constraint dialogs, top to bottom, with the parameters they bind and the
// steps of their gliders. The source lists and "Pick..." buttons are the dialogs' own.
namespace QorConstrainDialogTemplates {

extern const QorParameterDialogTemplate kLockPosition;
extern const QorParameterDialogTemplate kLockXForm;
extern const QorParameterDialogTemplate kCurve;
extern const QorParameterDialogTemplate kNodeOffset;
extern const QorParameterDialogTemplate kNodeDistance;
extern const QorParameterDialogTemplate kNodeAverage;

} // namespace QorConstrainDialogTemplates
