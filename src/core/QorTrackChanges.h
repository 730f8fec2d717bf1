#pragma once

#include <cstdint>
#include <vector>

class QorAnimatable;
class QorController;

// What an edit changed in a table of tracks, told apart by the value each track drives and by its
// keys, so that an undo step can put back those parts alone and leave what was set since.
struct QorTrackChange {
    bool value = false;
    bool keys = false;
};

namespace QorTrackChanges {

// True when both hold the same keys and extrapolation.
bool SameKeys(const QorController& a, const QorController& b);
// True when both drive the same value (both without a variable count as the same).
bool SameValue(const QorController& a, const QorController& b);
// One entry per track of before, against the track at the same index of after; tables of
// different counts change every part of every track.
std::vector<QorTrackChange> Between(const QorAnimatable& before, const QorAnimatable& after);
bool Any(const std::vector<QorTrackChange>& changes);
// Each track of into that changes takes the flagged parts from the track at its index in from.
void Take(QorAnimatable& into, const QorAnimatable& from, const std::vector<QorTrackChange>& changes);

} // namespace QorTrackChanges
