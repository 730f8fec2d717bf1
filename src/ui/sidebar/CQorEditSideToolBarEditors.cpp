// The engine's history record names a field "slots", which Qt's headers make a keyword: first.
#include "core/QorHistoryRecord.h"

#include "ui/sidebar/CQorEditSideToolBarEditors.h"

#include "constructors/QorEditableResource.h"
#include "core/QorBoundingBox.h"
#include "core/QorMatrix.h"
#include "core/QorMessageIds.h"
#include "core/QorResourceManager.h"
#include "engine/QorGlobal.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorEditPanelFactory.h"
#include "scene/QorEditorHistory.h"
#include "scene/QorEditorWindow.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceSplitHistory.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/controls/QorActiveViewFocus.h"
#include "ui/sidebar/CQorSideBarTabCtrl.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidget>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Pixel layout from the top: the list covers 2 to 152, the group 156 to 224, and the frame starts
// at 227. The 229 in resizeEvent is this frame top plus a margin of 2, so the two must change
// together.
constexpr int kListHeight = 150;
constexpr int kGroupTop = 156;
constexpr int kGroupHeight = 68;
constexpr int kEditorsFrameTop = 227;

// Pads a single digit for display: 7 gives "07", 12 stays "12" and -1 stays "-1". Sorting compares
// the numbers, not these texts.
QString IdText(int32_t number) {
    return number >= 0 && number < 10 ? QStringLiteral("0%1").arg(number) : QString::number(number);
}

// A surface without info counts as having an empty name, so the sort and the cells need no null
// check.
QorString InfoName(const QorSurface& surface) {
    const QorSurfaceInfo* info = surface.GetSurfaceInfo();
    return info != nullptr ? info->GetName() : QorString();
}

// Byte by byte, case-sensitive.
int CompareBytes(const QorString& a, const QorString& b) {
    return std::strcmp(a.GetBuffer(), b.GetBuffer());
}

} // namespace

CQorEditSideToolBarEditors::CQorEditSideToolBarEditors(QorGlobal& global, CQorSideBarTabCtrl* tabs, QWidget* parent)
    : CQorEditDialog(parent), global_(global), tabs_(tabs) {
    setObjectName(QString::fromLatin1(kClientName));
    // The switches start from the global settings, so a page built anew shows the state that is
    // already in force.
    showObject_ = global_.showOnlyCurrentObject;
    showSurfaces_ = global_.showOnlySelectedSurfaces;

    list_ = new QTableWidget(0, 3, this);
    list_->setObjectName(QStringLiteral("Surface Editor Toolbar"));
    list_->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("Surface Name"), QStringLiteral("Surface Type")});
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->horizontalHeader()->setSectionsClickable(true);
    list_->verticalHeader()->hide();
    list_->setShowGrid(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->horizontalHeader()->setMinimumSectionSize(16);
    list_->setColumnWidth(kColumnId, 25);
    list_->setColumnWidth(kColumnName, 120);
    list_->setColumnWidth(kColumnType, 80);
    // A table's mouse events go to its viewport, so the filter has to sit there and not on the
    // table.
    list_->viewport()->installEventFilter(this);
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, &CQorEditSideToolBarEditors::OnColumnClick);

    group_ = new QGroupBox(QStringLiteral("Show/Hide Surfaces and Objects"), this);
    showObjectCheck_ = new QCheckBox(QStringLiteral("Show Only Current Object"), group_);
    showSurfacesCheck_ = new QCheckBox(QStringLiteral("Show Only Selected Surfaces"), group_);
    showObjectCheck_->setObjectName(showObjectCheck_->text());
    showSurfacesCheck_->setObjectName(showSurfacesCheck_->text());
    showObjectCheck_->move(8, 20);
    showSurfacesCheck_->move(8, 42);
    for (QCheckBox* check : {showObjectCheck_, showSurfacesCheck_}) {
        check->resize(200, 20);
        // The clicked signal comes from the user only. ShowData calls setChecked, which does not
        // emit it, so showing the state never runs OnShowOnly.
        connect(check, &QCheckBox::clicked, this, &CQorEditSideToolBarEditors::OnShowOnly);
    }

    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("EditorFrame"));
    frame_->setFrameShape(QFrame::StyledPanel);
    frame_->move(2, kEditorsFrameTop);

    // Needs every widget above, since it clears the list and sets the check boxes. The bus is
    // joined after it, once the page can handle messages.
    SetNode(nullptr);
    global_.GetBus().AddClient(this);
}

CQorEditSideToolBarEditors::~CQorEditSideToolBarEditors() {
    global_.GetBus().RemoveClient(this);
    DestroyHosted();
    if (QorEditorBridge* bridge = SurfaceBridge()) {
        QorWorld* world = global_.GetWorld();
        // The node is looked up while the bridge still holds its id; the ids are cleared before
        // the stack is evaluated.
        QorWorldNode* edited = world != nullptr ? world->FindNode(bridge->nodeId) : nullptr;
        bridge->nodeId = -1;
        bridge->surfaceId = -1;
        if (edited != nullptr)
            edited->GetStack().Evaluate();
        global_.SetActiveBridge(nullptr);
    }
}

bool CQorEditSideToolBarEditors::IsShown() const {
    return tabs_ != nullptr && tabs_->GetShownIndex() == kPageIndex;
}

// Filters by kind, so that FinishEditing and LeaveEditMode do nothing while a bridge of another
// editing mode is active.
QorEditorBridge* CQorEditSideToolBarEditors::SurfaceBridge() const {
    QorEditorBridge* bridge = global_.GetActiveBridge();
    if (bridge == nullptr)
        return nullptr;
    return bridge->kind == QorEditorBridge::kKindPolygonal || bridge->kind == QorEditorBridge::kKindNURBS ? bridge
                                                                                                          : nullptr;
}

// Kind is the bridge kind of the mode entered, or 0 when a mode is left.
void CQorEditSideToolBarEditors::SendMode(int32_t kind) {
    global_.GetBus().SendFromClient(this, QOR_MESSAGE_STATUS_TOOLBAR_SET_TOOLBAR_MODE, QorGlobal::kBroadcastParam,
                                    kind);
}

// The one way in for a change of node, also when the same node is set again: the edit is finished
// and the page built afresh. An editable object gets its list and an editor, another stack may get
// the collapse panel, and everything else empties the page and leaves the mode. FinishEditing must
// run first, while surface_ is still the old surface; it finds the old node through the bridge, so
// node_ may already be the new one.
void CQorEditSideToolBarEditors::SetNode(QorWorldNode* node) {
    node_ = node;
    FinishEditing();
    const QorModifierStackEntry* bottom = node != nullptr ? node->GetStack().GetEntry(0) : nullptr;
    if (node != nullptr && IsShown() && bottom != nullptr && bottom->modifier != nullptr) {
        if (bottom->descriptor != nullptr &&
            bottom->descriptor->GetClassId() == QorModifierStack::kClassEditableResource) {
            // Cleared before the list is refilled, because FillSurfaceList selects the row of
            // surface_ and the old surface must not be matched against the new object.
            surface_ = nullptr;
            object_ = QorEditableResource::FindObject(*node);
            RefreshList();
            // This is the first surface in the object's own order, which need not be the top row
            // once the list is sorted by name or descending.
            surface_ = object_ != nullptr && object_->GetSurfaceCount() > 0 ? object_->GetSurface(0) : nullptr;
            if (object_ != nullptr && surface_ != nullptr) {
                OpenEditor();
            } else {
                DestroyHosted();
                LeaveEditMode();
            }
        } else {
            object_ = nullptr;
            surface_ = nullptr;
            RefreshList();
            DestroyHosted();
            LeaveEditMode();
            // A primitive: offer to collapse it into an editable object.
            const QorResource* result = global_.GetResourceManager().Find(bottom->cachedResultId, false);
            QorEditPanelFactory* factory = QorEditPanelFactory::Get();
            // The cast also yields null for a null result, so a node with no cached result, or one
            // that is not an object, gets no panel. window_ stays null for a collapse panel.
            if (dynamic_cast<const QorObject*>(result) != nullptr && factory != nullptr) {
                const QorEditorPanel panel = factory->CreateEditorPanel(QorEditorPanelKind::Collapse, nullptr, node,
                                                                        nullptr, nullptr, nullptr, frame_);
                hosted_ = static_cast<QWidget*>(panel.widget);
                PlaceHosted();
            }
        }
    } else {
        object_ = nullptr;
        surface_ = nullptr;
        RefreshList();
        DestroyHosted();
        LeaveEditMode();
    }
    ShowData();
}

void CQorEditSideToolBarEditors::RefreshList() {
    list_->clearContents();
    list_->setRowCount(0);
    if (object_ != nullptr)
        FillSurfaceList();
    const bool enable = object_ != nullptr;
    list_->setEnabled(enable);
    showObjectCheck_->setEnabled(enable);
    showSurfacesCheck_->setEnabled(enable);
}

// Expects object_ to be set. Null surfaces are skipped, so a row number is not an index into the
// object; each cell carries its surface instead.
void CQorEditSideToolBarEditors::FillSurfaceList() {
    std::vector<QorSurface*> surfaces;
    for (int i = 0; i < object_->GetSurfaceCount(); ++i)
        if (QorSurface* surface = object_->GetSurface(i))
            surfaces.push_back(surface);
    const int column = sortColumn_;
    // Surfaces with equal keys keep the object's order in both directions.
    std::stable_sort(surfaces.begin(), surfaces.end(), [column, this](const QorSurface* a, const QorSurface* b) {
        int order = 0;
        // Gives -1, 1 or 0, the comparison turning into a number: ids 3 and 7 give -1, 7 and 3
        // give 1, 7 and 7 give 0.
        if (column == kColumnId)
            order = a->GetSurfaceInfoId() < b->GetSurfaceInfoId() ? -1 : a->GetSurfaceInfoId() > b->GetSurfaceInfoId();
        else if (column == kColumnName)
            order = CompareBytes(InfoName(*a), InfoName(*b));
        else
            order = CompareBytes(a->GetKindName(), b->GetKindName());
        // Descending tests for greater instead of negating less: a negated test would be true for
        // equal keys, which std::stable_sort does not allow.
        return ascending_ ? order < 0 : order > 0;
    });
    list_->setRowCount(static_cast<int>(surfaces.size()));
    for (int row = 0; row < static_cast<int>(surfaces.size()); ++row) {
        QorSurface* surface = surfaces[static_cast<size_t>(row)];
        const QString texts[3] = {IdText(surface->GetSurfaceInfoId()),
                                  QString::fromUtf8(InfoName(*surface).GetBuffer()),
                                  QString::fromUtf8(surface->GetKindName().GetBuffer())};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // Every column holds the address, since OnListClick reads whichever selected item
            // comes first. It is a bare pointer, so the list must be refilled when the object
            // gains or loses a surface.
            item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(surface)));
            list_->setItem(row, c, item);
        }
        if (surface == surface_)
            list_->selectRow(row);
    }
}

// Expects node_, object_ and surface_ to be set and the previous edit to be finished. It turns the
// mode on in steps: bridge, evaluation, editing level, mode message, then the panel.
void CQorEditSideToolBarEditors::OpenEditor() {
    DestroyHosted();
    // Selecting a row in code does not run OnListClick, which follows mouse releases, so this
    // cannot call itself again.
    for (int row = 0; row < list_->rowCount(); ++row)
        if (list_->item(row, 0)->data(Qt::UserRole).value<quintptr>() == reinterpret_cast<quintptr>(surface_))
            list_->selectRow(row);
    const int32_t kind = surface_->GetKind();
    QorStructGlobal* editing = global_.GetEditingState();
    // Other kinds have no editor here: the surface stays chosen in the list, and if a bridge was
    // active it is dropped and the mode set to 0.
    if (kind != QorSurface::kPolygonal && kind != QorSurface::kNURBS) {
        if (global_.GetActiveBridge() != nullptr) {
            global_.SetActiveBridge(nullptr);
            if (editing != nullptr)
                editing->editingLevel = 0;
            SendMode(0);
        }
        return;
    }
    const int32_t bridgeKind =
        kind == QorSurface::kPolygonal ? QorEditorBridge::kKindPolygonal : QorEditorBridge::kKindNURBS;
    QorEditorBridge* bridge = global_.GetEditorBridge(bridgeKind);
    // The bridge names its node and surface before it becomes active, so whatever follows finds a
    // complete target.
    bridge->nodeId = node_->GetId();
    bridge->surfaceId = surface_->GetSurfaceInfoId();
    global_.SetActiveBridge(bridge);
    node_->GetStack().Evaluate();
    if (editing != nullptr)
        editing->editingLevel = 1;
    SendMode(bridgeKind);
    // Without a factory the mode is still on, but nothing is hosted and window_ stays null.
    if (QorEditPanelFactory* factory = QorEditPanelFactory::Get()) {
        const auto panelKind =
            kind == QorSurface::kPolygonal ? QorEditorPanelKind::Polygonal : QorEditorPanelKind::NURBS;
        const QorEditorPanel panel =
            factory->CreateEditorPanel(panelKind, bridge, node_, object_, surface_, nullptr, frame_);
        hosted_ = static_cast<QWidget*>(panel.widget);
        window_ = panel.window;
    }
    bridge->editor = window_;
    PlaceHosted();
}

// Closes the edit but leaves the bridge active, so going from one surface to another does not
// switch the mode off in between. LeaveEditMode is what drops it, and must come later because this
// method needs the active bridge.
void CQorEditSideToolBarEditors::FinishEditing() {
    QorEditorBridge* bridge = SurfaceBridge();
    if (bridge == nullptr)
        return;
    if (surface_ != nullptr) {
        // The volume keeps its type and is refitted to the box taken with the identity matrix,
        // that is, without any transform applied.
        if (QorBoundingVolume* volume = surface_->GetBoundingVolume())
            volume->SetFromBox(volume->GetType(), surface_->GetBoundingBox(MatrixIdentity()));
        surface_->SetGeometryChanged(true);
        surface_->SetSecondChanged(true);
    }
    QorWorld* world = global_.GetWorld();
    // Uses the bridge's id because SetNode has already replaced node_. A node that is no longer in
    // the world is skipped.
    if (QorWorldNode* edited = world != nullptr ? world->FindNode(bridge->nodeId) : nullptr)
        edited->GetStack().Evaluate();
    bridge->nodeId = -1;
    bridge->surfaceId = -1;
}

// A second call does nothing, since the first one leaves no active bridge to find. The editing
// state may be null, in which case only the bridge and the mode message are handled.
void CQorEditSideToolBarEditors::LeaveEditMode() {
    QorEditorBridge* bridge = SurfaceBridge();
    if (bridge == nullptr)
        return;
    bridge->editor = nullptr;
    global_.SetActiveBridge(nullptr);
    QorStructGlobal* editing = global_.GetEditingState();
    if (editing != nullptr)
        editing->editingLevel = 0;
    SendMode(0);
    if (editing != nullptr)
        editing->SetTool(0);
}

void CQorEditSideToolBarEditors::DestroyHosted() {
    // The views reach the editor through its bridge: it lets go before the window goes.
    for (int32_t kind : {QorEditorBridge::kKindPolygonal, QorEditorBridge::kKindNURBS})
        if (QorEditorBridge* bridge = global_.GetEditorBridge(kind); bridge != nullptr && bridge->editor == window_)
            bridge->editor = nullptr;
    window_ = nullptr;
    if (QWidget* hosted = hosted_.data()) {
        // Deletion waits for the event loop, so a widget that is still running one of its own
        // handlers survives until it returns. Hiding it takes it off the page at once.
        hosted->hide();
        hosted->deleteLater();
    }
    // Otherwise GetHostedWidget would still return the widget that is waiting to be deleted.
    hosted_.clear();
}

// Leaves 2 pixels on each side for the frame's border, so a frame of 200 by 300 gives 196 by 296.
// The call to show is needed because a child added to a visible parent starts hidden.
void CQorEditSideToolBarEditors::PlaceHosted() {
    if (QWidget* hosted = hosted_.data()) {
        hosted->setGeometry(frame_->rect().adjusted(2, 2, -2, -2));
        hosted->show();
    }
}

void CQorEditSideToolBarEditors::ShowData() {
    showObjectCheck_->setChecked(showObject_ != 0);
    showSurfacesCheck_->setChecked(showSurfaces_ != 0);
    update();
}

void CQorEditSideToolBarEditors::Activate() {
    CQorEditDialog::Activate();
    QorSelectionManager& selection = global_.GetSelection();
    QorWorld* world = global_.GetWorld();
    QorWorldNode* node = nullptr;
    // Any non-empty selection will do here, and the entry at index 0 is taken. The side bar update
    // message is stricter: with three nodes selected, Activate takes one while the message clears
    // the page.
    if (selection.GetCount() > 0 && world != nullptr)
        node = QorEditableResource::EditedNodeOf(world->FindNode(selection.GetAt(0)));
    SetNode(node);
}

void CQorEditSideToolBarEditors::Deactivate() {
    CQorEditDialog::Deactivate();
    SetNode(nullptr);
}

void CQorEditSideToolBarEditors::OnListClick() {
    const QList<QTableWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) {
        // FinishEditing still needs surface_ to refit its volume, so the pointer is cleared only
        // afterwards.
        FinishEditing();
        surface_ = nullptr;
        DestroyHosted();
        LeaveEditMode();
    } else {
        auto* surface = reinterpret_cast<QorSurface*>(selected.front()->data(Qt::UserRole).value<quintptr>());
        // A click on the surface already being edited keeps its editor and whatever state the
        // panel holds.
        if (surface != surface_) {
            // The edit of the previous surface is finished before the next one opens, so it is
            // not left with stale flags and volume.
            FinishEditing();
            surface_ = surface;
            OpenEditor();
        }
    }
    global_.GetBus().SendFromClient(this, QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
}

// The same column again flips the direction and another column starts ascending: two clicks on the
// name sort it descending, then one on the id sorts that ascending. The refill selects the edited
// surface again, so its editor stays open.
void CQorEditSideToolBarEditors::OnColumnClick(int column) {
    if (column < kColumnId || column > kColumnType)
        return;
    if (column == sortColumn_) {
        ascending_ = !ascending_;
    } else {
        sortColumn_ = column;
        ascending_ = true;
    }
    RefreshList();
}

void CQorEditSideToolBarEditors::OnShowOnly() {
    showObject_ = showObjectCheck_->isChecked() ? 1 : 0;
    showSurfaces_ = showSurfacesCheck_->isChecked() ? 1 : 0;
    global_.showOnlyCurrentObject = showObject_;
    global_.showOnlySelectedSurfaces = showSurfaces_;
    global_.GetBus().SendFromClient(this, QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
}

void CQorEditSideToolBarEditors::UndoRedoSurfaceEdit(const QorHistoryRecord& record) {
    // The history agent has restored the surface by now; what is left is the display, and the
    // list when the record took a split-off surface out or put it back.
    if (object_ != nullptr && QorSurfaceSplitHistory::HoldsPart(record))
        RefreshList();
    // The null test matters: a record without a surface would otherwise equal an empty surface_.
    // If the restored surface is the one being edited, its window refreshes just what the record's
    // flags call for; otherwise a view update is broadcast.
    if (record.GetSurface(0) == surface_ && surface_ != nullptr && window_ != nullptr)
        window_->UpdateAfterEdit(QorEditorHistory::GetRefreshFlags(record));
    else
        global_.GetBus().SendFromClient(this, QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
}

// The meaning of data depends on the id: a history record pointer for undo and redo, a node id for
// a deletion.
int CQorEditSideToolBarEditors::OnMessage(int32_t id, int32_t, intptr_t data) {
    switch (id) {
    case QOR_MESSAGE_UNDOREDO: {
        const auto* record = reinterpret_cast<const QorHistoryRecord*>(data);
        if (record != nullptr &&
            (record->GetKind() == QorEditorHistory::kPolygonal || record->GetKind() == QorEditorHistory::kNURBS))
            UndoRedoSurfaceEdit(*record);
        return 0;
    }
    case QOR_MESSAGE_RESET:
        // The open editor leaves its node while the node still stands.
        SetNode(nullptr);
        return 0;
    case QOR_MESSAGE_WORLD_NODE_DELETED:
        if (node_ != nullptr && static_cast<int32_t>(data) == node_->GetId()) {
            SetNode(nullptr);
            QorFocusActiveView();
        }
        return 1;
    case QOR_MESSAGE_UI_SIDE_BAR_UPDATE: {
        QorSelectionManager& selection = global_.GetSelection();
        QorWorld* world = global_.GetWorld();
        QorWorldNode* node = nullptr;
        if (selection.GetCount() == 1 && world != nullptr)
            node = QorEditableResource::EditedNodeOf(world->FindNode(selection.GetAt(0)));
        SetNode(node);
        return 1;
    }
    default:
        return 0;
    }
}

// The press has already set the selection by the time the release arrives. A release on empty
// space clears it, which OnListClick takes as closing the editor. Selecting by keyboard does not
// pass through here. The event still goes on to the base class.
bool CQorEditSideToolBarEditors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (!list_->indexAt(mouse->position().toPoint()).isValid())
                list_->clearSelection();
            OnListClick();
        }
    }
    return CQorEditDialog::eventFilter(watched, event);
}

// A page of 300 by 600 gives a frame 295 wide and 371 high, ending at 598. The lower limits keep
// sizes from going negative on a small page. The hosted widget is placed last because it takes its
// size from the frame.
void CQorEditSideToolBarEditors::resizeEvent(QResizeEvent* event) {
    CQorEditDialog::resizeEvent(event);
    const int cx = width();
    const int cy = height();
    list_->setGeometry(2, 2, std::max(cx - 5, 10), kListHeight);
    group_->setGeometry(2, kGroupTop, std::max(cx - 5, 10), kGroupHeight);
    frame_->setGeometry(frame_->x(), frame_->y(), std::max(cx - 5, 0), std::max(cy - 229, 0));
    PlaceHosted();
}
