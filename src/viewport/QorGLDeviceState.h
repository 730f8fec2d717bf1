#pragma once

#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "raster/QorLightSetup.h"
#include "raster/QorSurfaceDrawRules.h"
#include "raster/QorSurfaceMeshData.h"

#include <cstdint>

// A material as the lighting reads it: diffuse, ambient, specular, emissive and the specular power.
struct QorGLMaterial {
    QorColor diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    QorColor ambient{1.0f, 1.0f, 1.0f, 1.0f};
    QorColor specular{0.0f, 0.0f, 0.0f, 1.0f};
    QorColor emissive{0.0f, 0.0f, 0.0f, 0.0f};
    float power = 0.0f;
};

// The settings of the drawing state that the drawing commands change while they draw: the current
// material and texture and the render states. A command that changes them puts them back
// (QorGLStateGuard); the transforms and the lights are set by their own commands alone.
struct QorGLRenderSettings {
    QorGLMaterial material;
    // A texture object, 0 for none.
    unsigned texture = 0;
    QorAddressMode addressU = QorAddressMode::kWrap;
    QorAddressMode addressV = QorAddressMode::kWrap;

    bool lighting = true;
    QorColor ambient{0.0f, 0.0f, 0.0f, 1.0f};
    bool smooth = true;
    bool specularEnable = true;
    bool localViewer = true;
    bool colorVertex = true;
    bool diffuseFromVertex = true;
    QorCullMode cull = QorCullMode::kNone;
    bool depthTest = true;
    bool depthAlways = false;
    bool depthWrite = true;
    bool alphaBlend = false;
    // Source alpha over the rest, or the plain source when off.
    bool blendSourceAlpha = false;
    // Filled triangles pushed a little back in depth, so that lines and points drawn on them
    // before win the depth tie whatever the perspective.
    bool polygonOffset = false;
    float pointSize = 1.0f;
};

// The drawing state the commands of a frame set and read, as the design's device keeps it: the
// transforms, eight light slots, and the settings. The drawing system applies it to the program and
// to OpenGL before every draw.
struct QorGLDeviceState : QorGLRenderSettings {
    QorMatrix world = MatrixIdentity();
    QorMatrix view = MatrixIdentity();
    QorMatrix projection = MatrixIdentity();
    QorGLLight lights[8];
    bool lightEnabled[8] = {};
};
