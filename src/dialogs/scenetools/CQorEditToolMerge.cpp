/*
 * Lets the user collect source nodes and merges them when OK is pressed. The tool holds the list
 * of sources; the table and the drop-down are rebuilt from it after a node is added or removed, so
 * that a node stands in one of them at a time. A choice in the drop-down runs OnChosen, the remove
 * button runs OnRemove, and OnOk passes the name and the check box to the tool before executing it
 * and closing.
 */
#include "dialogs/scenetools/CQorEditToolMerge.h"

#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "scenetools/QorToolMerge.h"
#include "ui/QorQtStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

CQorEditToolMerge::CQorEditToolMerge(QorToolMerge& tool, QWidget* parent)
    : CQorEditToolDialog(tool, "Merge Tool", 455, "CQorEditToolMerge", parent), merge_(tool) {
    auto* layout = new QVBoxLayout(this);

    auto* sourcesBox = new QGroupBox(QStringLiteral("Source Objects"), this);
    auto* sourcesColumn = new QVBoxLayout(sourcesBox);
    sources_ = new QTableWidget(0, 1, this);
    sources_->setProperty("controlId", kSourcesId);
    sources_->setHorizontalHeaderLabels({QStringLiteral("Object Names")});
    sources_->setColumnWidth(0, 150);
    sources_->verticalHeader()->hide();
    sources_->setShowGrid(true);
    sources_->setSelectionBehavior(QAbstractItemView::SelectRows);
    sources_->setSelectionMode(QAbstractItemView::SingleSelection);
    sources_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sourcesColumn->addWidget(sources_);
    QPushButton* remove = AddButton(kRemoveId, "Remove Selected Object");
    sourcesColumn->addWidget(remove);
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    layout->addWidget(sourcesBox);

    auto* add = new QGroupBox(QStringLiteral("Add Object"), this);
    auto* addColumn = new QVBoxLayout(add);
    objects_ = new QComboBox(this);
    objects_->setProperty("controlId", kAddListId);
    addColumn->addWidget(objects_);
    connect(objects_, &QComboBox::currentIndexChanged, this, [this] { OnChosen(); });
    layout->addWidget(add);

    auto* parameters = new QGroupBox(QStringLiteral("Parameters"), this);
    auto* parametersColumn = new QVBoxLayout(parameters);
    parametersColumn->addWidget(AddCheck(1720, "XForm Source Objects", &merge_.transformSources));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Name"), this));
    nameRow->addWidget(AddText(1148, &merge_.name));
    parametersColumn->addLayout(nameRow);
    layout->addWidget(parameters);

    layout->addLayout(StandardButtons(false, false));
    FillSources();
    FillObjects();
    ShowValues();
}

// Rebuilds the table with row i showing source i. The node's id goes along as item data so that
// OnRemove can find the source again.
void CQorEditToolMerge::FillSources() {
    sources_->setRowCount(0);
    for (int i = 0; i < merge_.GetSourceCount(); ++i) {
        const QorWorldNode* node = merge_.GetSource(i);
        auto* item = new QTableWidgetItem(ToQString(node->GetName()));
        item->setData(Qt::UserRole, node->GetId());
        sources_->insertRow(i);
        sources_->setItem(i, 0, item);
    }
}

// Offers the object nodes that are not sources yet. Signals are blocked because filling the list
// changes its current index, which would run OnChosen.
void CQorEditToolMerge::FillObjects() {
    const QSignalBlocker quiet(objects_);
    objects_->clear();
    if (const QorWorld* world = tool_.GetContext().world) {
        for (const QorWorldNode* node : world->GetNodes(1, false)) {
            if (node->GetKind() == QorWorldNode::kKindObject && !merge_.Contains(node))
                objects_->addItem(ToQString(node->GetName()), node->GetId());
        }
    }
    // With no current entry, choosing the first one also counts as a change.
    objects_->setCurrentIndex(-1);
}

void CQorEditToolMerge::OnChosen() {
    const QorWorld* world = tool_.GetContext().world;
    QorWorldNode* node = world != nullptr ? world->FindNode(ChosenId(objects_), false) : nullptr;
    if (node == nullptr)
        return;
    merge_.AddSource(node);
    // The fields show the tool's values before ApplyTool reads them back, so a bound value changed
    // by AddSource is not overwritten with the old text.
    ShowValues();
    FillSources();
    FillObjects();
    ApplyTool();
}

void CQorEditToolMerge::OnRemove() {
    const int row = sources_->currentRow();
    const QTableWidgetItem* item = row >= 0 ? sources_->item(row, 0) : nullptr;
    // A table can keep a current row that is no longer selected; nothing is removed then.
    if (item == nullptr || !item->isSelected())
        return;
    const int32_t id = item->data(Qt::UserRole).toInt();
    for (int i = 0; i < merge_.GetSourceCount(); ++i) {
        if (merge_.GetSource(i)->GetId() == id) {
            merge_.RemoveSourceAt(i);
            break;
        }
    }
    FillSources();
    FillObjects();
}

// ReadControls comes first so that a name still being typed is in the tool when Execute runs.
void CQorEditToolMerge::OnOk() {
    ReadControls();
    merge_.Execute();
    CQorEditToolDialog::OnOk();
}
