/*
 * Keeps the preview thread and the scene it renders in step. Starting the thread is followed by a
 * build of the scene and a request for stale thumbnails. Both rebuilding and releasing send the
 * stop command before they touch the scene, unless the thread's state already reads ended.
 */
#include "render/QorMaterialPreviewHost.h"

#include "core/QorResourceManager.h"
#include "render/QorRenderHost.h"
#include "shading/QorMaterial.h"

QorMaterialPreviewHost::QorMaterialPreviewHost(QorResourceManager& resources, QorRenderHost* host)
    : resources_(resources), host_(host), scene_(resources, host) {}

QorMaterialPreviewHost::~QorMaterialPreviewHost() {
    // Quitting comes before the members are destroyed, as the thread was given pointers to the
    // scene and the resources.
    thread_.Quit();
}

bool QorMaterialPreviewHost::StartPreviewThread(const QorPreviewOptions& options, int32_t imageWidth,
                                                int32_t imageHeight) {
    // The image size is set before the thread starts, so its first work already finds it in the
    // job.
    QorMaterialPreviewJob& job = thread_.GetJob();
    job.imageWidth = imageWidth;
    job.imageHeight = imageHeight;
    // Copied so that the callback holds the pointer itself and not this object; with a null host
    // it never reports a crash.
    QorRenderHost* host = host_;
    if (!thread_.StartPreviewThread(&resources_, &scene_, [host] {
            return host != nullptr && host->GetBusyState() == QorRenderHost::kBusyCrashed;
        }))
        return false;
    BuildPreviewScene(options);
    thread_.SendPreviewCommand(QorMaterialPreviewJob::kCommandStale);
    return true;
}

void QorMaterialPreviewHost::BuildPreviewScene(const QorPreviewOptions& options) {
    if (thread_.GetPreviewState() != QorMaterialPreviewJob::kStateEnded)
        thread_.SendPreviewCommand(QorMaterialPreviewJob::kCommandStop);
    // Moves materials from state 2 back to 1, so that the new options reach thumbnails that were
    // already done.
    for (int32_t i = 0; i < resources_.GetCount(QorResource::kMaterial, false); ++i)
        if (auto* material = dynamic_cast<QorMaterial*>(resources_.GetByType(QorResource::kMaterial, i, false, false)))
            if (material->GetPreviewState() == 2)
                material->SetPreviewState(1);
    QorMaterialPreviewJob& job = thread_.GetJob();
    job.objectKind = options.object;
    job.showBackground = options.background;
    job.twoLights = options.twoLights;
    job.ambientLight = options.ambientLight;
    job.uvwMapping = options.uvwMapping;
    job.antiAliasing = options.antiAliasing;
    job.halfSize = options.halfSize;
    scene_.Build(options);
}

void QorMaterialPreviewHost::ReleasePreviewScene() {
    if (thread_.GetPreviewState() != QorMaterialPreviewJob::kStateEnded)
        thread_.SendPreviewCommand(QorMaterialPreviewJob::kCommandStop);
    scene_.Clear();
}
