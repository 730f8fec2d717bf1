#pragma once

#include "render/QorMaterialPreviewScene.h"
#include "render/QorMaterialPreviewThread.h"

#include <functional>

class QorRenderHost;
class QorResourceManager;

// What the shader editor's pages command of the preview; a test may stand in a recorder.
class QorMaterialPreviewControl {
public:
    virtual ~QorMaterialPreviewControl() = default;
    virtual void SendPreviewCommand(int32_t command) = 0;
    virtual int32_t GetPreviewState() const = 0;
    virtual void SetPreviewMaterial(int32_t id) = 0;
    virtual void BuildPreviewScene(const QorPreviewOptions& options) = 0;
    // Before a reset frees the user's scene: nothing of it may be read until BuildPreviewScene.
    virtual void ReleasePreviewScene() {}
};

// The shader editor's material previews: the preview thread and the scene it renders, started
// together and ended in order (the thread, then the scene).
class QorMaterialPreviewHost : public QorMaterialPreviewControl {
public:
    // host: the engine's busy word (scene evaluations wait for it, and every wait ends when it
    // reads crashed); may be null.
    QorMaterialPreviewHost(QorResourceManager& resources, QorRenderHost* host);
    ~QorMaterialPreviewHost() override;
    QorMaterialPreviewHost(const QorMaterialPreviewHost&) = delete;
    QorMaterialPreviewHost& operator=(const QorMaterialPreviewHost&) = delete;

    // Starts the thread, builds the scene and asks for the stale thumbnails.
    bool StartPreviewThread(const QorPreviewOptions& options, int32_t imageWidth, int32_t imageHeight);
    // Stops the thread, marks every current thumbnail stale and builds the scene anew.
    void BuildPreviewScene(const QorPreviewOptions& options) override;
    // Stops the thread and lets the scene go of the user's resources.
    void ReleasePreviewScene() override;
    void SendPreviewCommand(int32_t command) override { thread_.SendPreviewCommand(command); }
    int32_t GetPreviewState() const override { return thread_.GetPreviewState(); }
    void SetPreviewMaterial(int32_t id) override { thread_.SetPreviewMaterial(id); }
    // Quit and wait for the end; the scene stays until the preview is destroyed.
    void Quit() { thread_.Quit(); }

    QorMaterialPreviewThread& GetThread() { return thread_; }
    QorMaterialPreviewJob& GetJob() { return thread_.GetJob(); }
    QorMaterialPreviewScene& GetScene() { return scene_; }

private:
    QorResourceManager& resources_;
    QorRenderHost* host_;
    QorMaterialPreviewScene scene_;
    QorMaterialPreviewThread thread_;
};
