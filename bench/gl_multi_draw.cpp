// Whether the driver's time per draw falls when the draws of many nodes, each in its own world
// matrix, go as one multi-draw. N cubes' edges (24 line vertices each, one cube after another in one
// buffer), drawn in one frame of 640 x 512 (under Xvfb: Mesa llvmpipe), four ways (argument 2):
//   0  the world matrix set as a uniform before each cube's draw, as the views draw nodes today;
//   1  one glMultiDrawArrays, each draw's matrix read from a texel buffer at gl_DrawIDARB
//      (GL_ARB_shader_draw_parameters);
//   2  one glMultiDrawArraysIndirect, each draw's matrix read at an instanced index attribute that
//      the draw's base instance selects (OpenGL 4.3);
//   3  one glDrawArrays of every cube in one matrix: the floor that no way of joining goes below.
// The vertex stage is the cheapest there is (position only, one colour), so the part of the frame
// that goes by the draw is the largest it can be; the views' lit stage makes it smaller.
//
// Counters: draw_calls per frame, ui_cpu_ms (processor time of the calling thread, where the driver
// runs the vertex stage and bins), same_pixels (1 when the frame is bit for bit the one of way 0;
// way 3 draws another picture and is not compared).

#include "support/OffscreenGL.h"

#include <QElapsedTimer>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLVersionFunctionsFactory>

#include <cmath>
#include <ctime>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 512;
constexpr int kCubeVertices = 24;

const char* kFragmentSource = R"(#version 330 core
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

const char* kUniformSource = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uWorld;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * (uWorld * vec4(aPosition, 1.0)); }
)";

const char* kDrawIdSource = R"(#version 330 core
#extension GL_ARB_shader_draw_parameters : require
layout(location = 0) in vec3 aPosition;
uniform samplerBuffer uWorlds;
uniform mat4 uViewProjection;
void main() {
    int at = 4 * gl_DrawIDARB;
    mat4 world = mat4(texelFetch(uWorlds, at), texelFetch(uWorlds, at + 1), texelFetch(uWorlds, at + 2),
                      texelFetch(uWorlds, at + 3));
    gl_Position = uViewProjection * (world * vec4(aPosition, 1.0));
}
)";

const char* kInstanceSource = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 4) in int aDraw;
uniform samplerBuffer uWorlds;
uniform mat4 uViewProjection;
void main() {
    int at = 4 * aDraw;
    mat4 world = mat4(texelFetch(uWorlds, at), texelFetch(uWorlds, at + 1), texelFetch(uWorlds, at + 2),
                      texelFetch(uWorlds, at + 3));
    gl_Position = uViewProjection * (world * vec4(aPosition, 1.0));
}
)";

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

GLuint MakeProgram(QOpenGLFunctions_4_3_Core& gl, const char* vertexSource) {
    const GLuint program = gl.glCreateProgram();
    for (const auto& [type, source] :
         {std::pair{GLenum{GL_VERTEX_SHADER}, vertexSource}, std::pair{GLenum{GL_FRAGMENT_SHADER}, kFragmentSource}}) {
        const GLuint shader = gl.glCreateShader(type);
        gl.glShaderSource(shader, 1, &source, nullptr);
        gl.glCompileShader(shader);
        gl.glAttachShader(program, shader);
        gl.glDeleteShader(shader);
    }
    gl.glLinkProgram(program);
    GLint linked = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE)
        return program;
    gl.glDeleteProgram(program);
    return 0;
}

// Column-major world matrices: a turn about the vertical axis and a place on a cubic grid, so that
// the products are not exact in floats and a path that computed them otherwise would show.
std::vector<float> WorldMatrices(int cubes, int side) {
    std::vector<float> m(16 * static_cast<size_t>(cubes), 0.0f);
    for (int i = 0; i < cubes; ++i) {
        float* w = &m[16 * static_cast<size_t>(i)];
        const float angle = 0.37f * static_cast<float>(i);
        w[0] = std::cos(angle);
        w[2] = -std::sin(angle);
        w[5] = 1.0f;
        w[8] = std::sin(angle);
        w[10] = std::cos(angle);
        w[12] = 1.3f * static_cast<float>(i % side);
        w[13] = 1.3f * static_cast<float>((i / side) % side);
        w[14] = 1.3f * static_cast<float>(i / (side * side));
        w[15] = 1.0f;
    }
    return m;
}

void MultiDraw(benchmark::State& state) {
    const int cubes = static_cast<int>(state.range(0));
    const int way = static_cast<int>(state.range(1));
    bench_support::WithOffscreenGL(state, 24, [&](QorDrawingSystem&) {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        auto* functions = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_4_3_Core>(context);
        if (functions == nullptr || !context->hasExtension("GL_ARB_shader_draw_parameters")) {
            state.SkipWithError("no OpenGL 4.3 with GL_ARB_shader_draw_parameters");
            return;
        }
        QOpenGLFunctions_4_3_Core& gl = *functions;
        GLuint framebuffer = 0, targets[2] = {0, 0};
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glGenRenderbuffers(2, targets);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, targets[0]);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, targets[1]);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targets[0]);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, targets[1]);
        gl.glViewport(0, 0, kWidth, kHeight);
        gl.glEnable(GL_DEPTH_TEST);

        // The twelve edges of a half-unit cube, once per cube.
        static const float corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                           {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        static const int edge[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                        {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        std::vector<float> vertices;
        vertices.reserve(static_cast<size_t>(cubes) * kCubeVertices * 3);
        for (int i = 0; i < cubes; ++i)
            for (const auto& e : edge)
                for (const int k : e)
                    for (const float c : corner[k])
                        vertices.push_back(0.5f * c);
        GLuint array = 0, buffers[4] = {0, 0, 0, 0}, texture = 0;
        gl.glGenVertexArrays(1, &array);
        gl.glBindVertexArray(array);
        gl.glGenBuffers(4, buffers);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                        GL_STATIC_DRAW);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        std::vector<GLint> draws(static_cast<size_t>(cubes));
        for (int i = 0; i < cubes; ++i)
            draws[static_cast<size_t>(i)] = i;
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(draws.size() * sizeof(GLint)), draws.data(),
                        GL_STATIC_DRAW);
        gl.glEnableVertexAttribArray(4);
        gl.glVertexAttribIPointer(4, 1, GL_INT, 0, nullptr);
        gl.glVertexAttribDivisor(4, 1);

        int side = 1;
        while (side * side * side < cubes)
            ++side;
        const std::vector<float> worlds = WorldMatrices(cubes, side);
        gl.glBindBuffer(GL_TEXTURE_BUFFER, buffers[2]);
        gl.glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(worlds.size() * sizeof(float)), worlds.data(),
                        GL_STATIC_DRAW);
        gl.glActiveTexture(GL_TEXTURE1);
        gl.glGenTextures(1, &texture);
        gl.glBindTexture(GL_TEXTURE_BUFFER, texture);
        gl.glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, buffers[2]);

        struct Indirect {
            GLuint count, instances, first, baseInstance;
        };
        std::vector<Indirect> indirect(static_cast<size_t>(cubes));
        std::vector<GLint> firsts(static_cast<size_t>(cubes));
        const std::vector<GLsizei> counts(static_cast<size_t>(cubes), kCubeVertices);
        for (int i = 0; i < cubes; ++i) {
            firsts[static_cast<size_t>(i)] = i * kCubeVertices;
            indirect[static_cast<size_t>(i)] = {kCubeVertices, 1, static_cast<GLuint>(i * kCubeVertices),
                                                static_cast<GLuint>(i)};
        }
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffers[3]);
        gl.glBufferData(GL_DRAW_INDIRECT_BUFFER, static_cast<GLsizeiptr>(indirect.size() * sizeof(Indirect)),
                        indirect.data(), GL_STATIC_DRAW);

        const GLuint programs[3] = {MakeProgram(gl, kUniformSource), MakeProgram(gl, kDrawIdSource),
                                    MakeProgram(gl, kInstanceSource)};
        const float scale = 1.8f / (1.3f * static_cast<float>(side));
        const float viewProjection[16] = {scale,        0, 0,     0,     0,     scale, 0, 0, 0, 0,
                                          0.5f * scale, 0, -0.9f, -0.9f, -0.5f, 1};
        for (const GLuint program : programs) {
            if (program == 0) {
                state.SkipWithError("a program did not link");
                return;
            }
            gl.glUseProgram(program);
            gl.glUniformMatrix4fv(gl.glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE, viewProjection);
            if (const GLint at = gl.glGetUniformLocation(program, "uWorlds"); at >= 0)
                gl.glUniform1i(at, 1);
        }
        const GLint worldAt = gl.glGetUniformLocation(programs[0], "uWorld");

        int64_t calls = 0;
        const auto frame = [&](int drawWay) {
            gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            switch (drawWay) {
            case 0:
                gl.glUseProgram(programs[0]);
                for (int i = 0; i < cubes; ++i) {
                    gl.glUniformMatrix4fv(worldAt, 1, GL_FALSE, &worlds[16 * static_cast<size_t>(i)]);
                    gl.glDrawArrays(GL_LINES, i * kCubeVertices, kCubeVertices);
                }
                calls += cubes;
                break;
            case 1:
                gl.glUseProgram(programs[1]);
                gl.glMultiDrawArrays(GL_LINES, firsts.data(), counts.data(), cubes);
                ++calls;
                break;
            case 2:
                gl.glUseProgram(programs[2]);
                gl.glMultiDrawArraysIndirect(GL_LINES, nullptr, cubes, 0);
                ++calls;
                break;
            default:
                gl.glUseProgram(programs[0]);
                gl.glUniformMatrix4fv(worldAt, 1, GL_FALSE, worlds.data());
                gl.glDrawArrays(GL_LINES, 0, cubes * kCubeVertices);
                ++calls;
                break;
            }
            gl.glFinish();
        };
        const auto pixels = [&] {
            std::vector<uint8_t> read(static_cast<size_t>(kWidth) * kHeight * 4);
            gl.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
            return read;
        };
        frame(0);
        const std::vector<uint8_t> reference = pixels();
        // Twice: the driver compiles its variants at the first draw.
        frame(way);
        frame(way);
        state.counters["same_pixels"] = way != 3 && pixels() == reference ? 1.0 : 0.0;
        calls = 0;
        const double cpuBefore = ThreadCpuMs();
        for (auto _ : state)
            frame(way);
        const double frames = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
        state.counters["ui_cpu_ms"] = (ThreadCpuMs() - cpuBefore) / frames;
        state.counters["draw_calls"] = static_cast<double>(calls) / frames;

        for (const GLuint program : programs)
            gl.glDeleteProgram(program);
        gl.glDeleteTextures(1, &texture);
        gl.glDeleteBuffers(4, buffers);
        gl.glDeleteVertexArrays(1, &array);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glDeleteRenderbuffers(2, targets);
        gl.glDeleteFramebuffers(1, &framebuffer);
    });
}

} // namespace

BENCHMARK(MultiDraw)
    ->ArgsProduct({{9000, 27000}, {0, 1, 2, 3}})
    ->Iterations(11)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
