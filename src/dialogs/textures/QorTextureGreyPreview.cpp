/*
 * Shows a texture as a grey image, filled in while a worker thread evaluates it. Draw takes a
 * reference on the texture and starts the worker; a timer then runs Poll, which copies finished
 * rows and, at the end, gives the reference back through Finish. The worker reads the texture
 * through a plain pointer, so its thread must be joined before the reference is released.
 */
#include "dialogs/textures/QorTextureGreyPreview.h"

#include "core/QorColor.h"
#include "core/QorResourceManager.h"
#include "textures/QorTexture.h"
#include "ui/controls/CQorImagePreview.h"

#include <QTimer>

namespace {

constexpr int kGreyPollMilliseconds = 10;

} // namespace

QorTextureGreyPreview::QorTextureGreyPreview(CQorImagePreview* preview, QObject* parent)
    : QObject(parent), preview_(preview) {
    poll_ = new QTimer(this);
    poll_->setInterval(kGreyPollMilliseconds);
    connect(poll_, &QTimer::timeout, this, &QorTextureGreyPreview::Poll);
}

QorTextureGreyPreview::~QorTextureGreyPreview() {
    worker_.Stop();
    if (held_ != nullptr)
        held_->Release();
}

void QorTextureGreyPreview::Draw(QorResourceManager* resources, int32_t textureId) {
    ++draws_;
    // The running draw ends before its texture is let go.
    worker_.Stop();
    poll_->stop();
    Finish();
    int32_t w = 0;
    int32_t h = 0;
    preview_->AllocateBuffer(&w, &h);
    preview_->Fill(QorColor(0.0f, 0.0f, 0.0f, 1.0f));
    QorResource* found = resources != nullptr && textureId >= 0 ? resources->Find(textureId, true) : nullptr;
    // A resource of another type casts to null, so its reference is given back through found.
    held_ = dynamic_cast<QorTexture*>(found);
    if (held_ == nullptr && found != nullptr)
        found->Release();
    if (held_ == nullptr || w <= 0 || h <= 0) {
        Finish();
        preview_->update();
        return;
    }
    const QorTexture* texture = held_;
    worker_.Start(w, h, false, [texture](int32_t x, int32_t y, int32_t width, int32_t height) {
        // Dividing by the full size keeps coordinates below 1: a width of 4 samples 0, 0.25, 0.5
        // and 0.75.
        const QorColor colour = texture->EvaluateFiltered(static_cast<double>(x) / width,
                                                          static_cast<double>(y) / height, 0, 0.0, 1, false, false);
        const float grey = colour.MaxComponent();
        QorColor pixel(grey, grey, grey, 1.0f);
        pixel.Clamp();
        return pixel.ToARGB();
    });
    poll_->start();
}

bool QorTextureGreyPreview::IsRunning() const {
    return poll_->isActive();
}

void QorTextureGreyPreview::Poll() {
    int32_t progress = 0;
    // Rows are placed by the draw's width, so the buffer must keep the size Draw allocated.
    const QorTexturePreviewWorker::State state = worker_.TakeRows(preview_->GetBufferPixels(), progress);
    preview_->update();
    if (state == QorTexturePreviewWorker::State::kRunning)
        return;
    poll_->stop();
    Finish();
}

void QorTextureGreyPreview::Finish() {
    if (held_ != nullptr)
        held_->Release();
    held_ = nullptr;
}
