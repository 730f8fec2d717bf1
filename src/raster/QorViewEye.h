#pragma once

#include "core/QorMatrix.h"
#include "core/QorString.h"
#include "core/QorVector.h"

class QorViewState;
class QorWorld;

// What a camera, spotlight or orbit view needs of the node it looks through or turns around,
// read once per paint so the view maths never touch the scene.
struct QorViewEye {
    // The node of the record's id exists (and for cameras and spotlights carries its resource).
    bool found = false;
    // The node's first child, its target, exists.
    bool hasTarget = false;
    QorString name;
    QorVector position{0.0, 0.0, 0.0, 1.0};
    QorVector target{0.0, 0.0, 1.0, 1.0};
    QorVector up{0.0, 1.0, 0.0, 0.0};
    // "FOV Vertical" of a camera, "Cone Angle" of a spotlight (degrees).
    double angle = 45.0;
    double nearPlane = 0.1;
    double farPlane = 100.0;
    // The camera's or light's own view matrix.
    QorMatrix viewMatrix = MatrixIdentity();

    // The eye of the record's type: camera (5), spotlight (6) or orbit node (7); not found for
    // other types, a missing node, or a camera or light node without its resource.
    static QorViewEye Find(const QorWorld* world, const QorViewState& state);
};
