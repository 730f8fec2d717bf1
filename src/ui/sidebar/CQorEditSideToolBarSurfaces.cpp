/*
 * Lists one node's surface records in a table, keeps the chosen ones as ids in selected_ and hosts
 * a tools panel for them. A change first marks what the table owes: SettleModel refills, prunes
 * and sorts the model, and SettleRows then puts the selection back into the view, at once on a
 * visible page and otherwise when it is shown or its table is asked for. The choice is also
 * written as flags into the records for the views to highlight. Those flags are reached through
 * nodeId_, so they must be cleared before it changes.
 */
#include "ui/sidebar/CQorEditSideToolBarSurfaces.h"

#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "engine/QorGlobal.h"
#include "scene/QorEditPanelFactory.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/controls/QorActiveViewFocus.h"
#include "ui/sidebar/QorSurfaceRowsModel.h"

#include <QFrame>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace {

// The views' update for a changed highlight.
constexpr int32_t kHighlightParam = 1;
constexpr int kToolsInset = 4;
constexpr int kSurfaceColumnWidths[CQorEditSideToolBarSurfaces::kColumnCount] = {40, 100, 90, 40, 40, 40, 40};

} // namespace

CQorEditSideToolBarSurfaces::CQorEditSideToolBarSurfaces(QorGlobal& global, QWidget* parent)
    : CQorEditDialog(parent), global_(global) {
    setObjectName(QString::fromLatin1(kClientName));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(3);
    outer->addWidget(new QLabel(QStringLiteral("Surfaces Toolbar"), this));

    // The page hands its column numbers straight to the model when it sorts and selects, so both
    // must count alike.
    static_assert(kColumnCount == QorSurfaceRowsModel::kColumnCount);
    static_assert(kSortableColumns == QorSurfaceRowsModel::kSortableColumns);
    model_ = new QorSurfaceRowsModel(global_.GetResourceManager(), this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setShowGrid(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setIconSize(QSize(18, 16));
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(18);
    table_->horizontalHeader()->setMinimumSectionSize(16);
    for (int column = 0; column < kColumnCount; ++column)
        table_->setColumnWidth(column, kSurfaceColumnWidths[column]);
    // The selection model comes into being with setModel, so this connection has to follow it;
    // setting another model would leave it tied to the old one.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnRowsSelected(); });
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { SortBy(column); });
    outer->addWidget(table_, 3);

    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("ToolsFrame"));
    frame_->setFrameShape(QFrame::StyledPanel);
    auto* hosted = new QVBoxLayout(frame_);
    hosted->setContentsMargins(kToolsInset, kToolsInset, kToolsInset, kToolsInset);
    outer->addWidget(frame_, 4);

    Rebuild();
    global_.GetBus().AddClient(this);
}

CQorEditSideToolBarSurfaces::~CQorEditSideToolBarSurfaces() {
    global_.GetBus().RemoveClient(this);
    // The table and its models are deleted later by the base class and may still signal, when the
    // members these handlers use are already gone.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    // The flags sit in the node's records, not in the page, so the highlight is taken back before
    // the page goes.
    ClearFlags();
    DestroyTools();
}

QorSurfaceInfoList* CQorEditSideToolBarSurfaces::GetList() const {
    QorWorld* world = global_.GetWorld();
    QorWorldNode* node = world != nullptr && nodeId_ >= 0 ? world->FindNode(nodeId_) : nullptr;
    return node != nullptr ? &node->GetSurfaceInfos() : nullptr;
}

int32_t CQorEditSideToolBarSurfaces::GetSelectedCount() const {
    Prune();
    return static_cast<int32_t>(selected_.size());
}

const std::vector<int32_t>& CQorEditSideToolBarSurfaces::GetSelectedIds() const {
    Prune();
    return selected_;
}

// The last record of the list with the id, as the rows find it.
QorSurfaceInfo* CQorEditSideToolBarSurfaces::GetSelected(int index) const {
    // GetSelectedCount prunes first, so the index is tested against the ids that still have a
    // record.
    if (index < 0 || index >= GetSelectedCount())
        return nullptr;
    QorSurfaceInfoList* list = GetList();
    const int32_t at = list != nullptr ? list->LastIndexOfId(selected_[static_cast<size_t>(index)]) : -1;
    return at >= 0 ? list->GetAt(at) : nullptr;
}

// Called by const getters, and does work only after FillList has raised pruneOwed_. Ids 4, 7 and 9
// with record 7 gone become 4 and 9; without a list the selection becomes empty.
void CQorEditSideToolBarSurfaces::Prune() const {
    if (!pruneOwed_)
        return;
    pruneOwed_ = false;
    const QorSurfaceInfoList* list = GetList();
    // A record a tool or an undo took away is no longer selected.
    selected_.erase(std::remove_if(selected_.begin(), selected_.end(),
                                   [list](int32_t id) { return list == nullptr || list->LastIndexOfId(id) < 0; }),
                    selected_.end());
}

QTableView* CQorEditSideToolBarSurfaces::GetTable() {
    // A hidden page may be behind its records, so the table is brought up to date before it is
    // handed out.
    SettleRows();
    return table_;
}

// --- The tools panel ---

void CQorEditSideToolBarSurfaces::DestroyTools() {
    if (tools_ == nullptr)
        return;
    QWidget* tools = tools_;
    // Cleared first, so that whatever the teardown sets off finds no panel. deleteLater lets a
    // handler of the panel that led here return before the panel is deleted.
    tools_ = nullptr;
    tools->hide();
    tools->deleteLater();
}

void CQorEditSideToolBarSurfaces::MakeTools() {
    DestroyTools();
    // Without a factory, or when it makes no panel, the frame stays empty and UpdateToolPages does
    // nothing.
    QorEditPanelFactory* factory = QorEditPanelFactory::Get();
    void* made = factory != nullptr ? factory->CreateSurfaceToolsPanel(GetList(), this, frame_) : nullptr;
    if (made == nullptr)
        return;
    // The panel factory hands its panels back as edit dialogs.
    tools_ = static_cast<CQorEditDialog*>(made);
    frame_->layout()->addWidget(tools_);
    tools_->show();
}

void CQorEditSideToolBarSurfaces::UpdateToolPages() {
    QorEditPanelFactory* factory = QorEditPanelFactory::Get();
    if (tools_ != nullptr && factory != nullptr)
        factory->UpdateSurfaceToolPages(static_cast<CQorEditDialog*>(tools_));
}

// --- The rows ---

void CQorEditSideToolBarSurfaces::SetNode(QorWorldNode* node) {
    nodeId_ = node != nullptr ? node->GetId() : -1;
    Rebuild();
}

void CQorEditSideToolBarSurfaces::Rebuild() {
    const QorSurfaceInfoList* list = GetList();
    // A missing node and a node without records are treated alike: no selection, no tools and a
    // disabled table. The rows are still owed, so that the old ones leave the model.
    if (list == nullptr || list->GetCount() == 0) {
        selected_.clear();
        pruneOwed_ = false;
        Owe(Owed::kRows);
        table_->setEnabled(false);
        DestroyTools();
        return;
    }
    table_->setEnabled(true);
    MakeTools();
    // A rebuild drops the former choice and starts with the first record alone. The tools were
    // made before this, so UpdateToolPages has to follow to show it. The id comes straight from
    // the list and needs no pruning.
    selected_.assign(1, list->GetAt(0)->GetId());
    pruneOwed_ = false;
    UpdateToolPages();
    Owe(Owed::kRows);
}

// Unlike Rebuild this keeps the selection and the tools; it only marks the ids to be checked
// against the records that are left.
void CQorEditSideToolBarSurfaces::FillList() {
    pruneOwed_ = true;
    Owe(Owed::kRows);
}

// For changes in what the rows show, not in which rows there are, so the selection is not marked
// for pruning.
void CQorEditSideToolBarSurfaces::UpdateRows(bool) {
    // The rows keep the selection the page has, whatever the view showed.
    Owe(Owed::kColumns);
}

void CQorEditSideToolBarSurfaces::Owe(Owed owed) {
    // A full refill is not lowered to a column refresh: kRows followed by kColumns stays kRows,
    // while kColumns followed by kRows becomes kRows.
    if (owed_ != Owed::kRows)
        owed_ = owed;
    selectionOwed_ = true;
    // Rows that compare equal keep the order the last sort left, and a name or a material can change
    // between two changes the page is told of: sorted by one of those, the rows are read (no widget
    // is made) as each change is told, so that equal ones fall as they would have.
    if (sortColumn_ != 0)
        SettleModel();
    // On a hidden page the view's share stays owed until showEvent, GetTable or SortBy settles it.
    if (isVisible())
        SettleRows();
}

void CQorEditSideToolBarSurfaces::SettleModel() {
    if (owed_ == Owed::kNothing)
        return;
    const Owed owed = owed_;
    // Cleared before the work, so that a call made during it finds nothing owed.
    owed_ = Owed::kNothing;
    // A selection change caused by the model's update must not pass for the user's and overwrite
    // selected_.
    filling_ = true;
    if (owed == Owed::kRows) {
        model_->Fill(GetList());
    } else if (const QorSurfaceInfoList* list = GetList()) {
        model_->Refresh(*list);
    }
    filling_ = false;
    // Sorting comes last, because new rows or changed values may no longer be in order.
    Prune();
    Sort();
}

void CQorEditSideToolBarSurfaces::SettleRows() {
    // The model goes first: the selection is built from row numbers, which are settled only after
    // the sort.
    SettleModel();
    if (selectionOwed_) {
        selectionOwed_ = false;
        SelectRows();
    }
}

void CQorEditSideToolBarSurfaces::SelectRows() {
    const std::unordered_set<int32_t> chosen(selected_.begin(), selected_.end());
    QItemSelection rows;
    const int last = kColumnCount - 1;
    const int count = model_->rowCount();
    // Runs of neighbouring rows go in as one range each.
    int start = -1;
    // Runs one past the last row so that a run reaching the end is closed too. With rows 1, 2 and
    // 4 of five chosen, range 1 to 2 is added at row 3 and range 4 to 4 at row 5.
    for (int row = 0; row <= count; ++row) {
        const bool in = row < count && chosen.count(model_->IdAt(row)) != 0;
        if (in && start < 0)
            start = row;
        if (!in && start >= 0) {
            rows.select(model_->index(start, 0), model_->index(row - 1, last));
            start = -1;
        }
    }
    // selected_ is the source here, so the view's answer must not be read back into it.
    filling_ = true;
    table_->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    filling_ = false;
}

void CQorEditSideToolBarSurfaces::Sort() {
    filling_ = true;
    model_->Sort(sortColumn_, ascending_);
    filling_ = false;
}

void CQorEditSideToolBarSurfaces::SortBy(int column) {
    if (column >= 0 && column < kSortableColumns) {
        // What is owed is settled under the old order first, since equal rows keep the order the
        // last sort left.
        SettleRows();
        // A second click on a column reverses it, while a new column keeps the present direction:
        // after a descending sort by column 1, a click on column 2 sorts descending as well.
        if (column == sortColumn_)
            ascending_ = !ascending_;
        else
            sortColumn_ = column;
        Sort();
    }
    QorFocusActiveView();
}

// --- The selection ---

void CQorEditSideToolBarSurfaces::SelectSurface(QorSurfaceInfo* record) {
    // Changes only the ids and the tool pages; the table's rows and the records' flags are not
    // touched here.
    selected_.clear();
    if (record != nullptr)
        selected_.push_back(record->GetId());
    UpdateToolPages();
}

void CQorEditSideToolBarSurfaces::OnRowsSelected() {
    if (filling_)
        return;
    std::vector<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows promises no order. Sorted, the ids follow the table from top to bottom, so
    // GetSelected(0) is the topmost chosen row.
    std::sort(rows.begin(), rows.end());
    selected_.clear();
    selected_.reserve(rows.size());
    for (int row : rows)
        selected_.push_back(model_->IdAt(row));
    // The ids a pending check was meant for have just been replaced.
    pruneOwed_ = false;
    SetSelectionFlags(highlighted_, true);
    UpdateToolPages();
    QorFocusActiveView();
}

// Goes over all the records, not just the selected ids, so flags left by an earlier selection are
// cleared too.
void CQorEditSideToolBarSurfaces::ClearFlags() {
    if (QorSurfaceInfoList* list = GetList())
        for (int i = 0; i < list->GetCount(); ++i)
            list->GetAt(i)->SetSelected(false);
}

// Starts from no flags, so with apply false it only clears. The paths that answer a bus message
// pass notify as false; a change by the user or in the page's visibility tells the views.
void CQorEditSideToolBarSurfaces::SetSelectionFlags(bool apply, bool notify) {
    ClearFlags();
    if (apply && GetList() != nullptr) {
        for (int i = 0; i < GetSelectedCount(); ++i)
            if (QorSurfaceInfo* record = GetSelected(i))
                record->SetSelected(true);
    }
    if (notify)
        global_.GetBus().Send(QorString(kClientName), QOR_MESSAGE_UI_VIEW_UPDATE, kHighlightParam, 0);
}

// The highlight shows only while the page is the side bar's shown page: the side bar shows a page
// before it activates it.
void CQorEditSideToolBarSurfaces::Activate() {
    CQorEditDialog::Activate();
    // Testing highlighted_ keeps a repeated activation from sending another view update.
    if (isVisible() && !highlighted_) {
        highlighted_ = true;
        SetSelectionFlags(true, true);
    }
}

void CQorEditSideToolBarSurfaces::showEvent(QShowEvent* event) {
    // Pays what was put off while the page was hidden, before the flags are written from the
    // selection.
    SettleRows();
    CQorEditDialog::showEvent(event);
    // If the page is shown before it is active, this is false and Activate turns the highlight on
    // afterwards.
    highlighted_ = IsActive();
    SetSelectionFlags(highlighted_, true);
}

void CQorEditSideToolBarSurfaces::hideEvent(QHideEvent* event) {
    CQorEditDialog::hideEvent(event);
    // Only the flags go; selected_ stays, so showing the page again can bring the same highlight
    // back.
    highlighted_ = false;
    SetSelectionFlags(false, true);
}

// --- Bus ---

void CQorEditSideToolBarSurfaces::FollowSelection() {
    const QorSelectionManager& selection = global_.GetSelection();
    QorWorld* world = global_.GetWorld();
    QorWorldNode* node = world != nullptr && selection.GetCount() == 1 ? world->FindNode(selection.GetAt(0)) : nullptr;
    if (node != nullptr && node->GetTargetMode() == QorWorldNode::kTargetTarget)
        node = node->GetParent();
    // Tested after the step to the parent, so a target whose parent is a helper shows nothing
    // either.
    if (node != nullptr && node->GetKind() == QorWorldNode::kKindHelper)
        node = nullptr;
    // Must come before SetNode: afterwards nodeId_ leads to the new node, and the old one's
    // records would keep their flags.
    ClearFlags();
    SetNode(node);
    SetSelectionFlags(highlighted_, false);
}

int CQorEditSideToolBarSurfaces::OnMessage(int32_t id, int32_t, intptr_t data) {
    switch (id) {
    case QOR_MESSAGE_RESET:
        // The tool pages and the records' list let go of the node while it still stands.
        ClearFlags();
        SetNode(nullptr);
        return 0;
    case QOR_MESSAGE_WORLD_NODE_DELETED:
        // data is the deleted node's id, and the first test keeps -1 from matching a page without
        // a node.
        if (nodeId_ >= 0 && data == nodeId_) {
            // An undo brings the node back: its records must not come back highlighted.
            ClearFlags();
            SetNode(nullptr);
        }
        return 0;
    case QOR_MESSAGE_UI_SURFACES_MANAGER_UPDATE:
        deferral_.Run(id, [this] {
            // Rebuild may select a different record, so the flags are written again after it.
            Rebuild();
            SetSelectionFlags(highlighted_, false);
        });
        return 0;
    case QOR_MESSAGE_UNDOREDO_MATERIAL_ASSIGNMENT_SURFACE_TOOL:
        // Handled at once, without the deferral, since it only marks the columns as owed or
        // refreshes them.
        UpdateRows(true);
        return 1;
    case QOR_MESSAGE_UI_SIDE_BAR_UPDATE:
    case QOR_MESSAGE_UI_SURFACES_MANAGER_SET:
        deferral_.Run(QOR_MESSAGE_UI_SIDE_BAR_UPDATE, [this] { FollowSelection(); });
        return 1;
    case QOR_MESSAGE_UI_SURFACES_LIST:
        deferral_.Run(id, [this] {
            // The selection is kept here, and writing the flags afterwards prunes the ids whose
            // records are gone.
            FillList();
            SetSelectionFlags(highlighted_, false);
        });
        return 0;
    case QOR_MESSAGE_UI_SURFACES_TOOLS_REBUILD:
        deferral_.Run(id, [this] { UpdateToolPages(); });
        return 0;
    case QOR_MESSAGE_UI_SURFACES_TOOLS_UPDATE:
        deferral_.Run(id, [this] {
            // The cast also gives null when there is no panel, so the message then does nothing.
            if (auto* tools = qobject_cast<CQorEditDialog*>(tools_))
                tools->Refresh(true);
        });
        return 0;
    default:
        return 0;
    }
}
