#pragma once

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

    // Binds the program and sets every uniform from the device state.
    void Apply(QOpenGLFunctions_3_3_Core& gl, const QorGLDeviceState& state, bool hasVertexColor);

private:
    GLint Location(QOpenGLFunctions_3_3_Core& gl, const char* name) const;

    GLuint program_ = 0;
    struct Locations {
        GLint world, viewProjection, normalMatrix, eye, viewDirection, localViewer;
        GLint lighting, smooth, diffuseFromVertex, specularEnable, globalAmbient;
        GLint diffuse, ambient, specular, emissive, power;
        GLint useTexture, texture;
        GLint lightCount, lightType, lightDiffuse, lightSpecular, lightAmbient, lightPosition, lightDirection,
            lightAttenuation, lightRange, lightSpot;
    } at_{};
};
