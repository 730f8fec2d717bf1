/*
 * Edits the keys of one animation channel in place and reports whether something changed, so the
 * caller can decide what follows. Keys are reached by index, and the slope and drag code takes
 * index - 1 and index + 1 as the neighbours in time, so it relies on keys being in time order.
 * Drags go through an accumulator that the caller keeps between calls: movement is added, snapped,
 * then limited, and the snapping remainder waits for the next call. Times are stored in single
 * precision, so limits and spacing are checked on the rounded values. Whole-channel moves and
 * pastes compute all new times before writing one.
 */
#include "commands/QorAnimationKeyEdit.h"

#include "core/QorController.h"
#include "core/QorMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QorAnimationKeyEdit {

namespace {

// The difference is taken in double by the callers and narrowed only here. A zero, tiny or
// negative span gives a flat slope instead of a division.
float Slope(double dv, double dt) {
    return dt > kSmallestSpan ? static_cast<float>(dv / dt) : 0.0f;
}

// The value clamped into the range when the range is one.
double ClampToRange(double value, double low, double high) {
    // std::clamp is undefined when low is above high, so a reversed range counts as no limit and
    // the value passes through.
    return low <= high ? std::clamp(value, low, high) : value;
}

// The single-precision time nearest to t that lies within [low, high], or the key's own time
// when the rounding cannot keep it there.
float TimeInside(double t, double low, double high, float current) {
    // Neighbours less than two margins apart leave no room: at 1.0 and 1.0001, low is 1.0001 and
    // high 1.0, so the key stays put.
    if (low > high)
        return current;
    t = std::clamp(t, low, high);
    float f = static_cast<float>(t);
    // Rounding to float can step just outside the range. With a neighbour at 100000, low is
    // 100000.0001, which rounds to 100000; the next float, about 100000.0078, is inside again.
    if (static_cast<double>(f) < low)
        f = std::nextafter(f, std::numeric_limits<float>::infinity());
    if (static_cast<double>(f) > high)
        f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    // The step back from high may have fallen below low, so both bounds are tested once more
    // before the result is accepted.
    return static_cast<double>(f) >= low && static_cast<double>(f) <= high ? f : current;
}

bool WholeChanged(double before, double after) {
    // Truncation is towards zero: 1.9 to 2.1 counts as a change, while -0.5 to 0.5 does not.
    return std::trunc(before) != std::trunc(after);
}

void SetSlopes(QorControllerKey& key, int32_t kind, float in, float out) {
    // Each test excludes only the opposite side, so kKey sets both slopes and a tangent kind sets
    // just its own.
    if (kind != kOutTangent)
        key.SetInSlope(in);
    if (kind != kInTangent)
        key.SetOutSlope(out);
}

// One key's tangent change; returns whether the key changed.
bool TangentsOfKey(QorController& channel, int32_t index, int32_t kind, int32_t tangents) {
    QorControllerKey* key = channel.GetKey(index);
    if (key == nullptr)
        return false;
    // A copy taken before the edit lets the end of the function compare flag and slopes, so
    // applying a tangent kind the key already has reports no change.
    const QorControllerKey before = *key;
    switch (tangents) {
    case kBreak:
        // Break and unify change only the joined flag; both slopes stay as they are, whichever
        // side is selected.
        key->SetReserved(key->GetReserved() & ~kKeyJoined);
        break;
    case kUnify:
        key->SetReserved(key->GetReserved() | kKeyJoined);
        break;
    case kSpline: {
        const float slope = SplineSlope(channel, index);
        SetSlopes(*key, kind, slope, slope);
        break;
    }
    case kLinear:
        SetSlopes(*key, kind, LinearSlope(channel, index, false), LinearSlope(channel, index, true));
        break;
    default:
        // kFlat lands here, as does any value not listed above.
        SetSlopes(*key, kind, 0.0f, 0.0f);
        break;
    }
    return before.GetReserved() != key->GetReserved() || before.GetInSlope() != key->GetInSlope() ||
           before.GetOutSlope() != key->GetOutSlope();
}

} // namespace

double SnapStep(int32_t mode, double gridStep, int32_t subdivisions) {
    if (mode == kSnapGrid)
        return gridStep;
    // A grid step of 1 with 4 subdivisions gives 0.25; the test on the count also keeps zero out
    // of the division.
    if (mode == kSnapSubGrid && subdivisions >= 1)
        return gridStep / subdivisions;
    return kFineStep;
}

float SplineSlope(const QorController& channel, int32_t key) {
    const QorControllerKey* k = channel.GetKey(key);
    if (k == nullptr)
        return 0.0f;
    const QorControllerKey* p = channel.GetKey(key - 1);
    const QorControllerKey* n = channel.GetKey(key + 1);
    // With both neighbours the key's own value plays no part: keys (0, 0), (1, 5), (4, 8) give the
    // middle one 8 / 4 = 2.
    if (p != nullptr && n != nullptr)
        return Slope(n->GetValue() - p->GetValue(), static_cast<double>(n->GetTime()) - p->GetTime());
    if (n != nullptr)
        return Slope(n->GetValue() - k->GetValue(), static_cast<double>(n->GetTime()) - k->GetTime());
    if (p != nullptr)
        return Slope(k->GetValue() - p->GetValue(), static_cast<double>(k->GetTime()) - p->GetTime());
    return 0.0f;
}

float LinearSlope(const QorController& channel, int32_t key, bool out) {
    const QorControllerKey* k = channel.GetKey(key);
    // A missing neighbour arrives as null, so the first key has no incoming slope and the last no
    // outgoing one. For keys (0, 0), (1, 5), (4, 8) the middle key gets 5 in and 1 out.
    const QorControllerKey* other = channel.GetKey(out ? key + 1 : key - 1);
    if (k == nullptr || other == nullptr)
        return 0.0f;
    if (out)
        return Slope(other->GetValue() - k->GetValue(), static_cast<double>(other->GetTime()) - k->GetTime());
    return Slope(k->GetValue() - other->GetValue(), static_cast<double>(k->GetTime()) - other->GetTime());
}

bool MoveKey(QorController& channel, int32_t index, double dt, double dv, double timeStep, double valueStep,
             Accumulator& pending, bool& moved) {
    moved = false;
    QorControllerKey* key = channel.GetKey(index);
    if (key == nullptr)
        return false;
    const double t0 = key->GetTime();
    const double v0 = key->GetValue();
    // Small pointer steps add up here until they are enough to reach another snap position.
    pending.time += dt;
    pending.value += dv;
    const double tn = QorMath::SnapToStep(t0 + pending.time, timeStep);
    // Keeps what snapping left over: from time 2 with 0.6 gathered, a snap to 3 leaves -0.4. It is
    // taken before the limits below apply, so movement beyond a neighbour is dropped, not stored
    // up.
    pending.time = t0 + pending.time - tn;
    const double vn = QorMath::SnapToStep(v0 + pending.value, valueStep);
    pending.value = v0 + pending.value - vn;

    // The outermost keys have a neighbour on one side only, so the overall time limit stands in
    // for the other. Staying between the neighbours keeps the key's index valid during a drag.
    double low = -kTimeLimit;
    double high = kTimeLimit;
    if (const QorControllerKey* before = channel.GetKey(index - 1))
        low = before->GetTime() + kNeighbourMargin;
    if (const QorControllerKey* after = channel.GetKey(index + 1))
        high = after->GetTime() - kNeighbourMargin;
    // The limits come after snapping and win over it, so a key pressed against a neighbour may
    // rest off the grid.
    const float time = TimeInside(tn, low, high, key->GetTime());
    const double value =
        static_cast<double>(static_cast<float>(ClampToRange(vn, channel.GetMinimum(), channel.GetMaximum())));
    // Compares the final rounded values, so a step absorbed by snapping or a limit can leave this
    // false while pending still changes.
    moved = time != key->GetTime() || value != key->GetValue();
    key->SetTime(time);
    key->SetValue(value);
    return WholeChanged(t0, time);
}

bool MoveChannel(QorController& channel, double dt, double dv, double timeStep, double valueStep, Accumulator& pending,
                 bool& moved) {
    moved = false;
    const int32_t count = channel.GetKeyCount();
    if (count == 0)
        return false;
    // Only the first key is snapped. The others take the same offset, which keeps their spacing
    // even when they lie off the grid.
    const QorControllerKey* first = channel.GetKey(0);
    const double t0 = first->GetTime();
    const double v0 = first->GetValue();
    pending.time += dt;
    pending.value += dv;
    const double tn = QorMath::SnapToStep(t0 + pending.time, timeStep);
    pending.time = t0 + pending.time - tn;
    const double vn = QorMath::SnapToStep(v0 + pending.value, valueStep);
    pending.value = v0 + pending.value - vn;

    // The extremes are needed because the first key's value may lie anywhere between the lowest
    // and the highest.
    double tmin = t0;
    double tmax = t0;
    double vmin = v0;
    double vmax = v0;
    for (int32_t i = 1; i < count; ++i) {
        const QorControllerKey* key = channel.GetKey(i);
        tmin = std::min<double>(tmin, key->GetTime());
        tmax = std::max<double>(tmax, key->GetTime());
        vmin = std::min(vmin, key->GetValue());
        vmax = std::max(vmax, key->GetValue());
    }
    const double timeLow = -kTimeLimit + (t0 - tmin);
    const double timeHigh = kTimeLimit - (tmax - t0);
    const double dT = timeLow <= timeHigh ? std::clamp(tn, timeLow, timeHigh) - t0 : 0.0;
    // Turns the channel's range into limits for the first key. In a range of 0 to 1, with the
    // first key at 0.4 and the others reaching 0.1 and 0.9, it may move between 0.3 and 0.5. If
    // the keys spread wider than the range, the values do not move.
    const double valueLow = channel.GetMinimum() + (v0 - vmin);
    const double valueHigh = channel.GetMaximum() - (vmax - v0);
    const double dV = valueLow <= valueHigh ? std::clamp(vn, valueLow, valueHigh) - v0 : 0.0;

    bool crossed = false;
    if (dT != 0.0) {
        // All new times are worked out before any is written, so a refused move leaves every time
        // as it was. Near 1 000 000 floats are 0.0625 apart, and keys that were distinct at small
        // times could merge. The value move below still goes ahead.
        std::vector<float> times(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            times[static_cast<size_t>(i)] = static_cast<float>(channel.GetKey(i)->GetTime() + dT);
        if (TimesApart(times)) {
            for (int32_t i = 0; i < count; ++i) {
                QorControllerKey* key = channel.GetKey(i);
                const float time = times[static_cast<size_t>(i)];
                // Must read the old time before SetTime replaces it.
                crossed = crossed || WholeChanged(key->GetTime(), time);
                moved = moved || time != key->GetTime();
                key->SetTime(time);
            }
        }
    }
    if (dV != 0.0) {
        for (int32_t i = 0; i < count; ++i) {
            QorControllerKey* key = channel.GetKey(i);
            const double value = static_cast<double>(static_cast<float>(key->GetValue() + dV));
            moved = moved || value != key->GetValue();
            key->SetValue(value);
        }
    }
    return crossed;
}

bool AimTangent(QorController& channel, int32_t index, bool in, double time, double value) {
    QorControllerKey* key = channel.GetKey(index);
    if (key == nullptr)
        return false;
    double dt = time - key->GetTime();
    double dv = value - key->GetValue();
    // Only the direction matters, so the offset is scaled to length 1; this makes the steepness
    // limit below independent of the pointer's distance. A pointer exactly on the key gives a flat
    // slope.
    const double length = std::hypot(dt, dv);
    if (length > 0.0) {
        dt /= length;
        dv /= length;
    } else {
        dt = 0.0;
        dv = 0.0;
    }
    // A handle never points to the other side of its key.
    if (in && dt > 0.0)
        dt = 0.0;
    if (!in && dt < 0.0)
        dt = 0.0;
    // Keeps the division finite and its sign right: a vertical offset counts as slightly left for
    // an in handle and slightly right for an out handle. Straight up on the out side gives 1 /
    // 1e-7, a slope of ten million.
    if (std::fabs(dt) < kSteepest)
        dt = (in ? dt > 0.0 : dt >= 0.0) ? kSteepest : -kSteepest;
    const float slope = static_cast<float>(dv / dt);
    const float inBefore = key->GetInSlope();
    const float outBefore = key->GetOutSlope();
    const bool joined = (key->GetReserved() & kKeyJoined) != 0;
    if (in || joined)
        key->SetInSlope(slope);
    if (!in || joined)
        key->SetOutSlope(slope);
    return inBefore != key->GetInSlope() || outBefore != key->GetOutSlope();
}

int32_t AddKey(QorController& channel, double time, double value, bool insert, double timeStep, double valueStep) {
    double t = std::clamp(QorMath::SnapToStep(time, timeStep), -kTimeLimit, kTimeLimit);
    const double v = ClampToRange(QorMath::SnapToStep(value, valueStep), channel.GetMinimum(), channel.GetMaximum());
    const float keyTime = static_cast<float>(t);
    // The curve is read at the rounded time the key will really have, so an inserted key sits on
    // the curve there.
    t = keyTime;
    const int32_t index = channel.InsertKey(QorControllerKey(keyTime, insert ? channel.EvaluateClamped(t) : v));
    // When inserting, the given value is ignored. The slopes have to wait until the key is in the
    // channel, because its neighbours are found through its index.
    if (insert && index >= 0) {
        const float slope = SplineSlope(channel, index);
        channel.GetKey(index)->SetInSlope(slope);
        channel.GetKey(index)->SetOutSlope(slope);
    }
    return index;
}

bool ApplyTangents(QorController& channel, int32_t kind, int32_t key, int32_t tangents) {
    if (kind >= kKey && kind <= kOutTangent)
        return TangentsOfKey(channel, key, kind, tangents);
    if (kind != kChannel)
        return false;
    // Slopes read only times and values, so each key may change before the next is computed.
    bool changed = false;
    // The call stands before the || so that a change already found does not skip the remaining
    // keys. Passing kKey sets both sides of each key.
    for (int32_t i = 0; i < channel.GetKeyCount(); ++i)
        changed = TangentsOfKey(channel, i, kKey, tangents) || changed;
    return changed;
}

bool IsJoined(const QorController& channel, int32_t kind, int32_t key) {
    // A channel selection ignores the key index and lets its first key speak for it; an empty
    // channel is not joined.
    const QorControllerKey* k = channel.GetKey(kind == kChannel ? 0 : key);
    return k != nullptr && (k->GetReserved() & kKeyJoined) != 0;
}

bool DeleteSelection(QorController& channel, int32_t kind, int32_t key) {
    // A selected tangent handle stands for its key, so deleting it removes the whole key.
    if (kind >= kKey && kind <= kOutTangent) {
        if (channel.GetKey(key) == nullptr)
            return false;
        channel.RemoveKeyAt(key);
        return true;
    }
    if (kind != kChannel || channel.GetKeyCount() == 0)
        return false;
    channel.ClearKeys();
    return true;
}

std::unique_ptr<QorController> CopyKeys(const QorController& channel) {
    auto copy = std::make_unique<QorController>(QorString("temp"), QorController::kTypeDouble, 0, 0, nullptr, 0.0f,
                                                0.0f, 0.0f, 1.0f, 0.0, 1.0, 0.0);
    copy->CopyFrom(channel);
    return copy;
}

bool CanPaste(const QorController& channel, const QorController* clipboard, int32_t mode) {
    if (clipboard == nullptr || clipboard->GetKeyCount() < 2)
        return false;
    return mode != kPastePlain || channel.GetKeyCount() == 0;
}

bool PasteKeys(QorController& channel, const QorController& clipboard, int32_t mode) {
    if (!CanPaste(channel, &clipboard, mode))
        return false;
    // The offsets stay 0 for an empty channel, whatever the mode. Otherwise the joining keys are
    // matched in time and value: a clipboard from 0 to 4 put before a first key at 10 shifts by 6
    // and covers 6 to 10.
    double dt = 0.0;
    double dv = 0.0;
    const int32_t count = channel.GetKeyCount();
    if (count > 0 && mode == kPasteFront) {
        const QorControllerKey* to = channel.GetKey(0);
        const QorControllerKey* from = clipboard.GetKey(clipboard.GetKeyCount() - 1);
        dt = static_cast<double>(to->GetTime()) - from->GetTime();
        dv = to->GetValue() - from->GetValue();
    } else if (count > 0 && mode == kPasteBack) {
        const QorControllerKey* to = channel.GetKey(count - 1);
        const QorControllerKey* from = clipboard.GetKey(0);
        dt = static_cast<double>(to->GetTime()) - from->GetTime();
        dv = to->GetValue() - from->GetValue();
    }
    // Every shifted time is checked before the first insertion, so a refused paste leaves the
    // channel untouched.
    std::vector<float> times;
    for (int32_t i = 0; i < clipboard.GetKeyCount(); ++i) {
        const float time = static_cast<float>(clipboard.GetKey(i)->GetTime() + dt);
        if (std::fabs(time) > kTimeLimit)
            return false;
        times.push_back(time);
    }
    if (!TimesApart(times))
        return false;
    for (int32_t i = 0; i < clipboard.GetKeyCount(); ++i) {
        // Works on a copy, so the clipboard can be pasted again; the slopes and the joined flag
        // travel along unshifted.
        QorControllerKey key = *clipboard.GetKey(i);
        key.SetTime(times[static_cast<size_t>(i)]);
        key.SetValue(key.GetValue() + dv);
        channel.InsertKey(key);
    }
    return true;
}

bool FrameKeys(const std::vector<const QorController*>& channels, int32_t width, int32_t height, Framing& framing) {
    bool found = false;
    double tmin = 0.0;
    double tmax = 0.0;
    double vmin = 0.0;
    double vmax = 0.0;
    for (const QorController* channel : channels) {
        if (channel == nullptr)
            continue;
        for (int32_t i = 0; i < channel->GetKeyCount(); ++i) {
            const QorControllerKey* key = channel->GetKey(i);
            const double t = key->GetTime();
            const double v = key->GetValue();
            // The first key found sets all four bounds; starting from 0 would wrongly pull time 0
            // and value 0 into the frame.
            if (!found) {
                tmin = tmax = t;
                vmin = vmax = v;
                found = true;
            }
            tmin = std::min(tmin, t);
            tmax = std::max(tmax, t);
            vmin = std::min(vmin, v);
            vmax = std::max(vmax, v);
        }
    }
    if (!found)
        return false;
    framing.originTime = (tmax + tmin) / 2.0;
    // The scale is units per pixel, doubled so the keys take up half the view: times 0 to 10 over
    // 500 pixels give 0.04, a view 20 wide centred on 5.
    if (tmax - tmin > kSameKeyTime && width > 0)
        framing.scaleTime = (tmax - tmin) / width * 2.0;
    framing.originValue = (vmax + vmin) / 2.0;
    if (vmax - vmin > kSameKeyTime && height > 0)
        framing.scaleValue = (vmax - vmin) / height * 2.0;
    return true;
}

bool TimesApart(std::vector<float> times) {
    // Once sorted, only adjacent times need comparing. The vector is the function's own copy, so
    // MoveChannel and PasteKeys can go on indexing theirs by key.
    std::sort(times.begin(), times.end());
    for (size_t i = 1; i < times.size(); ++i) {
        if (static_cast<double>(times[i]) - static_cast<double>(times[i - 1]) < kSameKeyTime)
            return false;
    }
    return true;
}

} // namespace QorAnimationKeyEdit
