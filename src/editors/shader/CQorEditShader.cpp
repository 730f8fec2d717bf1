/*
 * Runs the shading window: it builds the pages, owns the preview and spreads bus messages and
 * preview results over the pages. Changes arrive through OnMessage, are noted per page by Follow,
 * and reach a page through CatchUpPage when the single-shot timer fires or the page is asked for.
 * Results travel the other way: OnTimer polls the preview job's flags and has the pages repaint.
 * The flag closing_ is shared by both paths; once StopPreview sets it, no further catch-up or page
 * command goes out. LetGo is the one teardown path, used by the destructor and by a constructor
 * that fails.
 */
#include "editors/shader/CQorEditShader.h"

#include "editors/material/CQorEditShaderMaterials.h"

#include "core/QorMemoryGuard.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "editors/shader/CQorEditShaderSelector.h"
#include "editors/shader/CQorEditShaderShaders.h"
#include "editors/shader/CQorEditShaderTabs.h"
#include "editors/texture/CQorEditShaderTextures.h"
#include "engine/QorEngineRenderHost.h"
#include "shading/QorMaterial.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "engine/QorGlobal.h"
#include "render/QorMaterialPreviewHost.h"
#include "render/QorRenderHost.h"
#include "scene/QorStructGlobal.h"

#include <QCloseEvent>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

constexpr uint32_t kAllLists =
    CQorEditShader::kMaterialList | CQorEditShader::kShaderList | CQorEditShader::kTextureList;
// One bit per page: four pages give (1 << 4) - 1 = 15, the value pagesDue_ takes when every page
// is behind.
constexpr uint32_t kAllPages = (1u << CQorEditShader::kPageCount) - 1;

// The list a resource of the kind is shown in, 0 for a kind no page lists.
uint32_t ListOfKind(int32_t kind) {
    switch (kind) {
    case QorResource::kMaterial:
        return CQorEditShader::kMaterialList;
    case QorResource::kShader:
        return CQorEditShader::kShaderList;
    case QorResource::kTexture:
        return CQorEditShader::kTextureList;
    default:
        return 0;
    }
}

} // namespace

CQorEditShader::CQorEditShader(QorGlobal& global, QWidget* parent, QorMaterialPreviewControl* control)
    : QDialog(parent), global_(global) {
    // A window that runs out of memory part-way is not made: what it took so far (its place on the
    // bus, the preview it started, the pages that command it) goes as its destructor lets it go.
    try {
        setWindowTitle(kCaption);
        setModal(false);
        auto* layout = new QVBoxLayout(this);
        tabs_ = new CQorEditShaderTabs(*this, this);
        layout->addWidget(tabs_);
        // The tabs must be added in the order of the Page enum, because GetPage, SelectPage and
        // CatchUpPage use its values as tab indexes.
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

        // Taken before the window joins the bus, so the first removal notice already finds the
        // kind of its id.
        NoteListedResources();
        catchUp_ = new QTimer(this);
        catchUp_->setSingleShot(true);
        connect(catchUp_, &QTimer::timeout, this, &CQorEditShader::CatchUp);
        global_.GetBus().AddClient(this);
        timer_ = new QTimer(this);
        timer_->setInterval(kTimerMs);
        connect(timer_, &QTimer::timeout, this, &CQorEditShader::OnTimer);
        timer_->start();

        const QorPreviewOptions options = QorPreviewOptions::From(*global_.GetEditingState());
        control_ = control;
        if (control_ == nullptr) {
            // The host is handed to the preview as a plain pointer and so has to outlive it: it is
            // declared first, and LetGo resets the preview before members are destroyed.
            host_ = std::make_unique<QorEngineRenderHost>(global_);
            preview_ = std::make_unique<QorMaterialPreviewHost>(global_.GetResourceManager(), host_.get());
            control_ = preview_.get();
            preview_->StartPreviewThread(options, kLargePreviewSide, kLargePreviewSide);
        } else {
            // With a control passed in, preview_ stays empty and OnTimer returns at once; the
            // scene must be built before the stale command asks for renders of it.
            control_->BuildPreviewScene(options);
            control_->SendPreviewCommand(QorMaterialPreviewJob::kCommandStale);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the same teardown
        // is called here.
        LetGo();
        throw;
    }
}

CQorEditShader::~CQorEditShader() {
    LetGo();
}

// The pages are deleted by hand because Qt would delete them as child widgets only in the base
// destructor, after preview_ and the other members are gone. The pointers are cleared since the
// public methods test them for null.
void CQorEditShader::LetGo() {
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

// Commands from the pages are dropped once closing_ is set. StopPreview therefore sends its quit
// command to control_ directly.
void CQorEditShader::SendPreviewCommand(int32_t command) {
    if (control_ != nullptr && !closing_)
        control_->SendPreviewCommand(command);
}

// Without a control, or once closing, the preview reads as ended, so a page that asks never waits
// on a thread that is going away.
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

// Marks every page as due, even when lists is 0: a page may have noted something of its own that
// no list bit names. The bits add up until the page catches up, so kMaterialList followed by
// kTextureList leaves 1 | 4 = 5.
void CQorEditShader::Follow(uint32_t lists) {
    for (uint32_t& page : pageLists_)
        page |= lists;
    pagesDue_ = kAllPages;
    // A timer already running keeps its deadline. Restarting it at each change would put the
    // refill off for as long as a burst lasts.
    if (catchUp_ == nullptr || closing_ || catchUp_->isActive())
        return;
    // The next pass of the event loop, but no sooner than kCatchUpMs after the last catch-up: a
    // caller that runs the loop between its changes still costs the pages one refill per period.
    const auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - caughtUp_).count();
    // With a period of 20 ms, a change 5 ms after the last catch-up waits 15 ms, and one 30 ms
    // after it waits 0, which means the next pass of the loop.
    catchUp_->start(since >= kCatchUpMs ? 0 : static_cast<int>(kCatchUpMs - since));
}

// May be called directly as well as by the timer, so a pending shot is stopped first. The period
// is counted from the start of the refill.
void CQorEditShader::CatchUp() {
    if (catchUp_ != nullptr)
        catchUp_->stop();
    caughtUp_ = std::chrono::steady_clock::now();
    if (closing_ || tabs_ == nullptr)
        return;
    const int32_t command = CatchUpPage(tabs_->currentIndex());
    // The large preview is asked for whatever the thread is doing; stale thumbnails are asked for
    // only when it is idle.
    if (command == QorMaterialPreviewJob::kCommandLarge ||
        (command == QorMaterialPreviewJob::kCommandStale && GetPreviewState() == QorMaterialPreviewJob::kStateIdle))
        SendPreviewCommand(command);
}

int32_t CQorEditShader::CatchUpPage(int32_t index) {
    if (index < 0 || index >= kPageCount || (pagesDue_ & (1u << index)) == 0 || closing_)
        return QorMaterialPreviewJob::kCommandNone;
    // The due bit and the lists are taken before the page does its work, so a Follow that arrives
    // during the refill marks the page again and is not lost.
    pagesDue_ &= ~(1u << index);
    const uint32_t lists = std::exchange(pageLists_[static_cast<size_t>(index)], 0);
    switch (index) {
    case kPageShaders:
        if (shaders_ != nullptr)
            shaders_->CatchUp(lists);
        break;
    case kPageMaterials:
        if (materials_ != nullptr && materials_->CatchUp(lists)) {
            // CatchUp of the material page may return true only while it has a current material,
            // as the pointer is used here without a test.
            SetPreviewMaterial(materials_->GetCurrentMaterial()->GetId());
            return QorMaterialPreviewJob::kCommandLarge;
        }
        break;
    case kPageSelector:
        if (selector_ != nullptr && selector_->CatchUp(lists))
            return QorMaterialPreviewJob::kCommandStale;
        break;
    case kPageTextures:
        if (textures_ != nullptr)
            textures_->CatchUp(lists);
        break;
    default:
        break;
    }
    return QorMaterialPreviewJob::kCommandNone;
}

void CQorEditShader::NoteListedResources() {
    listed_.clear();
    const QorResourceManager& resources = global_.GetResourceManager();
    for (int32_t kind : {QorResource::kMaterial, QorResource::kShader, QorResource::kTexture})
        for (int32_t i = 0; i < resources.GetCount(kind, true); ++i)
            if (const QorResource* resource = resources.GetByType(kind, i, false, true))
                listed_[resource->GetId()] = kind;
}

// The two notices find the kind differently: an added resource can be looked up, while a removed
// one is known only from listed_. An id that is not in listed_, or of a kind no page lists,
// changes nothing.
void CQorEditShader::FollowResource(int32_t id, bool added) {
    if (added) {
        const QorResource* resource = global_.GetResourceManager().Find(id, false);
        const uint32_t list = resource != nullptr ? ListOfKind(resource->GetKind()) : 0;
        if (list == 0)
            return;
        listed_[id] = resource->GetKind();
        Follow(list);
        return;
    }
    const auto found = listed_.find(id);
    if (found == listed_.end())
        return;
    // The kind is read through the iterator before erase makes it invalid.
    Follow(ListOfKind(found->second));
    listed_.erase(found);
}

// Each flag is cleared before its data is read, so a notice raised during the read is seen at the
// next tick.
void CQorEditShader::OnTimer() {
    if (!preview_)
        return;
    QorMaterialPreviewJob& job = preview_->GetJob();
    if (job.progressChanged.exchange(false))
        progress_ = job.progress.load();
    if (job.imageReady.exchange(false)) {
        std::lock_guard<std::mutex> guard(job.imageLock);
        // The copy is made only when the pixel count fits the stated size, 65536 for 256 by 256;
        // otherwise the previous image stays.
        if (job.image.size() == static_cast<size_t>(job.imageWidth) * job.imageHeight && job.imageWidth > 0) {
            largePreview_ = QImage(job.imageWidth, job.imageHeight, QImage::Format_RGB32);
            // Copied row by row because QImage sets its own row stride. A pixel takes 4 bytes, so
            // a row 256 wide is 1024 bytes.
            for (int32_t y = 0; y < job.imageHeight; ++y)
                std::memcpy(largePreview_.scanLine(y), job.image.data() + static_cast<size_t>(y) * job.imageWidth,
                            static_cast<size_t>(job.imageWidth) * 4);
        }
        if (QWidget* page = GetPage(kPageMaterials))
            page->update();
    }
    if (job.thumbnailsChanged.exchange(false) && selector_ != nullptr)
        selector_->DrawPalette();
    if (job.outOfMemory.exchange(false))
        QorMemoryGuard::PostText();
    // Writers paused the thread since the last tick: one resume for the whole burst. Not while a
    // render evaluates its scene: its writes come from its own thread, between two ticks.
    if (host_ == nullptr || host_->GetBusyState() == QorRenderHost::kBusyFree)
        preview_->GetThread().ResumeIfPaused();
}

// Reached from Escape, the close box, shutdown and the destructor, often more than once for one
// window; closing_ lets the quit go out a single time.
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
    // Deletion waits for the event loop, so the handler that called reject can still return
    // through this object.
    if (testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
}

void CQorEditShader::closeEvent(QCloseEvent* event) {
    // The base handler calls reject on a visible dialog, which stops the preview again; the second
    // call finds closing_ set and does nothing.
    StopPreview();
    QDialog::closeEvent(event);
}

int CQorEditShader::OnMessage(int32_t id, int32_t param, intptr_t data) {
    // Status texts, most of what a script sends, concern no page.
    if (id == QOR_MESSAGE_STATUS_INFO || id == QOR_MESSAGE_STATUS_STATUS)
        return 0;
    // The pages hear the bus through the window: one client on every message, not one a page.
    for (QorMessageClient* page : std::initializer_list<QorMessageClient*>{shaders_, textures_, materials_, selector_})
        if (page != nullptr)
            page->OnMessage(id, param, data);
    if (id == QOR_MESSAGE_RESOURCE_ADDED || id == QOR_MESSAGE_RESOURCE_DELETED) {
        // Filed from another thread (a render evaluating its scene): looked at on this one, whole.
        if (QThread::currentThread() != thread()) {
            // The queued call runs on the window's thread and is dropped if the window is
            // destroyed first. It reads all lists again instead of looking up the one id.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    NoteListedResources();
                    Follow(kAllLists);
                },
                Qt::QueuedConnection);
            return 0;
        }
        FollowResource(static_cast<int32_t>(data), id == QOR_MESSAGE_RESOURCE_ADDED);
        return 0;
    }
    if (id == QOR_MESSAGE_RESET) {
        // The old scene's resources all go, so their ids are forgotten at once; listed_ fills
        // again from the notices of what is added next.
        if (data == QorGlobal::kResetStarting)
            listed_.clear();
        Follow(kAllLists);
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
