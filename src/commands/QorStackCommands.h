#pragma once

#include "commands/QorCommandHandler.h"

#include <cstdint>
#include <initializer_list>

class QorModifier;
class QorModifierStack;
class QorScriptContext;
class QorWorldNode;

// The transformation words' handler (ids 105 to 122): they choose, add, remove, switch, reorder,
// rename, key and collapse the transformations of the selected node's stack, each change opening
// its undo record first. "No node is selected." comes before any other check.
//
// A stack keeps its constructor at entry 0: no deformer is added to a stack without one, and no
// move takes a deformer below the constructor ("Constructor can not be moved.").
class QorStackCommands : public QorCommandHandler {
public:
    static constexpr int32_t kSelectIndex = 105;
    static constexpr int32_t kSelectName = 106;
    static constexpr int32_t kSelectConstructor = 107;
    static constexpr int32_t kSelectNext = 108;
    static constexpr int32_t kSelectPrevious = 109;
    static constexpr int32_t kAdd = 110;
    static constexpr int32_t kRemove = 111;
    static constexpr int32_t kEnable = 112;
    static constexpr int32_t kCache = 113;
    static constexpr int32_t kEndResult = 114;
    static constexpr int32_t kCollapse = 115;
    static constexpr int32_t kCollapseAll = 116;
    static constexpr int32_t kMoveDown = 117;
    static constexpr int32_t kMoveUp = 118;
    static constexpr int32_t kRename = 119;
    static constexpr int32_t kKey = 120;
    static constexpr int32_t kSetValue = 121;
    static constexpr int32_t kUpdate = 122;

    static constexpr const char* kNoNode = "No node is selected.";
    static constexpr const char* kNoCurrent = "No transformation is selected.";
    static constexpr const char* kUnknownType = "Unknown transformation type.";
    static constexpr const char* kNoConstructor = "No constructor transformation has been found.";
    static constexpr const char* kConstructorFixed = "Constructor can not be moved.";
    static constexpr const char* kCollapseFailed = "Failed to collapse transformations!";

    using QorCommandHandler::QorCommandHandler;

    int HandleCommand(QorScriptContext& context, int32_t id) override { return ExecuteStackCommand(context, id); }
    int ExecuteStackCommand(QorScriptContext& context, int32_t id);

private:
    int SelectIndex(QorScriptContext& context, QorModifierStack& stack);
    int SelectName(QorScriptContext& context, QorModifierStack& stack);
    int SelectStep(QorScriptContext& context, QorModifierStack& stack, int step);
    int Add(QorScriptContext& context, QorWorldNode& node);
    int Remove(QorScriptContext& context, QorWorldNode& node);
    int Enable(QorScriptContext& context, QorWorldNode& node);
    int Switch(QorScriptContext& context, QorWorldNode& node, int32_t id);
    int Collapse(QorScriptContext& context, QorWorldNode& node, bool all);
    int Move(QorScriptContext& context, QorWorldNode& node, bool up);
    int Rename(QorScriptContext& context, QorWorldNode& node);
    int Key(QorScriptContext& context, QorModifierStack& stack);

    // Makes the modifier current, evaluates, hands it to the panels.
    int Choose(QorScriptContext& context, QorModifierStack& stack, QorModifier* modifier);
    void SendAll(std::initializer_list<int32_t> ids) const;
};
