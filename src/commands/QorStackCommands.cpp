/*
 * Runs the script words that act on the selected node's transformation stack. ExecuteStackCommand
 * finds the node, refuses when there is none, and hands its stack to one handler by word id. A
 * handler reads its arguments and checks its conditions first, so the test pass can report errors,
 * and leaves before changing the stack when the context is in test mode. Structural edits leave a
 * step in the undo history, while parameter values and the cache and end-result flags register a
 * take-back with the script manager instead. Changes then re-evaluate the stack where needed and
 * send notices to the interface.
 */
#include "commands/QorStackCommands.h"

#include "command/QorScriptContext.h"
#include "command/QorScriptManager.h"
#include "commands/QorDeformerWords.h"
#include "commands/QorHeldNode.h"
#include "commands/QorNotice.h"
#include "commands/QorStackCollapse.h"
#include "core/QorHistoryKinds.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "engine/QorGlobal.h"
#include "modifiers/QorModifierMapping.h"
#include "scene/QorModifier.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeHierarchy.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorldNode.h"

#include <memory>
#include <new>

namespace {

// What the switch options asked for; with neither the flag is inverted.
struct SwitchRequest {
    bool on = false;
    bool off = false;
    // Nothing happens when the flag already is what one of the options asks.
    bool Keeps(bool flag) const { return (flag && on) || (!flag && off); }
};

// Reads options up to the end of the line, so one unknown word refuses the whole line. "-toggle"
// is accepted but sets nothing, which gives the same request as no option at all. With both
// "-enable" and "-disable", Keeps is true for either state and the flag stays as it is.
bool ReadSwitch(QorScriptContext& context, SwitchRequest& request) {
    while (!context.IsAtEnd()) {
        if (context.MatchSymbol("-enable")) {
            request.on = true;
        } else if (context.MatchSymbol("-disable")) {
            request.off = true;
        } else if (!context.MatchSymbol("-toggle")) {
            context.SetError(QorString(QorCommandHandler::kUnknownParameter));
            return false;
        }
    }
    return true;
}

// Hands back a raw pointer that the caller owns until PushUndo takes it. The node is set as the
// target here, and the caller fills in the ids, ints and strings its kind needs before pushing.
QorHistoryRecord* StackRecord(int32_t kind, const QorString& description, QorWorldNode& node) {
    auto* record = new QorHistoryRecord(kind, description);
    record->SetTarget(&node);
    return record;
}

} // namespace

// Answers 1 for a line carried out or accepted in test mode, 0 for an id outside this range, and
// -1 when an argument cannot be read. The range check comes before the node lookup, so a word that
// does not belong here gets 0 and not the missing-node error.
int QorStackCommands::ExecuteStackCommand(QorScriptContext& context, int32_t id) {
    if (id < kSelectIndex || id > kUpdate)
        return 0;
    // Without a world there is no hierarchy to search, so that case ends in the same refusal as an
    // empty selection.
    QorWorldNode* node = global_.GetWorld() != nullptr
                             ? QorNodeHierarchy::GetSelectedNode(*global_.GetWorld(), global_.GetSelection())
                             : nullptr;
    if (node == nullptr)
        return context.SetError(QorString(kNoNode));
    QorModifierStack& stack = node->GetStack();
    switch (id) {
    case kSelectIndex:
        return SelectIndex(context, stack);
    case kSelectName:
        return SelectName(context, stack);
    // Entry 0 is the constructor's place throughout these words. Only an empty stack has no entry
    // there.
    case kSelectConstructor: {
        QorModifierStackEntry* entry = stack.GetEntry(0);
        if (entry == nullptr)
            return context.SetError(QorString(kNoConstructor));
        return Choose(context, stack, entry->modifier);
    }
    case kSelectNext:
        return SelectStep(context, stack, 1);
    case kSelectPrevious:
        return SelectStep(context, stack, -1);
    case kAdd:
        return Add(context, *node);
    case kRemove:
        return Remove(context, *node);
    case kEnable:
        return Enable(context, *node);
    case kCache:
    case kEndResult:
        return Switch(context, *node, id);
    case kCollapse:
        return Collapse(context, *node, false);
    case kCollapseAll:
        return Collapse(context, *node, true);
    case kMoveDown:
        return Move(context, *node, false);
    case kMoveUp:
        return Move(context, *node, true);
    case kRename:
        return Rename(context, *node);
    case kKey:
        return Key(context, stack);
    case kSetValue: {
        QorModifier* current = stack.GetCurrent();
        if (current == nullptr)
            return context.SetError(QorString(kNoCurrent));
        // The setter runs in the test pass too, but with no put-back list and no take-back
        // registered.
        if (context.IsTestMode())
            return current->SetParameterFromScript(context);
        // The value keeps no undo step: a refused line puts back the value the setter noted, held
        // in the modifier kept alive for it (the stack evaluates it again when asked, as after any
        // value set).
        auto putBacks = std::make_shared<QorScriptContext::PutBacks>();
        const std::shared_ptr<QorModifier> held = QorHoldCounted(current);
        // Registered before the setter runs, so a line that fails halfway is covered as well: the
        // closure shares the list, which is still empty now and filled later. The list is run
        // backwards. If a value went from 1 to 2 to 3, the notes hold 1 and then 2; undoing writes
        // 2 first and 1 last, which leaves the first value.
        global_.GetScriptManager().AddTakeBack([held, putBacks] {
            for (auto each = putBacks->rbegin(); each != putBacks->rend(); ++each)
                (*each)();
        });
        // Clears the list from the context on every way out, an exception included, so later words
        // do not add their put-backs to this line's list.
        struct Noting {
            Noting(QorScriptContext& context, QorScriptContext::PutBacks* list) : context_(context) {
                context_.SetPutBacks(list);
            }
            ~Noting() { context_.SetPutBacks(nullptr); }
            QorScriptContext& context_;
        } noting(context, putBacks.get());
        // A class without keywords answers 0: the line counts as not processed.
        const int result = current->SetParameterFromScript(context);
        // The Transformations page shows the value set: its next reading (a key's notice) would
        // otherwise put the value its fields still hold back.
        if (result == 1 && !context.IsTestMode())
            SendAll({QorNotice::kSide});
        return result;
    }
    case kUpdate:
        if (!context.IsTestMode())
            stack.Evaluate();
        return 1;
    default:
        return 0;
    }
}

// Sends the notices one by one in the order listed, all with the same parameter and a zero value.
void QorStackCommands::SendAll(std::initializer_list<int32_t> ids) const {
    for (const int32_t id : ids)
        Send(id, QorNotice::kParam, 0);
}

// The common end of the selecting words. The stack's current entry and the editing state's
// modifier are set together, so that both name the same transformation. No undo record is made.
int QorStackCommands::Choose(QorScriptContext& context, QorModifierStack& stack, QorModifier* modifier) {
    if (context.IsTestMode())
        return 1;
    stack.SetCurrent(modifier);
    stack.Evaluate();
    if (QorStructGlobal* editing = global_.GetEditingState())
        editing->SetEditingModifier(modifier);
    SendAll({QorNotice::kSide});
    return 1;
}

int QorStackCommands::SelectIndex(QorScriptContext& context, QorModifierStack& stack) {
    int32_t index = 0;
    if (!context.GetInt(index, QorString("Transformation index expected.")))
        return -1;
    // GetEntry answers null for a negative index as for one past the end.
    QorModifierStackEntry* entry = stack.GetEntry(index);
    if (entry == nullptr)
        return context.SetError(QorString("No transformation found for that index value."));
    return Choose(context, stack, entry->modifier);
}

// Searches from entry 0 upwards and takes the first match, so a later transformation with a
// duplicate name can be reached by index but not by this word. The null entry past the end stops
// the loop.
int QorStackCommands::SelectName(QorScriptContext& context, QorModifierStack& stack) {
    QorString name;
    if (!context.GetString(name, QorString("Transformation name expected.")))
        return -1;
    for (int i = 0; QorModifierStackEntry* entry = stack.GetEntry(i); ++i) {
        if (entry->modifier->GetName() == name)
            return Choose(context, stack, entry->modifier);
    }
    return context.SetError(QorString("No transformation found with that name value."));
}

// Moves the selection by one entry, with step 1 for the next and -1 for the previous.
int QorStackCommands::SelectStep(QorScriptContext& context, QorModifierStack& stack, int step) {
    QorModifier* current = stack.GetCurrent();
    if (current == nullptr)
        return context.SetError(QorString("No transformation is currently selected."));
    // Needs no range check of its own. In a stack of three, going on from index 2 asks for entry
    // 3, and going back from index 0 asks for entry -1; both give null and lead to the refusal.
    QorModifierStackEntry* entry = stack.GetEntry(stack.IndexOf(current) + step);
    if (entry == nullptr)
        return context.SetError(QorString(step > 0 ? "The current transformation is the last one."
                                                   : "The current transformation is the first one."));
    return Choose(context, stack, entry->modifier);
}

// Appends a new transformation of the given type, with an optional name. Type, name, constructor
// and depth are all checked before the test-mode exit, so the test pass reports these refusals
// without touching the stack.
int QorStackCommands::Add(QorScriptContext& context, QorWorldNode& node) {
    QorString type;
    if (!context.GetString(type, QorString("Transformation type expected.")))
        return -1;
    const QorDeformerWord* word = QorDeformerWords::Find(type);
    const QorModifierDescriptor* descriptor =
        word != nullptr ? QorDeformerWords::FindDescriptor(QorModifierStack::GetRegistry(), *word) : nullptr;
    // Whether the class is part of the program is the registry's answer; a stack-less probe makes
    // nothing else (no helper node, no resource).
    const std::unique_ptr<QorModifier> probe(descriptor != nullptr ? descriptor->Create(nullptr, 1) : nullptr);
    if (probe == nullptr)
        return context.SetError(QorString(kUnknownType));
    QorString name;
    if (!context.IsAtEnd() && !context.GetString(name, QorString("New transformation name expected.")))
        return -1;
    QorModifierStack& stack = node.GetStack();
    if (stack.GetCount() == 0)
        return context.SetError(QorString(kNoConstructor));
    // The mapping's helper node goes one level below the node.
    if (word->classId == QorModifierMapping::kClassId && !QorNodeHierarchy::Fits(nullptr, node, 1))
        return context.SetError(QorString(QorNodeHierarchy::kTooDeep));
    if (context.IsTestMode())
        return 1;

    QorModifier* modifier = descriptor->Create(&stack, 0);
    if (modifier == nullptr)
        return context.SetError(QorString(kUnknownType));
    // Both ids are read before Append, so they describe the untouched stack. The catch block puts
    // back these same two values.
    const int32_t nextEntryId = stack.GetNextEntryId();
    const int32_t currentEntryId = stack.GetCurrentEntryId();
    const QorHistoryRecord* pushed = nullptr;
    try {
        if (!name.IsEmpty())
            modifier->SetName(name);
        auto record = std::unique_ptr<QorHistoryRecord>(StackRecord(
            QorHistoryKind::kTransformationAdd, QorString("Transformation Add - ") + modifier->GetName(), node));
        // Stays -1 until the modifier has been appended; its real id is written after the
        // evaluation.
        record->SetId(0, -1);
        // An undo gives the entry id back.
        record->SetInt(0, nextEntryId);
        stack.Append(modifier, descriptor, -1);
        // Evaluated before the step is pushed. If memory runs out here, the record is still held
        // by the unique_ptr and goes away by itself, and pushed is still null, so the history is
        // left alone.
        stack.Evaluate();
        record->SetId(0, modifier->GetId());
        QorHistoryRecord* step = record.release();
        global_.GetHistory().PushUndo(step);
        // Set only once the push has returned. The catch block compares it with the newest undo
        // step, so it discards this step and not an older one.
        pushed = step;
        SendAll({QorNotice::kSide, QorNotice::kView});
    } catch (const std::bad_alloc&) {
        // The step goes unperformed: the stack is put back below, exactly, ids included.
        if (pushed != nullptr && global_.GetHistory().GetUndoAt(0) == pushed)
            global_.GetHistory().DiscardNewestUndo();
        // Refused for memory: the stack as it was, its entry ids and current entry included.
        modifier->UnlinkSources();
        // The failure may have come before or after Append. An entry in the stack is taken out
        // through the stack; a modifier that never got in has no holder, so a reference is taken
        // and released to let it go.
        if (stack.IndexOf(modifier) >= 0) {
            stack.Remove(modifier);
        } else {
            modifier->AddRef();
            modifier->Release();
        }
        // Follows the removal, so that whatever Remove does to the current entry is overwritten
        // with the saved ids.
        stack.SetNextEntryId(nextEntryId);
        stack.SetCurrentEntryId(currentEntryId);
        QorModifierStack::KeepGoingOutOfMemory keepGoing;
        stack.Evaluate();
        // Passed on once the stack is restored, so the caller still learns that memory ran out.
        throw;
    }
    return 1;
}

// Takes the current transformation out of the stack. Index 0 is refused because the other entries
// build on the constructor.
int QorStackCommands::Remove(QorScriptContext& context, QorWorldNode& node) {
    QorModifierStack& stack = node.GetStack();
    QorModifier* current = stack.GetCurrent();
    if (current == nullptr)
        return context.SetError(QorString(kNoCurrent));
    const int index = stack.IndexOf(current);
    if (index == 0)
        return context.SetError(QorString("Constructor can not be removed."));
    if (context.IsTestMode())
        return 1;

    auto* record = StackRecord(QorHistoryKind::kTransformationRemove,
                               QorString("Transformation Remove - ") + current->GetName(), node);
    // Unlike the enable and move records, which name their modifier by id, this one holds the
    // modifier itself, since it is about to leave the stack. The index is stored with it: for the
    // third entry, id 0 is 2.
    record->SetModifier(0, current);
    record->SetId(0, index);
    // The entry id its undo gives out again is given back after it, as the stack had it.
    record->SetInt(0, stack.GetNextEntryId());
    global_.GetHistory().PushUndo(record);
    // The record keeps it, hidden, until an undo puts it back.
    current->UnlinkSources();
    current->SetHidden(true);
    stack.Remove(current);
    stack.Evaluate();
    SendAll({QorNotice::kSide, QorNotice::kView, QorNotice::kAnim});
    return 1;
}

int QorStackCommands::Enable(QorScriptContext& context, QorWorldNode& node) {
    QorModifierStack& stack = node.GetStack();
    QorModifier* current = stack.GetCurrent();
    if (current == nullptr)
        return context.SetError(QorString(kNoCurrent));
    if (stack.IndexOf(current) == 0)
        return context.SetError(QorString("Constructor must remain enabled."));
    SwitchRequest request;
    if (!ReadSwitch(context, request))
        return -1;
    if (context.IsTestMode())
        return 1;
    const bool enabled = current->IsEnabled();
    if (request.Keeps(enabled))
        return 1;

    // The kind follows the state before the change: an enabled modifier is about to be disabled.
    // Keeps has already dealt with requests that match the present state, so the flag can simply
    // be inverted below.
    auto* record = enabled ? StackRecord(QorHistoryKind::kTransformationDisable,
                                         QorString("Transformation Disable - ") + current->GetName(), node)
                           : StackRecord(QorHistoryKind::kTransformationEnable,
                                         QorString("Transformation Enable - ") + current->GetName(), node);
    record->SetId(0, current->GetId());
    global_.GetHistory().PushUndo(record);
    current->SetEnabled(!enabled);
    stack.Evaluate();
    SendAll({QorNotice::kSide, QorNotice::kView});
    return 1;
}

// Serves both stack-wide flags, with the word id choosing which one. Neither needs a current
// transformation.
int QorStackCommands::Switch(QorScriptContext& context, QorWorldNode& node, int32_t id) {
    QorModifierStack& stack = node.GetStack();
    SwitchRequest request;
    if (!ReadSwitch(context, request))
        return -1;
    if (context.IsTestMode())
        return 1;
    const bool cache = id == kCache;
    const bool flag = cache ? stack.IsCachingResults() : stack.IsShowingEndResult();
    if (request.Keeps(flag))
        return 1;
    // The flags keep no undo step: a refused line puts the flag back, evaluating again.
    global_.GetScriptManager().AddTakeBack([held = QorHoldNode(node), cache, flag] {
        // Writes the flag's old value, not its inverse. If caching was off, the line turns it on
        // and the take-back sets it to off, whatever happened in between. The closure's hold on
        // the node keeps this stack reachable until then.
        QorModifierStack& was = held->GetStack();
        if (cache)
            was.SetCacheResults(flag);
        else
            was.SetShowEndResult(flag);
    });
    // Both store the flag and evaluate.
    if (cache)
        stack.SetCacheResults(!flag);
    else
        stack.SetShowEndResult(!flag);
    SendAll({QorNotice::kSide, QorNotice::kView});
    return 1;
}

// A missing current transformation is checked here because CollapseStack answers it with a bare
// false, which would read as a failed collapse. Collapsing all of an empty stack does end that
// way: the last index is -1, the refusal stays empty and the general text is used. Test mode
// returns before the fold, so a transformation's own refusal appears only in the real run.
int QorStackCommands::Collapse(QorScriptContext& context, QorWorldNode& node, bool all) {
    QorModifier* current = node.GetStack().GetCurrent();
    if (!all && current == nullptr)
        return context.SetError(QorString(kNoCurrent));
    if (context.IsTestMode())
        return 1;
    // A constructor that cannot build (a plane of too many segments) answers with its own text.
    QorString refusal;
    if (!QorStackCollapse::CollapseStack(global_, node, all, &refusal))
        return context.SetError(refusal.IsEmpty() ? QorString(kCollapseFailed) : refusal);
    SendAll({QorNotice::kSide, QorNotice::kView, QorNotice::kAnim});
    return 1;
}

// Up means towards entry 0. Index 1 may not go up, as it would take the constructor's place, and
// index 0 may not go down, as it would give that place away. Index 2 may go up and becomes 1.
int QorStackCommands::Move(QorScriptContext& context, QorWorldNode& node, bool up) {
    QorModifierStack& stack = node.GetStack();
    QorModifier* current = stack.GetCurrent();
    if (current == nullptr)
        return context.SetError(QorString(kNoCurrent));
    const int index = stack.IndexOf(current);
    // Entry 0 stays the constructor's.
    if ((up && index == 1) || (!up && index == 0))
        return context.SetError(QorString(kConstructorFixed));
    if (context.IsTestMode())
        return 1;

    auto* record = up ? StackRecord(QorHistoryKind::kTransformationMoveUp,
                                    QorString("Transformation Move Up - ") + current->GetName(), node)
                      : StackRecord(QorHistoryKind::kTransformationMoveDown,
                                    QorString("Transformation Move Down - ") + current->GetName(), node);
    record->SetId(0, current->GetId());
    // Where it was, so that an undo of a move that moved nothing moves nothing either.
    record->SetInt(0, index);
    global_.GetHistory().PushUndo(record);
    if (up)
        stack.MoveUp(current);
    else
        stack.MoveDown(current);
    stack.Evaluate();
    SendAll({QorNotice::kSide, QorNotice::kView});
    return 1;
}

// Changes only the name, so the stack is not evaluated and only the side notice is sent.
int QorStackCommands::Rename(QorScriptContext& context, QorWorldNode& node) {
    QorModifier* current = node.GetStack().GetCurrent();
    if (current == nullptr)
        return context.SetError(QorString(kNoCurrent));
    QorString name;
    if (!context.GetString(name, QorString("Transformation new name expected.")))
        return -1;
    if (context.IsTestMode())
        return 1;
    auto* record = StackRecord(QorHistoryKind::kTransformationChangeName,
                               QorString("Transformation Change Name to ") + name, node);
    record->SetId(0, current->GetId());
    // The old name has to be stored before SetName replaces it. The new one appears only in the
    // step's description.
    record->SetString(0, current->GetName());
    global_.GetHistory().PushUndo(record);
    current->SetName(name);
    SendAll({QorNotice::kSide});
    return 1;
}

int QorStackCommands::Key(QorScriptContext& context, QorModifierStack& stack) {
    QorModifier* current = stack.GetCurrent();
    if (current == nullptr)
        return context.SetError(QorString(kNoCurrent));
    if (context.IsTestMode())
        return 1;
    // Comes before SetKey so that the undo state is the one without the new key. The modifier
    // records it itself, so no stack record is built here.
    current->RecordUndo();
    current->SetKey();
    stack.Evaluate();
    SendAll({QorNotice::kModifier});
    return 1;
}
