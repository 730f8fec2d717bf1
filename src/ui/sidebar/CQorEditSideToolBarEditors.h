#pragma once

#include "core/QorMessageClient.h"
#include "ui/controls/CQorEditDialog.h"

#include <QPointer>

#include <cstdint>

class CQorSideBarTabCtrl;
class QCheckBox;
class QFrame;
class QGroupBox;
class QTableWidget;
class QorEditorBridge;
class QorEditorWindow;
class QorGlobal;
class QorHistoryRecord;
class QorObject;
class QorSurface;
class QorWorldNode;

// The Editors page: the surfaces of an editable object (a node whose stack starts with the
// editable-resource constructor) by id, name and kind, with the polygonal or NURBS editor of the
// chosen one hosted below; while it is open the system is in that editing mode and the modelling
// bar of the kind shows. Any other object gets the panel that offers to collapse its stack. The
// page opens an editor only while it is the shown tab, and leaves the mode when it is not.
class CQorEditSideToolBarEditors : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditSideToolBarEditors";
    static constexpr int kPageIndex = 5;
    enum Column : int { kColumnId = 0, kColumnName = 1, kColumnType = 2 };

    // global is not owned and outlives the page; tabs says which page is shown (null: never this).
    CQorEditSideToolBarEditors(QorGlobal& global, CQorSideBarTabCtrl* tabs, QWidget* parent = nullptr);
    ~CQorEditSideToolBarEditors() override;

    // The node edited now; null leaves the mode.
    void SetNode(QorWorldNode* node);
    QorWorldNode* GetNode() const { return node_; }
    QorObject* GetObject() const { return object_; }
    QorSurface* GetSurface() const { return surface_; }

    // Takes the node selected last (a target or helper stands for its owner); none without one.
    void Activate() override;
    void Deactivate() override;

    QTableWidget* GetList() const { return list_; }
    QCheckBox* GetShowOnlyObjectCheck() const { return showObjectCheck_; }
    QCheckBox* GetShowOnlySurfacesCheck() const { return showSurfacesCheck_; }
    QFrame* GetFrame() const { return frame_; }
    // The hosted editor or collapse panel; null when none.
    QWidget* GetHostedWidget() const { return hosted_.data(); }
    QorEditorWindow* GetEditorWindow() const { return window_; }
    int GetSortColumn() const { return sortColumn_; }
    bool IsSortAscending() const { return ascending_; }

    // The list shows the Object's surfaces again (an editor split one off), the edited one chosen.
    void RefillSurfaceList() { RefreshList(); }

    // A click on the list: the first selected row, none when the click missed every row.
    void OnListClick();
    void OnColumnClick(int column);

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool IsShown() const;
    void RefreshList();
    void FillSurfaceList();
    void OpenEditor();
    void FinishEditing();
    void LeaveEditMode();
    void DestroyHosted();
    void PlaceHosted();
    void ShowData();
    void OnShowOnly();
    void UndoRedoSurfaceEdit(const QorHistoryRecord& record);
    void SendMode(int32_t kind);
    // The current bridge when it is the polygonal or the NURBS one.
    QorEditorBridge* SurfaceBridge() const;

    QorGlobal& global_;
    CQorSideBarTabCtrl* tabs_;
    QorWorldNode* node_ = nullptr;
    QorObject* object_ = nullptr;
    QorSurface* surface_ = nullptr;
    QPointer<QWidget> hosted_;
    QorEditorWindow* window_ = nullptr;

    QTableWidget* list_ = nullptr;
    QGroupBox* group_ = nullptr;
    QCheckBox* showObjectCheck_ = nullptr;
    QCheckBox* showSurfacesCheck_ = nullptr;
    QFrame* frame_ = nullptr;
    uint8_t showObject_ = 0;
    uint8_t showSurfaces_ = 0;
    int sortColumn_ = kColumnId;
    bool ascending_ = true;
};
