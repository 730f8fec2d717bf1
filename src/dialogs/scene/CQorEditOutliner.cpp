/*
 * Keeps a tree of the scene and a name field in step with the engine, and turns an edited name
 * into a script command. Bus messages drive the display: a refresh rebuilds the tree and then
 * mirrors the selection, in that order because the rows must exist before they can be selected.
 * MirrorSelection also decides which node the field edits and keeps its id, not a pointer. Enter
 * merely moves the focus to the window; the field's loss of focus, seen by the event filter, is
 * what runs CommitName.
 */
#include "dialogs/scene/CQorEditOutliner.h"

#include "command/QorScriptManager.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "engine/QorGlobal.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/sidebar/CQorWorldTreeCtrl.h"
#include "ui/sidebar/QorNodeNameLine.h"

#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <vector>

namespace {

QString NameOf(const QorWorldNode& node) {
    return QString::fromUtf8(node.GetName().GetBuffer(), node.GetName().GetLength());
}

} // namespace

CQorEditOutliner::CQorEditOutliner(QorGlobal& global, const QorCommandTable& commands, QWidget* parent)
    : QDialog(parent), global_(global), tree_(new CQorWorldTreeCtrl(global, commands, this)),
      name_(new QLineEdit(this)) {
    setWindowTitle(QString::fromLatin1(kTitle));
    name_->setObjectName(QStringLiteral("Name"));
    name_->setValidator(new QorNodeNameValidator(name_));
    name_->setEnabled(false);
    name_->installEventFilter(this);
    connect(name_, &QLineEdit::returnPressed, this, [this] { setFocus(Qt::OtherFocusReason); });

    auto* frame = new QGroupBox(QStringLiteral("Name"), this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(name_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(tree_, 1);
    setFocusPolicy(Qt::StrongFocus);
    resize(300, 500);

    Rebuild();
    MirrorSelection();
    // Joined last: a constructor that runs out of memory runs no destructor to leave the bus.
    global_.GetBus().AddClient(this);
}

CQorEditOutliner::~CQorEditOutliner() {
    global_.GetBus().RemoveClient(this);
    name_->removeEventFilter(this);
}

void CQorEditOutliner::Rebuild() {
    tree_->Rebuild();
}

void CQorEditOutliner::MirrorSelection() {
    const QorSelectionManager& selection = global_.GetSelection();
    QorWorld* world = global_.GetWorld();
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < selection.GetCount(); ++i) {
        const int32_t id = selection.GetAt(i);
        // Ids without a node in the current world are left out, so without a world the list stays
        // empty.
        if (world != nullptr && world->FindNode(id) != nullptr)
            ids.push_back(id);
    }
    tree_->MirrorSelection(ids);
    if (ids.empty() && tree_->GetRootItem().isValid())
        tree_->SelectItem(tree_->GetRootItem());
    // The world is not null here: an id enters the list only after being found in it. With two or
    // more nodes selected the field is blanked and disabled, as with none.
    const QorWorldNode* node = ids.size() == 1 ? world->FindNode(ids.front()) : nullptr;
    nodeId_ = node != nullptr ? node->GetId() : -1;
    name_->setText(node != nullptr ? NameOf(*node) : QString());
    name_->setEnabled(node != nullptr);
}

void CQorEditOutliner::CommitName() {
    QorWorld* world = global_.GetWorld();
    // Looked up again by id, since the node may have gone after the field was filled.
    const QorWorldNode* node = world != nullptr && nodeId_ >= 0 ? world->FindNode(nodeId_) : nullptr;
    if (node == nullptr)
        return;
    // An unchanged name would only be refused as taken.
    if (name_->text() == NameOf(*node))
        return;
    const QorString line = QorNodeNameLine::Make("rename", name_->text());
    // Make can return an empty line, and then the node keeps its name.
    if (!line.IsEmpty())
        global_.GetScriptManager().Execute(line);
}

void CQorEditOutliner::accept() {
    setFocus(Qt::OtherFocusReason);
}

bool CQorEditOutliner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == name_ && event->type() == QEvent::FocusOut && name_->isEnabled())
        CommitName();
    return QDialog::eventFilter(watched, event);
}

int CQorEditOutliner::OnMessage(int32_t id, int32_t, intptr_t) {
    switch (id) {
    case QOR_MESSAGE_UI_REFRESH:
        Rebuild();
        MirrorSelection();
        return 1;
    case QOR_MESSAGE_UI_SIDE_BAR_UPDATE:
        MirrorSelection();
        return 1;
    case QOR_MESSAGE_UI_WORLD_TREE_UPDATE: {
        if (sorting_)
            return 1;
        const QorStructGlobal* editing = global_.GetEditingState();
        if (editing != nullptr && editing->treeSortFlags[QorStructGlobal::kSortAutomatic] != 0) {
            // The sort sends this same message while it runs. Without the flag that inner message
            // would start another sort, and so on without end; with it, the inner one returns at
            // once and the tree is rebuilt once, below.
            sorting_ = true;
            global_.GetScriptManager().Execute(QorString("sort"));
            sorting_ = false;
        }
        Rebuild();
        return 1;
    }
    default:
        return 0;
    }
}
