/*
 * Shows an explanation and one button, and on a click collapses the node's modifier stack.
 * MakePanel builds the panel for a node, the constructor stores just the node's id, and OnCreate
 * looks the node up again through the global world. After the collapse it sends the side bar and
 * the views an update message.
 */
#include "modelling/collapse/CQorEditEditorCollapse.h"

#include "commands/QorStackCollapse.h"
#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "ui/controls/CQorPushButton.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int32_t kSideBarParam = 1;
constexpr int32_t kViewParam = 255;

} // namespace

// Without a node the id is -1, which OnCreate takes as no node.
CQorEditEditorCollapse::CQorEditEditorCollapse(QorWorldNode* node, QWidget* parent)
    : CQorEditDialogScrollable(parent), nodeId_(node != nullptr ? node->GetId() : -1) {
    setObjectName("CQorEditEditorCollapse");
    auto* layout = new QVBoxLayout(GetContent());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox("Surface Editor", GetContent());
    auto* inside = new QVBoxLayout(group);
    text_ = new QLabel(kExplanation, group);
    text_->setObjectName(QString::number(kText));
    text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text_->setWordWrap(true);
    inside->addWidget(text_);
    create_ = new CQorPushButton("Create \"Editable Object\" Constructor", group, kCreate);
    create_->setObjectName(QString::number(kCreate));
    inside->addWidget(create_);
    layout->addWidget(group);
    layout->addStretch(1);
    connect(create_, &CQorPushButton::clicked, this, [this] { OnCreate(); });
}

void CQorEditEditorCollapse::OnCreate() {
    QorGlobal* global = QorGlobal::Get();
    QorWorld* world = global != nullptr ? global->GetWorld() : nullptr;
    // The node may have been deleted while the panel was open, so it is searched for by id; a
    // missing global, world or node ends the click with no message sent.
    QorWorldNode* node = world != nullptr && nodeId_ != -1 ? world->FindNode(nodeId_, false) : nullptr;
    if (node == nullptr)
        return;
    // A failed fold changes nothing; the page still reads the node again and decides what to show.
    QorStackCollapse::CollapseStack(*global, *node, true);
    Send(QOR_MESSAGE_UI_SIDE_BAR_UPDATE, kSideBarParam, 0);
    Send(QOR_MESSAGE_UI_VIEW_UPDATE, kViewParam, 0);
}

QorEditorPanel CQorEditEditorCollapse::MakePanel(QorEditorBridge* bridge, QorWorldNode* node, QorObject* object,
                                                 QorSurface* surface, QorCurves* curves, QWidget* parent) {
    (void)bridge;
    (void)object;
    (void)surface;
    (void)curves;
    if (node == nullptr)
        return {};
    auto* panel = new CQorEditEditorCollapse(node, parent);
    // The second field, where the polygonal maker puts its editor, stays null here.
    return {static_cast<QWidget*>(panel), nullptr};
}
