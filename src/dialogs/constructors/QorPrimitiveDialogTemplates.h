#pragma once

#include "dialogs/framework/QorParameterDialogTemplate.h"

// The controls of the seven polygonal primitive dialogs, top to bottom, with the parameters they
// bind and the steps of their gliders. Integer segment counts drag by a tenth per pixel, so ten
// pixels make one segment.
namespace QorPrimitiveDialogTemplates {

extern const QorParameterDialogTemplate kPlane;
extern const QorParameterDialogTemplate kCube;
extern const QorParameterDialogTemplate kCone;
extern const QorParameterDialogTemplate kCylinder;
extern const QorParameterDialogTemplate kSphere;
extern const QorParameterDialogTemplate kTorus;
extern const QorParameterDialogTemplate kTeapot;

// What the "Enable" box of the sphere and torus switches.
inline constexpr const char* kSweepSwitch = "Enable Sweep";

} // namespace QorPrimitiveDialogTemplates
