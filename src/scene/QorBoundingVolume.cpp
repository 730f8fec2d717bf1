/*
 * Tests rays against a bounding sphere, a box or both, as a cheap check before the contents.
 * SetBox stores the local shape, and Transform derives from it the world-space fields that the ray
 * tests read, so it has to run again whenever the placement changes. Save and Load carry both
 * sets, so a loaded volume can be tested without another Transform.
 */
#include "scene/QorBoundingVolume.h"

#include "core/QorChunkValues.h"
#include "core/QorChunkTags.h"
#include "core/QorBoundingBox.h"

#include <algorithm>
#include <cmath>

namespace {

// A sphere root at or below this lies at the ray's own origin, not ahead of it.
constexpr double kSphereEpsilon = 1e-7;
// A face crossing at or below this is the surface the ray starts from.
constexpr double kFaceEpsilon = 1e-14;

void Count(int64_t* counter) {
    if (counter != nullptr)
        ++*counter;
}

} // namespace

QorBoundingVolume::QorBoundingVolume() = default;

QorBoundingVolume::~QorBoundingVolume() = default;

// Copies field by field, and Clone and Load both go through here, so a new field has to be added
// here as well.
void QorBoundingVolume::CopyFrom(const QorBoundingVolume& other) {
    if (&other == this)
        return;
    type_ = other.type_;
    centre_ = other.centre_;
    minimum_ = other.minimum_;
    maximum_ = other.maximum_;
    radius_ = other.radius_;
    worldCentre_ = other.worldCentre_;
    squaredWorldRadius_ = other.squaredWorldRadius_;
    for (int i = 0; i < 3; ++i) {
        halfExtents_[i] = other.halfExtents_[i];
        worldHalfExtents_[i] = other.worldHalfExtents_[i];
        worldAxes_[i] = other.worldAxes_[i];
        planeOffsets_[i] = other.planeOffsets_[i];
    }
}

QorBoundingVolume* QorBoundingVolume::Clone() const {
    auto* copy = new QorBoundingVolume();
    copy->CopyFrom(*this);
    return copy;
}

void QorBoundingVolume::SetBox(int32_t type, const QorVector& minimum, const QorVector& maximum) {
    type_ = type;
    minimum_ = minimum;
    maximum_ = maximum;
    centre_ =
        QorVector((minimum.x + maximum.x) / 2.0, (minimum.y + maximum.y) / 2.0, (minimum.z + maximum.z) / 2.0, 1.0);
    // The absolute difference gives the same extents when the corners are swapped.
    halfExtents_[0] = kHalfExtentFactor * std::fabs(maximum.x - minimum.x);
    halfExtents_[1] = kHalfExtentFactor * std::fabs(maximum.y - minimum.y);
    halfExtents_[2] = kHalfExtentFactor * std::fabs(maximum.z - minimum.z);
    radius_ = QorVector(halfExtents_[0], halfExtents_[1], halfExtents_[2]).Length();
    // Gives the world fields valid values at once, as if the local frame were the world; a placed
    // object needs its own Transform afterwards.
    Transform(MatrixIdentity());
}

void QorBoundingVolume::SetFromBox(int32_t type, const QorBoundingBox& box) {
    if (box.IsValid()) {
        SetBox(type, box.GetMinimum(), box.GetMaximum());
        return;
    }
    // An invalid box becomes a point at the origin, whose zero extents the strict comparisons in
    // HitsBox can't satisfy.
    const QorVector origin(0.0, 0.0, 0.0, 1.0);
    SetBox(type, origin, origin);
}

// Works from the local fields each time, so repeated calls replace the placement rather than add
// to it. The unit axes have w = 0, which leaves out the translation, and their transformed lengths
// are the scale along each axis.
void QorBoundingVolume::Transform(const QorMatrix& matrix) {
    worldCentre_ = QorMatrix::Transform(matrix, centre_);
    const QorVector unit[3] = {{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}};
    double lengths[3];
    for (int i = 0; i < 3; ++i) {
        const QorVector axis = QorMatrix::Transform(matrix, unit[i]);
        lengths[i] = axis.Length();
        worldHalfExtents_[i] = lengths[i] * halfExtents_[i];
        worldAxes_[i] = axis.Normalized();
        // With this offset, the dot product of the axis and a point plus the offset is the point's
        // signed distance from the centre plane, as HitsBox uses it.
        planeOffsets_[i] = -QorVector::Dot(worldAxes_[i], worldCentre_);
    }
    // The largest scale keeps the sphere around the box under rotation and uneven scaling: lengths
    // 1, 2 and 3 with a radius of 5 give 15, stored as 225.
    const double worldRadius = std::max({lengths[0], lengths[1], lengths[2]}) * radius_;
    squaredWorldRadius_ = worldRadius * worldRadius;
}

bool QorBoundingVolume::IntersectsRay(const QorVolumeRay& ray) const {
    return Test(ray, true);
}

// Ignores maxDistance and the sense of the direction, so a crossing behind the origin counts too.
bool QorBoundingVolume::IntersectsLine(const QorVolumeRay& ray) const {
    return Test(ray, false);
}

bool QorBoundingVolume::Test(const QorVolumeRay& ray, bool bounded) const {
    // A volume without a shape rejects nothing, and the ray is not counted as a test.
    if (type_ == kTypeNone)
        return true;
    Count(ray.testCounter);

    const QorVector d = QorVector::Subtract(ray.origin, worldCentre_);
    const double distanceSquared = QorVector::Dot(d, d);
    // An origin inside the sphere is a hit at once, whatever the direction, maxDistance or the box
    // would say.
    if (distanceSquared < squaredWorldRadius_) {
        Count(ray.hitCounter);
        return true;
    }

    if (type_ == kTypeSphereAndBox || type_ == kTypeSphere) {
        // Solves t² + 2bt + c = 0, which has no factor on t² and so needs a direction of unit
        // length. From 5 units in front of the centre of a sphere of radius 3, b = -5 and c = 16
        // leave a discriminant of 9 and roots 8 and 2.
        const double b = QorVector::Dot(d, ray.direction);
        const double c = distanceSquared - squaredWorldRadius_;
        const double discriminant = b * b - c;
        // Written as a negation so that a NaN is a miss too; a ray that only touches the sphere
        // also misses.
        if (!(discriminant > 0.0))
            return false;
        if (bounded) {
            const double root = std::sqrt(discriminant);
            const double t1 = -b + root;
            const double t2 = -b - root;
            if (t1 <= kSphereEpsilon && t2 <= kSphereEpsilon)
                return false;
            const double nearest = t2 > kSphereEpsilon ? t2 : t1;
            if (!(nearest < ray.maxDistance))
                return false;
        }
        // For the combined type, passing the sphere is only a first filter and the box below
        // decides.
        if (type_ == kTypeSphere) {
            Count(ray.hitCounter);
            return true;
        }
    }

    if (type_ == kTypeSphereAndBox || type_ == kTypeBox) {
        if (HitsBox(ray, bounded)) {
            Count(ray.hitCounter);
            return true;
        }
    }
    return false;
}

// Looks for one face the ray crosses inside that face's outline. With half extents of 1, along =
// -5 and across = 1 on x, the faces are met at t = 4 and t = 6, and y and z are checked at each. A
// ray starting inside the box is caught by the face it leaves through.
bool QorBoundingVolume::HitsBox(const QorVolumeRay& ray, bool bounded) const {
    // The ray in the box's own frame: along[i] is the origin's signed distance from the centre
    // plane of slab i, across[i] how fast that distance changes per unit of travel.
    double along[3], across[3];
    for (int i = 0; i < 3; ++i) {
        const QorVector& axis = worldAxes_[i];
        along[i] = axis.x * ray.origin.x + axis.y * ray.origin.y + axis.z * ray.origin.z + planeOffsets_[i];
        across[i] = axis.x * ray.direction.x + axis.y * ray.direction.y + axis.z * ray.direction.z;
    }
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to the slab's faces meets neither (a collapsed axis is parallel to all).
        if (across[i] == 0.0)
            continue;
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        for (double face : {-worldHalfExtents_[i], worldHalfExtents_[i]}) {
            const double t = (face - along[i]) / across[i];
            if (bounded && !(t > kFaceEpsilon && t < ray.maxDistance))
                continue;
            // The strict comparison makes a ray through an edge a miss. A box flat along one axis
            // can still be hit, through the two coinciding faces of that axis.
            if (std::fabs(along[j] + t * across[j]) < worldHalfExtents_[j] &&
                std::fabs(along[k] + t * across[k]) < worldHalfExtents_[k])
                return true;
        }
    }
    return false;
}

int32_t QorBoundingVolume::GetSaveSize(int flags) const {
    return kChunkSize;
}

int QorBoundingVolume::Save(uint8_t* buffer, int offset) const {
    // The qualified call keeps the length that of this class's own fields even if a derived class
    // overrides GetSaveSize. Load reads in the order written here, so the two must change
    // together.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_BOUNDING_VOLUME, QorBoundingVolume::GetSaveSize(0));
    offset = QorChunk::WriteInt32(buffer, offset, type_);
    offset = QorChunk::WriteVector(buffer, offset, centre_);
    offset = QorChunk::WriteVector(buffer, offset, minimum_);
    offset = QorChunk::WriteVector(buffer, offset, maximum_);
    offset = QorChunk::WriteDouble(buffer, offset, radius_);
    for (double e : halfExtents_)
        offset = QorChunk::WriteDouble(buffer, offset, e);
    offset = QorChunk::WriteVector(buffer, offset, worldCentre_);
    offset = QorChunk::WriteDouble(buffer, offset, squaredWorldRadius_);
    for (double e : worldHalfExtents_)
        offset = QorChunk::WriteDouble(buffer, offset, e);
    for (const QorVector& axis : worldAxes_)
        offset = QorChunk::WriteVector(buffer, offset, axis);
    for (double p : planeOffsets_)
        offset = QorChunk::WriteDouble(buffer, offset, p);
    return offset;
}

int QorBoundingVolume::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_BOUNDING_VOLUME, header, chunk, next))
        return next;
    // A longer chunk is accepted: the known fields are read and the return of header.end skips the
    // rest.
    if (header.length < kChunkSize)
        return QOR_LOAD_FAILED;

    // Reads into a temporary, so a failed load leaves this volume as it was.
    QorBoundingVolume loaded;
    next = QorChunk::ReadInt32(chunk, next, loaded.type_);
    next = QorChunk::ReadFiniteVector(chunk, next, loaded.centre_);
    next = QorChunk::ReadFiniteVector(chunk, next, loaded.minimum_);
    next = QorChunk::ReadFiniteVector(chunk, next, loaded.maximum_);
    next = QorChunk::ReadFiniteDouble(chunk, next, loaded.radius_);
    for (double& e : loaded.halfExtents_)
        next = QorChunk::ReadFiniteDouble(chunk, next, e);
    next = QorChunk::ReadFiniteVector(chunk, next, loaded.worldCentre_);
    next = QorChunk::ReadFiniteDouble(chunk, next, loaded.squaredWorldRadius_);
    for (double& e : loaded.worldHalfExtents_)
        next = QorChunk::ReadFiniteDouble(chunk, next, e);
    for (QorVector& axis : loaded.worldAxes_)
        next = QorChunk::ReadFiniteVector(chunk, next, axis);
    for (double& p : loaded.planeOffsets_)
        next = QorChunk::ReadFiniteDouble(chunk, next, p);
    // Failure is tested once, after the last read, which relies on the readers passing a negative
    // offset along.
    if (next < 0)
        return QOR_LOAD_FAILED;
    QorBoundingVolume::CopyFrom(loaded);
    return header.end;
}
