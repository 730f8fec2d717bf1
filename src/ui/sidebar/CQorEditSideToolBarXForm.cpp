/*
 * Shows the scene's tree with the fields of one selected node below it and carries edits back to
 * that node. Bus messages enter through OnMessage, which marks the tree for a rebuild or a new
 * selection and, when exactly one node is selected, has SetNode bind its transform to the
 * controls. Transform edits are written into the node itself after an undo record is pushed, while
 * name, colour and key run as script lines. The node is held by id and looked up at each use. Tree
 * work waits in two flags while the page is hidden; the fields are updated regardless.
 */
#include "ui/sidebar/CQorEditSideToolBarXForm.h"

#include "command/QorScriptManager.h"
#include "core/QorControlExchange.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "engine/QorGlobal.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorTransformUndo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorGliderControl.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorParameterEdit.h"
#include "ui/controls/CQorPushButton.h"
#include "ui/controls/QorActiveViewFocus.h"
#include "ui/controls/QorControlNotification.h"
#include "ui/sidebar/CQorWorldTreeCtrl.h"
#include "ui/sidebar/QorNodeNameLine.h"
#include "ui/sidebar/QorSideBarIcons.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Opaque black, shown in the preview while no node is on show.
const QorColor kNoColor(0.0f, 0.0f, 0.0f, 1.0f);

} // namespace

// The order matters: the constructor fills edits_ and gliders_ in this order, and Bind pairs them
// with the rows by index. The constructor also relies on groups of three for its spacing.
// Rotations step by 0.1, the other parameters by 0.01.
const std::array<CQorEditSideToolBarXForm::Row, CQorEditSideToolBarXForm::kRowCount>& CQorEditSideToolBarXForm::Rows() {
    static const std::array<Row, kRowCount> rows = {{
        {"Translate X", 1005, 1534, 0.01},
        {"Translate Y", 1006, 1538, 0.01},
        {"Translate Z", 1007, 1537, 0.01},
        {"Rotate X", 1202, 1535, 0.1},
        {"Rotate Y", 1203, 1536, 0.1},
        {"Rotate Z", 1204, 1541, 0.1},
        {"Scale X", 1205, 1542, 0.01},
        {"Scale Y", 1206, 1539, 0.01},
        {"Scale Z", 1207, 1540, 0.01},
        {"Pivot X", 1208, 1545, 0.01},
        {"Pivot Y", 1209, 1544, 0.01},
        {"Pivot Z", 1210, 1543, 0.01},
    }};
    return rows;
}

CQorEditSideToolBarXForm::CQorEditSideToolBarXForm(QorGlobal& global, const QorCommandTable& commands, QWidget* parent)
    : CQorEditDialog(parent), global_(global) {
    setObjectName(QString::fromLatin1(kClientName));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(3);
    outer->addWidget(new QLabel(QStringLiteral("Nodes Toolbar"), this));
    tree_ = new CQorWorldTreeCtrl(global_, commands, this);
    tree_->SetAlwaysShowSelection(true);
    outer->addWidget(tree_, 1);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("Name"));
    name_->setValidator(new QorNodeNameValidator(name_));
    // The page watches the field so that leaving it commits the name; see eventFilter.
    name_->installEventFilter(this);
    fields->addWidget(name_, 0, 1, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("Color:"), this), 1, 0);
    preview_ = new CQorImagePreview(this);
    preview_->setFixedSize(80, 18);
    fields->addWidget(preview_, 1, 1);
    setColor_ = new QPushButton(QStringLiteral("Set Color..."), this);
    setColor_->setAutoDefault(false);
    connect(setColor_, &QPushButton::clicked, this, [this] { ChooseColor(); });
    fields->addWidget(setColor_, 1, 2);
    key_ = new QPushButton(this);
    key_->setObjectName(QStringLiteral("Key"));
    key_->setToolTip(QStringLiteral("Key"));
    key_->setIcon(QorSideBarIcons::KeyIcon());
    key_->setAutoDefault(false);
    connect(key_, &QPushButton::clicked, this, [this] {
        global_.GetScriptManager().Execute(QorString("key"));
        QorFocusActiveView();
    });
    fields->addWidget(key_, 1, 3);
    outer->addLayout(fields);

    auto* group = new QGroupBox(QStringLiteral("Parameters"), this);
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(2);
    int at = 0;
    for (const Row& row : Rows()) {
        auto* label = new QLabel(QString::fromLatin1(row.label), group);
        auto* edit = new CQorParameterEdit(group, row.edit);
        edit->setObjectName(QString::fromLatin1(row.label));
        label->setBuddy(edit);
        auto* glider = new CQorGliderControl(group, row.glider);
        // The last argument tells OnControl which kind of control spoke, since fields and gliders
        // answer the same codes differently.
        connect(edit, &CQorParameterEdit::Notify, this, [this](int id, int code) { OnControl(id, code, false); });
        connect(glider, &CQorGliderControl::Notify, this, [this](int id, int code) { OnControl(id, code, true); });
        // A gap between the four groups of three.
        const int line = at + at / 3;
        grid->addWidget(label, line, 0);
        grid->addWidget(edit, line, 1);
        grid->addWidget(glider, line, 2);
        if (at % 3 == 2 && at + 1 < kRowCount)
            grid->setRowMinimumHeight(line + 1, 6);
        labels_.push_back(label);
        edits_.push_back(edit);
        gliders_.push_back(glider);
        ++at;
    }
    outer->addWidget(group);
    visible_ = new CQorCheckButton(QStringLiteral("Visible"), this, kVisibleId);
    connect(visible_, &CQorCheckButton::Notify, this, [this](int id, int code) { OnControl(id, code, false); });
    outer->addWidget(visible_);

    preview_->AllocateBuffer();
    ShowColor(kNoColor);
    // The page is not visible yet, so this only notes that a rebuild is owed. SetNode(-1) then
    // leaves the controls empty and disabled, and the bus is joined last so that a message finds
    // every control in place.
    RebuildTree();
    SetNode(-1);
    global_.GetBus().AddClient(this);
}

CQorEditSideToolBarXForm::~CQorEditSideToolBarXForm() {
    // Leaving the bus comes first, so no message can bind a node again while the page is being
    // taken down.
    global_.GetBus().RemoveClient(this);
    Unbind();
    // The controls go with the base class and may still announce a focus change then.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

CQorParameterEdit* CQorEditSideToolBarXForm::GetEdit(int row) const {
    return row >= 0 && row < static_cast<int>(edits_.size()) ? edits_[static_cast<size_t>(row)] : nullptr;
}

CQorGliderControl* CQorEditSideToolBarXForm::GetGlider(int row) const {
    return row >= 0 && row < static_cast<int>(gliders_.size()) ? gliders_[static_cast<size_t>(row)] : nullptr;
}

QorWorldNode* CQorEditSideToolBarXForm::Node() const {
    // The lookup is repeated on each call, so callers must be ready for null: no world, no node
    // chosen (-1), or an id the world no longer holds.
    QorWorld* world = global_.GetWorld();
    return world != nullptr && nodeId_ >= 0 ? world->FindNode(nodeId_) : nullptr;
}

// --- The shown node ---

void CQorEditSideToolBarXForm::Bind(QorWorldNode& node) {
    // The transform's parameters are matched to controls by id, a field and a glider for each row.
    // Setting bound_ at the end opens the way for DoDataExchange and CommitXForm, which do nothing
    // without it.
    QorNodeXForm& transform = node.GetTransform();
    for (size_t i = 0; i < edits_.size(); ++i) {
        const Row& row = Rows()[i];
        transform.BindControl(row.edit, edits_[i]);
        transform.BindSpinner(row.glider, gliders_[i], row.step, row.step);
    }
    transform.BindControl(kVisibleId, visible_);
    bound_ = true;
}

void CQorEditSideToolBarXForm::Unbind() {
    // A glider writes straight into its parameter's variable: a node that went away must not be
    // written by the rest of a drag.
    for (CQorParameterEdit* edit : edits_)
        edit->SetController(nullptr);
    for (CQorGliderControl* glider : gliders_)
        glider->SetController(nullptr);
    if (visible_ != nullptr)
        visible_->SetController(nullptr);
    bound_ = false;
}

void CQorEditSideToolBarXForm::EnableControls(bool enable) {
    name_->setEnabled(enable);
    setColor_->setEnabled(enable);
    key_->setEnabled(enable);
    for (CQorParameterEdit* edit : edits_)
        edit->setEnabled(enable);
    for (CQorGliderControl* glider : gliders_)
        glider->setEnabled(enable);
    visible_->setEnabled(enable);
}

void CQorEditSideToolBarXForm::ShowColor(const QorColor& color) {
    preview_->Fill(color);
    preview_->update();
}

void CQorEditSideToolBarXForm::SetNode(int32_t id) {
    // An id that is not found is treated like -1 for the controls, although nodeId_ keeps it.
    nodeId_ = id;
    QorWorldNode* node = Node();
    if (node != nullptr) {
        name_->setText(QString::fromUtf8(node->GetName().GetBuffer(), node->GetName().GetLength()));
        ShowColor(node->GetColor());
        // Binding has to come before UpdateData, because the data exchange returns early while
        // bound_ is false and the fields would keep the previous node's values.
        Bind(*node);
        EnableControls(true);
        UpdateData(false);
    } else {
        Unbind();
        name_->clear();
        ShowColor(kNoColor);
        // With no node the data exchange does nothing, so the fields and the switch are emptied by
        // hand.
        for (CQorParameterEdit* edit : edits_)
            edit->clear();
        visible_->SetChecked(false);
        EnableControls(false);
    }
    update();
}

void CQorEditSideToolBarXForm::RebuildTree() {
    treeOwed_ = true;
    // The rebuild selects the engine's selection itself: an earlier mirror is answered by it.
    mirrorOwed_ = false;
    // A hidden page leaves the flag standing; showEvent or GetTree pays it. Ten rebuild requests
    // while hidden thus cost one rebuild.
    if (isVisible())
        SettleTree();
}

CQorWorldTreeCtrl* CQorEditSideToolBarXForm::GetTree() {
    SettleTree();
    return tree_;
}

void CQorEditSideToolBarXForm::SettleTree() {
    // Each flag is cleared before its work, so a nested call does not repeat it and a request
    // raised meanwhile stays noted. The rebuild goes first because the selection has to be
    // mirrored onto the new items.
    if (treeOwed_) {
        treeOwed_ = false;
        tree_->Rebuild();
    }
    if (mirrorOwed_) {
        mirrorOwed_ = false;
        const std::vector<int32_t> ids = SelectedNodes();
        tree_->MirrorSelection(ids);
        // With nothing selected in the scene the root item is selected, provided the tree has one.
        if (ids.empty() && tree_->GetRootItem().isValid())
            tree_->SelectItem(tree_->GetRootItem());
    }
}

void CQorEditSideToolBarXForm::DoDataExchange(QorControlExchange& exchange) {
    // Both tests are needed: the node can vanish while the controls are still marked as bound.
    QorWorldNode* node = bound_ ? Node() : nullptr;
    if (node == nullptr)
        return;
    node->GetColorTracks().DoDataExchange(exchange);
    node->GetTransform().DoDataExchange(exchange);
}

// --- Edits ---

void CQorEditSideToolBarXForm::RecordXFormUndo() {
    QorWorldNode* node = Node();
    if (node == nullptr)
        return;
    // The record has to be made before the node changes, so that it holds the old state; callers
    // therefore call this first. A null record is not pushed.
    if (QorHistoryRecord* record = QorTransformUndo::MakeRecord(QorString("XForm ") + node->GetName(), {node}))
        global_.GetHistory().PushUndo(record);
}

void CQorEditSideToolBarXForm::SendViewUpdate() {
    global_.GetBus().Send(QorString(kClientName), QOR_MESSAGE_UI_VIEW_UPDATE, QorGlobal::kBroadcastParam, 0);
}

void CQorEditSideToolBarXForm::OnControl(int id, int code, bool glider) {
    if (glider) {
        // A drag pushes its undo record once, at the start. A drag that writes twenty values is
        // then one undo step, though the node and the views are updated twenty times.
        if (code == QorControlNotification::kGestureStart) {
            RecordXFormUndo();
        } else if (code == QorControlNotification::kValueWritten) {
            QorWorldNode* node = Node();
            if (node == nullptr) {
                Unbind();
                return;
            }
            // The glider has already put the value into the node's parameter, so nothing is read
            // from the controls here; the transform is brought up to date and the fields are
            // refilled from it.
            node->UpdateTransform();
            UpdateData(false);
            SendViewUpdate();
        }
        return;
    }
    // A field commits when its gesture ends, a check button when it is clicked. A click code from
    // another kind of sender is ignored.
    const bool commit = code == QorControlNotification::kGestureEnd ||
                        (code == QorControlNotification::kClicked && QObject::sender() != nullptr &&
                         qobject_cast<CQorCheckButton*>(QObject::sender()) != nullptr);
    // A field left as it was shown records nothing: an empty step would take the user's next Undo.
    if (auto* edit = qobject_cast<CQorParameterEdit*>(QObject::sender());
        edit != nullptr && code == QorControlNotification::kGestureEnd) {
        if (!edit->isModified())
            return;
        // Clearing the mark means that leaving the field again without typing does not commit a
        // second time.
        edit->setModified(false);
    }
    if (commit)
        CommitXForm(id);
}

void CQorEditSideToolBarXForm::CommitXForm(int32_t id) {
    QorWorldNode* node = Node();
    if (node == nullptr || !bound_)
        return;
    // The order is fixed: the undo record takes the old values, the one control is read, the node
    // is updated, and only then are all the controls refilled. Refilling earlier would overwrite
    // what the user entered.
    RecordXFormUndo();
    // The control changed alone: the others may show values a word set since they were filled.
    UpdateField(id);
    node->UpdateTransform();
    UpdateData(false);
    SendViewUpdate();
}

void CQorEditSideToolBarXForm::CommitName() {
    const QorWorldNode* node = Node();
    if (node == nullptr)
        return;
    // An unchanged name would only be refused as taken.
    const QString name = name_->text();
    if (name == QString::fromUtf8(node->GetName().GetBuffer(), node->GetName().GetLength()))
        return;
    const QorString line = QorNodeNameLine::Make("rename", name);
    // An empty line means no command could be made from the text, and the node keeps its name.
    if (!line.IsEmpty())
        global_.GetScriptManager().Execute(line);
}

void CQorEditSideToolBarXForm::ChooseColor() {
    const QorWorldNode* node = Node();
    if (node == nullptr)
        return;
    // The picker works on a copy of the colour, and the node is not used after it closes. If the
    // picker returns false no command is run, but the view gets the focus either way.
    QorColor color = node->GetColor();
    if (CQorEditColorPicker::Choose(this, color)) {
        QorString line("color ");
        QorString text;
        text.SetColor(color, 6);
        line.Append(text);
        global_.GetScriptManager().Execute(line);
    }
    QorFocusActiveView();
}

bool CQorEditSideToolBarXForm::eventFilter(QObject* watched, QEvent* event) {
    // SetNode disables the field when there is no node, and a focus loss then must not commit. The
    // event still goes on to the base class, so the line edit handles it as usual.
    if (watched == name_ && event->type() == QEvent::FocusOut && name_->isEnabled())
        CommitName();
    return CQorEditDialog::eventFilter(watched, event);
}

void CQorEditSideToolBarXForm::showEvent(QShowEvent* event) {
    // The tree is settled before the base class handles the event, so the page comes up with
    // current items. shown_ is never reset: it records that the page has been shown once, not that
    // it is visible now.
    SettleTree();
    CQorEditDialog::showEvent(event);
    shown_ = true;
}

// --- Bus ---

std::vector<int32_t> CQorEditSideToolBarXForm::SelectedNodes() const {
    const QorSelectionManager& selection = global_.GetSelection();
    QorWorld* world = global_.GetWorld();
    std::vector<int32_t> ids;
    // Ids the world does not hold are dropped, so the result can be shorter than the engine's
    // selection; without a world it is empty.
    for (int32_t i = 0; i < selection.GetCount(); ++i) {
        const int32_t id = selection.GetAt(i);
        if (world != nullptr && world->FindNode(id) != nullptr)
            ids.push_back(id);
    }
    return ids;
}

void CQorEditSideToolBarXForm::MirrorSelection() {
    const std::vector<int32_t> ids = SelectedNodes();
    mirrorOwed_ = true;
    if (isVisible())
        SettleTree();
    // The fields serve a single node: with none or several selected, -1 empties and disables them.
    // This happens on a hidden page too, where only the tree waits.
    SetNode(ids.size() == 1 ? ids.front() : -1);
}

int CQorEditSideToolBarXForm::OnMessage(int32_t id, int32_t, intptr_t) {
    switch (id) {
    case QOR_MESSAGE_RESET:
        // The fields are bound into the node's transformation, and its id may name another node
        // of the next scene.
        SetNode(-1);
        return 0;
    case QOR_MESSAGE_UI_REFRESH:
        deferral_.Run(id, [this] {
            // RebuildTree clears mirrorOwed_, so it must run before MirrorSelection; the other way
            // round, a hidden page would lose the mirror it had just noted.
            RebuildTree();
            MirrorSelection();
        });
        return 1;
    case QOR_MESSAGE_UI_SIDE_BAR_UPDATE:
        deferral_.Run(id, [this] { MirrorSelection(); });
        return 1;
    case QOR_MESSAGE_UI_WORLD_TREE_UPDATE:
        // The sort announces its own tree update: that one is answered by the rebuild below.
        if (sorting_)
            return 1;
        deferral_.Run(id, [this] { FollowTreeUpdate(); });
        return 1;
    case QOR_MESSAGE_UI_XFORM_UPDATE:
        deferral_.Run(id, [this] {
            // The binding to a node that is gone is dropped before the refill. The fields then
            // keep their last text, since the exchange has no node to read.
            if (bound_ && Node() == nullptr)
                Unbind();
            UpdateData(false);
            if (const QorWorldNode* node = Node())
                ShowColor(node->GetColor());
        });
        return 1;
    default:
        return 0;
    }
}

void CQorEditSideToolBarXForm::FollowTreeUpdate() {
    // The frame is built before the command words are registered: until the page was first
    // shown a "sort" line could not be carried out.
    const QorStructGlobal* editing = global_.GetEditingState();
    // The sort runs with sorting_ set, so OnMessage swallows the tree update it announces. Without
    // the flag each sort would lead to another; with it, one update gives at most one sort and one
    // rebuild.
    if (shown_ && editing != nullptr && editing->treeSortFlags[QorStructGlobal::kSortAutomatic] != 0) {
        sorting_ = true;
        global_.GetScriptManager().Execute(QorString("sort"));
        sorting_ = false;
    }
    if (bound_ && Node() == nullptr)
        Unbind();
    RebuildTree();
}
