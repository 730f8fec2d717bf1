#include "commands/QorTimeBarKeys.h"

#include "core/QorAnimatable.h"
#include "core/QorController.h"
#include "core/QorResourceManager.h"
#include "engine/QorGlobal.h"
#include "scene/QorConstrainManager.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <cmath>

namespace QorTimeBarKeys {

namespace {

int32_t Trunc(double value) {
    if (!(value > -2147483648.0))
        return INT32_MIN;
    if (!(value < 2147483647.0))
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// Marks the one whole frame within kKeyNear of each key, as QorController::HasKeyAt finds it.
void MarkKeys(const QorController& track, int32_t first, int32_t count, uint8_t* marks) {
    const int keys = track.GetKeyCount();
    for (int k = 0; k < keys; ++k) {
        const double time = track.GetKey(k)->GetTime();
        const double nearest = std::floor(time + 0.5);
        if (!(std::fabs(time - nearest) < QorController::kKeyNear))
            continue;
        const double index = nearest - first;
        if (index >= 0 && index < count)
            marks[static_cast<int64_t>(index)] = 1;
    }
}

// The walk is bound by memory, every track and key list being an allocation of its own: the tracks
// of a batch of nodes are gathered and their memory asked for ahead, so the misses overlap.
constexpr size_t kBatchNodes = 64;

void MarkTracks(std::vector<const QorController*>& tracks, int32_t first, int32_t count, uint8_t* marks) {
    // A track's object is asked for 16 tracks ahead and its keys 8 ahead: as many misses in flight
    // as the memory system keeps, without dropping requests.
    constexpr size_t kTrackAhead = 16;
    constexpr size_t kKeysAhead = 8;
    const size_t n = tracks.size();
    for (size_t i = 0; i < std::min(n, kTrackAhead); ++i)
        __builtin_prefetch(tracks[i]);
    for (size_t i = 0; i < n; ++i) {
        if (i + kTrackAhead < n)
            __builtin_prefetch(tracks[i + kTrackAhead]);
        if (i + kKeysAhead < n && tracks[i + kKeysAhead]->GetKeyCount() > 0)
            __builtin_prefetch(tracks[i + kKeysAhead]->GetKey(0));
        if (tracks[i]->GetKeyCount() > 0)
            MarkKeys(*tracks[i], first, count, marks);
    }
    tracks.clear();
}

void AddTracks(const QorAnimatable& owner, std::vector<const QorController*>& tracks) {
    for (int t = 0; t < owner.GetCount(); ++t) {
        if (const QorController* track = owner.GetAt(t))
            tracks.push_back(track);
    }
}

// One walk of the tree: transform and colour tracks mark their keys directly; the rarer key
// sources (modifiers, surfaces, constraints) of a node that has any are asked per frame still open.
void MarkNodeKeys(QorWorldNode* top, int32_t first, int32_t count, uint8_t* marks) {
    std::vector<QorWorldNode*> pending{top};
    std::vector<QorWorldNode*> batch;
    std::vector<const QorController*> tracks;
    while (!pending.empty()) {
        QorWorldNode* node = pending.back();
        pending.pop_back();
        batch.push_back(node);
        AddTracks(node->GetTransform(), tracks);
        AddTracks(node->GetColorTracks(), tracks);
        for (int c = node->GetChildCount() - 1; c >= 0; --c)
            pending.push_back(node->GetChild(c));
        if (batch.size() < kBatchNodes && !pending.empty())
            continue;
        MarkTracks(tracks, first, count, marks);
        for (QorWorldNode* member : batch) {
            const QorModifierStack& stack = member->GetStack();
            QorSurfaceInfoList& surfaces = member->GetSurfaceInfos();
            const QorConstrainManager& constraints = member->GetConstraints();
            if (stack.GetCount() == 0 && surfaces.GetCount() == 0 && constraints.GetCount() == 0)
                continue;
            for (int32_t i = 0; i < count; ++i) {
                const double time = static_cast<double>(first) + i;
                if (marks[i] == 0 &&
                    (stack.HasKeyAtTime(time) || surfaces.HasKeyAt(time) || constraints.HasKeyAt(time)))
                    marks[i] = 1;
            }
        }
        batch.clear();
    }
}

} // namespace

bool IsKeyTime(QorGlobal& global, double time) {
    if (global.IsAnimatedAt(time) || global.GetResourceManager().HasKeyAt(time))
        return true;
    return global.GetWorld() != nullptr && global.GetWorld()->HasKeyAt(time);
}

std::vector<uint8_t> CollectKeyFrames(QorGlobal& global, int32_t first, int32_t last) {
    if (last < first)
        return {};
    const int64_t wide = static_cast<int64_t>(last) - first + 1;
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(wide, INT32_MAX));
    std::vector<uint8_t> marks(static_cast<size_t>(count), 0);
    if (global.GetWorld() != nullptr && global.GetWorld()->GetRoot() != nullptr)
        MarkNodeKeys(global.GetWorld()->GetRoot(), first, count, marks.data());
    // Textures, materials and the environment are few; they are asked frame by frame.
    for (int32_t i = 0; i < count; ++i) {
        if (marks[static_cast<size_t>(i)] != 0)
            continue;
        const double time = static_cast<double>(first) + i;
        if (global.IsAnimatedAt(time) || global.GetResourceManager().HasKeyAt(time))
            marks[static_cast<size_t>(i)] = 1;
    }
    return marks;
}

bool FindPreviousKey(double current, double playbackStart, const KeyTest& isKey, int32_t& frame) {
    const int32_t floor = Trunc(playbackStart);
    for (int32_t i = Trunc(current - 0.0000001); i >= 0; --i) {
        if (i < floor)
            return false;
        if (isKey(i)) {
            frame = i;
            return true;
        }
    }
    return false;
}

bool FindNextKey(double current, double playbackEnd, const KeyTest& isKey, int32_t& frame) {
    const int32_t ceiling = Trunc(playbackEnd);
    const int32_t from = Trunc(current);
    for (int64_t i = static_cast<int64_t>(from) + 1; i <= kLastSearchFrame; ++i) {
        if (i > ceiling)
            return false;
        if (isKey(static_cast<int32_t>(i))) {
            frame = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

} // namespace QorTimeBarKeys
