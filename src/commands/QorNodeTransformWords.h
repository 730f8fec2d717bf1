#pragma once

#include "commands/QorCommandHandler.h"

#include <cstdint>

class QorScriptContext;
class QorWorld;
class QorWorldNode;

// The node words that change the selected node's transform, keys, visibility and properties,
// and the tree's sorting (ids 93 to 104); the node handler hands them on. Only "resetxform",
// "freezexform" and "key" push undo records; the direct edits ("move", "visible" …) are left to the
// key and reset words, as the tool bar's fields are, and the properties window opened by
// "parameters" takes its own step when it changes something.
class QorNodeTransformWords : public QorCommandHandler {
public:
    static constexpr int32_t kResetXForm = 93;
    static constexpr int32_t kFreezeXForm = 94;
    static constexpr int32_t kParameters = 95;
    static constexpr int32_t kSort = 96;
    static constexpr int32_t kSortFlags = 97;
    static constexpr int32_t kKey = 98;
    static constexpr int32_t kMove = 99;
    static constexpr int32_t kScale = 100;
    static constexpr int32_t kRotate = 101;
    static constexpr int32_t kPivot = 102;
    static constexpr int32_t kVisible = 103;
    static constexpr int32_t kProperties = 104;
    static constexpr int32_t kFirst = kResetXForm;
    static constexpr int32_t kLast = kProperties;

    static constexpr const char* kVectorExpected = "Vector value expected.";
    static constexpr const char* kNotFiniteResult = "The transformation would hold a value that is not finite.";

    using QorCommandHandler::QorCommandHandler;

    int HandleCommand(QorScriptContext& context, int32_t id) override;

private:
    int ResetXForm(QorScriptContext& context);
    int FreezeXForm(QorScriptContext& context);
    int Parameters(QorScriptContext& context);
    int Sort(QorScriptContext& context);
    int SortFlags(QorScriptContext& context);
    int Key(QorScriptContext& context);
    int Transform(QorScriptContext& context, int32_t id);
    int Visible(QorScriptContext& context);
    int Properties(QorScriptContext& context);

    QorWorld& World() const;
    QorWorldNode* SelectedNode() const;
    void SortWholeTree() const;
};
