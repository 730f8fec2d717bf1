#pragma once

#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"
#include "viewport/QorDrawingSystem.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <array>
#include <memory>
#include <vector>

// The one application of the viewport tests, with shared contexts as the program has them. GL
// tests need a display (scripts/test runs them under Xvfb); without one they are skipped.
class GLTestApp : public testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "test_viewport";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

inline testing::Environment* const kGLTestApp = testing::AddGlobalTestEnvironment(new GLTestApp);

namespace gl_test {

constexpr int kSize = 64;

// A current OpenGL 3.3 core context on an off-screen surface and a drawing system made in it,
// with a front camera over x, y in -2 .. 2 (16 pixels a unit on a 64-pixel capture).
class GLFixture : public ::testing::Test {
protected:
    void SetUp() override { Start(0); }
    void TearDown() override {
        if (context_ != nullptr && context_->makeCurrent(surface_.get()))
            system_.reset();
        system_.reset();
    }

    void Start(int samples) {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "no display";
        QSurfaceFormat format;
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        format.setDepthBufferSize(24);
        context_ = std::make_unique<QOpenGLContext>();
        context_->setFormat(format);
        ASSERT_TRUE(context_->create());
        surface_ = std::make_unique<QOffscreenSurface>();
        surface_->setFormat(context_->format());
        surface_->create();
        ASSERT_TRUE(context_->makeCurrent(surface_.get()));
        system_ = std::make_unique<QorDrawingSystem>();
        ASSERT_TRUE(system_->Create(samples)) << system_->GetErrorText();
        FrontCamera();
        system_->specular = false;
        system_->edgedFaces = false;
        system_->shadingMode = 2;
    }

    void FrontCamera() {
        system_->SetCamera(QorVector(0, 0, -100, 1), QorVector(0, 0, 1, 0), QorVector(0, 1, 0, 0), 4.0, 4.0);
        system_->DisableLights();
        system_->SetAmbient(0.3f, 0.3f, 0.3f, 1.0f);
        system_->SetDirectionalLight(0, QorVector(0, 0, 1, 0), QorColor{0.7f, 0.7f, 0.7f, 1.0f});
    }

    std::vector<uint8_t> Capture(bool supersample = false) {
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(system_->CaptureView(pixels.data(), kSize, kSize, supersample));
        return pixels;
    }

    // Blue, green, red of the pixel at column x, row y from the top.
    static std::array<int, 3> At(const std::vector<uint8_t>& pixels, int x, int y) {
        const uint8_t* p = &pixels[static_cast<size_t>((y * kSize + x) * 4)];
        return {p[2], p[1], p[0]};
    }
    // The pixel of a world point on the front camera.
    static std::array<int, 3> AtWorld(const std::vector<uint8_t>& pixels, double x, double y) {
        return At(pixels, static_cast<int>((x + 2.0) * 16.0), static_cast<int>((2.0 - y) * 16.0));
    }
    static std::array<int, 3> Background() { return {102, 102, 102}; }

    // A surface of one record in a list of its own.
    template <typename Surface> Surface* Own(std::unique_ptr<Surface> surface) {
        auto* record = new QorSurfaceInfo(&list_, surface->GetKind(), "s");
        surface->SetSurfaceInfoList(&list_);
        surface->SetSurfaceInfoId(list_.Add(record));
        Surface* raw = surface.get();
        surfaces_.emplace_back(std::move(surface));
        return raw;
    }

    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
    QorSurfaceInfoList list_;
    std::unique_ptr<QorDrawingSystem> system_;
    std::vector<std::unique_ptr<QorSurface>> surfaces_;
};

} // namespace gl_test
