// Before any Qt header: its slots macro would break the record's templates.
#include "core/QorHistoryRecord.h"

#include "dialogs/scene/CQorEditProperties.h"

#include "core/QorController.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryManager.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorStructAnimation.h"
#include "dialogs/scene/QorPropertiesWindowHandle.h"
#include "engine/QorGlobal.h"
#include "scene/QorNodeHierarchy.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorNodePropertiesHistory.h"
#include "scene/QorWorldNode.h"
#include "ui/QorQtStrings.h"
#include "ui/controls/CQorEditColorPicker.h"
#include "ui/controls/CQorImagePreview.h"
#include "ui/controls/CQorScrolledBody.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <array>

namespace {

// The kinds' settings scroll beyond this, so that the window fits a screen 800 pixels high.
constexpr int kLargestSettingsHeight = 560;

constexpr std::array<const char*, 3> kColorTracks = {"Color.Red", "Color.Green", "Color.Blue"};

// A top node hangs under the root, which the user never sees as a parent.
QString ParentName(const QorWorldNode& node) {
    const QorWorldNode* parent = node.GetParent();
    if (parent == nullptr || parent->GetRole() == QorWorldNode::kRoleRoot)
        return {};
    return ToQString(parent->GetName());
}

// A deleted node is kept for its undo, hidden and out of its parent's list; the nodes below it
// stay in their lists, so the whole way up to the root is walked.
bool InScene(const QorWorldNode& node) {
    for (const QorWorldNode* at = &node; at->GetRole() != QorWorldNode::kRoleRoot; at = at->GetParent()) {
        const QorWorldNode* parent = at->GetParent();
        if (parent == nullptr || at->IsHidden() || QorNodeHierarchy::IndexOfChild(*parent, *at) < 0)
            return false;
    }
    return true;
}

// What a word, Undo, Redo or another window sends after it changed a node, its record or its place.
bool MayChangeTheNode(int32_t id) {
    switch (id) {
    case QOR_MESSAGE_UI_VIEW_UPDATE:
    case QOR_MESSAGE_UI_WORLD_TREE_UPDATE:
    case QOR_MESSAGE_UI_SIDE_BAR_UPDATE:
    case QOR_MESSAGE_UI_REFRESH:
    case QOR_MESSAGE_ANIMATION_UPDATE:
    case QOR_MESSAGE_ANIMATION_SETTIME:
        return true;
    default:
        return false;
    }
}

bool SameColor(const QorColor& a, const QorColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace

CQorEditProperties::CQorEditProperties(QorGlobal& global, QorWorldNode* node, QorNodeProperties* record,
                                       QWidget* parent)
    : CQorEditProperties(global, node, record,
                         {"Node Properties - ", "Node Information", "Change Color", "CQorEditProperties"}, parent) {}

CQorEditProperties::CQorEditProperties(QorGlobal& global, QorWorldNode* node, QorNodeProperties* record,
                                       const Texts& texts, QWidget* parent)
    : QDialog(parent), global_(global), node_(node), record_(record), titlePrefix_(texts.titlePrefix),
      className_(texts.className), name_(new QLineEdit(this)), parent_(new QLineEdit(this)),
      swatch_(new CQorImagePreview(this)), color_(new QPushButton(QString::fromLatin1(texts.colorButton), this)),
      body_(new QVBoxLayout) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(titlePrefix_) + ToQString(node->GetName()));
    name_->setReadOnly(true);
    parent_->setReadOnly(true);
    name_->setText(ToQString(node->GetName()));
    parent_->setText(ParentName(*node));
    swatch_->setMinimumSize(48, 20);
    color_->setAutoDefault(false);
    connect(color_, &QPushButton::clicked, this, &CQorEditProperties::ChangeColor);

    auto* frame = new QGroupBox(QString::fromLatin1(texts.frame), this);
    auto* form = new QFormLayout(frame);
    form->addRow(QStringLiteral("Name:"), name_);
    form->addRow(QStringLiteral("Parent"), parent_);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(swatch_, 1);
    colorRow->addWidget(color_);
    form->addRow(colorRow);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    auto* settings = new QWidget;
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    settingsLayout->addLayout(body_);
    settingsLayout->addStretch();
    layout->addWidget(new CQorScrolledBody(settings, kLargestSettingsHeight), 1);
    global_.GetBus().AddClient(this);
    listening_ = true;
}

CQorEditProperties::~CQorEditProperties() {
    Release();
}

void CQorEditProperties::StopListening() {
    // The engine may end before a detached window's deferred deletion: the bus is left while it stands.
    if (listening_)
        global_.GetBus().RemoveClient(this);
    listening_ = false;
}

void CQorEditProperties::Detach() {
    StopListening();
    handle_ = nullptr;
    record_ = nullptr;
    node_ = nullptr;
    setEnabled(false);
}

void CQorEditProperties::Release() {
    StopListening();
    if (handle_ != nullptr) {
        QorPropertiesWindowHandle* handle = handle_;
        handle_ = nullptr;
        handle->Drop();
        if (record_ != nullptr && record_->GetDialog() == handle)
            record_->ForgetDialog();
        delete handle;
    }
    record_ = nullptr;
    node_ = nullptr;
}

void CQorEditProperties::ShowColor() {
    const QorColor color = node_ != nullptr ? node_->GetColor() : QorColor();
    if (shownColor_.has_value() && SameColor(*shownColor_, color))
        return;
    shownColor_ = color;
    swatch_->ShowColor(color);
}

void CQorEditProperties::ShowValues() {
    if (node_ == nullptr)
        return;
    const QString name = ToQString(node_->GetName());
    if (name_->text() != name) {
        name_->setText(name);
        setWindowTitle(QString::fromLatin1(titlePrefix_) + name);
    }
    const QString parent = ParentName(*node_);
    if (parent_->text() != parent)
        parent_->setText(parent);
    ShowColor();
    ShowSettings();
}

int CQorEditProperties::OnMessage(int32_t id, int32_t, intptr_t) {
    // The window is the interface thread's: what another thread sends is left to its own notices.
    if (IsDetached() || QThread::currentThread() != thread())
        return 0;
    // The scene goes: its nodes are freed parents first, and nothing may walk them meanwhile.
    if (id == QOR_MESSAGE_RESET) {
        close();
        return 0;
    }
    if (!MayChangeTheNode(id))
        return 0;
    if (!InScene(*node_)) {
        close();
        return 0;
    }
    ShowValues();
    return 0;
}

void CQorEditProperties::ChangeColor() {
    if (node_ == nullptr)
        return;
    QorColor color = node_->GetColor();
    if (CQorEditColorPicker::Choose(this, color) && node_ != nullptr) {
        // The same step as the "color" word's, so that undo treats both alike.
        auto* record =
            new QorHistoryRecord(QorHistoryKind::kNodeChangeColor, QorString("Change Color of ") + node_->GetName());
        record->SetTarget(node_);
        record->SetDependencyLink(0, node_->GetColor());
        global_.GetHistory().PushUndo(record);
        node_->SetColor(color);
        if (const QorStructAnimation* animation = global_.GetAnimation();
            animation != nullptr && animation->IsAutoKey()) {
            for (const char* track : kColorTracks) {
                if (QorController* controller = node_->GetColorTracks().Find(QorString(track)))
                    controller->SetKeyAtCurrentTime();
            }
        }
    }
    if (node_ == nullptr)
        return;
    // Filled again whatever the answer, as after any colour choice.
    shownColor_.reset();
    ShowColor();
    ColorChanged();
}

void CQorEditProperties::ChangeRecord(const std::function<void()>& change) {
    if (node_ == nullptr)
        return;
    QorHistoryManager& history = global_.GetHistory();
    QorNodePropertiesHistory::BeginWindowChange(history, *node_);
    change();
    QorNodePropertiesHistory::EndWindowChange(history, *node_);
}

void CQorEditProperties::ColorChanged() {
    SendViewUpdate();
}

void CQorEditProperties::SendViewUpdate() {
    global_.GetBus().Send(QorString(className_), QOR_MESSAGE_UI_VIEW_UPDATE, 1, 0);
}

void CQorEditProperties::accept() {
    setFocus(Qt::OtherFocusReason);
}

void CQorEditProperties::reject() {
    setFocus(Qt::OtherFocusReason);
    close();
}

void CQorEditProperties::closeEvent(QCloseEvent* event) {
    Release();
    // Not the dialog's own handling: it would reject again and keep the window open.
    event->accept();
}

void CQorEditProperties::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The swatch's buffer takes the size it is shown at.
    shownColor_.reset();
    ShowColor();
}
