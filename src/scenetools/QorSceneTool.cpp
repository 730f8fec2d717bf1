/*
 * Common ground for the scene tools: it turns the selection into world nodes, tests whether a node
 * suits a tool, and passes undo records and messages on to the context. The node tests build on
 * one another, so a change to the leaf rule also reaches the object test and the single-node
 * lookup.
 */
#include "scenetools/QorSceneTool.h"

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageManager.h"
#include "core/QorResourceManager.h"
#include "platform/QorPrompts.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

std::vector<QorWorldNode*> QorSceneTool::SelectedNodes() const {
    std::vector<QorWorldNode*> nodes;
    // Without a world or a selection the list stays empty, which SelectedLeafSource then answers
    // with null.
    if (context_.world == nullptr || context_.selection == nullptr)
        return nodes;
    for (int i = 0; i < context_.selection->GetCount(); ++i) {
        if (QorWorldNode* node = context_.world->FindNode(context_.selection->GetAt(i), false))
            nodes.push_back(node);
    }
    return nodes;
}

bool QorSceneTool::IsLeafSource(const QorWorldNode& node) {
    return node.GetRole() == QorWorldNode::kRoleLeaf && node.GetTargetMode() != QorWorldNode::kTargetTarget;
}

bool QorSceneTool::IsObjectSource(const QorWorldNode& node) {
    return IsLeafSource(node) && node.GetKind() == QorWorldNode::kKindObject;
}

const QorObject* QorSceneTool::ResultObject(const QorWorldNode& node) {
    const QorResourceManager* resources = node.GetStack().GetResourceManager();
    return resources != nullptr
               ? dynamic_cast<const QorObject*>(resources->Find(node.GetStack().GetFinalResultId(), false))
               : nullptr;
}

QorWorldNode* QorSceneTool::SelectedLeafSource() const {
    const std::vector<QorWorldNode*> nodes = SelectedNodes();
    // The count is of nodes found, not of selected ids: two ids of which FindNode resolves one
    // still pass as a single node.
    return nodes.size() == 1 && IsLeafSource(*nodes[0]) ? nodes[0] : nullptr;
}

bool QorSceneTool::Refuse(const char* text) {
    QorPrompt::MessageBox(text, "", QorPromptButtons::kOk, QorPromptIcon::kInformation);
    return false;
}

// The caller gives the record up either way; with no history it is deleted here, so it must come
// from new and not be used afterwards.
void QorSceneTool::Push(QorHistoryRecord* record) const {
    if (context_.history != nullptr)
        context_.history->PushUndo(record);
    else
        delete record;
}

void QorSceneTool::Send(int32_t id) const {
    if (context_.bus != nullptr)
        context_.bus->Send(QorString(GetSenderName()), id, kBroadcastParam, 0);
}
