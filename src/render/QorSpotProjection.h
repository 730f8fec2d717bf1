#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"

class QorLight;

// Where a direction meets a spot light's projected image. The light's axis and the direction toward
// the light are in render space; the image is laid out in world space, so that it does not turn with
// the camera. x and y are the angles across the image in degrees (x already divided by the aspect
// ratio); falloff is the penumbra's share, and inPenumbra says whether the direction lies in the band
// between cone and penumbra. False behind the light or outside the penumbra.
struct QorSpotProjection {
    double x = 0.0;
    double y = 0.0;
    double falloff = 1.0;
    bool inPenumbra = false;
};

bool QorPlaceOnSpotProjection(const QorLight& light, const QorMatrix& cameraToWorld, const QorVector& axis,
                              const QorVector& toLight, QorSpotProjection& out);
