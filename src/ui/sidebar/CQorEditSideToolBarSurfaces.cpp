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
#include "ui/QorQtStrings.h"
#include "ui/controls/QorActiveViewFocus.h"
#include "ui/sidebar/QorPageButtonIcons.h"

#include <QFrame>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace {

// The views' update for a changed highlight.
constexpr int32_t kHighlightParam = 1;
constexpr int kToolsInset = 4;
constexpr int kIdRole = Qt::UserRole;

struct Column {
    const char* title;
    int width;
    bool centred;
};
constexpr Column kColumns[CQorEditSideToolBarSurfaces::kColumnCount] = {
    {"ID", 40, false},          {"Surface Name", 100, false}, {"Material", 90, false},   {"Soft Shading", 40, true},
    {"Flip Normals", 40, true}, {"Double Sided", 40, true},   {"Show As Box", 40, true},
};

// A cell of a sorting column: it sorts by the record's number, or by its text as unsigned bytes
// (a missing material as an empty name).
class SortItem : public QTableWidgetItem {
public:
    explicit SortItem(const QString& text) : QTableWidgetItem(text) {}
    bool operator<(const QTableWidgetItem& other) const override {
        const auto& that = static_cast<const SortItem&>(other);
        if (numeric)
            return number < that.number;
        return key < that.key;
    }
    bool numeric = false;
    int32_t number = 0;
    QByteArray key;
};

QString YesNo(bool on) {
    return on ? QStringLiteral("YES") : QStringLiteral("NO");
}

QString Number(int32_t id) {
    return id >= 0 && id < 10 ? QStringLiteral("0") + QString::number(id) : QString::number(id);
}

} // namespace

CQorEditSideToolBarSurfaces::CQorEditSideToolBarSurfaces(QorGlobal& global, QWidget* parent)
    : CQorEditDialog(parent), global_(global) {
    setObjectName(QString::fromLatin1(kClientName));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(3);
    outer->addWidget(new QLabel(QStringLiteral("Surfaces Toolbar"), this));

    table_ = new QTableWidget(0, kColumnCount, this);
    table_->setShowGrid(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setIconSize(QSize(18, 16));
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(18);
    table_->horizontalHeader()->setMinimumSectionSize(16);
    for (int column = 0; column < kColumnCount; ++column) {
        auto* header = new QTableWidgetItem(QString::fromLatin1(kColumns[column].title));
        header->setTextAlignment((kColumns[column].centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        table_->setHorizontalHeaderItem(column, header);
        table_->setColumnWidth(column, kColumns[column].width);
    }
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { OnRowsSelected(); });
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
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    ClearFlags();
    DestroyTools();
}

QorSurfaceInfoList* CQorEditSideToolBarSurfaces::GetList() const {
    QorWorld* world = global_.GetWorld();
    QorWorldNode* node = world != nullptr && nodeId_ >= 0 ? world->FindNode(nodeId_) : nullptr;
    return node != nullptr ? &node->GetSurfaceInfos() : nullptr;
}

QorSurfaceInfo* CQorEditSideToolBarSurfaces::GetSelected(int index) const {
    if (index < 0 || index >= GetSelectedCount())
        return nullptr;
    const auto found = records_.find(selected_[static_cast<size_t>(index)]);
    return found != records_.end() ? found->second : nullptr;
}

// --- The tools panel ---

void CQorEditSideToolBarSurfaces::DestroyTools() {
    if (tools_ == nullptr)
        return;
    QWidget* tools = tools_;
    tools_ = nullptr;
    tools->hide();
    tools->deleteLater();
}

void CQorEditSideToolBarSurfaces::MakeTools() {
    DestroyTools();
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
    if (list == nullptr || list->GetCount() == 0) {
        filling_ = true;
        table_->setRowCount(0);
        filling_ = false;
        records_.clear();
        table_->setEnabled(false);
        DestroyTools();
        selected_.clear();
        return;
    }
    FillList();
    table_->setEnabled(true);
    MakeTools();
    selected_.assign(1, list->GetAt(0)->GetId());
    UpdateToolPages();
    // The columns were just written: only the rows' selection follows.
    SelectRows();
}

void CQorEditSideToolBarSurfaces::WriteColumns(int row, const QorSurfaceInfo& record) {
    auto* name = static_cast<SortItem*>(table_->item(row, 1));
    name->setText(ToQString(record.GetName()));
    name->key = QByteArray(record.GetName().GetBuffer(), record.GetName().GetLength());
    auto* material = static_cast<SortItem*>(table_->item(row, 2));
    const QorResource* resource =
        record.GetMaterialId() >= 0 ? global_.GetResourceManager().Find(record.GetMaterialId(), false) : nullptr;
    if (resource != nullptr) {
        material->setText(ToQString(resource->GetName()));
        material->key = QByteArray(resource->GetName().GetBuffer(), resource->GetName().GetLength());
    } else {
        material->setText(QStringLiteral("---"));
        material->key.clear();
    }
    const bool switches[] = {record.IsSmooth(), record.IsFlipNormals(), record.IsDoubleSided(),
                             record.IsDisplayAsBox()};
    for (int i = 0; i < 4; ++i)
        table_->item(row, 3 + i)->setText(YesNo(switches[i]));
}

void CQorEditSideToolBarSurfaces::FillList() {
    const QorSurfaceInfoList* list = GetList();
    filling_ = true;
    table_->clearSelection();
    table_->setRowCount(0);
    records_.clear();
    const int count = list != nullptr ? list->GetCount() : 0;
    // Ten thousand rows are not drawn one by one as they come.
    table_->setUpdatesEnabled(false);
    table_->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        QorSurfaceInfo* record = list->GetAt(row);
        records_[record->GetId()] = record;
        auto* id = new SortItem(Number(record->GetId()));
        id->numeric = true;
        id->number = record->GetId();
        id->setData(kIdRole, record->GetId());
        id->setIcon(QorPageButtonIcons::SurfaceKindIcon(record->GetKind()));
        table_->setItem(row, 0, id);
        table_->setItem(row, 1, new SortItem(QString()));
        table_->setItem(row, 2, new SortItem(QString()));
        for (int column = 3; column < kColumnCount; ++column) {
            auto* cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignCenter);
            table_->setItem(row, column, cell);
        }
        WriteColumns(row, *record);
    }
    table_->setUpdatesEnabled(true);
    filling_ = false;
    // A record a tool or an undo took away is no longer selected.
    selected_.erase(std::remove_if(selected_.begin(), selected_.end(),
                                   [this](int32_t id) { return records_.find(id) == records_.end(); }),
                    selected_.end());
    SelectRows();
    Sort();
}

void CQorEditSideToolBarSurfaces::UpdateRows(bool reselect) {
    filling_ = true;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QTableWidgetItem* id = table_->item(row, 0);
        const auto found = records_.find(id != nullptr ? id->data(kIdRole).toInt() : -1);
        if (found != records_.end())
            WriteColumns(row, *found->second);
    }
    filling_ = false;
    if (reselect)
        SelectRows();
    Sort();
}

void CQorEditSideToolBarSurfaces::SelectRows() {
    const std::unordered_set<int32_t> chosen(selected_.begin(), selected_.end());
    QItemSelection rows;
    const int last = kColumnCount - 1;
    // Runs of neighbouring rows go in as one range each.
    int start = -1;
    for (int row = 0; row <= table_->rowCount(); ++row) {
        const QTableWidgetItem* id = row < table_->rowCount() ? table_->item(row, 0) : nullptr;
        const bool in = id != nullptr && chosen.count(id->data(kIdRole).toInt()) != 0;
        if (in && start < 0)
            start = row;
        if (!in && start >= 0) {
            rows.select(table_->model()->index(start, 0), table_->model()->index(row - 1, last));
            start = -1;
        }
    }
    filling_ = true;
    table_->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    filling_ = false;
}

void CQorEditSideToolBarSurfaces::Sort() {
    table_->sortItems(sortColumn_, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CQorEditSideToolBarSurfaces::SortBy(int column) {
    if (column >= 0 && column < kSortableColumns) {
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
    std::sort(rows.begin(), rows.end());
    selected_.clear();
    selected_.reserve(rows.size());
    for (int row : rows)
        selected_.push_back(table_->item(row, 0)->data(kIdRole).toInt());
    SetSelectionFlags(highlighted_, true);
    UpdateToolPages();
    QorFocusActiveView();
}

void CQorEditSideToolBarSurfaces::ClearFlags() {
    if (QorSurfaceInfoList* list = GetList())
        for (int i = 0; i < list->GetCount(); ++i)
            list->GetAt(i)->SetSelected(false);
}

void CQorEditSideToolBarSurfaces::SetSelectionFlags(bool apply, bool notify) {
    ClearFlags();
    if (apply && GetList() != nullptr) {
        for (int32_t id : selected_) {
            const auto found = records_.find(id);
            if (found != records_.end())
                found->second->SetSelected(true);
        }
    }
    if (notify)
        global_.GetBus().Send(QorString(kClientName), QOR_MESSAGE_UI_VIEW_UPDATE, kHighlightParam, 0);
}

// The highlight shows only while the page is the side bar's shown page: the side bar shows a page
// before it activates it.
void CQorEditSideToolBarSurfaces::Activate() {
    CQorEditDialog::Activate();
    if (isVisible() && !highlighted_) {
        highlighted_ = true;
        SetSelectionFlags(true, true);
    }
}

void CQorEditSideToolBarSurfaces::showEvent(QShowEvent* event) {
    CQorEditDialog::showEvent(event);
    highlighted_ = IsActive();
    SetSelectionFlags(highlighted_, true);
}

void CQorEditSideToolBarSurfaces::hideEvent(QHideEvent* event) {
    CQorEditDialog::hideEvent(event);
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
    if (node != nullptr && node->GetKind() == QorWorldNode::kKindHelper)
        node = nullptr;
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
        if (nodeId_ >= 0 && data == nodeId_) {
            // An undo brings the node back: its records must not come back highlighted.
            ClearFlags();
            SetNode(nullptr);
        }
        return 0;
    case QOR_MESSAGE_UI_SURFACES_MANAGER_UPDATE:
        deferral_.Run(id, [this] {
            Rebuild();
            SetSelectionFlags(highlighted_, false);
        });
        return 0;
    case QOR_MESSAGE_UNDOREDO_MATERIAL_ASSIGNMENT_SURFACE_TOOL:
        UpdateRows(true);
        return 1;
    case QOR_MESSAGE_UI_SIDE_BAR_UPDATE:
    case QOR_MESSAGE_UI_SURFACES_MANAGER_SET:
        deferral_.Run(QOR_MESSAGE_UI_SIDE_BAR_UPDATE, [this] { FollowSelection(); });
        return 1;
    case QOR_MESSAGE_UI_SURFACES_LIST:
        deferral_.Run(id, [this] {
            FillList();
            SetSelectionFlags(highlighted_, false);
        });
        return 0;
    case QOR_MESSAGE_UI_SURFACES_TOOLS_REBUILD:
        deferral_.Run(id, [this] { UpdateToolPages(); });
        return 0;
    case QOR_MESSAGE_UI_SURFACES_TOOLS_UPDATE:
        deferral_.Run(id, [this] {
            if (auto* tools = qobject_cast<CQorEditDialog*>(tools_))
                tools->Refresh(true);
        });
        return 0;
    default:
        return 0;
    }
}
