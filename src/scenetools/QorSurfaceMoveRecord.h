#pragma once

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

class QorHistoryRecord;
class QorSurface;
class QorSurfaceInfo;
class QorWorldNode;

// The undo records of Attach, Delete and Detach (kinds 34 to 36) hold only what the step changed
// in the node's editable Object and its record list: the surfaces and records the step took out
// (moved into the record, never copied) with the indices they had, the ids of those it put in,
// and for Attach the receiver's surface and settings as they were. Performing one takes, swaps
// and puts back in one pass over each list, and fills the opposite record the same way, so undo
// and redo give back the very lists, ids and bytes of the node.
//
// Slots: surface 0 and surface info 0 the receiver's surface and settings to swap in, id 0 the
// receiver's record id (-1: none); ids 1 on the record ids whose surfaces and records to take
// out; surfaces 1 to S and surface infos 1 to R to put in, with their indices in ints 0 to S - 1
// and S to S + R - 1. Node 1 stays the Detach's new node.
namespace QorSurfaceMoveRecord {

using TakenSurfaces = std::vector<std::pair<int32_t, QorSurface*>>;
using TakenRecords = std::vector<std::pair<int32_t, QorSurfaceInfo*>>;

// The record puts these back: the references of the surfaces and the records themselves pass
// to it.
void SetPutBack(QorHistoryRecord& record, const TakenSurfaces& surfaces, const TakenRecords& records);
// The record takes out the surfaces and records of these ids.
void SetTakeOut(QorHistoryRecord& record, const std::vector<int32_t>& ids);
// The record swaps in the receiver's surface (the record takes a reference) and settings (owned
// by the record) for the record id's.
void SetReceiver(QorHistoryRecord& record, int32_t recordId, QorSurface* surface, QorSurfaceInfo* settings);

// Takes out, swaps and puts back what the record holds in the node's editable Object and its
// record list, handing it all over, and fills the opposite with what undoes it. False, with
// nothing changed, when the record holds surfaces and the node no editable Object (records alone
// need none).
bool Perform(QorHistoryRecord& record, QorWorldNode& node, QorHistoryRecord& opposite);

} // namespace QorSurfaceMoveRecord
