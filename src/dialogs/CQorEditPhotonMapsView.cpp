#include "dialogs/CQorEditPhotonMapsView.h"

#include "raster/QorPhotonMapDrawing.h"
#include "ui/CQorImagePreview.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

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
        previews_[i]->CreateBuffer();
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
        preview.CreateBuffer();
        // Opaque black, so an empty map shows black rather than the dialog behind it.
        uint32_t* pixels = preview.GetBufferPixels();
        std::fill(pixels, pixels + static_cast<size_t>(preview.GetBufferWidth()) * preview.GetBufferHeight(),
                  0xff000000u);
        QorPhotonMapDrawing::DrawPhotonMap(maps_[i], preview.GetBufferPixels(), preview.GetBufferWidth(),
                                           preview.GetBufferHeight(), distance_, kScale, kScale);
        preview.update();
    }
    drawn_ = true;
}

void CQorEditPhotonMapsView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The previews make (and clear) their buffers when they are first laid out, before this.
    if (!drawn_)
        DrawMaps();
}
