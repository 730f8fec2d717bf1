#pragma once

#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "raster/QorLightSetup.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cstdint>

struct QorGLDeviceState;

// The one GLSL program of the views. It stands in for the fixed lighting of the drawing system's
// design, per vertex: global ambient x material ambient + the sum over up to 8 lights of
// attenuation x spot factor x (diffuse x N.L + specular x (N.H)^power) + emissive; the diffuse
// colour comes from the material or the vertex; unlit draws take the vertex colour. Flat shading
// takes the first vertex of each triangle.
//
// Attribute locations: 0 position, 1 normal, 2 colour (BGRA bytes), 3 texture coordinates.
class QorGLProgram {
public:
    static constexpr int kMaxLights = 8;
    enum Attribute : GLuint { kPosition = 0, kNormal = 1, kColor = 2, kTexCoord = 3 };

    // Compiles and links in the current context; false (and the log in the text) on failure.
    bool Create(QOpenGLFunctions_3_3_Core& gl, std::string& log);
    void Destroy(QOpenGLFunctions_3_3_Core& gl);
    bool IsCreated() const { return program_ != 0; }

    // Runs once before the first OpenGL call of an Apply, when there is one: a plain function and its
    // argument, as Apply runs before every draw and has nothing to build for it.
    struct BeforeChange {
        void (*call)(void* context);
        void* context;
    };
    // Binds the program and sets the uniforms from the device state: after Forget every one, then only
    // those whose value differs from the one set last, so consecutive draws of one state cost nothing.
    void Apply(QOpenGLFunctions_3_3_Core& gl, const QorGLDeviceState& state, bool hasVertexColor,
               BeforeChange beforeChange = {});
    // The next Apply binds and sets everything again: another context, or GL used by someone else.
    void Forget() { known_ = false; }

private:
    GLint Location(QOpenGLFunctions_3_3_Core& gl, const char* name) const;
    void ApplyLights(QOpenGLFunctions_3_3_Core& gl, const QorGLDeviceState& state);
    // Whether the lights the shader reads (the enabled slots) differ from those set last.
    bool LightsDiffer(const QorGLDeviceState& state) const;

    GLuint program_ = 0;
    struct Locations {
        GLint world, viewProjection, normalMatrix, eye, viewDirection, localViewer;
        GLint lighting, smooth, diffuseFromVertex, specularEnable, globalAmbient;
        GLint diffuse, ambient, specular, emissive, power;
        GLint useTexture, texture;
        GLint lightCount, lightType, lightDiffuse, lightSpecular, lightAmbient, lightPosition, lightDirection,
            lightAttenuation, lightRange, lightSpot;
    } at_{};

    // What the program holds since the last Forget, compared byte for byte: a value the draw reads
    // that differs in any bit is set again, so what the shader reads is always exactly the state's.
    bool known_ = false;
    QorMatrix world_;
    QorMatrix view_;
    QorMatrix projection_;
    int32_t flags_[7] = {};
    QorColor colors_[5];
    float power_ = 0.0f;
    QorGLLight lights_[kMaxLights];
    bool lightEnabled_[kMaxLights] = {};
};
