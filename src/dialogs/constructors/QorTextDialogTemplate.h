#pragma once

#include "dialogs/framework/QorParameterDialogTemplate.h"

// The controls of the 3D text constructor's dialog.
namespace QorTextDialogTemplate {

extern const QorParameterDialogTemplate kText;

} // namespace QorTextDialogTemplate
