#pragma once

#include "dialogs/framework/QorParameterDialogTemplate.h"

#include <cstdint>
#include <vector>

// The controls of the seven NURBS primitive dialogs: the polygonal twins' rows with control-point
// counts instead of segments, and a degree stepper per patch direction.
namespace QorNURBSDialogTemplates {

extern const QorParameterDialogTemplate kPlane;
extern const QorParameterDialogTemplate kCube;
extern const QorParameterDialogTemplate kCone;
extern const QorParameterDialogTemplate kCylinder;
extern const QorParameterDialogTemplate kSphere;
extern const QorParameterDialogTemplate kTorus;
extern const QorParameterDialogTemplate kTeapot;

// What each sweep "Enable" of the torus switches; the cone, cylinder and sphere switch theirs
// through the template.
inline const std::vector<int32_t> kTorusMajorSweep{2202, 2204, 2203, 2205};
inline const std::vector<int32_t> kTorusMinorSweep{2207, 2208, 2186, 1786};

} // namespace QorNURBSDialogTemplates
