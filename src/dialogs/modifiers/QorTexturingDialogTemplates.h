#pragma once

#include "dialogs/framework/QorParameterDialogTemplate.h"

// The layouts of the dialogs of the texture, mapping and subdivision modifiers, written once.
namespace QorTexturingDialogTemplates {

extern const QorParameterDialogTemplate kDisplacement;
extern const QorParameterDialogTemplate kMapping;
extern const QorParameterDialogTemplate kSubdivide;
extern const QorParameterDialogTemplate kTessellate;
extern const QorParameterDialogTemplate kTessellateNURBS;

// The Mapping modifier's alignment buttons, which the engine does not carry out.
extern const int32_t kAlignmentButtons[8];

} // namespace QorTexturingDialogTemplates
