#include "editors/shader/CQorEditShader.h"

#include "editors/material/CQorEditShaderMaterials.h"

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "editors/shader/CQorEditShaderSelector.h"
#include "editors/shader/CQorEditShaderShaders.h"
#include "editors/shader/CQorEditShaderTabs.h"
#include "editors/texture/CQorEditShaderTextures.h"
#include "engine/QorEngineRenderHost.h"
#include "engine/QorGlobal.h"
#include "render/QorMaterialPreviewHost.h"
#include "render/QorRenderHost.h"
#include "scene/QorStructGlobal.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>


CQorEditShader::CQorEditShader(QorGlobal& global, QWidget* parent, QorMaterialPreviewControl* control)
    : QDialog(parent), global_(global) {
    setWindowTitle(kCaption);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    tabs_ = new CQorEditShaderTabs(*this, this);
    layout->addWidget(tabs_);
    shaders_ = new CQorEditShaderShaders(*this, tabs_);
    tabs_->addTab(shaders_, QString::fromUtf8(kPageTitles[kPageShaders]));
    textures_ = new CQorEditShaderTextures(*this, tabs_);
    tabs_->addTab(textures_, QString::fromUtf8(kPageTitles[kPageTextures]));
    materials_ = new CQorEditShaderMaterials(*this, tabs_);
    tabs_->addTab(materials_, QString::fromUtf8(kPageTitles[kPageMaterials]));
    selector_ = new CQorEditShaderSelector(*this, tabs_);
    tabs_->addTab(selector_, QString::fromUtf8(kPageTitles[kPageSelector]));
    // The selector is the page shown first; no preview command goes out for it before the thread runs.
    tabs_->SelectPage(kPageSelector);
    resize(930, 720);

    global_.GetBus().AddClient(this);
    timer_ = new QTimer(this);
    timer_->setInterval(kTimerMs);
    connect(timer_, &QTimer::timeout, this, &CQorEditShader::OnTimer);
    timer_->start();

    const QorPreviewOptions options = QorPreviewOptions::From(*global_.GetEditingState());
    control_ = control;
    if (control_ == nullptr) {
        host_ = std::make_unique<QorEngineRenderHost>(global_);
        preview_ = std::make_unique<QorMaterialPreviewHost>(global_.GetResourceManager(), host_.get());
        control_ = preview_.get();
        preview_->StartPreviewThread(options, kLargePreviewSide, kLargePreviewSide);
    } else {
        control_->BuildPreviewScene(options);
        control_->SendPreviewCommand(QorMaterialPreviewJob::kCommandStale);
    }
}

CQorEditShader::~CQorEditShader() {
    StopPreview();
    global_.GetBus().RemoveClient(this);
    // The pages go before the preview they command.
    delete tabs_;
    tabs_ = nullptr;
    selector_ = nullptr;
    shaders_ = nullptr;
    materials_ = nullptr;
    textures_ = nullptr;
    preview_.reset();
}

QWidget* CQorEditShader::GetPage(int32_t index) const {
    return tabs_ != nullptr ? tabs_->widget(index) : nullptr;
}

void CQorEditShader::EditShader(QorShader* shader) {
    if (shaders_ != nullptr)
        shaders_->SetShader(shader);
    SelectPage(kPageShaders);
}

void CQorEditShader::EditTexture(QorTexture* texture) {
    if (textures_ != nullptr)
        textures_->SelectTexture(texture);
    SelectPage(kPageTextures);
}

void CQorEditShader::EditMaterial(QorMaterial* material) {
    if (materials_ != nullptr)
        materials_->SetMaterial(material);
    SelectPage(kPageMaterials);
}

void CQorEditShader::SelectPage(int32_t index) {
    if (tabs_ != nullptr)
        tabs_->SelectPage(index);
}

void CQorEditShader::SendPreviewCommand(int32_t command) {
    if (control_ != nullptr && !closing_)
        control_->SendPreviewCommand(command);
}

int32_t CQorEditShader::GetPreviewState() const {
    return control_ != nullptr && !closing_ ? control_->GetPreviewState()
                                            : static_cast<int32_t>(QorMaterialPreviewJob::kStateEnded);
}

void CQorEditShader::SetPreviewMaterial(int32_t id) {
    if (control_ != nullptr)
        control_->SetPreviewMaterial(id);
}

void CQorEditShader::BuildPreviewScene() {
    if (control_ != nullptr && !closing_)
        control_->BuildPreviewScene(QorPreviewOptions::From(*global_.GetEditingState()));
}

void CQorEditShader::OnTimer() {
    if (!preview_)
        return;
    QorMaterialPreviewJob& job = preview_->GetJob();
    if (job.progressChanged.exchange(false))
        progress_ = job.progress.load();
    if (job.imageReady.exchange(false)) {
        std::lock_guard<std::mutex> guard(job.imageLock);
        if (job.image.size() == static_cast<size_t>(job.imageWidth) * job.imageHeight && job.imageWidth > 0) {
            largePreview_ = QImage(job.imageWidth, job.imageHeight, QImage::Format_RGB32);
            for (int32_t y = 0; y < job.imageHeight; ++y)
                std::memcpy(largePreview_.scanLine(y), job.image.data() + static_cast<size_t>(y) * job.imageWidth,
                            static_cast<size_t>(job.imageWidth) * 4);
        }
        if (QWidget* page = GetPage(kPageMaterials))
            page->update();
    }
    if (job.thumbnailsChanged.exchange(false) && selector_ != nullptr)
        selector_->DrawPalette();
    // Writers paused the thread since the last tick: one resume for the whole burst. Not while a
    // render evaluates its scene: its writes come from its own thread, between two ticks.
    if (host_ == nullptr || host_->GetBusyState() == QorRenderHost::kBusyFree)
        preview_->GetThread().ResumeIfPaused();
}

void CQorEditShader::StopPreview() {
    if (timer_ != nullptr)
        timer_->stop();
    if (closing_)
        return;
    closing_ = true;
    if (preview_)
        preview_->Quit();
    else if (control_ != nullptr)
        control_->SendPreviewCommand(QorMaterialPreviewJob::kCommandQuit);
}

void CQorEditShader::reject() {
    StopPreview();
    QDialog::reject();
    if (testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
}

void CQorEditShader::closeEvent(QCloseEvent* event) {
    StopPreview();
    QDialog::closeEvent(event);
}

int CQorEditShader::OnMessage(int32_t id, int32_t, intptr_t data) {
    if (id == QOR_MESSAGE_RESET) {
        if (control_ == nullptr || closing_)
            return 0;
        if (data == QorGlobal::kResetStarting) {
            control_->ReleasePreviewScene();
        } else {
            // Built once the command that reset the scene is over: a scene being opened files
            // its own resources first.
            QTimer::singleShot(0, this, [this] {
                BuildPreviewScene();
                SendPreviewCommand(QorMaterialPreviewJob::kCommandStale);
            });
        }
        return 0;
    }
    if (id != QOR_MESSAGE_SHUTDOWN)
        return 0;
    // The window stays until the frame closes; the thread must not outlive the engine.
    StopPreview();
    return 1;
}
