/*
 * Keeps a light's settings in one Fields block that key tracks write into, and turns them into a
 * view matrix, a bounding box and a saved chunk. The constructor fills the resource's parameter
 * table from a fixed list of rows, and BindTracks ties each row's name to the address of one
 * field, so applying a time changes the values the other methods read. A copy or a load may bring
 * in other tracks, so both end by binding again. The embedded light effects hold tracks and fields
 * of their own, and keying, copying, saving and loading are passed on to them as well.
 */
#include "scene/QorLight.h"

#include "core/QorChunkValues.h"
#include "core/QorChunkTags.h"
#include "core/QorController.h"
#include "core/QorTrackRow.h"
#include "core/QorMath.h"
#include "core/QorResourceManager.h"
#include "scene/QorCamera.h"
#include "scene/QorWorldNode.h"

#include <cmath>

namespace {

namespace LightTable {

using namespace QorTrackColumns;

// The order, names, types, control ids and ranges are those that saved scenes and the light
// pages know; 0 is no control.
const QorTrackRow kTracks[QorLight::kTrackCount] = {
    {"Color.Red", kFloat, 0, 0, 0, 1, 1, kC, 0, 0},
    {"Color.Green", kFloat, 0, 0, 0, 1, 1, 0, kC, 0},
    {"Color.Blue", kFloat, 0, 0, 0, 1, 1, 0, 0, kC},
    {"Max Range", kDouble, 1613, 1619, 0, 10000, 100, 0, 0, 0},
    {"Enabled", kBool, 1316, 0, 0, 1, 1, 0, 0, 0},
    {"Allow Overexposure", kBool, 2543, 0, 0, 1, 1, 0, 0, 0},
    {"Shadows", kBool, 1615, 0, 0, 1, 1, 0, 0, 0},
    {"Intensity", kDouble, 1612, 1618, 0, 100000, 1, 0, 0, 0},
    {"Fade Distance", kDouble, 2394, 2393, 0, 100000, 1, 0, 0, 0},
    {"Fade Distance Model", kBool, 2395, 0, 0, 1, 0, 0, 0, 0},
    {"Cone Angle", kDouble, 1620, 1622, 0, 180, 30, 0, 0, 0},
    {"Penumbra Angle", kDouble, 1621, 1623, 0, 180, 45, 0, 0, 0},
    {"Projection Aspect Ratio", kDouble, 2500, 2499, 0.1, 10, 1, 0, 0, 0},
    {"Projection Roll", kDouble, 1634, 1625, -3600, 3600, 0, 0, 0, 0},
    {"Size", kDouble, 1005, 1610, 0, 100, 0, 0, 0, 0},
    {"GI Enable Global", kBool, 1397, 0, 0, 1, 1, 0, 0, 0},
    {"GI Enable Caustics", kBool, 1396, 0, 0, 1, 1, 0, 0, 0},
    {"GI Global Samples", kInt, 1006, 1608, 0, 100000000, 100000, 0, 0, 0},
    {"GI Caustics Samples", kInt, 1007, 1609, 0, 100000000, 100000, 0, 0, 0},
    {"Sky Samples", kInt, 2539, 2540, 0, 1024, 64, 0, 0, 0},
    {"Sky Caustics", kBool, 2586, 0, 0, 1, 0, 0, 0, 0},
};

} // namespace LightTable

} // namespace

// The tracks have to be in the table before BindTracks runs, since it looks them up by name. The
// seventh value of each row agrees with the default of its member in Fields, such as 30 for "Cone
// Angle" and coneAngle, so a change to one belongs in the other too.
QorLight::QorLight(QorWorldLookup* world, int32_t ownerNodeId)
    : QorResource(kLight, kResourceName, world, ownerNodeId, nullptr) {
    for (const QorTrackRow& row : LightTable::kTracks) {
        GetParameterTable().Add(QorMakeTrack(row));
    }
    BindTracks();
}

QorLight::~QorLight() = default;

QorVector QorLight::GetDefaultUpVector() {
    return QorVector(0.0, 1.0, 0.0, 0.0);
}

QorResource* QorLight::Create(QorWorldLookup* world) {
    return new QorLight(world, -1);
}

// Until this has run, the manager has no factory from here for the light's kind, so it belongs
// before the reading of a scene that holds lights.
bool QorLight::RegisterKind() {
    return QorResourceManager::RegisterKind(kLight, &QorLight::Create);
}

// Pairs row i of kTracks with entry i of the array: row 3, "Max Range", drives maxRange. The array
// must therefore follow the row order exactly, and each member's type must suit the row's: float
// for kFloat, double for kDouble, uint8_t for kBool, int32_t for kInt. A new track needs its row,
// its entry here and a higher kTrackCount together. The pointers lead into this object's own
// fields_, so assigning a whole Fields value to it leaves them valid.
void QorLight::BindTracks() {
    Fields& f = fields_;
    const QorControllerVariable fields[kTrackCount] = {&f.color.r,
                                                       &f.color.g,
                                                       &f.color.b,
                                                       &f.maxRange,
                                                       &f.enabled,
                                                       &f.allowOverexposure,
                                                       &f.shadows,
                                                       &f.intensity,
                                                       &f.fadeDistance,
                                                       &f.fadeDistanceModel,
                                                       &f.coneAngle,
                                                       &f.penumbraAngle,
                                                       &f.projectionAspectRatio,
                                                       &f.projectionRoll,
                                                       &f.size,
                                                       &f.giGlobal,
                                                       &f.giCaustics,
                                                       &f.giGlobalSamples,
                                                       &f.giCausticsSamples,
                                                       &f.skySamples,
                                                       &f.skyCaustics};
    for (int i = 0; i < kTrackCount; ++i)
        GetParameterTable().BindVariable(LightTable::kTracks[i].name, fields[i]);
}

// The roll comes from fields_ and so follows its track, while the up vector has no track.
// lastDirection_ is shared with GetBoundingBox, so the view and the box fall back on the same
// direction when the target lies on the eye.
QorMatrix QorLight::GetViewMatrix(const QorWorldNode* node) const {
    const QorNodeAim aim = node != nullptr ? QorNodeAim::Of(*node, lastDirection_) : QorNodeAim();
    return aim.LookAt(projectionUp_, fields_.projectionRoll);
}

void QorLight::CopyFrom(const QorResource& other) {
    if (&other == this)
        return;
    QorResource::CopyFrom(other);
    // A resource that is not a light hands over only the base part, and the fields and effects
    // here stay as they are.
    if (const auto* light = dynamic_cast<const QorLight*>(&other)) {
        fields_ = light->fields_;
        effects_.CopyFrom(light->effects_);
    }
    // A table of another length is replaced by clones that drive the other light's fields.
    BindTracks();
}

// The constructor's default tracks and values are overwritten at once by CopyFrom. The projection
// up vector is not among what CopyFrom takes, so the new light starts with (0, 1, 0, 0).
QorResource* QorLight::Clone(int32_t ownerNodeId) const {
    auto* copy = new QorLight(GetWorld(), ownerNodeId);
    copy->CopyFrom(*this);
    return copy;
}

bool QorLight::HasKeyAt(double time) const {
    return QorResource::HasKeyAt(time) || effects_.HasKeyAt(time);
}

// The two sets of tracks write to separate blocks, the light's fields_ and the fields inside
// effects_, so both must be applied for the light to be complete at this time.
void QorLight::ApplyAtTime(double time) {
    QorResource::ApplyAtTime(time);
    effects_.ApplyAtTime(time);
}

QorBoundingBox QorLight::GetBoundingBox(const QorMatrix& matrix) const {
    QorBoundingBox box;
    const QorWorldNode* node = GetNode();
    // Without a node there is no position or aim, so the box goes back with no point added.
    if (node == nullptr)
        return box;
    const QorNodeAim aim = QorNodeAim::Of(*node, lastDirection_);
    // The points are in world space; the matrix maps the node's own space.
    const QorMatrix toBox = QorMatrix::Multiply(matrix, node->GetInverseWorldMatrix());
    // Takes a world point into the owner's space and from there through the caller's matrix. If
    // that matrix is M × W, with W the node's world matrix, toBox is M × W × W⁻¹ = M, and the
    // world points are mapped by M alone.
    auto add = [&](const QorVector& point) { box.AddPoint(QorMatrix::Transform(toBox, point)); };

    add(aim.eye);
    const int32_t type = fields_.type;
    // Ambient, point and object lights have no use for a target here, so their box holds the eye
    // alone.
    if (type == kTypeDirectional || type == kTypeSpot || type == kTypeSky)
        add(aim.target);
    if (type != kTypeSpot)
        return box;

    // A frame across the aim; (0, 1, 0.01) stands in for the up direction when the aim runs along Y.
    const QorVector& h = aim.direction;
    QorVector up(0.0, 1.0, 0.0, 0.0);
    // Near the Y axis the cross product of up and aim shrinks toward zero length and could not be
    // normalized into a usable direction. With the aim at (0, 1, 0), the tilted up gives across =
    // (-1, 0, 0) and upward = (0, 0, 1).
    if (std::fabs(QorVector::Dot(h, up)) > 0.9999999)
        up = QorVector(0.0, 1.0, 0.01, 0.0).Normalized();
    // The order of the factors sets the handedness: an aim along +Z gives across = (1, 0, 0) and
    // upward = (0, 1, 0).
    const QorVector across = QorVector::Cross(up, h).Normalized();
    const QorVector upward = QorVector::Cross(h, across).Normalized();

    // The sign is turned, so a positive roll moves the marker toward minus across: 90 degrees
    // becomes -π/2, whose sine is -1. A roll that is not finite counts as 0, because its sine and
    // cosine would put NaN into every outline point.
    const double roll = std::isfinite(fields_.projectionRoll) ? -QorMath::DegToRad(fields_.projectionRoll) : 0.0;
    // The penumbra angle is the full opening, hence the half angle. At distance 10 with 90 degrees
    // the radius is 10 · tan(45°) = 10, and the marker below lies 15 from the target.
    const double radius = aim.distance * QorNodeAim::HalfAngleTangent(fields_.penumbraAngle);
    // Angle 0 points along upward and π/2 along across.
    auto around = [&](double angle, double length) {
        const QorVector offset =
            QorVector::Add(QorVector::Scale(across, std::sin(angle)), QorVector::Scale(upward, std::cos(angle)));
        return QorVector::Add(aim.target, QorVector::Scale(offset, length));
    };
    add(around(roll, 1.5 * radius));
    // Steps of π/16 over 32 points make one full turn. The first point lies in the marker's
    // direction, at two thirds of its distance from the target.
    for (int k = 0; k < kOutlinePoints; ++k)
        add(around(roll + k * QorMath::kPi / 16.0, radius));
    return box;
}

// The two constants must match what Save writes around the effects: 52 bytes are 4 for the type,
// 16 for the colour, 8 for the range, 3 flags, 4 for the decay, 16 for intensity and fade distance
// and 1 for its model. A field added to Save has to be added to one of them, or the length in the
// header no longer fits the chunk.
int32_t QorLight::GetSaveSize(int flags) const {
    return QorResource::GetSaveSize(flags) + effects_.GetSaveSize(flags) + QorChunk::kHeaderSize +
           kFieldsBeforeEffectsSize + kFieldsAfterEffectsSize;
}

int QorLight::Save(uint8_t* buffer, int offset) const {
    // The qualified call keeps the length that of this chunk alone, even if a derived class
    // overrides GetSaveSize with a larger one.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_LIGHT_RESOURCE, QorLight::GetSaveSize(0));
    offset = QorResource::Save(buffer, offset);
    const Fields& f = fields_;
    offset = QorChunk::WriteInt32(buffer, offset, f.type);
    for (float component : {f.color.r, f.color.g, f.color.b, f.color.a})
        offset = QorChunk::WriteFloat(buffer, offset, component);
    offset = QorChunk::WriteDouble(buffer, offset, f.maxRange);
    offset = QorChunk::WriteUInt8(buffer, offset, f.enabled);
    offset = QorChunk::WriteUInt8(buffer, offset, f.allowOverexposure);
    offset = QorChunk::WriteUInt8(buffer, offset, f.shadows);
    offset = QorChunk::WriteInt32(buffer, offset, f.decay);
    offset = QorChunk::WriteDouble(buffer, offset, f.intensity);
    offset = QorChunk::WriteDouble(buffer, offset, f.fadeDistance);
    offset = QorChunk::WriteUInt8(buffer, offset, f.fadeDistanceModel);
    // The effects chunk sits between two runs of fields, and Load steps over it at the same place.
    offset = effects_.Save(buffer, offset);
    offset = QorChunk::WriteDouble(buffer, offset, f.coneAngle);
    offset = QorChunk::WriteDouble(buffer, offset, f.penumbraAngle);
    offset = QorChunk::WriteInt32(buffer, offset, f.projectedTextureId);
    offset = QorChunk::WriteDouble(buffer, offset, f.projectionAspectRatio);
    offset = QorChunk::WriteDouble(buffer, offset, f.projectionRoll);
    offset = QorChunk::WriteDouble(buffer, offset, f.size);
    offset = QorChunk::WriteInt32(buffer, offset, f.minSamples);
    offset = QorChunk::WriteInt32(buffer, offset, f.maxSamples);
    // An int used as a switch, stored in one byte: any value but 0 is written as 1.
    offset = QorChunk::WriteUInt8(buffer, offset, f.jitteredSamples != 0 ? 1 : 0);
    offset = QorChunk::WriteInt32(buffer, offset, f.emittingObjectId);
    offset = QorChunk::WriteDouble(buffer, offset, f.objectJitter);
    offset = QorChunk::WriteUInt8(buffer, offset, f.vertexColors);
    offset = QorChunk::WriteUInt8(buffer, offset, f.giGlobal);
    offset = QorChunk::WriteUInt8(buffer, offset, f.giCaustics);
    offset = QorChunk::WriteInt32(buffer, offset, f.giGlobalSamples);
    offset = QorChunk::WriteInt32(buffer, offset, f.giCausticsSamples);
    offset = QorChunk::WriteInt32(buffer, offset, f.skySamples);
    offset = QorChunk::WriteInt32(buffer, offset, f.skyUp);
    offset = QorChunk::WriteInt32(buffer, offset, f.skyModel);
    offset = QorChunk::WriteUInt8(buffer, offset, f.skyCaustics);
    offset = QorChunk::WriteVector(buffer, offset, f.spare0);
    return QorChunk::WriteVector(buffer, offset, f.spare1);
}

int QorLight::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int start = 0;
    // When Open declines, start already holds the result to return: the offset past a chunk that
    // is skipped, or the failure code.
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_LIGHT_RESOURCE, header, chunk, start))
        return start;

    // The fields are read first, and the resource and effects chunks are tried on scratch
    // objects, so that a damaged chunk changes nothing.
    QorChunkHeader resource;
    // Only the nested header is needed here: its end tells where the light's own fields begin,
    // without loading the resource yet.
    if (QorChunk::ReadHeader(chunk, start, resource) < 0)
        return QOR_LOAD_FAILED;
    Fields f;
    // Reads in the order Save writes. The chain relies on a failed read leaving a negative offset
    // that the following reads hand on, so one check can cover a whole run.
    int next = QorChunk::ReadInt32(chunk, resource.end, f.type);
    next = QorChunk::ReadFiniteColor(chunk, next, f.color);
    next = QorChunk::ReadFiniteDouble(chunk, next, f.maxRange);
    next = QorChunk::ReadUInt8(chunk, next, f.enabled);
    next = QorChunk::ReadUInt8(chunk, next, f.allowOverexposure);
    next = QorChunk::ReadUInt8(chunk, next, f.shadows);
    next = QorChunk::ReadInt32(chunk, next, f.decay);
    next = QorChunk::ReadFiniteDouble(chunk, next, f.intensity);
    next = QorChunk::ReadFiniteDouble(chunk, next, f.fadeDistance);
    next = QorChunk::ReadUInt8(chunk, next, f.fadeDistanceModel);
    // Checked here and not only at the end, because the offset is about to be used as the start of
    // a nested chunk.
    if (next < 0)
        return QOR_LOAD_FAILED;
    // Kept because next moves on, while the effects are loaded a second time from this place once
    // everything else has been read.
    const int effectsStart = next;
    {
        QorLightFX scratch;
        // Besides trying the chunk, this yields the offset of the cone angle behind it, or a
        // negative value that the check after the last field catches.
        next = scratch.Load(chunk, effectsStart);
    }
    next = QorChunk::ReadFiniteDouble(chunk, next, f.coneAngle);
    next = QorChunk::ReadFiniteDouble(chunk, next, f.penumbraAngle);
    next = QorChunk::ReadInt32(chunk, next, f.projectedTextureId);
    next = QorChunk::ReadFiniteDouble(chunk, next, f.projectionAspectRatio);
    next = QorChunk::ReadFiniteDouble(chunk, next, f.projectionRoll);
    next = QorChunk::ReadFiniteDouble(chunk, next, f.size);
    next = QorChunk::ReadInt32(chunk, next, f.minSamples);
    next = QorChunk::ReadInt32(chunk, next, f.maxSamples);
    // The member is an int32_t but the chunk holds one byte, so the value passes through a local
    // of the stored width.
    uint8_t jittered = 0;
    next = QorChunk::ReadUInt8(chunk, next, jittered);
    f.jitteredSamples = jittered;
    next = QorChunk::ReadInt32(chunk, next, f.emittingObjectId);
    next = QorChunk::ReadFiniteDouble(chunk, next, f.objectJitter);
    next = QorChunk::ReadUInt8(chunk, next, f.vertexColors);
    next = QorChunk::ReadUInt8(chunk, next, f.giGlobal);
    next = QorChunk::ReadUInt8(chunk, next, f.giCaustics);
    next = QorChunk::ReadInt32(chunk, next, f.giGlobalSamples);
    next = QorChunk::ReadInt32(chunk, next, f.giCausticsSamples);
    next = QorChunk::ReadInt32(chunk, next, f.skySamples);
    next = QorChunk::ReadInt32(chunk, next, f.skyUp);
    next = QorChunk::ReadInt32(chunk, next, f.skyModel);
    next = QorChunk::ReadUInt8(chunk, next, f.skyCaustics);
    next = QorChunk::ReadFiniteVector(chunk, next, f.spare0);
    next = QorChunk::ReadFiniteVector(chunk, next, f.spare1);
    if (next < 0)
        return QOR_LOAD_FAILED;
    {
        QorResource scratch;
        if (scratch.Load(chunk, start) < 0)
            return QOR_LOAD_FAILED;
    }
    // Repeats on the real objects the two loads that have just passed on scratch ones. Nothing of
    // this light is touched before this line, and fields_ is replaced only after both succeed.
    if (QorResource::Load(chunk, start) < 0 || effects_.Load(chunk, effectsStart) < 0)
        return QOR_LOAD_FAILED;
    fields_ = f;
    // The table now holds the tracks that were read, and they must be tied to this light's fields
    // before a time is applied.
    BindTracks();
    return header.end;
}
