#pragma once

#include "dialogs/framework/QorParameterDialogTemplate.h"

// The three pages of the camera dialog, top to bottom: the camera's tracks with their gliders and
// the camera's plain render settings.
namespace QorCameraDialogTemplates {

extern const QorParameterDialogTemplate kGeneral;
extern const QorParameterDialogTemplate kFocusBlur;
extern const QorParameterDialogTemplate kMotionBlur;

} // namespace QorCameraDialogTemplates
