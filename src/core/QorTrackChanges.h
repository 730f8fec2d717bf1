#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class QorAnimatable;
class QorController;
class QorControllerKey;

// What an edit changed in a table of tracks, told apart by the value each track drives and by its
// keys, so that an undo step can put back those parts alone and leave what was set since.
struct QorTrackChange {
    bool value = false;
    bool keys = false;
};

namespace QorTrackChanges {

// True when the two keys are the same as SameKeys compares them (numbers by value: 0 and -0 alike).
bool SameKey(const QorControllerKey& x, const QorControllerKey& y);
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

// For a record that is its own table of tracks (a class with Clone, CopyFrom, GetSaveSize and
// Save, whose copies drive their own fields):
template <class T> std::vector<uint8_t> BytesOf(const T& record) {
    std::vector<uint8_t> bytes(static_cast<size_t>(record.GetSaveSize(0)));
    record.Save(bytes.data(), 0);
    return bytes;
}
// Whether a and b hold the same settings outside their tracks.
template <class T> bool SameApartFromTracks(const T& a, const T& b) {
    std::unique_ptr<T> copy(b.Clone());
    Take(*copy, a, std::vector<QorTrackChange>(static_cast<size_t>(a.GetCount()), QorTrackChange{true, true}));
    return BytesOf(a) == BytesOf(*copy);
}
template <class T> bool SameState(const T& a, const T& b) {
    return !Any(Between(a, b)) && SameApartFromTracks(a, b);
}

} // namespace QorTrackChanges
