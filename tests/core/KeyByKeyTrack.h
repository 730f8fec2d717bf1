#pragma once

#include "core/QorController.h"
#include "core/QorControllerKey.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace key_test {

// A track as the first InsertKey built it, kept as the reference for the searched insertion and
// the whole copy: every insertion walks the keys for the first one closer than the merge
// distance, then for the first later time.
struct KeyByKeyTrack {
    std::vector<QorControllerKey> keys;
    int32_t capacity = QorController::kInitialCapacity;

    int Insert(const QorControllerKey& key) {
        const float t = key.GetTime();
        if (!std::isfinite(t))
            return -1;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (std::fabs(t - keys[i].GetTime()) < QorController::kSameKeyTime) {
                keys[i] = key;
                return static_cast<int>(i);
            }
        }
        if (static_cast<int32_t>(keys.size()) >= capacity)
            capacity =
                capacity > std::numeric_limits<int32_t>::max() / 2 ? std::numeric_limits<int32_t>::max() : capacity * 2;
        size_t index = 0;
        while (index < keys.size() && !(keys[index].GetTime() > t))
            ++index;
        keys.insert(keys.begin() + static_cast<long>(index), key);
        return static_cast<int>(index);
    }

    // The keys and capacity of the track, taken as they are.
    static KeyByKeyTrack Of(const QorController& track) {
        KeyByKeyTrack taken;
        for (int i = 0; i < track.GetKeyCount(); ++i)
            taken.keys.push_back(*track.GetKey(i));
        taken.capacity = track.GetKeyCapacity();
        return taken;
    }

    // CopyFrom as it was first written: the keys cleared, then each of the source's inserted.
    static KeyByKeyTrack CopyOf(const QorController& source) { return Of(source).Copy(); }

    // A copy of a copy can merge more: merged keys may lie closer than the merge distance.
    KeyByKeyTrack Copy() const {
        KeyByKeyTrack track;
        for (const QorControllerKey& key : keys)
            track.Insert(key);
        return track;
    }

    // The capacity and the keys' chunks, as a track holding them saves them after its key count.
    std::vector<uint8_t> SavedKeys() const {
        std::vector<uint8_t> bytes(4);
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(capacity) >> (8 * i));
        for (const QorControllerKey& key : keys) {
            std::vector<uint8_t> chunk(static_cast<size_t>(key.GetSaveSize(0)));
            key.Save(chunk.data(), 0);
            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        }
        return bytes;
    }
};

} // namespace key_test
