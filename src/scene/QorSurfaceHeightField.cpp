/*
 * Renders terrain from a texture by sampling it into a quadtree of corner heights and meeting rays
 * with the bilinear patch of each leaf. BuildRenderSurface fills the tree, hands it to a clone and
 * places the clone with Transform. The motion calls for start and end then store the shutter keys,
 * and ComputeMotionFromBoth comes last, as it decides whether the field moves and fits the path. A
 * ray query takes the state at its time, moves the ray into the field's frame, descends the tree
 * and scales the distances back. The shading methods later use the leaf index kept in the hit.
 */
#include "scene/QorSurfaceHeightField.h"

#include "core/QorBoundingBox.h"
#include "core/QorChunkValues.h"
#include "core/QorEventManager.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorModifier.h"
#include "scene/QorTextureSampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace {

// One sampler pointer shared by all height fields, which do not own it. It is read while trees are
// built and again for smooth normals, so it must stay valid as long as hits are shaded.
std::atomic<const QorTextureSampler*> textureSampler{nullptr};

// Directions that run this close to a cell wall are tilted off it before the descent.
constexpr double kSurfaceHeightFieldParallel = 2e-14;
constexpr double kTilt = 1e-14;
// Measured along the unit ray in the field's frame, not in world units. Solutions at or below it
// are dropped, which covers points behind the origin and a ray that starts on the terrain.
constexpr double kMinHit = 1e-7;
// An absolute height difference. Near height 1000 neighbouring doubles lie about 1e-13 apart, so
// only an exact match would pass there; kMaxRefinements ends the loop in such cases.
constexpr double kConverged = 1e-14;
constexpr int kMaxRefinements = 64;

QorVector SurfaceHeightFieldDirection(const QorVector& v) {
    QorVector d = v.Normalized();
    d.w = 0.0;
    return d;
}

// Both ends are excluded and NaN gives false, so the callers need no separate test for the NaN
// that a degenerate plane crossing can produce.
bool Inside(double value, double low, double high) {
    return value > low && value < high;
}

} // namespace

QorSurfaceHeightField::QorSurfaceHeightField(QorSurfaceInfoList* list) : QorSurfaceAnalytic(list, kHeightField) {}

void QorSurfaceHeightField::SetTextureSampler(const QorTextureSampler* sampler) {
    textureSampler.store(sampler);
}

// Levels lie one after another in a single array: level 0 starts at 0, level 1 at 1, level 2 at 5,
// level 3 at 21. The clamp to 30 keeps the shift at 60 bits or less, inside int64_t.
int64_t QorSurfaceHeightField::LevelStart(int32_t level) {
    return ((int64_t{1} << (2 * std::clamp(level, 0, 30))) - 1) / 3;
}

// The start of the next deeper level equals the number of nodes above it: 6 levels give
// LevelStart(7) = 16383 / 3 = 5461.
int64_t QorSurfaceHeightField::NodeCount(int32_t levels) {
    return LevelStart(levels + 1);
}

// A value already in range passes silently. 15 becomes 12 and -3 becomes 0, each with an error
// event if there is a log.
int32_t QorSurfaceHeightField::LimitLevels(int32_t levels, const char* source) {
    const int32_t limited = std::clamp(levels, 0, kMaxLevels);
    if (limited != levels) {
        if (QorEventManager* log = QorModifier::GetEventLog())
            log->AddEvent(QorEvent(
                QOR_EVENT_ERROR, 0, source,
                QorString("Height field levels ") + QorString(levels) + " limited to " + QorString(limited) + ".", ""));
    }
    return limited;
}

QorSurfaceHeightField* QorSurfaceHeightField::Clone() const {
    auto* copy = new QorSurfaceHeightField(GetSurfaceInfoList());
    copy->CopyFrom(*this);
    return copy;
}

void QorSurfaceHeightField::CopyFrom(const QorSurface& other) {
    if (&other == this)
        return;
    QorSurface::CopyFrom(other);
    // A source of another kind shares only the base part, so the height field's own values then
    // stay as they are. Placement, box, nodes and motion keys are not copied in any case, which is
    // why a clone needs Transform before it can be hit.
    const auto* s = dynamic_cast<const QorSurfaceHeightField*>(&other);
    if (s == nullptr)
        return;
    textureId_ = s->textureId_;
    levels_ = s->levels_;
    resolution_ = s->resolution_;
    smooth_ = s->smooth_;
    width_ = s->width_;
    depth_ = s->depth_;
    height_ = s->height_;
    waterLevel_ = s->waterLevel_;
}

int32_t QorSurfaceHeightField::GetSaveSize(int flags) const {
    // The payload's 45 bytes are three int32 (12), the smooth byte (1) and four doubles (32). A
    // new field in Save needs a matching change of kPayloadSize.
    return QorChunk::kHeaderSize + QorSurface::GetSaveSize(flags) + kPayloadSize;
}

int QorSurfaceHeightField::Save(uint8_t* buffer, int offset) const {
    // The class-qualified call bypasses virtual dispatch, so the length written is that of this
    // chunk even if a derived class reports a larger size.
    offset = QorChunk::WriteHeader(buffer, offset, kChunkTag, QorSurfaceHeightField::GetSaveSize(0));
    offset = QorSurface::Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, textureId_);
    offset = QorChunk::WriteInt32(buffer, offset, levels_);
    offset = QorChunk::WriteInt32(buffer, offset, resolution_);
    offset = QorChunk::WriteUInt8(buffer, offset, smooth_);
    // Load reads the four values back by position, so this order is part of the format.
    for (double value : {width_, depth_, height_, waterLevel_})
        offset = QorChunk::WriteDouble(buffer, offset, value);
    return offset;
}

int QorSurfaceHeightField::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    const int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A foreign chunk is not an error: the fields stay untouched and the caller continues behind
    // it.
    if (!header.Is(kChunkTag))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // The scratch base finds where the payload begins and tests the base chunk without changing
    // this surface. The payload goes into locals for the same reason.
    QorSurface scratch(nullptr, kHeightField);
    int at = scratch.Load(chunk, next);
    int32_t ints[3] = {};
    for (int32_t& value : ints)
        at = QorChunk::ReadInt32(chunk, at, value);
    uint8_t smooth = 0;
    at = QorChunk::ReadUInt8(chunk, at, smooth);
    double extents[4] = {};
    for (double& value : extents)
        at = QorChunk::ReadFiniteDouble(chunk, at, value);
    // The single reads are not checked; this comparison covers them together, and surplus bytes
    // fail it too. The real base load stands second because it writes into this object and must
    // not run until the payload has proved complete.
    if (at != header.end || QorSurface::Load(chunk, next) < 0)
        return QOR_LOAD_FAILED;
    textureId_ = ints[0];
    levels_ = LimitLevels(ints[1], "QorSurfaceHeightField");
    resolution_ = ints[2];
    // Any non-zero byte becomes 1, so a later Save writes only 0 or 1.
    smooth_ = smooth != 0 ? 1 : 0;
    SetExtents(extents[0], extents[1], extents[2], extents[3]);
    return header.end;
}

QorBoundingBox QorSurfaceHeightField::GetBoundingBox(const QorMatrix& matrix) const {
    QorBoundingBox box;
    box.AddPoint(QorVector(-width_ / 2.0, 0.0, -depth_ / 2.0, 0.0));
    box.AddPoint(QorVector(width_ / 2.0, height_, depth_ / 2.0, 0.0));
    return box;
}

void QorSurfaceHeightField::Transform(const QorMatrix& matrix) {
    // The box stays in the field's own frame, hence the identity. Each call resets it, so
    // Transform must come before the motion calls, which widen it.
    const QorBoundingBox box = GetBoundingBox(MatrixIdentity());
    boxMinimum_ = box.GetMinimum();
    boxMaximum_ = box.GetMaximum();
    QorSurface::Transform(matrix);
    placement_ = matrix;
    inverse_ = matrix;
    // Inversion fails for a singular matrix, such as one that scales an axis to zero. The flag
    // then makes MakeLocalRay refuse every ray.
    degenerate_ = !inverse_.Invert();
}

// --- The quadtree ---

float QorSurfaceHeightField::Sample(const QorResource* texture, double u, double v) const {
    // Without a texture or sampler each height is zero, which leaves a flat field in the plane y =
    // 0.
    const QorTextureSampler* sampler = textureSampler.load();
    if (texture == nullptr || sampler == nullptr)
        return 0.0f;
    return sampler->Evaluate(*texture, u, v).MaxComponent();
}

// Fills the subtree from the bottom up, since a parent takes its corners and height range from its
// finished children. The vector must already have its full size: the reference n is held across
// the recursion and a reallocation would invalidate it.
void QorSurfaceHeightField::BuildNode(const QorResource* texture, int64_t node, int32_t level, int32_t levels,
                                      double u0, double v0, double u1, double v1) {
    std::vector<QorHeightFieldNode>& nodes = *nodes_;
    QorHeightFieldNode& n = nodes[static_cast<size_t>(node)];
    if (level < levels) {
        const double um = (u0 + u1) / 2.0;
        const double vm = (v0 + v1) / 2.0;
        // The children of a node are four neighbours in the next level. Node 3 is the third of
        // level 1, so its children start at 5 + 4 * (3 - 1) = 13 and end at 16.
        const int64_t first = LevelStart(level + 1) + 4 * (node - LevelStart(level));
        BuildNode(texture, first, level + 1, levels, u0, v0, um, vm);
        BuildNode(texture, first + 1, level + 1, levels, um, v0, u1, vm);
        BuildNode(texture, first + 2, level + 1, levels, u0, vm, um, v1);
        BuildNode(texture, first + 3, level + 1, levels, um, vm, u1, v1);
        n.minimum = nodes[static_cast<size_t>(first)].minimum;
        n.maximum = nodes[static_cast<size_t>(first)].maximum;
        for (int k = 0; k < 4; ++k) {
            const QorHeightFieldNode& child = nodes[static_cast<size_t>(first + k)];
            // Child k touches the parent's corner k, so its own corner k is the parent's height
            // there and needs no new sample.
            n.corners[k] = texture != nullptr ? child.corners[k] : 0.0f;
            n.minimum = std::min(n.minimum, child.minimum);
            n.maximum = std::max(n.maximum, child.maximum);
        }
        return;
    }
    n.corners[0] = Sample(texture, u0, v0);
    n.corners[1] = Sample(texture, u1, v0);
    n.corners[2] = Sample(texture, u0, v1);
    n.corners[3] = Sample(texture, u1, v1);
    // A bilinear patch never leaves the range of its corner heights, so these two values bound the
    // whole leaf and, passed upwards, each subtree. Texture detail between the corners is not
    // seen.
    n.minimum = std::min({n.corners[0], n.corners[1], n.corners[2], n.corners[3]});
    n.maximum = std::max({n.corners[0], n.corners[1], n.corners[2], n.corners[3]});
}

QorSurface* QorSurfaceHeightField::BuildRenderSurface(const QorMatrix& matrix, int32_t flag) {
    const int32_t levels = std::clamp(levels_, 0, kMaxLevels);
    nodes_.reset();
    try {
        // The tree is built in this surface's nodes_ only because BuildNode writes there; it is
        // moved to the copy below. At 12 levels it takes 22,369,621 nodes of 24 bytes, about 537
        // MB, so running out of memory is a real case.
        nodes_ = std::make_shared<std::vector<QorHeightFieldNode>>(static_cast<size_t>(NodeCount(levels)));
    } catch (const std::bad_alloc&) {
        // Without nodes the field is simply not rendered.
        nodes_.reset();
    }
    const QorTextureSampler* sampler = textureSampler.load();
    // A negative id means no texture is looked up, and the field is built flat.
    const QorResource* texture = textureId_ >= 0 && sampler != nullptr ? sampler->FindTexture(textureId_) : nullptr;
    if (nodes_ != nullptr)
        BuildNode(texture, 0, 0, levels, 0.0, 0.0, 1.0, 1.0);
    GetBoundingVolume()->SetFromBox(GetBoundingVolume()->GetType(), GetBoundingBox(MatrixIdentity()));
    QorSurfaceHeightField* copy = Clone();
    copy->nodes_ = std::move(nodes_);
    // Traverse recognises leaves by levels_, so the copy must carry the clamped number the tree
    // was built with; a larger one would index past the last node.
    copy->levels_ = levels;
    copy->texture_ = texture;
    copy->Transform(matrix);
    return copy;
}

// --- Motion ---

bool QorSurfaceHeightField::ComputeMotionFromStart(const QorMatrix& matrix, QorSurface* start) {
    const auto* other = dynamic_cast<const QorSurfaceHeightField*>(start);
    if (other == nullptr)
        return false;
    // The other surface must already have been transformed, as its placement, inverse and box are
    // read here. QorSurfaceInfo deletes it once this returns true, so whatever is needed from it
    // has to be taken now.
    WidenBox(boxMinimum_, boxMaximum_, *other, inverse_);
    placements_.start = other->placement_;
    placements_.startInverse = other->inverse_;
    placements_.hasStart = true;
    path_.SetStart(other->Keys());
    return true;
}

bool QorSurfaceHeightField::ComputeMotionFromEnd(const QorMatrix& matrix, QorSurface* end) {
    const auto* other = dynamic_cast<const QorSurfaceHeightField*>(end);
    if (other == nullptr)
        return false;
    WidenBox(boxMinimum_, boxMaximum_, *other, inverse_);
    placements_.end = other->placement_;
    placements_.endInverse = other->inverse_;
    placements_.hasEnd = true;
    path_.SetEnd(other->Keys());
    return true;
}

void QorSurfaceHeightField::ComputeMotionFromBoth(const QorMatrix& matrix, QorSurface* start, QorSurface* end) {
    PlaceVolume(boxMinimum_, boxMaximum_, placement_);
    const QorVector origin(0.0, 0.0, 0.0, 1.0);
    // With w = 0 the diagonal ignores translation, which the origin shows instead. A quarter turn
    // about y leaves the origin in place but flips the sign of the diagonal's x or z.
    const QorVector diagonal(0.7, 0.7, 0.7, 0.0);
    const QorMatrix* keys[3] = {&placements_.Start(placement_), &placement_, &placements_.End(placement_)};
    QorVector origins[3];
    for (int k = 0; k < 3; ++k)
        origins[k] = QorMatrix::Transform(*keys[k], origin);
    const QorVector frameDiagonal = QorMatrix::Transform(placement_, diagonal);
    bool moving =
        QorVector::Subtract(origins[2], origins[1]).Length() > kStillTolerance ||
        QorVector::Subtract(origins[0], origins[1]).Length() > kStillTolerance ||
        QorVector::Subtract(QorMatrix::Transform(*keys[2], diagonal), frameDiagonal).Length() > kStillTolerance ||
        QorVector::Subtract(QorMatrix::Transform(*keys[0], diagonal), frameDiagonal).Length() > kStillTolerance;
    const std::array<double, kKeys> frame = Keys();
    for (int i = 0; i < kKeys; ++i)
        moving = moving || path_.EndDifference(frame, i, 1) > kStillTolerance ||
                 path_.StartDifference(frame, i, 1) > kStillTolerance;
    // The flag is only ever set here; a surface already marked as moving stays so.
    if (moving)
        SetMoving(true);
    double radii[3];
    for (int k = 0; k < 3; ++k) {
        const int key = k == 0 ? 0 : k == 1 ? 1 : 2;
        auto value = [&](int i) {
            return key == 0   ? path_.StartKey(i, frame[static_cast<size_t>(i)])
                   : key == 2 ? path_.EndKey(i, frame[static_cast<size_t>(i)])
                              : frame[static_cast<size_t>(i)];
        };
        radii[k] = 0.5 * QorVector(value(0), value(2), value(1)).Length();
    }
    SetMovingBound(origins, radii);
    // The fit needs both shutter keys, and StateAt evaluates the path for each ray of a moving
    // field, so this must be done before rays are traced.
    path_.Fit(frame);
}

// A still field returns its frame values directly. For a moving one the inverse is interpolated
// from its own three keys, so no matrix is inverted per ray. The path indices 0, 1 and 2 follow
// the order in Keys().
QorSurfaceHeightField::State QorSurfaceHeightField::StateAt(double time) const {
    if (!IsMoving())
        return {placement_, inverse_, width_, depth_, height_};
    return {MatrixInterpolateQuadratic(placements_.Start(placement_), placement_, placements_.End(placement_), time),
            MatrixInterpolateQuadratic(placements_.StartInverse(inverse_), inverse_, placements_.EndInverse(inverse_),
                                       time),
            path_.At(0, width_, time), path_.At(1, depth_, time), path_.At(2, height_, time)};
}

// --- Rays ---

bool QorSurfaceHeightField::MakeLocalRay(const QorRenderRay& ray, const State& s, LocalRay& local) const {
    if (nodes_ == nullptr || nodes_->empty() || degenerate_)
        return false;
    const QorVector o = QorMatrix::Transform(s.inverse, QorVector(ray.origin.x, ray.origin.y, ray.origin.z, 1.0));
    QorVector d = QorMatrix::Transform(s.inverse, QorVector(ray.direction.x, ray.direction.y, ray.direction.z, 0.0));
    // The length turns field distances back into ray distances. If the placement doubles all
    // sizes, a unit direction has length 0.5 here, and a hit at field distance 3 lies at 3 / 0.5 =
    // 6 along the ray.
    local.length = d.Length();
    // Written as a negation so that NaN is refused along with zero.
    if (!(local.length > 0.0) || !std::isfinite(local.length))
        return false;
    d = QorVector::Scale(d, 1.0 / local.length);
    // A vertical ray (0, -1, 0) becomes about (1e-14, -1, 1e-14), so its x and z inverses are
    // finite and it can cross the cell walls. A zero y is left alone: its infinite inverse makes
    // the horizontal plane tests false, and the side planes decide.
    if (std::fabs(d.x) < kSurfaceHeightFieldParallel || std::fabs(d.z) < kSurfaceHeightFieldParallel) {
        d.x += kTilt;
        d.z += kTilt;
        d = SurfaceHeightFieldDirection(d);
    }
    const double oc[3] = {o.x, o.y, o.z};
    const double dc[3] = {d.x, d.y, d.z};
    for (int i = 0; i < 3; ++i) {
        local.o[i] = oc[i];
        local.d[i] = dc[i];
        local.inverse[i] = 1.0 / dc[i];
    }
    return true;
}

// Finds where the line enters and leaves the cell's column through its four walls and compares its
// height there with the patch's edge. Above at one wall and below at the other means it meets the
// patch between them, and the point is then refined by false position.
bool QorSurfaceHeightField::IntersectCell(const LocalRay& ray, const State& s, const QorHeightFieldNode& cell,
                                          double cx, double cz, double hx, double hz, double& distance) const {
    const double h0 = cell.corners[0] * s.height, h1 = cell.corners[1] * s.height;
    const double h2 = cell.corners[2] * s.height, h3 = cell.corners[3] * s.height;
    const double x0 = cx - hx, x1 = cx + hx, z0 = cz - hz, z1 = cz + hz;
    double sides[2] = {0.0, 0.0};
    double f[2] = {0.0, 0.0};
    int count = 0;
    auto wall = [&](double sWall, double along, double low, double high, double atLow, double atHigh) {
        if (!Inside(along, low, high))
            return;
        // The patch is linear along each edge: between heights 0.2 and 0.6, a quarter of the way
        // along gives 0.3.
        const double edge = atLow + (along - low) / (high - low) * (atHigh - atLow);
        if (count < 2) {
            sides[count] = sWall;
            f[count] = ray.o[1] + sWall * ray.d[1] - edge;
        }
        ++count;
    };
    double sw = (x0 - ray.o[0]) * ray.inverse[0];
    // v falls as z rises, so corners 0 and 1 lie on the wall z1 and corners 2 and 3 on z0. The
    // last two arguments must follow the low-to-high direction of the wall, here from corner 2 to
    // corner 0.
    wall(sw, ray.o[2] + sw * ray.d[2], z0, z1, h2, h0);
    sw = (x1 - ray.o[0]) * ray.inverse[0];
    wall(sw, ray.o[2] + sw * ray.d[2], z0, z1, h3, h1);
    sw = (z1 - ray.o[2]) * ray.inverse[2];
    wall(sw, ray.o[0] + sw * ray.d[0], x0, x1, h0, h1);
    sw = (z0 - ray.o[2]) * ray.inverse[2];
    wall(sw, ray.o[0] + sw * ray.d[0], x0, x1, h2, h3);
    // Equal signs at both walls count as a miss; a product of zero is a touch at an edge and goes
    // on. The two sides are not sorted by distance, and the refinement does not need them to be.
    if (count != 2 || !(f[0] * f[1] <= 0.0))
        return false;

    double s1 = sides[0], f1 = f[0], s2 = sides[1], f2 = f[1];
    auto estimate = [&](double& sEstimate, double& py, double& h) {
        const double sum = std::fabs(f1) + std::fabs(f2);
        // Weights the ends by their height errors: with f1 = 0.3 at s1 = 2 and f2 = -0.1 at s2 =
        // 4, w is 0.75 and the estimate 3.5, nearer the smaller error. If both errors are zero it
        // takes s1.
        const double w = sum > 0.0 ? std::fabs(f1) / sum : 0.0;
        sEstimate = s2 * w + s1 * (1.0 - w);
        const double px = ray.o[0] + sEstimate * ray.d[0];
        py = ray.o[1] + sEstimate * ray.d[1];
        const double pz = ray.o[2] + sEstimate * ray.d[2];
        const double a = (pz - z0) / (z1 - z0);
        const double e0 = a * h0 + (1.0 - a) * h2;
        const double e1 = a * h1 + (1.0 - a) * h3;
        const double b = (px - x0) / (x1 - x0);
        h = b * e1 + (1.0 - b) * e0;
    };
    double sEstimate = 0.0, py = 0.0, h = 0.0;
    estimate(sEstimate, py, h);
    for (int moves = 0; std::fabs(h - py) >= kConverged;) {
        const double fEstimate = py - h;
        // The estimate replaces the end with the same sign, so the crossing stays between s1 and
        // s2. After 64 moves the last estimate is used as it is.
        if (f1 * fEstimate <= 0.0) {
            s2 = sEstimate;
            f2 = fEstimate;
        } else {
            s1 = sEstimate;
            f1 = fEstimate;
        }
        if (++moves >= kMaxRefinements)
            break;
        estimate(sEstimate, py, h);
    }
    if (!(sEstimate > kMinHit))
        return false;
    distance = sEstimate;
    return true;
}

// Prunes by testing the infinite line against the node's box; leaves skip that and go straight to
// the patch. Boxes behind the origin are therefore entered too, and IntersectCell drops their
// solutions. On false, distance and leaf carry no result.
bool QorSurfaceHeightField::Traverse(const LocalRay& ray, const State& s, int64_t node, int32_t level, double cx,
                                     double cz, double hx, double hz, double& distance, int64_t& leaf,
                                     std::vector<std::pair<double, int64_t>>* all) const {
    const QorHeightFieldNode& n = (*nodes_)[static_cast<size_t>(node)];
    if (level >= levels_) {
        double t = 0.0;
        if (!IntersectCell(ray, s, n, cx, cz, hx, hz, t))
            return false;
        if (all != nullptr)
            all->emplace_back(t, node);
        distance = t;
        leaf = node;
        return true;
    }
    const double yLow = n.minimum * s.height, yHigh = n.maximum * s.height;
    const double x0 = cx - hx, x1 = cx + hx, z0 = cz - hz, z1 = cz + hz;
    auto point = [&](int axis, double plane, double& a, double& b, double& c) {
        const double t = (plane - ray.o[axis]) * ray.inverse[axis];
        a = ray.o[0] + t * ray.d[0];
        b = ray.o[1] + t * ray.d[1];
        c = ray.o[2] + t * ray.d[2];
    };
    bool crossed = false;
    double px = 0.0, py = 0.0, pz = 0.0;
    // In a level subtree yLow equals yHigh, and the strict side tests below can't succeed, so only
    // these horizontal planes can admit the line.
    for (double plane : {yLow, yHigh}) {
        point(1, plane, px, py, pz);
        crossed = crossed || (Inside(px, x0, x1) && Inside(pz, z0, z1));
    }
    for (double plane : {x0, x1}) {
        point(0, plane, px, py, pz);
        crossed = crossed || (Inside(pz, z0, z1) && Inside(py, yLow, yHigh));
    }
    for (double plane : {z0, z1}) {
        point(2, plane, px, py, pz);
        crossed = crossed || (Inside(px, x0, x1) && Inside(py, yLow, yHigh));
    }
    if (!crossed)
        return false;

    const int64_t first = LevelStart(level + 1) + 4 * (node - LevelStart(level));
    // This order must match BuildNode's: children 0 and 1 have low v and so lie towards +z. For a
    // 4 by 4 field the root's child 0 is centred at (-1, 1) with half sizes of 1.
    const double centres[4][2] = {
        {cx - hx / 2, cz + hz / 2}, {cx + hx / 2, cz + hz / 2}, {cx - hx / 2, cz - hz / 2}, {cx + hx / 2, cz - hz / 2}};
    bool any = false;
    for (int k = 0; k < 4; ++k) {
        double t = 0.0;
        int64_t childLeaf = -1;
        if (!Traverse(ray, s, first + k, level + 1, centres[k][0], centres[k][1], hx / 2, hz / 2, t, childLeaf, all))
            continue;
        // Children are visited in storage order, not along the ray, so all four are tried and the
        // nearest is kept.
        if (!any || t < distance) {
            distance = t;
            leaf = childLeaf;
        }
        any = true;
    }
    return any;
}

bool QorSurfaceHeightField::IntersectRay(intptr_t context, const QorRenderRay& ray, QorRenderHit& hit, int32_t flag) {
    if (nodes_ == nullptr)
        return false;
    if (IsMoving() && !EntersMovingBound(ray, hit))
        return false;
    const State s = StateAt(ray.time);
    LocalRay local;
    if (!MakeLocalRay(ray, s, local))
        return false;
    double distance = 0.0;
    int64_t leaf = -1;
    if (!Traverse(local, s, 0, 0, 0.0, 0.0, s.width / 2.0, s.depth / 2.0, distance, leaf, nullptr))
        return false;
    const double t = distance / local.length;
    if (!(t < hit.distance))
        return false;
    // The largest tree's last index is 22,369,620, so the cast to int32_t loses nothing.
    // GetHitNormal uses the index to find the cell.
    ReportHit(ray, hit, t, static_cast<int32_t>(leaf));
    return true;
}

bool QorSurfaceHeightField::IntersectRayAll(intptr_t context, const QorRenderRay& ray, QorRenderHitCollector& hits) {
    if (nodes_ == nullptr)
        return false;
    if (IsMoving() && !LineMeetsMovingBound(ray))
        return false;
    const State s = StateAt(ray.time);
    LocalRay local;
    if (!MakeLocalRay(ray, s, local))
        return false;
    std::vector<std::pair<double, int64_t>> all;
    double distance = 0.0;
    int64_t leaf = -1;
    // The result is not needed because the list holds each leaf that was hit. Hits are appended in
    // tree order, not sorted by distance.
    Traverse(local, s, 0, 0, 0.0, 0.0, s.width / 2.0, s.depth / 2.0, distance, leaf, &all);
    for (const auto& [d, node] : all)
        AppendHit(ray, hits, d / local.length, static_cast<int32_t>(node));
    return !all.empty();
}

QorVector QorSurfaceHeightField::GetHitNormal(const QorRenderRay& ray, const QorRenderHit& hit) const {
    const State s = StateAt(hit.time);
    const double cells = std::ldexp(1.0, levels_);
    const double w = width_ / cells;
    const double e = depth_ / cells;
    const QorMatrix& m = s.placement;
    QorVector a, b;
    // Smooth normals sample the texture afresh around the hit, so the texture must still be there
    // during shading. Close to the border u or v can pass 0 or 1 by half a cell and reaches the
    // sampler unclamped.
    if (smooth_ != 0 && texture_ != nullptr) {
        const QorVector p = QorMatrix::Transform(s.inverse, GetHitPoint(ray, hit));
        const double u = p.x / width_ + 0.5;
        const double v = 0.5 - p.z / depth_;
        const double delta = 1.0 / (2.0 * cells);
        const double hl = height_ * Sample(texture_, u - delta, v);
        const double hr = height_ * Sample(texture_, u + delta, v);
        const double hd = height_ * Sample(texture_, u, v - delta);
        const double hu = height_ * Sample(texture_, u, v + delta);
        a = QorVector::Subtract(QorMatrix::Transform(m, QorVector(w, hr, 0.0, 0.0)),
                                QorMatrix::Transform(m, QorVector(-w, hl, 0.0, 0.0)));
        b = QorVector::Subtract(QorMatrix::Transform(m, QorVector(0.0, hu, -e, 0.0)),
                                QorMatrix::Transform(m, QorVector(0.0, hd, e, 0.0)));
    } else {
        // A missing node leaves zero corners, which gives the normal of a flat field. Otherwise
        // opposite edges of the cell are averaged, so the whole cell shares one normal.
        QorHeightFieldNode cell;
        if (nodes_ != nullptr && hit.triangle >= 0 && static_cast<size_t>(hit.triangle) < nodes_->size())
            cell = (*nodes_)[static_cast<size_t>(hit.triangle)];
        const QorVector k0 = QorMatrix::Transform(m, QorVector(-w, cell.corners[0] * height_, e, 0.0));
        const QorVector k1 = QorMatrix::Transform(m, QorVector(w, cell.corners[1] * height_, e, 0.0));
        const QorVector k2 = QorMatrix::Transform(m, QorVector(-w, cell.corners[2] * height_, -e, 0.0));
        const QorVector k3 = QorMatrix::Transform(m, QorVector(w, cell.corners[3] * height_, -e, 0.0));
        a = QorVector::Scale(QorVector::Subtract(QorVector::Add(k1, k3), QorVector::Add(k0, k2)), 0.5);
        b = QorVector::Scale(QorVector::Subtract(QorVector::Add(k2, k3), QorVector::Add(k0, k1)), 0.5);
    }
    // a runs towards +x and b towards -z, so their product points up: (1, 0, 0) x (0, 0, -1) = (0,
    // 1, 0). Transforming the tangents rather than the normal keeps it perpendicular under uneven
    // scaling.
    return SurfaceHeightFieldDirection(
        QorVector::Cross(SurfaceHeightFieldDirection(a), SurfaceHeightFieldDirection(b)));
}

QorVector QorSurfaceHeightField::GetHitUVW(const QorRenderRay& ray, const QorRenderHit& hit, int channel) const {
    const State s = StateAt(hit.time);
    const QorVector p = QorMatrix::Transform(s.inverse, GetHitPoint(ray, hit));
    // Must stay the inverse of the sampling layout: with W = 4 and D = 2, the local point x = 1, z
    // = -0.5 gives u = 0.75, v = 0.75. The channel makes no difference.
    return QorVector(p.x / s.width + 0.5, 0.5 - p.z / s.depth, 0.0, 0.0);
}

QorVector QorSurfaceHeightField::GetPointAtUV(const QorRenderRay& ray, const QorRenderHit& hit, int channel, double u,
                                              double v) const {
    const State s = StateAt(hit.time);
    return QorMatrix::Transform(s.placement, QorVector((u - 0.5) * s.width, 0.0, (0.5 - v) * s.depth, 1.0));
}
