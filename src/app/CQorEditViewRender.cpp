#include "app/CQorEditView.h"

#include "app/QorViewRenderGuard.h"
#include "command/QorKeyState.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "raster/QorViewMath.h"
#include "render/QorRenderSettings.h"
#include "render/QorViewRenderer.h"

namespace {

constexpr const char* kRenderingText = "Rendering View - press ESC to cancel...";
constexpr const char* kCompletedText = "Rendering Completed.";
constexpr int32_t kStatusReady = 0;
constexpr int32_t kProgressParam = 1;

} // namespace

void CQorEditView::RenderView(bool selectedOnly, bool useRectangle) {
    QorGlobal* global = QorGlobal::Get();
    if (global == nullptr || global->GetRenderSettings() == nullptr || state_ == nullptr ||
        interaction_ == kRenderRunning)
        return;
    const int width = pane_->width();
    const int height = pane_->height();
    if (width < 1 || height < 1)
        return;
    const auto progress = [this](int32_t percent) {
        // The status bar reads the percent through the data word, as every status field.
        if (bus_ != nullptr)
            bus_->Send("CQorEditView", QOR_MESSAGE_STATUS_PROGRESS, kProgressParam,
                       reinterpret_cast<intptr_t>(&percent));
    };
    PostStatusText(QorString(kRenderingText), kStatusReady);
    interaction_ = kRenderRunning;
    renderShown_ = false;

    // The picture the render draws over: the view measured anew and drawn in software, so the
    // pixels around a region are the view's own.
    paintWidth_ = width;
    paintHeight_ = height;
    eye_ = QorViewEye::Find(global->GetWorld(), *state_);
    QorViewMath::UpdateViewMatrices(*state_, eye_, width, height);
    PrepareSoftware(width, height);
    RunOverlayPass(nullptr);

    const QorViewRenderer::Bounds bounds =
        useRectangle ? QorViewRenderer::ClampRectangle(
                           {region_.left(), region_.top(), region_.right(), region_.bottom()}, width, height)
                     : QorViewRenderer::WholeView(width, height);
    const std::unique_ptr<QorRenderSettings> settings =
        QorViewRenderer::MakeSettings(*global->GetRenderSettings(), width, height, selectedOnly);
    QorEngineRenderHost host(*global);
    const QorViewRenderer::Scene scene{settings.get(), global->GetEnvironment(), global->GetWorld(), &host,
                                       host.GetCurrentTime()};
    QorKeyState& keys = global->GetKeyState();
    QorViewRenderGuard guard;
    // The poll lets the window system's queue through for Escape; the guard keeps everything else
    // from reaching the scene or the windows meanwhile.
    const auto keepGoing = [&] {
        // Read after the queue ran: a close it let through asks the guard to stop.
        const bool escape = keys.IsCancelRequested();
        return !escape && !guard.IsStopRequested();
    };
    QorViewRenderer().Render(
        scene, *state_, pixels_.data(), width, height, bounds,
        [&](int32_t, int32_t lastRow) {
            pane_->repaint();
            progress(QorViewRenderer::ProgressPercent(lastRow, height));
            return true;
        },
        keepGoing);

    PostStatusText(QorString(kCompletedText), kStatusReady);
    progress(0);
    interaction_ = kIdle;
    renderShown_ = true;
    pane_->update();
}
