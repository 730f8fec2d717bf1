/*
 * Moves the points of a cloned surface by repeatable pseudo-random amounts. Each surface pass sets
 * the random index to zero, then calls DisplacePoint once per point in container order; that draws
 * from NextRandom, which limits the hash value from RawRandom and advances the index. Because the
 * index is shared state, a different point order or number of draws shifts the values all later
 * points receive. After the points have moved, the derived data of the clone is rebuilt. The four
 * numeric parameters are also animatable tracks bound to the fields by name.
 */
#include "modifiers/QorModifierNoise.h"

#include "command/QorScriptContext.h"
#include "core/QorController.h"
#include "modifiers/QorMeshFinish.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

namespace {

constexpr const char* kNoiseTypeExpected = "[normal, uniform] type expected.";

} // namespace

// The type gets no track, so only the four numbers can be animated. Each track name here must be
// spelled as in BindParameters, which looks the tracks up by it.
QorModifierNoise::QorModifierNoise(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                   int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName("Noise");
    QorAnimatable& table = GetAnimatable();
    table.Add(MakeTrack("Strength", 2341, 2346, &strength_, 0.0, 10000.0, 0.1));
    table.Add(MakeTrack("Center", 2342, 2347, &center_, 0.0, 1.0, 0.5));
    table.Add(MakeTrack("Minimum Threshold", 2343, 2348, &minimumThreshold_, 0.0, 1.0, 0.0));
    table.Add(MakeTrack("Maximum Threshold", 2344, 2349, &maximumThreshold_, 0.0, 1.0, 1.0));
}

QorModifier* QorModifierNoise::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierNoise(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierNoise::BindParameters() {
    QorAnimatable& table = GetAnimatable();
    table.BindVariable("Strength", &strength_);
    table.BindVariable("Center", &center_);
    table.BindVariable("Minimum Threshold", &minimumThreshold_);
    table.BindVariable("Maximum Threshold", &maximumThreshold_);
}

// The 44 bytes of kFieldsSize are an 8-byte header, 4 for the type and 4 × 8 for the doubles. A
// new field in Save must be added to that constant too.
int32_t QorModifierNoise::GetSaveSize(int flags) const {
    return GetModifierChunkSize() + kFieldsSize;
}

int QorModifierNoise::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kClassChunkTag, QorModifierNoise::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, type_);
    offset = QorChunk::WriteDouble(buffer, offset, strength_);
    offset = QorChunk::WriteDouble(buffer, offset, center_);
    offset = QorChunk::WriteDouble(buffer, offset, minimumThreshold_);
    return QorChunk::WriteDouble(buffer, offset, maximumThreshold_);
}

int QorModifierNoise::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(kClassChunkTag))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    int32_t type = 0;
    // Filled in the order Save writes: strength, center, minimum, maximum.
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    next = LoadModifierChunk(chunk, next);
    next = QorChunk::ReadInt32(chunk, next, type);
    for (double& value : values)
        next = QorChunk::ReadDouble(chunk, next, value);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // Members change only after every read has succeeded, so a short chunk does not leave half of
    // them new. The type is not checked; a value other than 0 or 1 makes DisplacePoint return its
    // input.
    type_ = type;
    strength_ = values[0];
    center_ = values[1];
    minimumThreshold_ = values[2];
    maximumThreshold_ = values[3];
    // Ties the named tracks to this object's fields again now that the base chunk and the values
    // are in.
    BindParameters();
    return header.end;
}

void QorModifierNoise::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    const auto* same = dynamic_cast<const QorModifierNoise*>(&other);
    if (same == nullptr)
        return;
    type_ = same->type_;
    strength_ = same->strength_;
    center_ = same->center_;
    minimumThreshold_ = same->minimumThreshold_;
    maximumThreshold_ = same->maximumThreshold_;
    // Copied for completeness of state only: both surface methods set the index back to 0 before
    // drawing.
    randomIndex_ = same->randomIndex_;
}

QorModifier* QorModifierNoise::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierNoise(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// Handles one option per call: 1 when it was taken, 0 when none of the words match, -1 or
// SetError's result on bad input. In test mode the argument is still read and checked, but nothing
// is stored.
int QorModifierNoise::SetParameterFromScript(QorScriptContext& context) {
    const bool store = !context.IsTestMode();
    if (context.MatchOption("type")) {
        QorString text;
        if (!context.GetString(text, kNoiseTypeExpected))
            return -1;
        text.MakeLower();
        // Both valid types are zero or more, so -1 can mark an unknown word.
        int32_t type = -1;
        if (text == QorString("normal"))
            type = kTypeNormal;
        else if (text == QorString("uniform"))
            type = kTypeUniform;
        if (type < 0)
            return context.SetError(kNoiseTypeExpected);
        if (store)
            context.Store(type_, type);
        return 1;
    }
    // The two arrays run in parallel: words[i] names the option that sets *fields[i].
    double* fields[] = {&strength_, &center_, &minimumThreshold_, &maximumThreshold_};
    const char* words[] = {"strength", "center", "min", "max"};
    for (int i = 0; i < 4; ++i) {
        if (!context.MatchOption(words[i]))
            continue;
        double value = 0.0;
        if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        if (store)
            context.Store(*fields[i], value);
        return 1;
    }
    return 0;
}

double QorModifierNoise::RawRandom(int32_t index) {
    // 32-bit two's complement with wrap-around, done in unsigned arithmetic.
    uint32_t h = static_cast<uint32_t>(index) * 1576372583u + 164371u;
    // The absolute value of the signed word; the lowest word stays as it is.
    if (static_cast<int32_t>(h) < 0)
        h = 0u - h;
    const uint32_t x = h ^ (h << 13);
    // The mask keeps 31 bits, so k runs from 0 to 2147483647. Dividing by 2^30 and subtracting
    // from 1 maps k = 0 to 1, k = 536870912 to 0.5 and the largest k to just above -1.
    const uint32_t k = (x * (x * x * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
    return 1.0 - static_cast<double>(k) / 1073741824.0;
}

// With the default limits 0 and 1, a raw -0.4 becomes 0. If the minimum exceeds the maximum the
// second test wins: with 0.8 and 0.3, every draw comes out as 0.3.
double QorModifierNoise::NextRandom() {
    double r = RawRandom(randomIndex_);
    if (r < minimumThreshold_)
        r = minimumThreshold_;
    if (r > maximumThreshold_)
        r = maximumThreshold_;
    // Added as unsigned because signed overflow is undefined; after 2147483647 the index goes on
    // at the lowest negative value.
    randomIndex_ = static_cast<int32_t>(static_cast<uint32_t>(randomIndex_) + 1u);
    return r;
}

QorVector QorModifierNoise::DisplacePoint(const QorVector& point, const QorVector& normal) {
    QorVector moved = point;
    if (type_ == kTypeNormal) {
        // The center is the draw that causes no movement. With center 0.5 and strength 0.1, a draw
        // of 0.8 moves the point 0.03 along a unit normal and a draw of 0.2 moves it 0.03 against
        // it.
        const double d = (NextRandom() - center_) * strength_;
        moved.x += normal.x * d;
        moved.y += normal.y * d;
        moved.z += normal.z * d;
    } else if (type_ == kTypeUniform) {
        // Three separate statements fix the order of the draws as x, y, z. The offset is measured
        // from a constant 0.5 here, so the center parameter has no effect in this mode.
        const double r1 = NextRandom();
        const double r2 = NextRandom();
        const double r3 = NextRandom();
        moved.x += (r1 - 0.5) * strength_;
        moved.y += (r2 - 0.5) * strength_;
        moved.z += (r3 - 0.5) * strength_;
    }
    return moved;
}

QorSurface* QorModifierNoise::ModifySurfacePolygonal(const QorSurfacePolygonal& surface) {
    LogSurfaceEvent("QorModifierNoise", "ModifySurfacePolygonal", surface);
    // Without this reset a second pass over the same surface would continue the sequence and give
    // another shape.
    randomIndex_ = 0;
    QorSurfacePolygonal* copy = surface.Clone();
    // Displacement uses the normals the clone came with, as they are rebuilt only after the loop.
    // Vertices at the same place take different draws and can drift apart, which is why the
    // settling step has to follow.
    for (QorPolyVertex& vertex : copy->GetVertices())
        vertex.position = DisplacePoint(vertex.position, vertex.normal);
    QorMeshFinish::SettleMovedVertices(*copy);
    QorMeshFinish::RebuildVolume(*copy, surface);
    return copy;
}

QorSurface* QorModifierNoise::ModifySurfaceNURBS(const QorSurfaceNURBS& surface) {
    LogSurfaceEvent("QorModifierNoise", "ModifySurfaceNURBS", surface);
    randomIndex_ = 0;
    QorSurfaceNURBS* copy = surface.Clone();
    const QorVector none(0.0, 0.0, 0.0, 0.0);
    for (QorControlPoint& point : copy->GetControlPoints()) {
        const QorVector moved = DisplacePoint(point.GetPosition(), none);
        // Only the coordinates are written back, so the control point's remaining data stays as
        // cloned.
        point.x = moved.x;
        point.y = moved.y;
        point.z = moved.z;
    }
    const int32_t steps = copy->GetDisplaySteps();
    for (int i = 0; i < copy->GetPatchCount(); ++i) {
        QorNURBSPatch* patch = copy->GetPatch(i);
        // The patches still hold the mesh of the unmoved control points, so each is tessellated
        // again, after its knots in both directions are built.
        patch->BuildKnotsU();
        patch->BuildKnotsV();
        patch->Tessellate(steps);
    }
    QorMeshFinish::RebuildVolume(*copy, surface);
    return copy;
}
