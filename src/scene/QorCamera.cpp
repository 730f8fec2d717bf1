/*
 * Works out where a camera node looks, turns that into a view matrix and a bounding box, and
 * stores the camera's optics. QorNodeAim::Of reads the eye from the node and the target from its
 * first child; GetViewMatrix and GetBoundingBox both start from that aim and share lastDirection_
 * as the fallback when the two points coincide. The optics sit in one Fields struct, and the
 * parameter tracks drive it through raw pointers. Whatever may replace the track table, a copy or
 * a load, must therefore end with BindTracks. Save and Load walk the fields in the same order.
 */
#include "scene/QorCamera.h"

#include "core/QorChunkValues.h"
#include "core/QorChunkTags.h"
#include "core/QorController.h"
#include "core/QorMath.h"
#include "core/QorResourceManager.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <cmath>

// --- QorNodeAim ------------------------------------------------------------------------------------

QorNodeAim QorNodeAim::Of(const QorWorldNode& node, QorVector& lastDirection) {
    QorNodeAim aim;
    aim.eye = node.GetWorldPosition();
    aim.eye.w = 1.0;
    const QorWorldNode* targetNode = node.GetChild(0);
    // Without a target the aim keeps its initial +Z direction and distance 1, and lastDirection is
    // left untouched. An eye at (2, 0, 0) gives the target (2, 0, 1).
    if (targetNode == nullptr) {
        aim.target = QorVector::Add(aim.eye, aim.direction);
        return aim;
    }
    aim.target = targetNode->GetWorldPosition();
    aim.target.w = 1.0;
    const QorVector toTarget = QorVector::Subtract(aim.target, aim.eye);
    const double distance = toTarget.Length();
    // The finite test also turns away a target at infinity or NaN, which the division below would
    // spread into the direction. A target 5 units along X gives distance 5 and direction (1, 0,
    // 0), which is remembered for later calls.
    if (std::isfinite(distance) && distance >= kMinDistance) {
        aim.direction = QorVector::Divide(toTarget, distance);
        aim.direction.w = 0.0;
        aim.distance = distance;
        lastDirection = aim.direction;
    } else {
        aim.direction = lastDirection;
        aim.distance = 0.0;
        // The target is overwritten as well, so a target position that is not finite does not
        // reach the caller.
        aim.target = aim.eye;
    }
    return aim;
}

QorMatrix QorNodeAim::LookAt(const QorVector& up, double rollDegrees) const {
    // The up vector comes from tracks and setters at any length, so (0, 10, 0) is accepted and
    // becomes (0, 1, 0). The length is tested first because dividing by zero would give NaN.
    QorVector unitUp(up.x, up.y, up.z, 0.0);
    const double length = unitUp.Length();
    if (std::isfinite(length) && length > 0.0)
        unitUp = QorVector::Divide(unitUp, length);
    else
        unitUp = QorVector(0.0, 1.0, 0.0, 0.0);
    // Through a point one unit ahead, so that a target on the eye still gives a direction.
    return MatrixLookAt(eye, QorVector::Add(eye, direction), unitUp, std::isfinite(rollDegrees) ? rollDegrees : 0.0);
}

double QorNodeAim::HalfAngleTangent(double degrees) {
    // Tested before the clamp because std::clamp hands NaN back unchanged. An infinite angle also
    // gives 0 here, not the upper limit.
    if (!std::isfinite(degrees))
        return 0.0;
    // 60 degrees gives tan 30, about 0.577; 180 is cut to 179 and gives about 114.6; -10 is raised
    // to 0 and gives 0.
    return std::tan(QorMath::DegToRad(std::clamp(degrees, 0.0, kMaxBoxAngle)) / 2.0);
}

// --- QorCamera ------------------------------------------------------------------------------------

namespace {

// One row describes one track. The name is also the key by which BindTracks finds the track, and
// the default values repeat the initial values in Fields, so a change to one belongs in the other
// too.
struct CameraTrackRow {
    const char* name;
    int32_t editId;
    int32_t spinnerId;
    double minimum;
    double maximum;
    double defaultValue;
    float red, green, blue;
};

// The order, names, control ids and ranges are those that saved scenes and the camera page know.
const CameraTrackRow kCameraTracks[QorCamera::kTrackCount] = {
    {"FOV Horizontal", 1630, 1628, 0, 180, 60, 0, 0, 0}, {"FOV Vertical", 1631, 1629, 0, 180, 45, 0, 0, 0},
    {"Near Plane", 1632, 1626, 0, 10000, 0.1, 0, 0, 0},  {"Far Plane", 1633, 1627, 0, 10000, 100, 0, 0, 0},
    {"Roll", 1634, 1625, -3600, 3600, 0, 0, 0, 0},       {"Up.X", 0, 0, -10000, 10000, 0, 1, 0, 0},
    {"Up.Y", 0, 0, -10000, 10000, 1, 0, 1, 0},           {"Up.Z", 0, 0, -10000, 10000, 0, 0, 0, 1},
    {"Focus Distance", 2438, 2444, 0, 1000, 1, 0, 0, 0}, {"Lens Distance", 2439, 2445, 0, 1000, 1, 0, 0, 0},
    {"Aperture", 2440, 2437, 0, 10000, 10, 0, 0, 0},     {"Thickness", 2441, 1786, 0, 10000, 10, 0, 0, 0},
    {"Exposition", 1635, 1624, 0, 100, 0.5, 0, 0, 0},
};

} // namespace

// The tracks are created without a variable and tied to the fields in a single step by BindTracks
// once all of them are in the table.
QorCamera::QorCamera(QorWorldLookup* world, int32_t ownerNodeId, const QorVector& up)
    : QorResource(kCamera, kResourceName, world, ownerNodeId, nullptr) {
    fields_.up = up;
    for (const CameraTrackRow& row : kCameraTracks) {
        GetParameterTable().Add(new QorController(row.name, QorController::kTypeDouble, row.editId, row.spinnerId,
                                                  nullptr, row.red, row.green, row.blue, 1.0f, row.minimum, row.maximum,
                                                  row.defaultValue));
    }
    BindTracks();
}

QorCamera::~QorCamera() = default;

QorVector QorCamera::GetDefaultUpVector() {
    return QorVector(0.0, 1.0, 0.0, 0.0);
}

QorResource* QorCamera::Create(QorWorldLookup* world) {
    return new QorCamera(world, -1, GetDefaultUpVector());
}

bool QorCamera::RegisterKind() {
    return QorResourceManager::RegisterKind(kCamera, &QorCamera::Create);
}

// Entry i of the array pairs with row i of kCameraTracks, so the two orders must change together
// or a track drives the wrong field. The addresses point into this object; assigning a whole
// Fields value to fields_ keeps them valid.
void QorCamera::BindTracks() {
    double* const fields[kTrackCount] = {
        &fields_.fovHorizontal, &fields_.fovVertical, &fields_.nearPlane, &fields_.farPlane,      &fields_.roll,
        &fields_.up.x,          &fields_.up.y,        &fields_.up.z,      &fields_.focusDistance, &fields_.lensDistance,
        &fields_.aperture,      &fields_.thickness,   &fields_.exposition};
    for (int i = 0; i < kTrackCount; ++i)
        GetParameterTable().BindVariable(kCameraTracks[i].name, fields[i]);
}

// Although const, this may update lastDirection_ through Of. A null node uses the initial aim and
// leaves lastDirection_ alone.
QorMatrix QorCamera::GetViewMatrix(const QorWorldNode* node) const {
    const QorNodeAim aim = node != nullptr ? QorNodeAim::Of(*node, lastDirection_) : QorNodeAim();
    return aim.LookAt(fields_.up, fields_.roll);
}

// A resource that is not a camera supplies only the base part, and the fields stay as they are.
// lastDirection_ is not copied, since it belongs to the node this camera is seen from.
void QorCamera::CopyFrom(const QorResource& other) {
    if (&other == this)
        return;
    QorResource::CopyFrom(other);
    if (const auto* camera = dynamic_cast<const QorCamera*>(&other))
        fields_ = camera->fields_;
    // A table of another length is replaced by clones that drive the other camera's fields.
    BindTracks();
}

QorResource* QorCamera::Clone(int32_t ownerNodeId) const {
    auto* copy = new QorCamera(GetWorld(), ownerNodeId, GetDefaultUpVector());
    copy->CopyFrom(*this);
    return copy;
}

QorBoundingBox QorCamera::GetBoundingBox(const QorMatrix& matrix) const {
    QorBoundingBox box;
    const QorWorldNode* node = GetNode();
    if (node == nullptr)
        return box;
    const QorNodeAim aim = QorNodeAim::Of(*node, lastDirection_);
    const QorVector& h = aim.direction;

    // Across the aim, with (0, 1, 0) as the up direction unless the aim runs along it.
    QorVector up(0.0, 1.0, 0.0, 0.0);
    // Along Y the cross product with (0, 1, 0) would vanish and leave no direction to normalise.
    // With the aim at (0, 1, 0) the tilted up vector gives right = (-1, 0, 0) and upward = (0, 0,
    // 1).
    if (std::fabs(h.y) > 0.9999999)
        up = QorVector(0.0, 1.0, 0.01, 0.0).Normalized();
    const QorVector right = QorVector::Cross(up, h).Normalized();
    const QorVector upward = QorVector::Cross(h, right).Normalized();

    // At distance 10 with the default angles of 60 and 45 degrees the half sizes are about 5.77
    // and 4.14. At distance 0 the rectangle shrinks to the target point.
    const double halfWidth = aim.distance * QorNodeAim::HalfAngleTangent(fields_.fovHorizontal);
    const double halfHeight = aim.distance * QorNodeAim::HalfAngleTangent(fields_.fovVertical);
    // A single NaN here would spread into the points built from it, so values that are not finite
    // count as 0.
    const double roll = std::isfinite(fields_.roll) ? fields_.roll : 0.0;
    const double focus = std::isfinite(fields_.focusDistance) ? fields_.focusDistance : 0.0;
    const QorMatrix turn = MatrixRotationAxis(h, roll);
    const QorVector w = QorVector::Scale(right, halfWidth);
    const QorVector v = QorVector::Scale(upward, halfHeight);
    // The offset is turned before the target is added, because the rotation axis runs through the
    // origin; turning the finished world point would swing it around the origin instead.
    auto atTarget = [&](const QorVector& offset) {
        return QorVector::Add(aim.target, QorMatrix::Transform(turn, offset));
    };

    // The focus point is measured onward from the target, not from the eye: with the target at z =
    // 10, an aim along +Z and a focus distance of 1 it lies at z = 11. The marker stands above the
    // top edge at 1.5 half heights.
    const QorVector points[] = {
        aim.eye,
        aim.target,
        QorVector::Add(aim.target, QorVector::Scale(h, focus)),
        atTarget(QorVector::Scale(v, 1.5)),
        atTarget(v),
        atTarget(QorVector::Subtract(v, w)),
        atTarget(QorVector::Add(v, w)),
        atTarget(QorVector::Subtract(w, v)),
        atTarget(QorVector::Subtract(QorVector::Negate(v), w)),
    };
    // The points are in world space; the matrix maps the node's own space.
    const QorMatrix toBox = QorMatrix::Multiply(matrix, node->GetInverseWorldMatrix());
    for (const QorVector& point : points)
        box.AddPoint(QorMatrix::Transform(toBox, point));
    return box;
}

// kFieldsSize is the sum of what Save writes after the resource chunk: 32 for the up vector, 72
// for nine doubles, 1, 12 for three integers, 16 for two doubles, 2 and 8, together 143. A new
// field must be added here, in Save and in Load.
int32_t QorCamera::GetSaveSize(int flags) const {
    return QorResource::GetSaveSize(flags) + QorChunk::kHeaderSize + kFieldsSize;
}

int QorCamera::Save(uint8_t* buffer, int offset) const {
    // The size call names the class so that a derived class's override cannot put its own length
    // into this header.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_CAMERA_RESOURCE, QorCamera::GetSaveSize(0));
    offset = QorResource::Save(buffer, offset);
    const Fields& f = fields_;
    offset = QorChunk::WriteVector(buffer, offset, f.up);
    for (double value : {f.fovHorizontal, f.fovVertical, f.nearPlane, f.farPlane, f.roll, f.focusDistance,
                         f.lensDistance, f.aperture, f.thickness})
        offset = QorChunk::WriteDouble(buffer, offset, value);
    offset = QorChunk::WriteUInt8(buffer, offset, f.precomputeSamples);
    offset = QorChunk::WriteInt32(buffer, offset, f.lensRings);
    offset = QorChunk::WriteInt32(buffer, offset, f.minLensSamples);
    offset = QorChunk::WriteInt32(buffer, offset, f.maxLensSamples);
    offset = QorChunk::WriteDouble(buffer, offset, f.maxLensVariance);
    offset = QorChunk::WriteDouble(buffer, offset, f.exposition);
    offset = QorChunk::WriteUInt8(buffer, offset, f.jitter);
    offset = QorChunk::WriteUInt8(buffer, offset, f.jitterShadows);
    offset = QorChunk::WriteInt32(buffer, offset, f.samples);
    return QorChunk::WriteInt32(buffer, offset, f.shadowSamples);
}

int QorCamera::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int start = 0;
    // When Open refuses the chunk, start already holds the value to hand back.
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_CAMERA_RESOURCE, header, chunk, start))
        return start;

    // The fields after the resource chunk are read first, and the resource chunk is tried on a
    // scratch resource, so that a damaged chunk changes nothing.
    QorChunkHeader resource;
    if (QorChunk::ReadHeader(chunk, start, resource) < 0)
        return QOR_LOAD_FAILED;
    Fields f;
    // Reading begins at the end of the nested resource chunk, whose header alone has been read so
    // far. Each reader takes the offset the last one returned, so the single check below relies on
    // a failure staying negative through the chain.
    int next = QorChunk::ReadFiniteVector(chunk, resource.end, f.up);
    for (double* value : {&f.fovHorizontal, &f.fovVertical, &f.nearPlane, &f.farPlane, &f.roll, &f.focusDistance,
                          &f.lensDistance, &f.aperture, &f.thickness})
        next = QorChunk::ReadFiniteDouble(chunk, next, *value);
    next = QorChunk::ReadUInt8(chunk, next, f.precomputeSamples);
    next = QorChunk::ReadInt32(chunk, next, f.lensRings);
    next = QorChunk::ReadInt32(chunk, next, f.minLensSamples);
    next = QorChunk::ReadInt32(chunk, next, f.maxLensSamples);
    next = QorChunk::ReadFiniteDouble(chunk, next, f.maxLensVariance);
    next = QorChunk::ReadFiniteDouble(chunk, next, f.exposition);
    next = QorChunk::ReadUInt8(chunk, next, f.jitter);
    next = QorChunk::ReadUInt8(chunk, next, f.jitterShadows);
    next = QorChunk::ReadInt32(chunk, next, f.samples);
    next = QorChunk::ReadInt32(chunk, next, f.shadowSamples);
    if (next < 0)
        return QOR_LOAD_FAILED;
    {
        QorResource scratch;
        if (scratch.Load(chunk, start) < 0)
            return QOR_LOAD_FAILED;
    }
    // The real load runs only after the scratch one has succeeded on the same bytes. The fields
    // follow, and the tracks are bound last because the load may have replaced them.
    if (QorResource::Load(chunk, start) < 0)
        return QOR_LOAD_FAILED;
    fields_ = f;
    BindTracks();
    return header.end;
}
