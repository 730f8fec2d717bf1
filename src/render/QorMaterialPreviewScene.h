#pragma once

#include "core/QorResourceManager.h"
#include "render/QorMaterialPreviewRenderer.h"

#include <array>
#include <cstdint>
#include <memory>

class QorMaterial;
class QorRenderContext;
class QorRenderHost;
class QorRenderSettings;
class QorShader;
class QorStructEnviorment;
class QorStructGlobal;
class QorSurfaceInfo;
class QorTexture;
class QorWorld;
class QorWorldNode;

// The options the material previews are rendered with, as the editing state keeps them.
struct QorPreviewOptions {
    enum Object : int32_t { kBall, kCube, kFloor, kTeapot, kCone, kCylinder, kTorus, kText, kObjectCount };
    // The editing state's preview flags, in their order.
    enum Flag : int32_t { kBackground, kTwoLights, kAmbientLight, kUvwMapping, kAntiAliasing, kHalfSize, kMedia };

    int32_t object = kBall;
    bool background = true;
    bool twoLights = false;
    bool ambientLight = true;
    bool uvwMapping = false;
    bool antiAliasing = false;
    bool halfSize = false;
    bool media = false;

    static QorPreviewOptions From(const QorStructGlobal& editing);
    void To(QorStructGlobal& editing) const;
};

// The small private scene every material preview is rendered on: one of eight shapes, a camera,
// one to three lights and on request a checkered room around them, in a quiet world of its own.
// Everything the scene makes (its stacks' results, the hidden background texture, shader and
// material) is filed in a resource manager of its own, so no word, page, list or scene file of the
// user's reaches it; the user's materials, shaders and textures are still found there by id. It
// renders for the preview thread through its render context.
class QorMaterialPreviewScene : public QorMaterialPreviewRenderer {
public:
    static constexpr int32_t kMaxSurfaces = 32;
    static constexpr double kCameraFov = 45.0;
    static constexpr double kMainIntensity = 12.0;
    static constexpr double kSecondIntensity = 6.0;
    static constexpr double kMappingSize = 2.01;
    static constexpr int32_t kMappingXyz = 4;
    static constexpr const char* kBackgroundInput = "Background";
    // The first id of the scene's own resources: far above any the user's scene hands out.
    static constexpr int32_t kFirstOwnId = 0x40000000;
    static constexpr std::array<const char*, 5> kBackgroundSource = {
        "#surfaceAmbient",
        "vUVW = vGetUVW(0);",
        "fU   = fRem(fVectorX(vUVW) * 10.0, 1.0);",
        "fV   = fRem(fVectorY(vUVW) * 10.0, 1.0);",
        "return cTextureSample(tBackground, fU, fV);",
    };

    // resources: the user's, whose materials are previewed. host: the engine's busy word, taken
    // while the scene is evaluated; may be null.
    QorMaterialPreviewScene(QorResourceManager& resources, QorRenderHost* host);
    ~QorMaterialPreviewScene() override;
    QorMaterialPreviewScene(const QorMaterialPreviewScene&) = delete;
    QorMaterialPreviewScene& operator=(const QorMaterialPreviewScene&) = delete;

    // Replaces the scene by one built from the options and starts its frame; nothing is rendered.
    // Call only while the preview thread is stopped.
    void Build(const QorPreviewOptions& options);
    // Lets go of the user's scene before a reset frees it: the world and its render context go;
    // Build makes them again. Call only while the preview thread is stopped.
    void Clear();

    bool Prepare(int32_t width, int32_t height, int32_t materialId) override;
    QorColor RenderPixel(double x, double y) override;
    QorColor RefinePixel(int32_t x, int32_t y, int32_t width, int32_t height, const float* colours) override;

    QorWorld* GetWorld() const { return world_.get(); }
    QorRenderSettings* GetSettings() const { return settings_.get(); }
    QorStructEnviorment* GetEnvironment() const { return environment_.get(); }
    QorRenderContext* GetContext() const { return context_.get(); }
    QorWorldNode* GetCamera() const { return camera_; }
    QorWorldNode* GetObject() const { return object_; }
    QorWorldNode* GetBackground() const { return background_; }
    int32_t GetSurfaceCount() const { return surfaceCount_; }
    QorSurfaceInfo* GetSurface(int32_t i) const { return i >= 0 && i < surfaceCount_ ? surfaces_[i] : nullptr; }
    QorTexture* GetBackgroundTexture() const { return texture_; }
    QorShader* GetBackgroundShader() const { return shader_; }
    QorMaterial* GetBackgroundMaterial() const { return material_; }
    // Where the scene's own resources are filed.
    const QorResourceManager& GetOwnResources() const { return own_; }

private:
    void Release();
    QorWorldNode* AddCamera();
    // The ambient light takes no intensity.
    QorWorldNode* AddLight(int32_t type, double x, double y, double z, double intensity);
    void AddObject(const QorPreviewOptions& options);
    void AddBackground();
    void MakeBackgroundResources();
    void DropBackgroundResources();

    // Sends nothing: the scene's own filings are no one else's news.
    QorResourceManager own_{nullptr};
    QorRenderHost* host_;
    std::unique_ptr<QorRenderSettings> settings_;
    std::unique_ptr<QorStructEnviorment> environment_;
    std::unique_ptr<QorRenderContext> context_;
    std::unique_ptr<QorWorld> world_;
    QorWorldNode* camera_ = nullptr;
    QorWorldNode* object_ = nullptr;
    QorWorldNode* background_ = nullptr;
    std::array<QorSurfaceInfo*, kMaxSurfaces> surfaces_{};
    int32_t surfaceCount_ = 0;
    QorTexture* texture_ = nullptr;
    QorShader* shader_ = nullptr;
    QorMaterial* material_ = nullptr;
};
