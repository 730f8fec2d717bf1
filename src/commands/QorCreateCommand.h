#pragma once

#include "commands/QorCommandHandler.h"
#include "commands/QorCreateWords.h"

#include <cstdint>

class QorScriptContext;
class QorWorldNode;

// The "create" word (id 134): one new node (or a light or camera with its target) with its
// constructor at the bottom of its stack, named from the word's name counter unless a name is
// given, attached to the world's root, selected alone and recorded for undo (kind 5).
//
// The optional name is read before anything is built, so a bad name leaves no node, resource or
// undo record behind; the default name is still made, and its counter advances.
class QorCreateCommand : public QorCommandHandler {
public:
    static constexpr int32_t kCreate = 134;
    static constexpr int32_t kUndoKind = 5;

    using QorCommandHandler::QorCommandHandler;

    int HandleCommand(QorScriptContext& context, int32_t id) override { return ExecuteCreateCommand(context, id); }
    int ExecuteCreateCommand(QorScriptContext& context, int32_t id);

    // Whether the word's constructor is part of the program; the others answer "Unknown object
    // type." until their constructors come.
    static bool IsWired(const QorCreateWord& word);
    // The id of the one selected node when it is a visible leaf, else -1.
    int32_t GetSourceId() const;

private:
    // The node of the row (and its target), its constructor built and named; null when the
    // constructor cannot be made (nothing is left behind then).
    // A node that runs out of memory while it is built is destroyed before the exception goes on.
    QorWorldNode* Build(const QorCreateWord& word, const QorString& name);
    QorWorldNode* BuildInto(const QorCreateWord& word, const QorString& name, QorWorldNode& built);
    bool AppendConstructor(const QorCreateWord& word, QorWorldNode& node);
};
