#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class QorController;

// The animation editor's key edits without a window: snapping steps, the slope rules, moving a key
// or a whole channel by pointer movement, aiming a tangent handle, adding a key, the tangent kinds,
// deleting, copying and pasting keys, and framing key ranges. Undo records and bus messages are the
// caller's: every function here only changes the channel it is given.
namespace QorAnimationKeyEdit {

// The time range keys may take.
inline constexpr double kTimeLimit = 1000000.0;
// How far a dragged key stays inside its neighbours.
inline constexpr double kNeighbourMargin = 0.0001;
// The step of snapping mode "none", and the smallest grid step "setupgrid" keeps.
inline constexpr double kFineStep = 0.0001;
// Keys closer than this in time are one key, which a scene file refuses.
inline constexpr double kSameKeyTime = 1e-7;
// A slope divides by a time difference only above this.
inline constexpr double kSmallestSpan = 1e-14;
// A tangent handle never points exactly up or down.
inline constexpr double kSteepest = 1e-7;
// The key's joined-tangents flag.
inline constexpr uint32_t kKeyJoined = 8;

// Snapping modes.
enum Snapping : int32_t { kSnapNone = 0, kSnapGrid = 1, kSnapSubGrid = 2 };
// Selection kinds, as the curve view numbers them.
enum Kind : int32_t { kNone = 0, kKey = 1, kInTangent = 2, kOutTangent = 3, kChannel = 4 };
enum Tangents : int32_t { kBreak, kUnify, kSpline, kLinear, kFlat };
enum Paste : int32_t { kPastePlain, kPasteFront, kPasteBack };

// The step of a snapping mode; a sub-grid count below 1 snaps with the "none" step.
double SnapStep(int32_t mode, double gridStep, int32_t subdivisions);

// The slope through a key's neighbours (or towards the one it has); 0 without either.
float SplineSlope(const QorController& channel, int32_t key);
// The slope towards the next key (out) or from the previous one (in); 0 without it.
float LinearSlope(const QorController& channel, int32_t key, bool out);

// Pointer movement not yet applied because of snapping.
struct Accumulator {
    double time = 0.0;
    double value = 0.0;
};

// Moves a key by (dt, dv) of pointer movement, snapped to the steps, keeping it 0.0001 inside its
// neighbours (after rounding to single precision) and within the channel's range. Returns whether
// the whole part of its time changed; moved tells whether anything changed at all.
bool MoveKey(QorController& channel, int32_t key, double dt, double dv, double timeStep, double valueStep,
             Accumulator& pending, bool& moved);
// Moves every key of the channel as one, the first key snapped; the keys stay within ±1 000 000 in
// time and the channel's range in value. A time step that single precision would turn into two keys
// closer than 1e-7 is not made. Returns whether a key's whole time part changed.
bool MoveChannel(QorController& channel, double dt, double dv, double timeStep, double valueStep, Accumulator& pending,
                 bool& moved);
// Aims the key's in or out handle at (time, value); a joined key takes the slope on both sides.
// Returns whether a slope changed.
bool AimTangent(QorController& channel, int32_t key, bool in, double time, double value);

// The key a right click adds: snapped, within ±1 000 000 in time and the channel's range in value;
// on the curve with spline slopes when inserting, else at the value with flat slopes. Returns its
// index (an existing key at that time takes the new data), or -1.
int32_t AddKey(QorController& channel, double time, double value, bool insert, double timeStep, double valueStep);

// The tangent kind on the selection (kinds 1 to 4). Returns whether anything changed.
bool ApplyTangents(QorController& channel, int32_t kind, int32_t key, int32_t tangents);
// Whether the selection's key (or, for a channel, its first key) is joined.
bool IsJoined(const QorController& channel, int32_t kind, int32_t key);
// Removes the key (kinds 1 to 3) or every key (kind 4). Returns whether a key went.
bool DeleteSelection(QorController& channel, int32_t kind, int32_t key);
// The clipboard: a "temp" channel holding copies of every key.
std::unique_ptr<QorController> CopyKeys(const QorController& channel);
// Whether a paste of this mode may go on: a plain paste only into a channel without keys, and a
// clipboard of at least two keys.
bool CanPaste(const QorController& channel, const QorController* clipboard, int32_t mode);
// Pastes the clipboard, shifted so that it ends on the channel's first key (front) or starts on its
// last key (back); unshifted into an empty channel. Nothing when the shifted times would bring two
// keys within 1e-7 of each other or leave ±1 000 000. Returns whether anything was pasted.
bool PasteKeys(QorController& channel, const QorController& clipboard, int32_t mode);

// The view mapping that fills the middle half of a w × h view with the keys' ranges.
struct Framing {
    double originTime = 0.0;
    double scaleTime = 0.0;
    double originValue = 0.0;
    double scaleValue = 0.0;
};
// False when none of the channels holds a key; a single time or value keeps the scale given.
bool FrameKeys(const std::vector<const QorController*>& channels, int32_t width, int32_t height, Framing& framing);

// Whether the single-precision times keep every two keys at least 1e-7 apart.
bool TimesApart(std::vector<float> times);

} // namespace QorAnimationKeyEdit
