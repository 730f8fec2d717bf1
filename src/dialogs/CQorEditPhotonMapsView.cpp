/*
 * Shows three photon maps side by side, each drawn into its own preview widget. The constructor
 * builds the previews and the OK button but draws nothing; the first show event runs DrawMaps,
 * which fills each buffer with black and has the map projected into it. The index i ties
 * everything together: maps_, previews_, the titles and the ids all run global, caustics, media.
 */
#include "dialogs/CQorEditPhotonMapsView.h"

#include "raster/QorPhotonMapDrawing.h"
#include "ui/controls/CQorImagePreview.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

// Copies the three map pointers, not the maps, so the maps must stay alive until they have been
// drawn.
CQorEditPhotonMapsView::CQorEditPhotonMapsView(const Maps& maps, double distance, QWidget* parent)
    : QDialog(parent), maps_(maps), distance_(distance) {
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    const char* titles[] = {"Global Map", "Caustics Map", "Media Map"};
    const int ids[] = {kGlobalId, kCausticsId, kMediaId};
    for (size_t i = 0; i < previews_.size(); ++i) {
        auto* box = new QGroupBox(titles[i]);
        auto* boxLayout = new QVBoxLayout(box);
        previews_[i] = new CQorImagePreview;
        previews_[i]->setProperty("controlId", ids[i]);
        previews_[i]->setFixedSize(kPreviewWidth, kPreviewHeight);
        boxLayout->addWidget(previews_[i]);
        row->addWidget(box);
    }
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Ok)->setProperty("controlId", kOkId);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void CQorEditPhotonMapsView::DrawMaps() {
    for (size_t i = 0; i < previews_.size(); ++i) {
        CQorImagePreview& preview = *previews_[i];
        // A preview that gets no buffer is passed over, and the other maps are still drawn.
        if (preview.AllocateBuffer() == nullptr)
            continue;
        // Opaque black, so an empty map shows black rather than the dialog behind it.
        preview.Fill(QorColor(0.0f, 0.0f, 0.0f, 1.0f));
        QorPhotonMapDrawing::DrawPhotonMap(maps_[i], preview.GetBufferPixels(), preview.GetBufferWidth(),
                                           preview.GetBufferHeight(), distance_, kScale, kScale);
        preview.update();
    }
    // Set here rather than in showEvent, so a direct call to DrawMaps before the dialog shows also
    // spares the first show a second drawing.
    drawn_ = true;
}

void CQorEditPhotonMapsView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!drawn_)
        DrawMaps();
}
