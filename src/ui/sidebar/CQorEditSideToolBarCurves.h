#pragma once

#include "core/QorMessageClient.h"
#include "ui/controls/CQorEditDialog.h"

#include <QPointer>

#include <cstdint>

class CQorSideBarTabCtrl;
class QCheckBox;
class QFrame;
class QGroupBox;
class QorCurves;
class QorEditorWindow;
class QorGlobal;
class QorHistoryRecord;
class QorWorldNode;

// The Curves page: the curves editor for the selected node's editable Curves (its curves
// constructor's, or those it was collapsed into), hosted below a "Show Only Node's Curves" switch.
// While it is open the system is in the curves editing mode and the curves modelling bar shows;
// the page opens the editor only while it is the shown tab.
class CQorEditSideToolBarCurves : public CQorEditDialog, public QorMessageClient {
    Q_OBJECT
public:
    static constexpr const char* kClientName = "CQorEditSideToolBarCurves";
    static constexpr int kPageIndex = 6;

    // global is not owned and outlives the page; tabs says which page is shown (null: never this).
    CQorEditSideToolBarCurves(QorGlobal& global, CQorSideBarTabCtrl* tabs, QWidget* parent = nullptr);
    ~CQorEditSideToolBarCurves() override;

    void SetNode(QorWorldNode* node);
    QorWorldNode* GetNode() const { return node_; }
    QorCurves* GetCurves() const { return curves_; }

    // Takes the single selected node (a target or helper stands for its owner); none otherwise.
    void Activate() override;
    void Deactivate() override;

    QCheckBox* GetShowOnlyCurvesCheck() const { return showCheck_; }
    QFrame* GetFrame() const { return frame_; }
    QWidget* GetHostedWidget() const { return hosted_.data(); }
    QorEditorWindow* GetEditorWindow() const { return window_; }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override;
    QorString GetClientName() const override { return kClientName; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool IsShown() const;
    bool IsCurvesModeOn() const;
    void OpenEditor();
    void FinishEditing();
    void LeaveEditMode();
    void DestroyHosted();
    void PlaceHosted();
    void ShowData();
    void OnShowOnly();
    void UndoRedoCurvesEdit(const QorHistoryRecord& record);
    void SendMode(int32_t kind);

    QorGlobal& global_;
    CQorSideBarTabCtrl* tabs_;
    QorWorldNode* node_ = nullptr;
    QorCurves* curves_ = nullptr;
    QPointer<QWidget> hosted_;
    QorEditorWindow* window_ = nullptr;

    QGroupBox* group_ = nullptr;
    QCheckBox* showCheck_ = nullptr;
    QFrame* frame_ = nullptr;
    uint8_t showCurves_ = 0;
};
