/*
 * Keeps the three editor bridges and the twelve editing tools, and tracks which bridge is current.
 * Opening an editor looks its bridge up by kind, fills it in and publishes it through
 * activeBridge_; closing withdraws it. The world reaches the same pointer through SceneServices,
 * which filters it by node.
 */
#include "engine/QorGlobal.h"

#include "core/QorMessageIds.h"
#include "scene/QorEditorBridgeCurves.h"
#include "scene/QorEditorBridgeNURBS.h"
#include "scene/QorEditorBridgePolygonal.h"
#include "scene/QorStructGlobal.h"

void QorGlobal::CreateEditorBridges() {
    // Slot order must follow the kind numbers, since lookup uses kind - 1: kind 2, NURBS, reads
    // slot 1.
    editorBridges_[0] = std::make_unique<QorEditorBridgePolygonal>();
    editorBridges_[1] = std::make_unique<QorEditorBridgeNURBS>();
    editorBridges_[2] = std::make_unique<QorEditorBridgeCurves>();
}

QorEditorBridge* QorGlobal::GetEditorBridge(int32_t kind) const {
    if (kind < QorEditorBridge::kKindPolygonal || kind > QorEditorBridge::kKindCurves)
        return nullptr;
    return editorBridges_[static_cast<size_t>(kind - 1)].get();
}

bool QorGlobal::OpenEditor(int32_t kind, QorEditorWindow* editor, int32_t nodeId, int32_t surfaceId) {
    QorEditorBridge* bridge = GetEditorBridge(kind);
    // Both checks come before any write, so a refused opening leaves the current bridge, editing
    // level and tool bars as they were.
    if (bridge == nullptr || editor == nullptr)
        return false;
    bridge->nodeId = nodeId;
    bridge->surfaceId = surfaceId;
    // The editor is in place before the views can reach the bridge.
    bridge->editor = editor;
    activeBridge_ = bridge;
    if (editingState_ != nullptr)
        editingState_->editingLevel = 1;
    // Sent last, so a receiver that asks for the bridge or level finds the new state.
    bus_.Send(kSenderName, QOR_MESSAGE_STATUS_TOOLBAR_SET_TOOLBAR_MODE, kBroadcastParam, kind);
    return true;
}

void QorGlobal::CloseEditor() {
    if (activeBridge_ != nullptr)
        activeBridge_->editor = nullptr;
    activeBridge_ = nullptr;
    if (editingState_ != nullptr)
        editingState_->editingLevel = 0;
    bus_.Send(kSenderName, QOR_MESSAGE_STATUS_TOOLBAR_SET_TOOLBAR_MODE, kBroadcastParam, 0);
}

QorEditorTool* QorGlobal::GetEditorTool(int index) const {
    if (index < 0 || index >= kEditorToolCount)
        return nullptr;
    return editorTools_[static_cast<size_t>(index)].get();
}

void QorGlobal::SetEditorTool(int index, std::shared_ptr<QorEditorTool> tool) {
    if (index < 0 || index >= kEditorToolCount)
        return;
    // The slot's previous tool loses this reference, so raw pointers from GetEditorTool may dangle
    // after a replacement.
    editorTools_[static_cast<size_t>(index)] = std::move(tool);
}

QorEditorBridge* QorGlobal::SceneServices::GetActiveEditor(int32_t nodeId) {
    QorEditorBridge* bridge = global_.activeBridge_;
    return bridge != nullptr && bridge->nodeId == nodeId ? bridge : nullptr;
}
