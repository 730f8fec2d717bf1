/*
 * Builds a shader pair that lights each vertex, and keeps its uniforms in step with the device
 * state. Create compiles and links, then looks up each uniform once; Apply later compares the
 * state with the copies of what was last sent and uploads the differences. Those copies are right
 * only while this program stays bound and nobody else sets its uniforms, so outside use of GL must
 * be followed by Forget. Lights are compared and sent as one group, packed so the shader's loop
 * meets no gaps.
 */
#include "viewport/QorGLProgram.h"

#include "raster/QorDrawConversions.h"
#include "viewport/QorGLDeviceState.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Type 3 shines along a direction, type 2 is a spot, and other types shine from a point. Beyond
// its range a light adds nothing, not even ambient; a face turned away still gets the ambient
// part. Attenuation factors 1, 0, 0.25 at distance 2 give 1 / (1 + 0 + 1) = 0.5. In a spot with
// cosines 0.866 and 0.5, a rho of 0.683 is halfway, so falloff 2 leaves 0.25. A zero normal stays
// zero instead of dividing by zero, and then takes no diffuse or specular.
const char* kVertexSource = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aTexCoord;

uniform mat4 uWorld;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec3 uEye;
uniform vec3 uViewDirection;
uniform bool uLocalViewer;
uniform bool uLighting;
uniform bool uDiffuseFromVertex;
uniform bool uSpecularEnable;
uniform vec4 uGlobalAmbient;
uniform vec4 uDiffuse;
uniform vec4 uAmbient;
uniform vec4 uSpecular;
uniform vec4 uEmissive;
uniform float uPower;

uniform int uLightCount;
uniform int uLightType[8];
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightSpecular[8];
uniform vec4 uLightAmbient[8];
uniform vec3 uLightPosition[8];
uniform vec3 uLightDirection[8];
uniform vec3 uLightAttenuation[8];
uniform float uLightRange[8];
uniform vec3 uLightSpot[8];

out vec4 vColor;
flat out vec4 vFlatColor;
out vec3 vSpecular;
flat out vec3 vFlatSpecular;
out vec2 vTexCoord;

void main() {
    vec4 world = uWorld * vec4(aPosition, 1.0);
    gl_Position = uViewProjection * world;
    vTexCoord = aTexCoord;
    vec4 color = aColor;
    vec3 specular = vec3(0.0);
    if (uLighting) {
        vec3 n = uNormalMatrix * aNormal;
        float len = length(n);
        n = len > 0.0 ? n / len : n;
        vec3 toEye = uLocalViewer ? normalize(uEye - world.xyz) : -uViewDirection;
        vec4 diffuseSource = uDiffuseFromVertex ? aColor : uDiffuse;
        vec3 ambient = uGlobalAmbient.rgb * uAmbient.rgb;
        vec3 diffuse = vec3(0.0);
        for (int i = 0; i < uLightCount; ++i) {
            vec3 l;
            float attenuation = 1.0;
            if (uLightType[i] == 3) {
                l = -uLightDirection[i];
            } else {
                vec3 d = uLightPosition[i] - world.xyz;
                float distance = length(d);
                if (distance > uLightRange[i])
                    continue;
                l = distance > 0.0 ? d / distance : vec3(0.0, 0.0, -1.0);
                vec3 a = uLightAttenuation[i];
                float denominator = a.x + a.y * distance + a.z * distance * distance;
                attenuation = denominator > 0.0 ? 1.0 / denominator : 1.0;
                if (uLightType[i] == 2) {
                    float rho = dot(-l, uLightDirection[i]);
                    vec3 spot = uLightSpot[i];
                    if (rho <= spot.y)
                        attenuation = 0.0;
                    else if (rho < spot.x)
                        attenuation *= pow((rho - spot.y) / max(spot.x - spot.y, 1e-6), spot.z);
                }
            }
            ambient += attenuation * uLightAmbient[i].rgb * uAmbient.rgb;
            float nl = dot(n, l);
            if (nl <= 0.0)
                continue;
            diffuse += attenuation * nl * uLightDiffuse[i].rgb * diffuseSource.rgb;
            if (uSpecularEnable) {
                float nh = max(dot(n, normalize(l + toEye)), 0.0);
                specular += attenuation * pow(nh, uPower) * uLightSpecular[i].rgb * uSpecular.rgb;
            }
        }
        color = vec4(clamp(ambient + diffuse + uEmissive.rgb, 0.0, 1.0), diffuseSource.a);
        specular = clamp(specular, 0.0, 1.0);
    }
    vColor = color;
    vFlatColor = color;
    vSpecular = specular;
    vFlatSpecular = specular;
}
)";

// Specular arrives apart from the colour and is added after the texture, so a dark texel does not
// dim a highlight: 0.5 x texel 0.8 + specular 0.3 = 0.7. With a texture the alpha is the texel's
// alone, and the material's or vertex's alpha is dropped.
const char* kFragmentSource = R"(#version 330 core
in vec4 vColor;
flat in vec4 vFlatColor;
in vec3 vSpecular;
flat in vec3 vFlatSpecular;
in vec2 vTexCoord;

uniform bool uSmooth;
uniform bool uUseTexture;
uniform sampler2D uTexture;

out vec4 fragColor;

void main() {
    vec4 color = uSmooth ? vColor : vFlatColor;
    vec3 specular = uSmooth ? vSpecular : vFlatSpecular;
    if (uUseTexture) {
        vec4 texel = texture(uTexture, vTexCoord);
        color = vec4(color.rgb * texel.rgb, texel.a);
    }
    fragColor = vec4(clamp(color.rgb + specular, 0.0, 1.0), color.a);
}
)";

// Writes the log only on failure. The buffer starts zeroed and its last byte is never offered to
// GL, so the text is terminated even if the driver writes nothing; a longer log is cut.
bool Compile(QOpenGLFunctions_3_3_Core& gl, GLuint shader, const char* source, std::string& log) {
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint ok = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE)
        return true;
    char text[2048] = {};
    gl.glGetShaderInfoLog(shader, sizeof(text) - 1, nullptr, text);
    log = text;
    return false;
}

void SetColor(QOpenGLFunctions_3_3_Core& gl, GLint at, const QorColor& c) {
    gl.glUniform4f(at, c.r, c.g, c.b, c.a);
}

} // namespace

// Needs a current context. The first failing stage ends the work, so the log is about that stage.
// program_ is assigned only after a successful link, and a failure leaves it as it was. Neither
// this nor Destroy clears known_, so a program made anew needs Forget before the next Apply.
bool QorGLProgram::Create(QOpenGLFunctions_3_3_Core& gl, std::string& log) {
    const GLuint vertex = gl.glCreateShader(GL_VERTEX_SHADER);
    const GLuint fragment = gl.glCreateShader(GL_FRAGMENT_SHADER);
    bool ok = Compile(gl, vertex, kVertexSource, log) && Compile(gl, fragment, kFragmentSource, log);
    GLuint program = 0;
    if (ok) {
        program = gl.glCreateProgram();
        gl.glAttachShader(program, vertex);
        gl.glAttachShader(program, fragment);
        // Attribute locations are fixed at link time, so this has to come before glLinkProgram.
        gl.glBindAttribLocation(program, kPosition, "aPosition");
        gl.glLinkProgram(program);
        GLint linked = GL_FALSE;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            char text[2048] = {};
            gl.glGetProgramInfoLog(program, sizeof(text) - 1, nullptr, text);
            log = text;
            gl.glDeleteProgram(program);
            program = 0;
            ok = false;
        }
    }
    // Done on success and failure alike: a shader attached to a living program is only marked for
    // deletion and goes with the program.
    gl.glDeleteShader(vertex);
    gl.glDeleteShader(fragment);
    if (!ok)
        return false;
    program_ = program;
    // Filled by position, so this list must keep the exact member order of Locations; a swap would
    // compile and send values to the wrong uniforms. Location reads program_, which is why that is
    // set first. A name the linked program lacks gives -1, which glUniform calls ignore.
    at_ = {Location(gl, "uWorld"),
           Location(gl, "uViewProjection"),
           Location(gl, "uNormalMatrix"),
           Location(gl, "uEye"),
           Location(gl, "uViewDirection"),
           Location(gl, "uLocalViewer"),
           Location(gl, "uLighting"),
           Location(gl, "uSmooth"),
           Location(gl, "uDiffuseFromVertex"),
           Location(gl, "uSpecularEnable"),
           Location(gl, "uGlobalAmbient"),
           Location(gl, "uDiffuse"),
           Location(gl, "uAmbient"),
           Location(gl, "uSpecular"),
           Location(gl, "uEmissive"),
           Location(gl, "uPower"),
           Location(gl, "uUseTexture"),
           Location(gl, "uTexture"),
           Location(gl, "uLightCount"),
           Location(gl, "uLightType"),
           Location(gl, "uLightDiffuse"),
           Location(gl, "uLightSpecular"),
           Location(gl, "uLightAmbient"),
           Location(gl, "uLightPosition"),
           Location(gl, "uLightDirection"),
           Location(gl, "uLightAttenuation"),
           Location(gl, "uLightRange"),
           Location(gl, "uLightSpot")};
    return true;
}

// The context that owns the program must be current. Zeroing the name makes a second call harmless
// and IsCreated false.
void QorGLProgram::Destroy(QOpenGLFunctions_3_3_Core& gl) {
    if (program_ != 0)
        gl.glDeleteProgram(program_);
    program_ = 0;
}

GLint QorGLProgram::Location(QOpenGLFunctions_3_3_Core& gl, const char* name) const {
    return gl.glGetUniformLocation(program_, name);
}

namespace {

// Compares bits, not values: 0.0 and -0.0 count as different and cost one needless upload, while a
// NaN equals itself and is not sent again on every draw. Padding bytes count too.
template <typename T> bool Same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

} // namespace

void QorGLProgram::Apply(QOpenGLFunctions_3_3_Core& gl, const QorGLDeviceState& state, bool hasVertexColor,
                         BeforeChange beforeChange) {
    const bool all = !known_;
    known_ = true;
    bool changing = false;
    // Must be called before each GL call below, while the old uniforms are still in place; only
    // the first call of an Apply reaches the callback.
    const auto change = [&] {
        if (!changing && beforeChange.call != nullptr)
            beforeChange.call(beforeChange.context);
        changing = true;
    };
    // The program is bound here only, so later calls rely on it still being bound. The sampler
    // stays on texture unit 0 from then on.
    if (all) {
        change();
        gl.glUseProgram(program_);
        gl.glUniform1i(at_.texture, 0);
    }
    if (all || !Same(state.world, world_)) {
        change();
        world_ = state.world;
        const QorFloatMatrix world = ToD3DMatrix(state.world);
        gl.glUniformMatrix4fv(at_.world, 1, GL_FALSE, world.m);
        // Normals by the inverse transpose of the world's 3 x 3 part, column-major.
        QorMatrix inverse = state.world;
        // A world that cannot be inverted, such as one scaled to zero along an axis, leaves the
        // normals unturned.
        if (!inverse.Invert())
            inverse = MatrixIdentity();
        // Reading the inverse row by row into columns transposes it: normal[1], row 1 of column 0,
        // is inverse.m[0][1]. With a world scaled by 2 along x, the normal (1, 1, 0) becomes (0.5,
        // 1, 0), and the shader brings it back to unit length.
        float normal[9];
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                normal[c * 3 + r] = static_cast<float>(inverse.m[c][r]);
        gl.glUniformMatrix3fv(at_.normalMatrix, 1, GL_FALSE, normal);
    }
    // One uniform holds the product, so a change of either matrix rebuilds it. The view stands on
    // the right and is applied to a point first.
    if (all || !Same(state.view, view_) || !Same(state.projection, projection_)) {
        change();
        view_ = state.view;
        projection_ = state.projection;
        const QorFloatMatrix viewProjection =
            ToD3DMatrix(QorMatrix::Multiply(ToGLProjection(state.projection), state.view));
        gl.glUniformMatrix4fv(at_.viewProjection, 1, GL_FALSE, viewProjection.m);
        // The eye and the viewing direction in world space, from the inverse of the view.
        QorMatrix eye = state.view;
        if (!eye.Invert())
            eye = MatrixIdentity();
        // Column 3 of the inverse is where the view's origin lies in the world, and column 2 is
        // its z axis there. The shader uses the eye with a local viewer and the reversed direction
        // otherwise.
        gl.glUniform3f(at_.eye, static_cast<float>(eye.m[0][3]), static_cast<float>(eye.m[1][3]),
                       static_cast<float>(eye.m[2][3]));
        QorVector forward(eye.m[0][2], eye.m[1][2], eye.m[2][2]);
        forward = forward.Normalized();
        gl.glUniform3f(at_.viewDirection, static_cast<float>(forward.x), static_cast<float>(forward.y),
                       static_cast<float>(forward.z));
    }

    // The order must match flagAt, and entries 3 and 4 are read again below as vertex diffuse and
    // specular. The vertex colour becomes the diffuse only if both state switches are on and the
    // mesh has colours; otherwise the material's is used.
    const int32_t flags[7] = {state.localViewer ? 1 : 0,
                              state.lighting ? 1 : 0,
                              state.smooth ? 1 : 0,
                              state.colorVertex && state.diffuseFromVertex && hasVertexColor ? 1 : 0,
                              state.specularEnable ? 1 : 0,
                              state.texture != 0 ? 1 : 0,
                              0};
    const GLint flagAt[6] = {at_.localViewer,       at_.lighting,       at_.smooth,
                             at_.diffuseFromVertex, at_.specularEnable, at_.useTexture};
    for (int i = 0; i < 6; ++i)
        if (all || flags[i] != flags_[i]) {
            change();
            flags_[i] = flags[i];
            gl.glUniform1i(flagAt[i], flags[i]);
        }
    // A value the shader does not read in this draw is left as it was (and known as it was): the
    // lines drawn between a node's faces leave the faces' specular values, which are set again only
    // when they differ from those. Unlit, no colour or light is read; the specular colour and power
    // only with specular on, the material diffuse only when the vertex colour is not the diffuse,
    // and of the ambient colours and the emissive colour only red, green and blue.
    const bool lit = state.lighting;
    const bool specular = lit && flags[4] != 0;
    const bool read[5] = {lit, lit && flags[3] == 0, lit, specular, lit};
    const bool rgbOnly[5] = {true, false, true, false, true};
    // The arrays read, rgbOnly, colors, colorAt and the member colors_ share one order: global
    // ambient, then material diffuse, ambient, specular and emissive.
    const QorColor* colors[5] = {&state.ambient, &state.material.diffuse, &state.material.ambient,
                                 &state.material.specular, &state.material.emissive};
    const GLint colorAt[5] = {at_.globalAmbient, at_.diffuse, at_.ambient, at_.specular, at_.emissive};
    for (int i = 0; i < 5; ++i) {
        // A skipped colour leaves colors_ untouched as well, so the copy still tells what the
        // program holds. After Forget even unread colours are sent, because nothing is known of
        // them.
        if (!all && !read[i])
            continue;
        const QorColor& c = *colors[i];
        const bool differs = rgbOnly[i]
                                 ? !Same(c.r, colors_[i].r) || !Same(c.g, colors_[i].g) || !Same(c.b, colors_[i].b)
                                 : !Same(c, colors_[i]);
        if (all || differs) {
            change();
            colors_[i] = c;
            SetColor(gl, colorAt[i], c);
        }
    }
    if (all || (specular && !Same(state.material.power, power_))) {
        change();
        power_ = state.material.power;
        gl.glUniform1f(at_.power, state.material.power);
    }
    if (all || (lit && LightsDiffer(state))) {
        change();
        ApplyLights(gl, state);
    }
}

// Comparing the switches first also covers a slot edited while off: lights_ may be out of date for
// it, but turning it on differs here and sends everything.
bool QorGLProgram::LightsDiffer(const QorGLDeviceState& state) const {
    if (!Same(state.lightEnabled, lightEnabled_))
        return true;
    // A slot that is off is not read: what it holds changes no uniform.
    for (int slot = 0; slot < kMaxLights; ++slot)
        if (state.lightEnabled[slot] && !Same(state.lights[slot], lights_[slot]))
            return true;
    return false;
}

void QorGLProgram::ApplyLights(QOpenGLFunctions_3_3_Core& gl, const QorGLDeviceState& state) {
    // Copied as raw bytes, padding included, because LightsDiffer compares raw bytes; a copy
    // member by member could differ in padding and cause uploads without a change.
    std::memcpy(static_cast<void*>(lights_), state.lights, sizeof(lights_));
    std::memcpy(lightEnabled_, state.lightEnabled, sizeof(lightEnabled_));
    GLint types[kMaxLights];
    GLfloat diffuse[kMaxLights * 4], specular[kMaxLights * 4], ambient[kMaxLights * 4];
    GLfloat position[kMaxLights * 3], direction[kMaxLights * 3], attenuation[kMaxLights * 3], spot[kMaxLights * 3];
    GLfloat range[kMaxLights];
    // The enabled lights packed into the first slots, so the shader loops over those only.
    int count = 0;
    // With slots 0 and 3 enabled, they go to places 0 and 1 and count ends at 2. An enabled slot
    // of type kNone takes no place.
    for (int slot = 0; slot < kMaxLights; ++slot) {
        if (!state.lightEnabled[slot] || state.lights[slot].type == QorGLLight::kNone)
            continue;
        const int i = count++;
        const QorGLLight& light = state.lights[slot];
        types[i] = light.type;
        const QorColor* colors[3] = {&light.diffuse, &light.specular, &light.ambient};
        GLfloat* targets[3] = {diffuse, specular, ambient};
        for (int k = 0; k < 3; ++k) {
            targets[k][i * 4 + 0] = colors[k]->r;
            targets[k][i * 4 + 1] = colors[k]->g;
            targets[k][i * 4 + 2] = colors[k]->b;
            targets[k][i * 4 + 3] = colors[k]->a;
        }
        // The shader compares this with unit vectors by dot product, so its length must not scale
        // the result.
        QorVector d = light.direction.Normalized();
        const double p[3] = {light.position.x, light.position.y, light.position.z};
        const double q[3] = {d.x, d.y, d.z};
        for (int k = 0; k < 3; ++k) {
            position[i * 3 + k] = static_cast<float>(p[k]);
            direction[i * 3 + k] = static_cast<float>(q[k]);
        }
        attenuation[i * 3 + 0] = light.attenuation0;
        attenuation[i * 3 + 1] = light.attenuation1;
        attenuation[i * 3 + 2] = light.attenuation2;
        range[i] = light.range;
        // theta and phi are full cone angles in radians, and the shader compares cosines measured
        // from the axis, hence the halves. A phi of 120 degrees gives cos 60 = 0.5. A wider angle
        // has a smaller cosine, so the inner cone's value is the larger one.
        spot[i * 3 + 0] = std::cos(light.theta * 0.5f);
        spot[i * 3 + 1] = std::cos(light.phi * 0.5f);
        spot[i * 3 + 2] = light.falloff;
    }
    // The uploads below send kMaxLights entries whatever the count, so the rest must not be left
    // uninitialised.
    for (int i = count; i < kMaxLights; ++i) {
        types[i] = 0;
        range[i] = 0.0f;
        for (int k = 0; k < 4; ++k)
            diffuse[i * 4 + k] = specular[i * 4 + k] = ambient[i * 4 + k] = 0.0f;
        for (int k = 0; k < 3; ++k)
            position[i * 3 + k] = direction[i * 3 + k] = attenuation[i * 3 + k] = spot[i * 3 + k] = 0.0f;
    }
    // With a count of 0 the shader's loop does not run, and lit draws show only global ambient and
    // emissive.
    gl.glUniform1i(at_.lightCount, count);
    gl.glUniform1iv(at_.lightType, kMaxLights, types);
    gl.glUniform4fv(at_.lightDiffuse, kMaxLights, diffuse);
    gl.glUniform4fv(at_.lightSpecular, kMaxLights, specular);
    gl.glUniform4fv(at_.lightAmbient, kMaxLights, ambient);
    gl.glUniform3fv(at_.lightPosition, kMaxLights, position);
    gl.glUniform3fv(at_.lightDirection, kMaxLights, direction);
    gl.glUniform3fv(at_.lightAttenuation, kMaxLights, attenuation);
    gl.glUniform1fv(at_.lightRange, kMaxLights, range);
    gl.glUniform3fv(at_.lightSpot, kMaxLights, spot);
}
