#pragma once

class QorHistoryRecord;
class QorNodeProperties;

// The properties record of a node ("Properties Change of", kind 9): the node as target and a copy of
// its properties as they were before the edit (properties copy 0), and once the edit is over as it
// left them (properties copy 1). The properties are single bytes and small enumerations, so the
// state an undo gives back is merged byte by byte: the bytes the edit changed come from before,
// the others stay as they are now, so that what a word set since stays.
namespace QorNodePropertiesHistory {

// Takes the node's properties as the edit left them; false (the record left open) while they are
// as held.
bool Close(QorHistoryRecord& record);
// The properties performing the record gives back (owned by the caller): the merge above, or the
// whole copy without the second one or when the copies are of another kind than the live ones.
QorNodeProperties* Restored(const QorHistoryRecord& record, const QorNodeProperties* live);

} // namespace QorNodePropertiesHistory
