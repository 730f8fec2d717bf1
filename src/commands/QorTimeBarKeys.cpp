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

// The frames a track's keys fall on: a key counts for the one whole frame within kKeyNear of it,
// as QorController::HasKeyAt finds it.
void MarkTrackKeys(const QorAnimatable& tracks, int32_t first, int32_t count, uint8_t* marks) {
    for (int t = 0; t < tracks.GetCount(); ++t) {
        const QorController* track = tracks.GetAt(t);
        if (track == nullptr)
            continue;
        for (int k = 0; k < track->GetKeyCount(); ++k) {
            const double time = track->GetKey(k)->GetTime();
            const double nearest = std::floor(time + 0.5);
            if (!(std::fabs(time - nearest) < QorController::kKeyNear))
                continue;
            const double index = nearest - first;
            if (index >= 0 && index < count)
                marks[static_cast<int64_t>(index)] = 1;
        }
    }
}

// One walk of the tree: transform and colour tracks mark their keys directly; the rarer key
// sources (modifiers, surfaces, constraints) of a node that has any are asked per frame still open.
void MarkNodeKeys(QorWorldNode* top, int32_t first, int32_t count, uint8_t* marks) {
    std::vector<QorWorldNode*> pending{top};
    while (!pending.empty()) {
        QorWorldNode* node = pending.back();
        pending.pop_back();
        MarkTrackKeys(node->GetTransform(), first, count, marks);
        MarkTrackKeys(node->GetColorTracks(), first, count, marks);
        const QorModifierStack& stack = node->GetStack();
        QorSurfaceInfoList& surfaces = node->GetSurfaceInfos();
        const QorConstrainManager& constraints = node->GetConstraints();
        if (stack.GetCount() > 0 || surfaces.GetCount() > 0 || constraints.GetCount() > 0) {
            for (int32_t i = 0; i < count; ++i) {
                const double time = static_cast<double>(first) + i;
                if (marks[i] == 0 &&
                    (stack.HasKeyAtTime(time) || surfaces.HasKeyAt(time) || constraints.HasKeyAt(time)))
                    marks[i] = 1;
            }
        }
        for (int c = node->GetChildCount() - 1; c >= 0; --c)
            pending.push_back(node->GetChild(c));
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
