#pragma once

#include "core/QorEditMenu.h"
#include "core/QorMessageClient.h"
#include "scene/QorStructGlobal.h"
#include "ui/bars/CQorSizingControlBar.h"

#include <QMainWindow>

#include <array>
#include <memory>

class CQorEditStatusBar;
class CQorEditToolBarAnimation;
class CQorEditView;
class CQorViewDrawing;
class QDockWidget;
class QSplitter;
class QorCommandTable;
class QorGlobal;
class QorShaderUndoRedoAgent;

// The main window: a 2 x 2 splitter of four views (or one view), the status bar, five dock bars,
// the menu bar built from the "Main Menu" tree, and a bus client that applies time changes, swaps
// the modelling bar and switches the view layout. Create finishes the engine's start-up: drawing
// system, configuration file, undo depth, default scene, menu. Menu entries run their
// command-table lines through the command manager; none is routed to a handler of its own.
class CMainFrame : public QMainWindow, public QorMessageClient, public QorEditMenu, public QorViewFocus {
    Q_OBJECT
public:
    static constexpr int32_t kPolygonalBar = 406;
    static constexpr int32_t kConstructorsBar = 407;
    static constexpr int32_t kCurvesBar = 408;
    static constexpr int32_t kNurbsBar = 409;

    // Nothing is owned but the drawing system. shaderUndoAgent may be null.
    CMainFrame(QorGlobal& global, const QorCommandTable& commands, std::unique_ptr<CQorViewDrawing> drawing,
               QorShaderUndoRedoAgent* shaderUndoAgent = nullptr, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The four views, the bus, the bars, the drawing system, the start-up broadcasts, the
    // configuration file, the undo depth, the default scene and the menu, in this order. 0 on
    // success, -1 when a bar cannot be made.
    int Create();

    // The menu bar from the "Main Menu" tree, with the Undo and Redo items written. Asked for while
    // a menu entry's command runs, it is made once that command returns: the bar holding the entry
    // stays alive under the menu code that called it, through any dialog the command runs.
    void RebuildMainMenu();
    void ToggleViewLayout();
    // A picked menu entry: its command-table line runs through the command manager after a
    // "Menu" event is recorded. False (nothing done) for an id not in the table.
    bool RunMenuCommand(int32_t commandId);
    const QorCommandTable& GetCommandTable() const { return commands_; }
    // Sends QOR_MESSAGE_SHUTDOWN and answers true, unless the exit question gets No.
    bool OnCloseRequest();

    void SetExitConfirmed(bool confirmed) { exitConfirmed_ = confirmed; }
    bool IsExitConfirmed() const { return exitConfirmed_; }
    bool IsDrawingAvailable() const { return drawingAvailable_; }

    // Four views in the order top left, top right, bottom left, bottom right; in the one-view
    // layout only the first is set.
    std::array<CQorEditView*, 4> GetViews() const;
    bool IsSingleView() const { return single_ != nullptr; }
    CQorEditStatusBar* GetStatusBar() const { return statusBar_; }
    QDockWidget* GetAnimationToolBar() const { return animationBar_; }
    // The bar the dock hosts, which drives playback; it lives as long as the frame.
    CQorEditToolBarAnimation* GetAnimationBar() const { return animationToolBar_; }
    // The bar behind a "Show/Hide" menu item (0x1320 to 0x1325); null for any other id.
    QWidget* GetBar(int32_t menuId) const;
    // The bars move, float and re-dock only while docking is on (off at start). Switching it hands
    // the flag to the five bars and lays the window out again.
    void SetDockingEnabled(bool enabled);
    bool IsDockingEnabled() const { return docking_; }
    // The template of the dialog the modelling bar hosts (406 to 409).
    int32_t GetModellingBarTemplate() const { return modellingTemplate_; }
    QWidget* GetModellingBarDialog() const;

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return "CMainFrame"; }

    void SetItemText(int32_t commandId, const QorString& text) override;
    void SetItemEnabled(int32_t commandId, bool enabled) override;

    // Where panels and value controls give the keyboard focus back: the single view, or the pane
    // of the active view; no view while the program closes.
    bool IsExiting() const override;
    void FocusView(int32_t activeView) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateFourViews();
    // The four views in their splitters, not yet the window's.
    std::unique_ptr<QSplitter> MakeFourViews(std::array<CQorEditView*, 4>& views);
    bool CreateBars();
    // The bar hosts the dialog, or an empty stand-in named dialogName when there is none.
    CQorSizingControlBar* AddBar(const QString& title, QWidget* dialog, const char* dialogName,
                                 Qt::DockWidgetAreas allowed, Qt::DockWidgetArea docked);
    void SetModellingBar(int32_t mode);
    QAction* FindMenuAction(int32_t commandId) const;
    // Every entry of the menu bar ticked as its item of the main menu tree is.
    void ShowMenuTicks();
    // The current time on the textures, materials, environment and the node tree.
    void ApplyCurrentTime();
    // The current time applied, the tree worked out again, the views and the Nodes page told.
    void AnswerAnimationUpdate();

    QorGlobal& global_;
    const QorCommandTable& commands_;
    std::unique_ptr<CQorViewDrawing> drawing_;
    QorShaderUndoRedoAgent* shaderUndoAgent_ = nullptr;
    bool drawingAvailable_ = false;
    bool joined_ = false;
    bool closed_ = false;
    bool answeringUpdate_ = false;
    bool editMenuInstalled_ = false;
    bool viewFocusInstalled_ = false;
    int menuCommandDepth_ = 0;
    bool menuRebuildPending_ = false;

    QSplitter* splitter_ = nullptr;
    CQorEditView* single_ = nullptr;
    std::array<CQorEditView*, 4> views_{};
    bool exitConfirmed_ = false;
    CQorSizingControlBar* animationBar_ = nullptr;
    CQorEditToolBarAnimation* animationToolBar_ = nullptr;
    CQorEditStatusBar* statusBar_ = nullptr;
    CQorSizingControlBar* modellingBar_ = nullptr;
    CQorSizingControlBar* toolBox_ = nullptr;
    CQorSizingControlBar* statusToolBar_ = nullptr;
    CQorSizingControlBar* sideBar_ = nullptr;
    bool docking_ = false;
    int32_t modellingTemplate_ = kConstructorsBar;
};
