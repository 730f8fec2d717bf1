#include "app/CCorvaneApp.h"

#include "app/CCorvaneDoc.h"
#include "app/CMainFrame.h"
#include "app/CQorEditView.h"
#include "app/QorAppSettings.h"
#include "app/QorQtPrompts.h"
#include "app/QorWindowRegistry.h"
#include "command/QorCommandTable.h"
#include "command/QorKeyState.h"
#include "command/QorKeyboardManager.h"
#include "command/QorMenuItem.h"
#include "command/QorScriptContext.h"
#include "command/QorScriptProcessor.h"
#include "commands/QorCommandHandlers.h"
#include "commands/QorCommandWindow.h"
#include "commands/QorFileCommands.h"
#include "commands/QorInterchangeDialogs.h"
#include "commands/QorSceneFileIO.h"
#include "commands/QorWindowCommands.h"
#include "core/QorChunk.h"
#include "engine/QorGlobal.h"
#include "core/QorMessageIds.h"
#include "core/QorStructAnimation.h"
#include "dialogs/CQorEditPhotonMapsView.h"
#include "dialogs/CQorEditRendering.h"
#include "app/QorMaterialPreviewLookup.h"
#include "dialogs/QorQtInterchangeDialogs.h"
#include "dialogs/QorQtRenderSetupDialog.h"
#include "dialogs/debug/CQorSplashScreen.h"
#include "dialogs/debug/QorDebugWindows.h"
#include "dialogs/framework/QorQtEditPanelFactory.h"
#include "dialogs/preferences/QorPreferencesWindow.h"
#include "dialogs/scene/QorSceneWindows.h"
#include "dialogs/scenetools/QorSceneToolDialogs.h"
#include "editors/animation/QorAnimationWindows.h"
#include "editors/script/QorScriptWindows.h"
#include "editors/shader/QorShaderWindows.h"
#include "modelling/QorModellingEditors.h"
#include "modelling/uv/QorUVEditorWindows.h"
#include "engine/QorEngineRenderHost.h"
#include "platform/QorPaths.h"
#include "raster/QorPhotonMapDrawing.h"
#include "raster/tools/QorEditorTools.h"
#include "scene/QorStructGlobal.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "ui/CQorMenuBar.h"
#include "ui/QorDefaultButtons.h"
#include "ui/QorModalRunner.h"
#include "ui/QorQtKeyMap.h"
#include "ui/QorTextFieldKeys.h"
#include "ui/bars/CQorEditToolBarAnimation.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QThread>

#include <array>
#include <functional>
#include <utility>

namespace {

constexpr int kSplashMs = 3000;
// Fade in and out, drop shadow, centred on the screen.
constexpr uint32_t kSplashStyle = 0x0F;

// The program's profile, where the recent-file list lives.
std::unique_ptr<QSettings> Profile() {
    return QorAppSettings::Open();
}

// The main frame as the word handlers see it.
class FrameWindow : public QorCommandWindow {
public:
    FrameWindow(CMainFrame& frame, QorGlobal& global, std::function<void(const QString&)> fileUsed)
        : frame_(frame), global_(global), fileUsed_(std::move(fileUsed)), windows_(&frame) {
        RegisterSceneToolDialogs(windows_);
        RegisterPreferencesWindow(windows_, global_, this);
        RegisterShaderWindows(windows_, global_);
        RegisterScriptWindows(windows_, global_);
        RegisterDebugWindows(windows_, global_);
        RegisterSceneWindows(windows_, global_, frame_.GetCommandTable());
        RegisterUVEditor(&frame_);
        windows_.Register(QorAnimationWindows::EditorWordId(), [this](QWidget* parent) {
            return QorAnimationWindows::OpenEditor(global_, frame_.GetCommandTable(), parent);
        });
        // "AniEditor." lines reach their words only while the editor is open.
        global_.GetScriptManager().GetProcessor().SetAnimationEditorQuery(
            [this] { return windows_.GetOpen(QorAnimationWindows::EditorWordId()) != nullptr; });
    }
    ~FrameWindow() override { global_.GetScriptManager().GetProcessor().SetAnimationEditorQuery(nullptr); }
    void SetTitle(const QorString& title) override {
        frame_.setWindowTitle(QString::fromStdString(title.ToStdString()));
    }
    void MenuChanged(int32_t commandId) override { frame_.RebuildMainMenu(); }
    void SceneFileUsed(const QorString& path) override {
        if (fileUsed_)
            fileUsed_(QString::fromStdString(path.ToStdString()));
    }
    bool IsBarVisible(int32_t menuId) const override {
        const QWidget* bar = frame_.GetBar(menuId);
        return bar != nullptr && bar->isVisible();
    }
    void ShowBar(int32_t menuId, bool show) override {
        if (QWidget* bar = frame_.GetBar(menuId))
            bar->setVisible(show);
    }
    bool IsDockingEnabled() const override { return frame_.IsDockingEnabled(); }
    void SetDockingEnabled(bool enabled) override { frame_.SetDockingEnabled(enabled); }
    bool RunRenderDialog(bool closeWhenDone, QorReplacedFiles* frames) override {
        // Playback would change the time under the render.
        if (global_.GetAnimation() != nullptr)
            global_.GetAnimation()->SetPlaying(false);
        QorEngineRenderHost host(global_);
        // The dialog's render thread has ended when it is gone: only then does the word read frames.
        CQorEditRendering dialog(
            {global_.GetRenderSettings(), global_.GetEnvironment(), global_.GetWorld(), &host, frames}, closeWhenDone,
            &frame_);
        QorModalRunner::Run(dialog);
        return true;
    }
    void RunPhotonMapsView() override {
        const CQorEditPhotonMapsView::Maps maps{global_.GetPhotonMap(0), global_.GetPhotonMap(1),
                                                global_.GetPhotonMap(2)};
        CQorEditPhotonMapsView dialog(
            maps, QorPhotonMapDrawing::CameraDistance(global_.GetWorld(), global_.GetRenderSettings()), &frame_);
        QorModalRunner::Run(dialog);
    }
    QorWindowAnswer OpenWindow(int32_t wordId) override { return windows_.Open(wordId); }
    QorWindowAnswer RunToolDialog(int32_t wordId, QorSceneTool& tool) override {
        return windows_.RunTool(wordId, tool);
    }
    void ToggleViewLayout() override { frame_.ToggleViewLayout(); }

private:
    CMainFrame& frame_;
    QorGlobal& global_;
    std::function<void(const QString&)> fileUsed_;
    // The windows register their openers here as they are built.
    QorWindowRegistry windows_;
};

QPixmap SplashPixmap() {
    QPixmap pixmap(480, 240);
    pixmap.fill(QColor(26, 26, 26));
    QPainter painter(&pixmap);
    painter.setPen(QColor(230, 230, 230));
    QFont font = painter.font();
    font.setPointSize(36);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Vantor"));
    return pixmap;
}

// The key's window and its nearest enclosing dialog, as the keyboard manager compares them.
bool FindDialog(QWidget* widget, QorKeyDialog& dialog) {
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<QDialog*>(w) != nullptr) {
            dialog.handle = w;
            dialog.className = QorString(w->metaObject()->className());
            return true;
        }
    }
    return false;
}

// A menu, a combo box's list or any other popup holds the keyboard: it walks, chooses and closes with its
// own keys.
bool PopupHasKeyboard() {
    return QApplication::activePopupWidget() != nullptr;
}

// The menu bar holding the keyboard (after Alt and a title's letter, or a menu closed by Escape) walks,
// opens and closes its titles with the arrows, Return, Escape and letters. A key with Ctrl is one of the
// program's shortcuts; Ctrl and the other modifiers alone are only on their way to a key.
bool MenuBarKeepsKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return true;
    default:
        return !event.modifiers().testFlag(Qt::ControlModifier);
    }
}

// A shortcut pressed while the bar holds the keyboard: the bar lets go, as a user expects once a shortcut
// ran, and the key goes where the keyboard went back to, as if the bar had never held it (a text field
// there keeps its own Ctrl keys). Letting go first also means a dialog the shortcut opens gives the
// keyboard back there when it closes, not to the bar.
void HandOnFromTheBar(CQorMenuBar& bar, const QKeyEvent& event) {
    bar.ReleaseKeyboard();
    QWidget* now = QApplication::focusWidget();
    if (now == nullptr)
        now = bar.window();
    QKeyEvent again(event.type(), event.key(), event.modifiers(), event.nativeScanCode(), event.nativeVirtualKey(),
                    event.nativeModifiers(), event.text(), event.isAutoRepeat(), event.count());
    QCoreApplication::sendEvent(now, &again);
}

} // namespace

// The key-state table the engine reads: every key as the last key event left it, and the
// modifiers as that event reported them (Qt does not tell the left and right keys apart; both
// sides read as the left one).
class CCorvaneApp::KeyInput : public QorKeyInput {
public:
    bool IsKeyDown(int32_t virtualKey) const override {
        return virtualKey >= 0 && virtualKey < static_cast<int32_t>(down_.size()) && down_[virtualKey];
    }
    bool IsFocusInTextField() const override {
        return QorTextFieldKeys::KindOf(QApplication::focusWidget()) != QorTextFieldKeys::Kind::kNone;
    }
    bool FieldKeepsKey(int32_t virtualKey) const override {
        // Nothing behind a modal window may run while it is open (New would free what a tool dialog
        // works on): its fields keep every key.
        if (QApplication::activeModalWidget() != nullptr)
            return true;
        return QorTextFieldKeys::Keeps(QorTextFieldKeys::KindOf(QApplication::focusWidget()), virtualKey,
                                       down_[QorKeyboardManager::kCtrl], down_[kAlt],
                                       down_[QorKeyboardManager::kShift]);
    }

    void Note(const QKeyEvent& event, int32_t virtualKey) {
        const bool press = event.type() == QEvent::KeyPress;
        if (virtualKey >= 0 && virtualKey < static_cast<int32_t>(down_.size()))
            down_[virtualKey] = press;
        const Qt::KeyboardModifiers modifiers = event.modifiers();
        SetPair(QorKeyboardManager::kShift, QorKeyState::kLeftShift, modifiers.testFlag(Qt::ShiftModifier));
        SetPair(QorKeyboardManager::kCtrl, QorKeyState::kLeftCtrl, modifiers.testFlag(Qt::ControlModifier));
        SetPair(kAlt, QorKeyState::kLeftAlt, modifiers.testFlag(Qt::AltModifier));
        down_[QorKeyState::kRightShift] = down_[QorKeyState::kRightCtrl] = down_[QorKeyState::kRightAlt] = false;
    }

private:
    static constexpr int32_t kAlt = 18;

    void SetPair(int32_t either, int32_t left, bool down) { down_[either] = down_[left] = down; }

    std::array<bool, 256> down_{};
};

CCorvaneApp::CCorvaneApp() : keyInput_(std::make_unique<KeyInput>()) {
    playback_.setInterval(0);
    connect(&playback_, &QTimer::timeout, this, [this] {
        if (!OnIdle())
            playback_.stop();
    });
}

CCorvaneApp::~CCorvaneApp() {
    // ExitInstance normally did this; the bus may already be gone when it did not.
    if (joined_ && QorGlobal::Get() != nullptr)
        QorGlobal::Get()->GetBus().RemoveClient(this);
}

bool CCorvaneApp::InitInstance(QorEngine& engine, const QStringList& arguments, const Options& options) {
    engine_ = &engine;
    QorGlobal& global = engine.GetGlobal();
    global.SetApplication(this);
    global.GetBus().AddClient(this);
    joined_ = true;
    QorEditorTools::Install(global);
    QorMaterialPreviewLookup::Install(&global.GetResourceManager());

    LoadRecentFiles();

    if (QorPrompt::Installed() == nullptr) {
        prompts_ = std::make_unique<QorQtPrompts>();
        QorPrompt::Install(prompts_.get());
    }
    global.GetKeyState().SetInput(keyInput_.get());
    global.GetKeyState().SetDrain([this](QorKeyState&) { DrainKeyboardMessages(); });
    global.GetKeyboardManager().SetKeyState(&global.GetKeyState());
    global.GetKeyboardManager().SetBus(&global.GetBus());
    global.GetKeyboardManager().SetScriptManager(&global.GetScriptManager());
    qApp->installEventFilter(this);

    document_ = std::make_unique<CCorvaneDoc>();
    std::unique_ptr<CQorViewDrawing> drawing =
        options.makeDrawing ? options.makeDrawing() : std::make_unique<CQorGLViewDrawing>();
    frame_ = std::make_unique<CMainFrame>(global, engine.GetCommandTable(), std::move(drawing),
                                          &engine.GetShaderUndoAgent());
    if (frame_->Create() != 0)
        return false;
    // The animation bar drives playback from the idle passes; play starts them.
    if (CQorEditToolBarAnimation* bar = frame_->GetAnimationBar())
        connect(bar, &CQorEditToolBarAnimation::PlayingChanged, this, &CCorvaneApp::UpdatePlayback);
    if (auto* qtPrompts = dynamic_cast<QorQtPrompts*>(prompts_.get()))
        qtPrompts->SetParent(frame_.get());
    commandWindow_ =
        std::make_unique<FrameWindow>(*frame_, global, [this](const QString& path) { AddRecentFile(path); });
    commands_ = std::make_unique<QorCommandHandlers>(global);
    commands_->SetWindow(commandWindow_.get());
    // The default menu leaves the drawing switch's item clear; it shows the switch as it is.
    if (QorMenuItem* menu = global.GetMenu(0)) {
        if (QorMenuItem* item = menu->FindById(QorWindowCommands::kD3DMenuId))
            item->SetFlag(QorMenuItem::kChecked, global.IsDirect3DOn());
        frame_->RebuildMainMenu();
    }
    if (QorInterchangeDialogs::Installed() == nullptr) {
        interchangeDialogs_ = std::make_unique<QorQtInterchangeDialogs>(global, frame_.get());
        QorInterchangeDialogs::Install(interchangeDialogs_.get());
    }
    if (QorRenderSetupDialog::Installed() == nullptr) {
        renderSetupDialog_ = std::make_unique<QorQtRenderSetupDialog>(global, frame_.get());
        QorRenderSetupDialog::Install(renderSetupDialog_.get());
    }
    if (QorEditPanelFactory::Get() == nullptr) {
        auto editPanels = std::make_unique<QorQtEditPanelFactory>(frame_.get());
        RegisterModellingEditors(*editPanels);
        editPanels_ = std::move(editPanels);
        QorEditPanelFactory::Install(editPanels_.get());
    }
    CreateDefaultFolders();

    // A file named on the command line that cannot be read is reported; the default scene stays.
    if (!arguments.isEmpty() && !arguments.front().isEmpty()) {
        const QString& path = arguments.front();
        if (OpenSceneFile(path)) {
            AddRecentFile(path);
        } else {
            QorPrompt::MessageBox("The file \"" + path.toStdString() +
                                      "\" cannot be opened. Vantor starts with the default scene.",
                                  "", QorPromptButtons::kOk, QorPromptIcon::kExclamation);
        }
    }

    StartHangWatchdog();

    if (options.showSplash) {
        // It deletes itself once faded out.
        splash_ = new CQorSplashScreen(frame_.get(), QString(), kSplashMs, kSplashStyle);
        splash_->SetPicture(SplashPixmap());
        splash_->Show();
    }

    if (global.GetEditingState()->GetScenePath().IsEmpty())
        frame_->setWindowTitle(QStringLiteral("Vantor - Untitled"));
    if (options.showWindow) {
        frame_->showMaximized();
        frame_->update();
    }
    if (splash_ != nullptr)
        splash_->raise();
    return true;
}

int CCorvaneApp::ExitInstance() {
    StopHangWatchdog();
    playback_.stop();
    delete splash_.data();
    if (engine_ != nullptr)
        SaveRecentFiles();
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
    if (interchangeDialogs_ != nullptr && QorInterchangeDialogs::Installed() == interchangeDialogs_.get())
        QorInterchangeDialogs::Install(nullptr);
    interchangeDialogs_.reset();
    if (renderSetupDialog_ != nullptr && QorRenderSetupDialog::Installed() == renderSetupDialog_.get())
        QorRenderSetupDialog::Install(nullptr);
    renderSetupDialog_.reset();
    if (editPanels_ != nullptr && QorEditPanelFactory::Get() == editPanels_.get())
        QorEditPanelFactory::Install(nullptr);
    editPanels_.reset();
    commands_.reset();
    commandWindow_.reset();
    frame_.reset();
    document_.reset();
    if (engine_ != nullptr) {
        QorGlobal& global = engine_->GetGlobal();
        // The shader undo agent outlives the bus it joined at the frame's creation.
        engine_->GetShaderUndoAgent().JoinBus(nullptr);
        QorMaterialPreviewLookup::Install(nullptr);
        global.GetKeyState().SetDrain(nullptr);
        global.GetKeyState().SetInput(nullptr);
        if (joined_)
            global.GetBus().RemoveClient(this);
        joined_ = false;
        if (global.GetApplication() == this)
            global.SetApplication(nullptr);
    }
    if (prompts_ != nullptr && QorPrompt::Installed() == prompts_.get())
        QorPrompt::Install(nullptr);
    prompts_.reset();
    return 0;
}

bool CCorvaneApp::OnIdle() {
    if (frame_ == nullptr || engine_ == nullptr)
        return false;
    if (CQorEditToolBarAnimation* bar = frame_->GetAnimationBar())
        return bar->Step();
    QorGlobal& global = engine_->GetGlobal();
    return global.GetAnimation() != nullptr && global.GetAnimation()->IdleStep(&global.GetBus());
}

void CCorvaneApp::UpdatePlayback() {
    if (engine_ == nullptr || QThread::currentThread() != thread())
        return;
    const QorStructAnimation* animation = engine_->GetGlobal().GetAnimation();
    if (animation != nullptr && animation->IsPlaying() && !playback_.isActive())
        playback_.start();
}

bool CCorvaneApp::PreTranslateKey(QWidget* receiver, const QKeyEvent& event) {
    if (engine_ == nullptr)
        return false;
    const QorQtKeyMap::KeyPress key = QorQtKeyMap::FromEvent(event);
    // Noted even for a menu's keys: a Shift released while a menu is open is up in the views too.
    keyInput_->Note(event, key.virtualKey);
    if (key.virtualKey < 0 || PopupHasKeyboard())
        return false;
    if (qobject_cast<QMenuBar*>(receiver) != nullptr) {
        if (MenuBarKeepsKey(event))
            return false;
        auto* bar = qobject_cast<CQorMenuBar*>(receiver);
        if (bar != nullptr && bar->hasFocus() && event.type() == QEvent::KeyPress) {
            HandOnFromTheBar(*bar, event);
            return true;
        }
    }
    QorKeyDialog dialog;
    const QorKeyDialog* inDialog = FindDialog(receiver, dialog) ? &dialog : nullptr;
    QorKeyboardManager& keyboard = engine_->GetGlobal().GetKeyboardManager();
    return event.type() == QEvent::KeyPress ? keyboard.KeyDown(inDialog, key.virtualKey)
                                            : keyboard.KeyUp(inDialog, key.virtualKey);
}

bool CCorvaneApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish)
        QorDefaultButtons::Polishing(watched);
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    const auto& key = *static_cast<QKeyEvent*>(event);
    // The same event handed on to a parent; a new event may reuse the address, so the key and
    // its time must match too.
    if (event == routedEvent_ && key.type() == routedType_ && key.key() == routedKey_ &&
        key.timestamp() == routedTime_ && routedWidget_ != nullptr && widget != routedWidget_ &&
        widget->isAncestorOf(routedWidget_))
        return false;
    routedEvent_ = event;
    routedType_ = key.type();
    routedKey_ = key.key();
    routedTime_ = key.timestamp();
    routedWidget_ = widget;
    if (draining_) {
        const int32_t code = QorQtKeyMap::FromEvent(key).virtualKey;
        if (event->type() == QEvent::KeyPress && code == QorKeyboardManager::kEscape && engine_ != nullptr)
            engine_->GetGlobal().GetKeyState().SetCancelFlag();
        return true;
    }
    if (QorDefaultButtons::PressingFocused(widget, key))
        return true;
    return PreTranslateKey(widget, key);
}

void CCorvaneApp::DrainKeyboardMessages() {
    if (draining_)
        return;
    draining_ = true;
    // Timers stay out, so playback and the like do not run inside a long operation's poll.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
    draining_ = false;
}

void CCorvaneApp::SetHangWatchdog(std::function<void()> start, std::function<void(int)> stop) {
    watchdogStart_ = std::move(start);
    watchdogStop_ = std::move(stop);
}

void CCorvaneApp::StartHangWatchdog() {
    if (watchdogStart_ && !watchdogRunning_) {
        watchdogStart_();
        watchdogRunning_ = true;
    }
}

void CCorvaneApp::StopHangWatchdog() {
    if (watchdogStop_ && watchdogRunning_)
        watchdogStop_(kWatchdogStopMs);
    watchdogRunning_ = false;
}

void CCorvaneApp::Quit() {
    Send(QOR_MESSAGE_SHUTDOWN, QorGlobal::kBroadcastParam, 0);
    if (frame_ != nullptr) {
        frame_->SetExitConfirmed(true);
        frame_->close();
    }
}

int CCorvaneApp::OnMessage(int32_t id, int32_t param, intptr_t data) {
    if (id == QOR_MESSAGE_QUIT) {
        Quit();
        return 1;
    }
    UpdatePlayback();
    return 0;
}

bool CCorvaneApp::OpenSceneFile(const QString& path) {
    if (engine_ == nullptr)
        return false;
    QorGlobal& global = engine_->GetGlobal();
    const QorString name(path.toStdString());
    if (QorSceneFileIO::Open(global, name) != QorSceneFileIO::OpenResult::kOk)
        return false;
    global.GetEditingState()->SetScenePath(name);
    // What the "open" word tells after loading: the tree, pages and time bar follow the new scene.
    global.GetBus().SendFromClient(this, QOR_MESSAGE_ANIMATION_SETTIME, QorGlobal::kBroadcastParam, 0);
    global.GetBus().SendFromClient(this, QOR_MESSAGE_UI_REFRESH, QorGlobal::kBroadcastParam, 0);
    if (frame_ != nullptr)
        frame_->setWindowTitle(QStringLiteral("Vantor - ") + path);
    if (QorMenuItem* menu = global.GetMenu(0)) {
        if (QorMenuItem* save = menu->FindById(QorFileCommands::kSaveMenuId))
            save->SetFlag(QorMenuItem::kDisabled, false);
    }
    if (frame_ != nullptr)
        frame_->RebuildMainMenu();
    return true;
}

void CCorvaneApp::CreateDefaultFolders() const {
    const QorStructGlobal* editing = engine_ != nullptr ? engine_->GetGlobal().GetEditingState() : nullptr;
    if (editing == nullptr)
        return;
    for (int32_t folder = 0; folder < QorStructGlobal::kDefaultFolderCount; ++folder)
        QorPaths::EnsureFolder(editing->GetDefaultFolder(folder).ToStdString());
}

void CCorvaneApp::AddRecentFile(const QString& path) {
    recentFiles_.removeAll(path);
    recentFiles_.prepend(path);
    while (recentFiles_.size() > kRecentFileCount)
        recentFiles_.removeLast();
}

void CCorvaneApp::LoadRecentFiles() {
    const std::unique_ptr<QSettings> settings = Profile();
    recentFiles_.clear();
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const QString path = settings->value(QStringLiteral("Recent File List/File%1").arg(i)).toString();
        if (!path.isEmpty() && !recentFiles_.contains(path))
            recentFiles_.append(path);
    }
}

void CCorvaneApp::SaveRecentFiles() const {
    const std::unique_ptr<QSettings> settings = Profile();
    settings->remove(QStringLiteral("Recent File List"));
    for (int i = 0; i < recentFiles_.size(); ++i)
        settings->setValue(QStringLiteral("Recent File List/File%1").arg(i + 1), recentFiles_[i]);
}
