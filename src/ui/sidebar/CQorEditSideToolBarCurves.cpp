// The engine's history record names a field "slots", which Qt's headers make a keyword: first.
#include "core/QorHistoryRecord.h"

#include "ui/sidebar/CQorEditSideToolBarCurves.h"

#include "constructors/QorEditableResource.h"
#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"
#include "scene/QorCurves.h"
#include "scene/QorEditPanelFactory.h"
#include "scene/QorEditorHistory.h"
#include "scene/QorEditorWindow.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/controls/QorActiveViewFocus.h"
#include "ui/sidebar/CQorSideBarTabCtrl.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>

#include <algorithm>

namespace {

// Keeps a curves editor open in a side bar page for one world node, and keeps the shared editor
// bridge in step with it. Activation, selection updates, resets and deletion of the node lead to
// SetNode, which finishes the previous edit, looks up the new node's Curves and then opens an
// editor or leaves the curves mode. The active bridge and the editing state live in QorGlobal, so
// opening and leaving have to set and undo them together. Undo messages bypass SetNode and only
// refresh the display.
constexpr int kCurvesFrameTop = 66;

} // namespace

CQorEditSideToolBarCurves::CQorEditSideToolBarCurves(QorGlobal& global, CQorSideBarTabCtrl* tabs, QWidget* parent)
    : CQorEditDialog(parent), global_(global), tabs_(tabs) {
    setObjectName(QString::fromLatin1(kClientName));
    showCurves_ = global_.showOnlyNodesCurves;
    group_ = new QGroupBox(QStringLiteral("Show/Hide Surfaces and Curves"), this);
    group_->setObjectName(QStringLiteral("Curve Editor Toolbar"));
    showCheck_ = new QCheckBox(QStringLiteral("Show Only Node's Curves"), group_);
    showCheck_->setObjectName(showCheck_->text());
    showCheck_->setGeometry(8, 22, 200, 20);
    // Connected to clicked, which Qt emits for user clicks but not for setChecked, so ShowData can
    // set the box without triggering a broadcast.
    connect(showCheck_, &QCheckBox::clicked, this, &CQorEditSideToolBarCurves::OnShowOnly);
    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("EditorFrame"));
    frame_->setFrameShape(QFrame::StyledPanel);
    frame_->move(2, kCurvesFrameTop);
    // Has to follow the creation of the controls: it runs through SetNode, which uses showCheck_.
    Deactivate();
    global_.GetBus().AddClient(this);
}

CQorEditSideToolBarCurves::~CQorEditSideToolBarCurves() {
    global_.GetBus().RemoveClient(this);
    DestroyHosted();
    if (IsCurvesModeOn()) {
        // By id: the node may have left the world before the page goes.
        QorEditorBridge* bridge = global_.GetActiveBridge();
        QorWorld* world = global_.GetWorld();
        if (QorWorldNode* edited = world != nullptr ? world->FindNode(bridge->nodeId) : nullptr)
            edited->GetStack().Evaluate();
        bridge->nodeId = -1;
        global_.SetActiveBridge(nullptr);
    }
}

// Without a tab control the page counts as hidden, so SetNode never opens an editor.
bool CQorEditSideToolBarCurves::IsShown() const {
    return tabs_ != nullptr && tabs_->GetShownIndex() == kPageIndex;
}

// Tests the kind of the active bridge, not curves_. While a bridge of another kind is active,
// FinishEditing and LeaveEditMode therefore do nothing and leave it alone.
bool CQorEditSideToolBarCurves::IsCurvesModeOn() const {
    const QorEditorBridge* bridge = global_.GetActiveBridge();
    return bridge != nullptr && bridge->kind == QorEditorBridge::kKindCurves;
}

void CQorEditSideToolBarCurves::SendMode(int32_t kind) {
    global_.GetBus().SendFromClient(this, QOR_MESSAGE_STATUS_TOOLBAR_SET_TOOLBAR_MODE, QorGlobal::kBroadcastParam,
                                    kind);
}

// There is no early exit for an unchanged node: the editor is closed and built again on each call.
// Going from one node with Curves to another keeps the mode on, because LeaveEditMode runs only
// when no Curves are to be shown.
void CQorEditSideToolBarCurves::SetNode(QorWorldNode* node) {
    node_ = node;
    // Must come before curves_ is reassigned: it marks the old Curves as changed and finds the old
    // node through the id still in the bridge.
    FinishEditing();
    if (node == nullptr || !IsShown()) {
        curves_ = nullptr;
        // With curves_ null this only removes the old editor and disables the check box.
        OpenEditor();
        LeaveEditMode();
    } else {
        curves_ = QorEditableResource::FindCurves(*node);
        OpenEditor();
        if (curves_ == nullptr)
            LeaveEditMode();
    }
    ShowData();
}

void CQorEditSideToolBarCurves::OpenEditor() {
    DestroyHosted();
    showCheck_->setEnabled(curves_ != nullptr);
    if (curves_ == nullptr)
        return;
    QorEditorBridge* bridge = global_.GetEditorBridge(QorEditorBridge::kKindCurves);
    global_.SetActiveBridge(bridge);
    if (QorStructGlobal* editing = global_.GetEditingState())
        editing->editingLevel = 1;
    bridge->nodeId = node_->GetId();
    node_->GetStack().Evaluate();
    SendMode(QorEditorBridge::kKindCurves);
    if (QorEditPanelFactory* factory = QorEditPanelFactory::Get()) {
        const QorEditorPanel panel =
            factory->CreateEditorPanel(QorEditorPanelKind::Curves, bridge, node_, nullptr, nullptr, curves_, frame_);
        hosted_ = static_cast<QWidget*>(panel.widget);
        window_ = panel.window;
    }
    // Null when there is no factory, since DestroyHosted has already cleared window_; the mode is
    // on even then.
    bridge->editor = window_;
    PlaceHosted();
}

// Ends the edit but leaves the bridge active, so that OpenEditor can take it over for the next
// node. A node no longer in the world is not found by its id and its evaluation is skipped.
void CQorEditSideToolBarCurves::FinishEditing() {
    if (!IsCurvesModeOn())
        return;
    QorEditorBridge* bridge = global_.GetActiveBridge();
    if (curves_ != nullptr)
        curves_->SetChanged(true);
    QorWorld* world = global_.GetWorld();
    if (QorWorldNode* edited = world != nullptr ? world->FindNode(bridge->nodeId) : nullptr)
        edited->GetStack().Evaluate();
    bridge->nodeId = -1;
}

// The bridge is deactivated before the mode message goes out, so clients handling that message no
// longer find the curves bridge active. A second call does nothing.
void CQorEditSideToolBarCurves::LeaveEditMode() {
    if (!IsCurvesModeOn())
        return;
    global_.GetActiveBridge()->editor = nullptr;
    global_.SetActiveBridge(nullptr);
    QorStructGlobal* editing = global_.GetEditingState();
    if (editing != nullptr)
        editing->editingLevel = 0;
    SendMode(0);
    if (editing != nullptr)
        editing->SetTool(0);
}

void CQorEditSideToolBarCurves::DestroyHosted() {
    // The views reach the editor through its bridge: it lets go before the window goes.
    if (QorEditorBridge* bridge = global_.GetEditorBridge(QorEditorBridge::kKindCurves);
        bridge != nullptr && bridge->editor == window_)
        bridge->editor = nullptr;
    window_ = nullptr;
    if (QWidget* hosted = hosted_.data()) {
        hosted->hide();
        // Deletion waits for the event loop, so the widget may still be on the call stack here;
        // hiding it first makes it vanish at once.
        hosted->deleteLater();
    }
    hosted_.clear();
}

void CQorEditSideToolBarCurves::PlaceHosted() {
    if (QWidget* hosted = hosted_.data()) {
        // Leaves a 2 pixel margin inside the frame: a 200 by 300 frame gives a 196 by 296 editor.
        hosted->setGeometry(frame_->rect().adjusted(2, 2, -2, -2));
        hosted->show();
    }
}

void CQorEditSideToolBarCurves::ShowData() {
    showCheck_->setChecked(showCurves_ != 0);
    update();
}

void CQorEditSideToolBarCurves::Activate() {
    CQorEditDialog::Activate();
    QorSelectionManager& selection = global_.GetSelection();
    QorWorld* world = global_.GetWorld();
    QorWorldNode* node = nullptr;
    // An empty or multiple selection leaves node null, which closes the editor.
    if (selection.GetCount() == 1 && world != nullptr)
        node = QorEditableResource::EditedNodeOf(world->FindNode(selection.GetAt(0)));
    SetNode(node);
}

void CQorEditSideToolBarCurves::Deactivate() {
    CQorEditDialog::Deactivate();
    SetNode(nullptr);
}

void CQorEditSideToolBarCurves::OnShowOnly() {
    showCurves_ = showCheck_->isChecked() ? 1 : 0;
    // Stored globally as well, so a page constructed later starts with the same setting.
    global_.showOnlyNodesCurves = showCurves_;
    global_.GetBus().SendFromClient(this, QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
}

void CQorEditSideToolBarCurves::UndoRedoCurvesEdit(const QorHistoryRecord& record) {
    // The history agent has restored the Curves by now (or dropped a record whose node has none
    // left); what is left is the display.
    auto* node = dynamic_cast<QorWorldNode*>(record.GetTarget());
    QorWorld* world = global_.GetWorld();
    // Skips a target that is not a node or is no longer the one the world holds under its id.
    if (node == nullptr || world == nullptr || world->FindNode(node->GetId()) != node)
        return;
    QorCurves* present = QorEditableResource::FindCurves(*node);
    if (present == nullptr)
        return;
    // Only the Curves open in this page have a window to refresh by the record's kind; for others
    // the views are just told to update.
    if (present == curves_ && window_ != nullptr)
        window_->UpdateAfterEdit(QorEditorHistory::GetRefreshFlags(record.GetKind()));
    else
        global_.GetBus().SendFromClient(this, QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
}

int CQorEditSideToolBarCurves::OnMessage(int32_t id, int32_t, intptr_t data) {
    switch (id) {
    case QOR_MESSAGE_UNDOREDO: {
        const auto* record = reinterpret_cast<const QorHistoryRecord*>(data);
        if (record != nullptr && record->GetKind() == QorEditorHistory::kCurves)
            UndoRedoCurvesEdit(*record);
        return 0;
    }
    case QOR_MESSAGE_RESET:
        // The curves editor leaves its node while the node still stands.
        SetNode(nullptr);
        return 0;
    case QOR_MESSAGE_WORLD_NODE_DELETED:
        // The message carries the node's id in data; deletion of other nodes leaves the page as it
        // is.
        if (node_ != nullptr && static_cast<int32_t>(data) == node_->GetId()) {
            SetNode(nullptr);
            QorFocusActiveView();
        }
        return 1;
    case QOR_MESSAGE_UI_SIDE_BAR_UPDATE: {
        // The node itself: only Activate stands a target or helper for its owner.
        QorSelectionManager& selection = global_.GetSelection();
        QorWorld* world = global_.GetWorld();
        QorWorldNode* node = nullptr;
        if (selection.GetCount() == 1 && world != nullptr)
            node = world->FindNode(selection.GetAt(0));
        SetNode(node);
        return 1;
    }
    default:
        return 0;
    }
}

void CQorEditSideToolBarCurves::resizeEvent(QResizeEvent* event) {
    CQorEditDialog::resizeEvent(event);
    group_->setGeometry(2, 2, std::max(width() - 5, 10), 56);
    // The position set in the constructor is kept. At a height of 500 the frame is 432 high and
    // runs from 66 to 498, and the clamp to 0 prevents negative sizes on a tiny page.
    frame_->setGeometry(frame_->x(), frame_->y(), std::max(width() - 5, 0), std::max(height() - 68, 0));
    PlaceHosted();
}
