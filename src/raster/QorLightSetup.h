#pragma once

#include "core/QorColor.h"
#include "core/QorVector.h"

#include <cstdint>

class QorLight;
class QorWorldNode;

// A light as the views light their surfaces (the parameters of the fixed lighting equation):
// what a light command sets into one of the eight light slots.
struct QorGLLight {
    enum Type : int32_t { kNone = 0, kPoint = 1, kSpot = 2, kDirectional = 3 };
    int32_t type = kNone;
    QorColor diffuse{0.0f, 0.0f, 0.0f, 1.0f};
    QorColor specular{0.0f, 0.0f, 0.0f, 1.0f};
    QorColor ambient{0.0f, 0.0f, 0.0f, 1.0f};
    QorVector position{0.0, 0.0, 0.0, 1.0};
    QorVector direction{0.0, 0.0, 1.0, 0.0};
    float range = 2048.0f;
    float falloff = 1.0f;
    float attenuation0 = 1.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    // Full angles of the inner and outer cones, radians.
    float theta = 0.0f;
    float phi = 0.0f;
};

// The attenuation of a light of intensity I, fade distance F, fade mode (0 .. 3) and fade model,
// in float arithmetic: model on 0.5 / I plus (0.5 / F) / I (mode 1) or (0.5 / F²) / I (modes 2
// and 3); model off 2 / I on the term of the mode; all times 0.5.
void ComputeLightAttenuation(double intensity, double fadeDistance, int32_t mode, bool fadeModel, float& a0, float& a1,
                             float& a2);

// Builds the light of a light resource at its node: false when either is missing; true with type
// kNone for ambient and sky lights, which light nothing here. The direction points at the node's
// first child (its target), or along +z when there is none.
bool BuildGLLight(const QorLight* light, const QorWorldNode* node, QorGLLight& out);

// A directional light of a colour: the views' head lights.
QorGLLight MakeDirectionalLight(const QorVector& direction, const QorColor& color);
