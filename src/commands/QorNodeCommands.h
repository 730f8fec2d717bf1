#pragma once

#include "commands/QorCommandHandler.h"
#include "commands/QorNodeTransformWords.h"

#include <cstdint>
#include <initializer_list>

class QorScriptContext;
class QorWorld;
class QorWorldNode;

// The node words' handler (ids 79 to 104): selecting nodes and changing the tree. Every word
// that needs a node acts on the selected one (the first id of the selection, visible) and each
// change opens its undo record first. Option words of "select" are compared as typed, so
// "select -ALL" names a node. The transform, sort, key and property words (93 to 104) are
// handed to QorNodeTransformWords.
//
// Beyond the plain checks: "parent" never closes a loop (the new parent may not be the node or
// lie below it, and the root stays where it is), and no word but "delete" (which refuses too)
// takes a camera's or light's target from its owner or from its first place.
class QorNodeCommands : public QorCommandHandler {
public:
    static constexpr int32_t kSelect = 79;
    static constexpr int32_t kSelectChildIndex = 80;
    static constexpr int32_t kSelectChildName = 81;
    static constexpr int32_t kRename = 82;
    static constexpr int32_t kColor = 83;
    static constexpr int32_t kParent = 84;
    static constexpr int32_t kGroup = 85;
    static constexpr int32_t kCSGAdd = 86;
    static constexpr int32_t kCSGSub = 87;
    static constexpr int32_t kCSGAnd = 88;
    static constexpr int32_t kCopy = 89;
    static constexpr int32_t kDelete = 90;
    static constexpr int32_t kSwap = 91;
    static constexpr int32_t kCollapse = 92;
    static constexpr int32_t kFirst = kSelect;
    static constexpr int32_t kLast = 104;

    static constexpr const char* kSelectedNodeExpected = "Selected node expected.";
    static constexpr const char* kNodeNameExpected = "Node name expected.";
    static constexpr const char* kNoNodeWithName = "No node with that name has been found.";
    static constexpr const char* kComplexChild = "Selected node is a complex child.";
    static constexpr const char* kNoParent = "Selected node has no parent.";
    static constexpr const char* kIsRoot = "Selected node is a root.";
    static constexpr const char* kNewParentIsChild = "The new parent node is a child of the selected node.";

    using QorCommandHandler::QorCommandHandler;

    int HandleCommand(QorScriptContext& context, int32_t id) override { return ExecuteNodeCommand(context, id); }
    int ExecuteNodeCommand(QorScriptContext& context, int32_t id);

private:
    int Select(QorScriptContext& context);
    int SelectChild(QorScriptContext& context, bool byIndex);
    int Rename(QorScriptContext& context);
    int Color(QorScriptContext& context);
    int Parent(QorScriptContext& context);
    int Group(QorScriptContext& context, int32_t id);
    int Copy(QorScriptContext& context);
    int Delete(QorScriptContext& context);
    int Swap(QorScriptContext& context);
    int Collapse(QorScriptContext& context);

    QorWorld& World() const;
    QorWorldNode* SelectedNode() const;
    // Reads an optional name: false after the parser failed; empty when none was given.
    static bool ReadOptionalName(QorScriptContext& context, const char* message, QorString& name);
    void SendAll(std::initializer_list<int32_t> ids) const;

    QorNodeTransformWords transforms_{global_};
};
