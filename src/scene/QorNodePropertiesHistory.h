#pragma once

class QorHistoryManager;
class QorHistoryRecord;
class QorNodeProperties;
class QorWorldNode;

// The properties record of a node ("Properties Change of", kind 18): the node as target and a copy of
// its properties as they were before the edit (properties copy 0), and once the edit is over as it
// left them (properties copy 1). The properties are single bytes and small enumerations, so the
// state an undo gives back is merged byte by byte: the bytes the edit changed come from before,
// the others stay as they are now, so that what a word set since stays.
namespace QorNodePropertiesHistory {

// The step of the node's properties window. It is taken just before the window's first change, not
// when the window opens: a window that changes nothing leaves no step, and a word run before the
// change stays when the step is undone. Later changes of the window join the step while it is the
// newest and still open; once a word, Undo, Redo or another step has sealed it, the next change
// takes a step of its own.
//
// The open step of the node's properties as they are now (owned by the caller); null for a node
// without properties.
QorHistoryRecord* MakeRecord(QorWorldNode& node);
// Whether the newest undo step is the node's, still open.
bool IsOpenWindowStep(const QorHistoryManager& history, const QorWorldNode& node);
// Before a change of the window: pushes the node's open step unless it is already the newest.
void BeginWindowChange(QorHistoryManager& history, QorWorldNode& node);
// After the change: a step left holding no change (a click on what was set already, a switch set
// back) is dropped, so that Undo never offers a step that does nothing.
void EndWindowChange(QorHistoryManager& history, const QorWorldNode& node);

// Takes the node's properties as the edit left them; false (the record left open) while they are
// as held.
bool Close(QorHistoryRecord& record);
// The properties performing the record gives back (owned by the caller): the merge above, or the
// whole copy without the second one or when the copies are of another kind than the live ones.
QorNodeProperties* Restored(const QorHistoryRecord& record, const QorNodeProperties* live);

} // namespace QorNodePropertiesHistory
