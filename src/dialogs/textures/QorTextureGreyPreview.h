#pragma once

#include "dialogs/textures/QorTexturePreviewWorker.h"

#include <QObject>

#include <cstdint>

class CQorImagePreview;
class QorResourceManager;
class QorTexture;
class QTimer;

// The grey picture of a texture that the dialogs of texture-reading objects show: each pixel the
// largest of red, green and blue of the unfiltered texture at (x / w, y / h), black without a
// texture. Drawn by the preview worker; the texture is referenced while it is drawn.
class QorTextureGreyPreview : public QObject {
    Q_OBJECT
public:
    QorTextureGreyPreview(CQorImagePreview* preview, QObject* parent);
    ~QorTextureGreyPreview() override;

    // Draws the texture filed under the id (none for -1 or an id nothing is filed under).
    void Draw(QorResourceManager* resources, int32_t textureId);
    // Until the last row is shown.
    bool IsRunning() const;
    int GetDrawCount() const { return draws_; }

private:
    void Poll();
    void Finish();

    CQorImagePreview* preview_;
    QorTexturePreviewWorker worker_;
    QTimer* poll_ = nullptr;
    QorTexture* held_ = nullptr;
    int draws_ = 0;
};
