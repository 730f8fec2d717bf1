#include "app/CMainFrame.h"

#include "app/CQorEditView.h"
#include "app/QorViewRenderGuard.h"
#include "app/QorViewRepaintQueue.h"
#include "ui/QorModalRunner.h"
#include "command/QorCommand.h"
#include "command/QorCommandTable.h"
#include "command/QorMenuItem.h"
#include "core/QorConfigRecords.h"
#include "core/QorEvent.h"
#include "core/QorMatrix.h"
#include "engine/QorGlobal.h"
#include "core/QorMessageIds.h"
#include "core/QorStructAnimation.h"
#include "scene/QorStructGlobal.h"
#include "platform/QorPrompts.h"
#include "scene/QorViewState.h"
#include "scene/QorWorld.h"
#include "shading/QorShaderUndoRedoAgent.h"
#include "ui/CQorEditStatusBar.h"
#include "ui/CQorMenuBar.h"
#include "ui/QorMenuBuilder.h"
#include "ui/bars/CQorEditToolBarAnimation.h"
#include "ui/bars/CQorEditToolBarConstructors.h"
#include "ui/bars/CQorEditToolBarModeling.h"
#include "ui/bars/CQorEditToolBarStatus.h"
#include "ui/bars/CQorEditToolBarTools.h"
#include "ui/sidebar/CQorEditSideToolBar.h"
#include "ui/bars/CQorSizingControlBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QThread>

#include <new>

namespace {

// Where each view state sits and what it shows at start: top left front, top right side, bottom
// left top, bottom right front (the default scene then makes it the camera view).
struct PaneBinding {
    int state;
    int32_t viewType;
};
constexpr PaneBinding kPanes[4] = {
    {0, QorViewState::kTypeFront},
    {1, QorViewState::kTypeSide},
    {2, QorViewState::kTypeTop},
    {3, QorViewState::kTypeFront},
};

} // namespace

CMainFrame::CMainFrame(QorGlobal& global, const QorCommandTable& commands, std::unique_ptr<CQorViewDrawing> drawing,
                       QorShaderUndoRedoAgent* shaderUndoAgent, QWidget* parent)
    : QMainWindow(parent), global_(global), commands_(commands), drawing_(std::move(drawing)),
      shaderUndoAgent_(shaderUndoAgent) {
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(QStringLiteral("Vantor - Untitled"));
    resize(1280, 800);
    // Bars may dock on every side; the status bar is the window's own and stays at the bottom.
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    statusBar_ = new CQorEditStatusBar(&global_.GetBus(), this, global_.GetColorScheme());
    setStatusBar(statusBar_);
}

CMainFrame::~CMainFrame() {
    if (viewFocusInstalled_ && global_.GetEditingState() != nullptr)
        global_.GetEditingState()->SetViewFocus(nullptr);
    if (editMenuInstalled_)
        global_.GetHistory().SetEditMenu(nullptr);
    if (joined_) {
        global_.GetBus().RemoveClient(this);
        global_.GetScriptManager().SetProgressHandler({});
        global_.GetScriptManager().SetLineScope({});
        QorModalRunner::SetRunScope({});
    }
    // The views leave their states and the bus before the frame is gone.
    delete takeCentralWidget();
    if (global_.GetMainFrame() == this)
        global_.SetMainFrame(nullptr);
}

int CMainFrame::Create() {
    global_.SetMainFrame(this);
    CreateFourViews();
    for (int i = 0; i < 4; ++i) {
        QorViewState* state = global_.GetViewState(kPanes[i].state);
        views_[i]->Bind(state);
        if (state != nullptr) {
            state->viewType = kPanes[i].viewType;
            state->viewIndex = i;
        }
    }

    global_.GetBus().AddClient(this);
    joined_ = true;
    // A long script shows its views as they stand every so often; the rest of the window follows
    // when it has ended.
    global_.GetScriptManager().SetProgressHandler([this] {
        if (QWidget* central = centralWidget(); central != nullptr && central->isVisible())
            central->repaint();
    });
    // Whatever a command line sends, each view repaints once, after the line.
    global_.GetScriptManager().SetLineScope([](bool begins) {
        if (begins)
            QorViewRepaintQueue::Get().Hold();
        else
            QorViewRepaintQueue::Get().Release();
    });
    QorModalRunner::SetRunScope([](bool begins) {
        if (begins)
            QorViewRepaintQueue::Get().OpenDialog();
        else
            QorViewRepaintQueue::Get().CloseDialog();
    });
    if (global_.GetEditingState() != nullptr) {
        global_.GetEditingState()->SetViewFocus(this);
        viewFocusInstalled_ = true;
    }
    if (shaderUndoAgent_ != nullptr)
        shaderUndoAgent_->JoinBus(&global_.GetBus());

    if (!CreateBars())
        return -1;

    drawingAvailable_ = drawing_ != nullptr && drawing_->Initialize();
    if (!drawingAvailable_) {
        QorPrompt::MessageBox("Failed to initialize OpenGL... Using software line drawing.",
                              "Vantor's OpenGL Drawing System", QorPromptButtons::kOk, QorPromptIcon::kExclamation);
        drawing_.reset();
    }
    for (CQorEditView* view : views_)
        view->SetDrawing(drawing_.get());

    Send(QOR_MESSAGE_SETUP, QorGlobal::kBroadcastParam, 0);
    Send(QOR_MESSAGE_UI_REFRESH, QorGlobal::kBroadcastParam, 0);
    const QorString ready("Ready");
    Send(QOR_MESSAGE_STATUS_INFO, 1, reinterpret_cast<intptr_t>(&ready));

    if (global_.GetEditingState() != nullptr)
        global_.GetEditingState()->Reset();
    global_.LoadConfig();
    if (global_.GetPreferences() != nullptr)
        global_.GetHistory().SetDepth(global_.GetPreferences()->undoDepth);
    global_.CreateDefaultScene();
    RebuildMainMenu();
    return 0;
}

void CMainFrame::CreateFourViews() {
    splitter_ = MakeFourViews(views_).release();
    setCentralWidget(splitter_);
}

std::unique_ptr<QSplitter> CMainFrame::MakeFourViews(std::array<CQorEditView*, 4>& views) {
    auto splitter = std::make_unique<QSplitter>(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("ViewSplitter"));
    splitter->setChildrenCollapsible(false);
    auto* left = new QSplitter(Qt::Vertical, splitter.get());
    auto* right = new QSplitter(Qt::Vertical, splitter.get());
    // Made column by column, as the panes are numbered: top left, bottom left, top right, bottom right.
    const int order[4] = {0, 2, 1, 3};
    for (int pane : order) {
        QSplitter* column = (pane == 0 || pane == 2) ? left : right;
        auto* view = new CQorEditView(&global_.GetBus(), column);
        column->addWidget(view);
        views[static_cast<size_t>(pane)] = view;
    }
    for (QSplitter* s : {splitter.get(), left, right})
        s->setSizes({1, 1});
    return splitter;
}

bool CMainFrame::IsExiting() const {
    return closed_ || QCoreApplication::closingDown();
}

void CMainFrame::FocusView(int32_t activeView) {
    CQorEditView* view = single_;
    if (view == nullptr && activeView >= 0 && activeView < static_cast<int32_t>(views_.size()))
        view = views_[static_cast<size_t>(activeView)];
    if (view != nullptr)
        view->setFocus(Qt::OtherFocusReason);
}

std::array<CQorEditView*, 4> CMainFrame::GetViews() const {
    return views_;
}

namespace {

// The stand-in of a bar whose dialog this build does not have yet.
QWidget* EmptyDialog(const char* dialogName) {
    auto* dialog = new QWidget;
    dialog->setObjectName(QString::fromLatin1(dialogName));
    dialog->setMinimumSize(24, 24);
    return dialog;
}

} // namespace

CQorSizingControlBar* CMainFrame::AddBar(const QString& title, QWidget* dialog, const char* dialogName,
                                         Qt::DockWidgetAreas allowed, Qt::DockWidgetArea docked) {
    auto* bar = new CQorSizingControlBar(title, allowed, this);
    bar->SetChildWindow(dialog != nullptr ? dialog : EmptyDialog(dialogName));
    addDockWidget(docked, bar);
    return bar;
}

bool CMainFrame::CreateBars() {
    const Qt::DockWidgetAreas topBottom = Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea;
    const Qt::DockWidgetAreas leftRight = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea;
    statusToolBar_ = AddBar(QStringLiteral("Status ToolBar"), new CQorEditToolBarStatus(global_), nullptr, topBottom,
                            Qt::TopDockWidgetArea);
    modellingBar_ = AddBar(QStringLiteral("Constructors ToolBar"), new CQorEditToolBarConstructors(global_, commands_),
                           nullptr, topBottom, Qt::TopDockWidgetArea);
    // A row each: side by side the two top bars do not fit a 1280-pixel window and the status bar's
    // filter, snap and layout buttons (and an editor's element buttons) would be cut off.
    splitDockWidget(statusToolBar_, modellingBar_, Qt::Vertical);
    animationToolBar_ = new CQorEditToolBarAnimation(global_);
    animationBar_ =
        AddBar(QStringLiteral("Animation ToolBar"), animationToolBar_, nullptr, topBottom, Qt::BottomDockWidgetArea);
    toolBox_ = AddBar(QStringLiteral("ToolBox"), new CQorEditToolBarTools(global_), nullptr, leftRight,
                      Qt::LeftDockWidgetArea);
    sideBar_ = AddBar(QStringLiteral("Side ToolBar"), new CQorEditSideToolBar(global_, commands_), nullptr, leftRight,
                      Qt::RightDockWidgetArea);
    return modellingBar_ != nullptr && animationBar_ != nullptr;
}

void CMainFrame::SetDockingEnabled(bool enabled) {
    docking_ = enabled;
    for (CQorSizingControlBar* bar : {toolBox_, statusToolBar_, modellingBar_, animationBar_, sideBar_})
        if (bar != nullptr)
            bar->SetDockingEnabled(enabled);
    if (layout() != nullptr)
        layout()->invalidate();
    update();
}

QWidget* CMainFrame::GetBar(int32_t menuId) const {
    switch (menuId) {
    case 0x1320:
        return toolBox_;
    case 0x1321:
        return statusToolBar_;
    case 0x1322:
        return modellingBar_;
    case 0x1323:
        return animationBar_;
    case 0x1324:
        return statusBar_;
    case 0x1325:
        return sideBar_;
    default:
        return nullptr;
    }
}

QWidget* CMainFrame::GetModellingBarDialog() const {
    return modellingBar_ != nullptr ? modellingBar_->widget() : nullptr;
}

void CMainFrame::SetModellingBar(int32_t mode) {
    // The message may come from inside the old dialog's own handler: the bar deletes it once that
    // returns.
    if (mode == 1) {
        modellingBar_->SetChildWindow(new CQorEditToolBarModelingPoly(global_));
        modellingTemplate_ = kPolygonalBar;
    } else if (mode == 2) {
        modellingBar_->SetChildWindow(new CQorEditToolBarModelingNURBS(global_));
        modellingTemplate_ = kNurbsBar;
    } else if (mode == 3) {
        modellingBar_->SetChildWindow(new CQorEditToolBarModelingCurves(global_));
        modellingTemplate_ = kCurvesBar;
    } else {
        modellingBar_->SetChildWindow(new CQorEditToolBarConstructors(global_, commands_));
        modellingTemplate_ = kConstructorsBar;
    }
}

void CMainFrame::RebuildMainMenu() {
    // Replacing the bar under a running entry frees its menus while a dialog's loop runs, and the
    // menu code writes into them once the command returns.
    if (menuCommandDepth_ > 0) {
        menuRebuildPending_ = true;
        return;
    }
    QorMenuItem* root = global_.GetMenu(0);
    // The bar shown takes the new entries in place: a new bar is laid out before it has its height,
    // and the views below it would be resized, and so repainted, twice.
    QMenuBar* bar = root != nullptr ? qobject_cast<CQorMenuBar*>(menuWidget()) : nullptr;
    const bool inPlace = bar != nullptr;
    const auto connectEntry = [this](QAction* action) {
        const int32_t id = QorMenuBuilder::CommandIdOf(action);
        if (id >= 0)
            connect(action, &QAction::triggered, this, [this, id] { RunMenuCommand(id); });
    };
    if (inPlace) {
        // Refused, the bar keeps the entries it had and is built again after the next entry chosen.
        menuRebuildPending_ = true;
        QorMenuBuilder::RebuildMenuBar(*bar, *root, commands_, connectEntry);
        menuRebuildPending_ = false;
    } else {
        menuRebuildPending_ = false;
        if (root != nullptr)
            bar = QorMenuBuilder::BuildMenuBar(*root, commands_);
        if (bar == nullptr)
            bar = new QMenuBar;
        for (QAction* action : bar->findChildren<QAction*>())
            connectEntry(action);
        // setMenuBar deletes the old bar.
        setMenuBar(bar);
    }
    global_.GetHistory().SetEditMenu(this);
    editMenuInstalled_ = true;
    global_.GetHistory().UpdateEditMenu();
}

bool CMainFrame::RunMenuCommand(int32_t commandId) {
    try {
        const QorCommand* command = commands_.FindById(commandId);
        if (command == nullptr)
            return false;
        QorString description = command->GetCategoryName();
        description.Append(QorString(":"));
        description.Append(command->GetCaption());
        global_.GetEventLog().AddEvent(QorEvent(QOR_EVENT_MENU, 0, GetClientName(), description, QorString("")));
        bool done = false;
        {
            struct Depth {
                int& depth;
                explicit Depth(int& d) : depth(d) { ++depth; }
                ~Depth() { --depth; }
            } running(menuCommandDepth_);
            done = global_.GetScriptManager().Execute(command->GetScript());
        }
        // Qt ticked or cleared a checkable entry before it was triggered: a word that was refused
        // leaves the tick its item had.
        if (!done)
            ShowMenuTicks();
        // The old entries go by deleteLater from here, after the menu code has returned to the loop.
        if (menuCommandDepth_ == 0 && menuRebuildPending_)
            RebuildMainMenu();
        return true;
    } catch (const std::bad_alloc&) {
        // The same for a gesture refused around its word, or after it, with the bar not built again.
        ShowMenuTicks();
        throw;
    }
}

void CMainFrame::ShowMenuTicks() {
    QorMenuItem* root = global_.GetMenu(0);
    if (root == nullptr || menuBar() == nullptr)
        return;
    for (QAction* action : menuBar()->findChildren<QAction*>()) {
        const int32_t id = QorMenuBuilder::CommandIdOf(action);
        const QorMenuItem* item = id >= 0 ? root->FindById(id) : nullptr;
        if (item == nullptr || item->GetKind() != QorMenuItem::kCommand)
            continue;
        const bool ticked = item->HasFlag(QorMenuItem::kChecked);
        if (ticked || action->isCheckable()) {
            action->setCheckable(true);
            action->setChecked(ticked);
        }
    }
}

QAction* CMainFrame::FindMenuAction(int32_t commandId) const {
    if (menuBar() == nullptr)
        return nullptr;
    for (QAction* action : menuBar()->findChildren<QAction*>())
        if (QorMenuBuilder::CommandIdOf(action) == commandId)
            return action;
    return nullptr;
}

void CMainFrame::SetItemText(int32_t commandId, const QorString& text) {
    if (QAction* action = FindMenuAction(commandId))
        action->setText(QString::fromUtf8(text.ToStdString()));
}

void CMainFrame::SetItemEnabled(int32_t commandId, bool enabled) {
    if (QAction* action = FindMenuAction(commandId))
        action->setEnabled(enabled);
}

void CMainFrame::ToggleViewLayout() {
    // The other layout is made whole, bound and drawing, before the one shown goes: one that runs out
    // of memory while it is made leaves the window with the views it had, bound to their records.
    const std::array<CQorEditView*, 4> shown = views_;
    std::array<CQorEditView*, 4> made{};
    std::unique_ptr<QWidget> layout;
    struct GiveBack {
        const std::array<CQorEditView*, 4>& shown;
        std::unique_ptr<QWidget>& layout;
        bool kept = false;
        ~GiveBack() {
            if (kept)
                return;
            // The views made unbind themselves as they go; the records go back to the views shown.
            layout.reset();
            for (CQorEditView* view : shown)
                if (view != nullptr)
                    view->Bind(view->GetViewState());
        }
    } giveBack{shown, layout};
    if (single_ == nullptr) {
        auto view = std::make_unique<CQorEditView>(&global_.GetBus());
        made[0] = view.get();
        layout = std::move(view);
        const int active = global_.GetEditingState() != nullptr ? global_.GetEditingState()->activeView : 0;
        made[0]->Bind(global_.GetViewState(active));
        made[0]->SetDrawing(drawing_.get());
    } else {
        layout = MakeFourViews(made);
        for (int i = 0; i < 4; ++i) {
            made[i]->Bind(global_.GetViewState(kPanes[i].state));
            made[i]->SetDrawing(drawing_.get());
        }
    }
    giveBack.kept = true;
    views_ = made;
    const bool single = single_ == nullptr;
    // The views shown leave their records to the ones made as they go.
    delete takeCentralWidget();
    single_ = single ? made[0] : nullptr;
    splitter_ = single ? nullptr : static_cast<QSplitter*>(layout.get());
    setCentralWidget(layout.release());
    if (single_ != nullptr)
        single_->setFocus();
}

int CMainFrame::OnMessage(int32_t id, int32_t param, intptr_t data) {
    if (id == QOR_MESSAGE_UI_VIEW_SWITCH) {
        ToggleViewLayout();
        return 0;
    }
    if (id == QOR_MESSAGE_ANIMATION_SETTIME) {
        ApplyCurrentTime();
        return 0;
    }
    if (id == QOR_MESSAGE_ANIMATION_UPDATE) {
        // Changed keys show only once their values are worked out again: the editors that change
        // them leave that to this answer.
        if (QThread::currentThread() != thread())
            QMetaObject::invokeMethod(
                this, [this] { AnswerAnimationUpdate(); }, Qt::QueuedConnection);
        else
            AnswerAnimationUpdate();
        return 0;
    }
    if (id == QOR_MESSAGE_STATUS_TOOLBAR_SET_TOOLBAR_MODE) {
        SetModellingBar(static_cast<int32_t>(data));
        return 1;
    }
    return 0;
}

void CMainFrame::ApplyCurrentTime() {
    if (global_.GetAnimation() == nullptr)
        return;
    const double time = global_.GetAnimation()->GetCurrentTime();
    global_.SetTime(time);
    if (global_.GetWorld() != nullptr)
        global_.GetWorld()->ApplyAtTime(time);
}

void CMainFrame::AnswerAnimationUpdate() {
    // The views' and the Nodes page's own answers must not start another pass.
    if (answeringUpdate_ || global_.GetAnimation() == nullptr)
        return;
    answeringUpdate_ = true;
    // Only the values whose keys changed: a notice from a range word, a key on another object or
    // an edit elsewhere leaves every value the user set and has not keyed as it is.
    global_.ApplyChangedKeys(global_.GetAnimation()->GetCurrentTime());
    if (QorWorld* world = global_.GetWorld())
        world->SetRootMatrix(MatrixIdentity());
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, 1, 0);
    Send(QOR_MESSAGE_UI_XFORM_UPDATE, 1, 0);
    answeringUpdate_ = false;
}

bool CMainFrame::OnCloseRequest() {
    if (!exitConfirmed_) {
        const QorPromptAnswer answer = QorPrompt::MessageBox("Are your sure you want to exit \"Vantor?\"", "",
                                                             QorPromptButtons::kYesNo, QorPromptIcon::kExclamation);
        if (answer == QorPromptAnswer::kNo)
            return false;
    }
    Send(QOR_MESSAGE_SHUTDOWN, QorGlobal::kBroadcastParam, 0);
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A render into a view is below this call on the stack and reads the views and the scene: it
    // stops first, and the window is closed again once the render has returned.
    if (QorViewRenderGuard::StopAll()) {
        event->ignore();
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
        return;
    }
    // Qt may ask a closed window again as the application quits; the question is asked once.
    if (closed_ || OnCloseRequest()) {
        closed_ = true;
        event->accept();
    } else {
        event->ignore();
    }
}
