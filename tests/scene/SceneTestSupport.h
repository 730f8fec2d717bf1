#pragma once

// Helpers for the world and node tests: a recording stand-in for the engine's services, and
// short ways to grow a tree.

#include "core/QorColor.h"
#include "scene/QorEditorBridge.h"
#include "scene/QorNodeProperties.h"
#include "scene/QorSceneServices.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace scene_test {

// Counts the rebuilds an open surface editor is asked for.
class CountingEditor : public QorEditorBridge {
public:
    void RebuildWorkingCopies() override { ++rebuilds; }
    int rebuilds = 0;
};

// What the world told the engine: the ids taken out of the selection, in order. An editor can be
// opened on a node, and a colour scheme and sort switches set.
class RecordingServices : public QorSceneServices {
public:
    void Deselect(int32_t nodeId) override { deselected.push_back(nodeId); }
    QorEditorBridge* GetActiveEditor(int32_t nodeId) override { return nodeId == editedNodeId ? &editor : nullptr; }
    bool GetDefaultNodeColor(QorColor& color) override {
        if (!hasScheme)
            return false;
        color = schemeColor;
        return true;
    }
    int GetTreeSortFlags() override { return sortFlags; }

    std::vector<int32_t> deselected;
    CountingEditor editor;
    int32_t editedNodeId = -1;
    bool hasScheme = false;
    QorColor schemeColor;
    int sortFlags = 1;
};

// A node constructed under the parent and added to it, as the node commands do.
inline QorWorldNode* AddNode(QorWorld& world, QorWorldNode* parent, const std::string& name,
                             int32_t kind = QorWorldNode::kKindObject, int32_t role = QorWorldNode::kRoleLeaf,
                             int32_t typeCode = 3) {
    auto* node = new QorWorldNode(&world, parent, kind, role, typeCode, new QorNodeProperties());
    node->SetName(name.c_str());
    parent->AddChild(node);
    return node;
}

inline std::vector<int32_t> ChildIds(const QorWorldNode* node) {
    std::vector<int32_t> ids;
    for (int i = 0; i < node->GetChildCount(); ++i)
        ids.push_back(node->GetChild(i)->GetId());
    return ids;
}

inline std::vector<std::string> ChildNames(const QorWorldNode* node) {
    std::vector<std::string> names;
    for (int i = 0; i < node->GetChildCount(); ++i)
        names.push_back(node->GetChild(i)->GetName().ToStdString());
    return names;
}

} // namespace scene_test
