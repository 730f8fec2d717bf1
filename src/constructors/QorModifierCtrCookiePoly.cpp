/*
 * Fills the outline of a source curve with triangles and raises it into a slab with bevelled
 * walls, output as one polygonal surface. Modify first obtains the fill and its outline and checks
 * the vertex count, then lays copies of the fill at the bottom and top and runs a wall profile
 * round each loop of the outline. GetBevelPoint shapes the two bevels of that profile. The parts
 * share one mesh builder, each offsetting its indices by the vertex count found when it starts,
 * and the builder fills the surface at the end.
 */
#include "constructors/QorModifierCtrCookiePoly.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorFill.h"
#include "constructors/QorConstructorParameters.h"
#include "constructors/QorConstructorSweep.h"
#include "scene/QorCurves.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kHalfPi = 1.5707963267948966;
// Two outline points closer than this count as the same point when Loops joins segments.
constexpr double kJoin = 1e-14;

constexpr int kCookiePolyParameterCount = 15;
// The rows must stay in the order of CookiePolyMembers, which is passed beside them with the same
// count. The bevel style has no row here, so it is stored but not tracked.
constexpr QorConstructorParameter kCookiePolyParameters[kCookiePolyParameterCount] = {
    {"Uniform Samples", nullptr, QorController::kTypeInt, 2044, 2046, 3.0, 512.0, 16.0},
    {"In-Between Samples", nullptr, QorController::kTypeInt, 2045, 2043, 0.0, 64.0, 1.0},
    {"Bevel Extrude Segments", nullptr, QorController::kTypeInt, 2033, 2037, 0.0, 64.0, 0.0},
    {"Bevel Cap Segments", nullptr, QorController::kTypeInt, 1244, 1588, 0.0, 64.0, 0.0},
    {"Bevel Width", nullptr, QorController::kTypeDouble, 2034, 1786, -10000.0, 10000.0, 0.1},
    {"Bevel Depth", nullptr, QorController::kTypeDouble, 2035, 2028, -10000.0, 10000.0, 0.2},
    {"Bevel Extrude Depth", nullptr, QorController::kTypeDouble, 2036, 2029, -10000.0, 10000.0, 0.1},
    {"Planar Flip Normals", nullptr, QorController::kTypeBool, 2101, 0, 0.0, 1.0, 0.0},
    {"Planar Segment Tessellator", nullptr, QorController::kTypeBool, 2118, 0, 0.0, 1.0, 0.0},
    {"Planar Optimize Surface", nullptr, QorController::kTypeBool, 2000, 0, 0.0, 1.0, 1.0},
    {"Planar Span Segments", nullptr, QorController::kTypeInt, 1999, 1998, 4.0, 128.0, 16.0},
    {"Top Surface", nullptr, QorController::kTypeBool, 2099, 0, 0.0, 1.0, 1.0},
    {"Bottom Surface", nullptr, QorController::kTypeBool, 2100, 0, 0.0, 1.0, 1.0},
    {"Weld Seams", nullptr, QorController::kTypeBool, 1721, 0, 0.0, 1.0, 1.0},
    {"Flip Normals", nullptr, QorController::kTypeBool, 1406, 0, 0.0, 1.0, 0.0},
};

// The first two addresses lie inside the curve source, not in this node, so the source must exist
// before this is called. The constructor can do so because its base class is built first.
std::array<QorControllerVariable, kCookiePolyParameterCount> CookiePolyMembers(QorModifierCtrCookiePoly& m) {
    QorCurveSource& source = *m.GetSource(QorModifierCtrSourced::kFirst);
    return {source.GetUniformCountField(),
            source.GetInBetweenCountField(),
            &m.bevelExtrudeSegments,
            &m.bevelCapSegments,
            &m.bevelWidth,
            &m.bevelDepth,
            &m.bevelExtrudeDepth,
            &m.planarFlipNormals,
            &m.planarSegmentTessellator,
            &m.planarOptimizeSurface,
            &m.planarSpanSegments,
            &m.topSurface,
            &m.bottomSurface,
            &m.weldSeams,
            &m.flipNormals};
}

// Also 15 entries, but not the same 15 as the tracks: the two sample counts of the curve source
// are left out, and bevelStyle and recordId are added. Copying, saving and loading share this
// list, so its order fixes the file layout of these fields.
std::array<QorControllerVariable, 15> CookiePolyFields(const QorModifierCtrCookiePoly& constant) {
    auto& m = const_cast<QorModifierCtrCookiePoly&>(constant);
    return {&m.bevelExtrudeSegments,
            &m.bevelCapSegments,
            &m.bevelWidth,
            &m.bevelDepth,
            &m.bevelExtrudeDepth,
            &m.bevelStyle,
            &m.planarFlipNormals,
            &m.planarSegmentTessellator,
            &m.planarOptimizeSurface,
            &m.planarSpanSegments,
            &m.topSurface,
            &m.bottomSurface,
            &m.weldSeams,
            &m.flipNormals,
            &m.recordId};
}

// The w of a is kept, so a point stays a point whatever direction is added.
QorVector Plus(const QorVector& a, const QorVector& b, double s) {
    return QorVector(a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w);
}

double Distance(const QorVector& a, const QorVector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The outline cut into loops: a loop goes on while the next segment starts where the last ended.
std::vector<std::vector<QorVector>> Loops(const std::vector<QorOutlineSegment>& outline) {
    // Just the start of each segment is kept, because its end is the next start. Segments A-B,
    // B-C, C-A give the loop A, B, C, without A repeated; the wall code closes it by wrapping the
    // index. An empty outline gives no loops.
    std::vector<std::vector<QorVector>> loops;
    for (size_t i = 0; i < outline.size(); ++i) {
        if (i == 0 || Distance(outline[i].start, outline[i - 1].end) >= kJoin)
            loops.emplace_back();
        loops.back().push_back(outline[i].start);
    }
    return loops;
}

} // namespace

QorModifierCtrCookiePoly::QorModifierCtrCookiePoly(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                   int32_t creationFlag)
    : QorModifierCtrSourced(owner, descriptor, creationFlag, kClassName, kClassId, 1,
                            {QorSourcePickModes::kPolyCookieCutter}) {
    SetName(kDisplayName);
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kPolygonal, "Surface Body");
    QorConstructorParameters::AddTracks(GetAnimatable(), kCookiePolyParameters, CookiePolyMembers(*this).data(),
                                        kCookiePolyParameterCount);
}

QorModifier* QorModifierCtrCookiePoly::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrCookiePoly(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrCookiePoly::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kCookiePolyParameters, CookiePolyMembers(*this).data(),
                                         kCookiePolyParameterCount);
}

void QorModifierCtrCookiePoly::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifierCtrSourced::CopyFrom(other);
    if (const auto* source = dynamic_cast<const QorModifierCtrCookiePoly*>(&other))
        QorConstructorFields::Copy(CookiePolyFields(*this), CookiePolyFields(*source));
}

QorModifier* QorModifierCtrCookiePoly::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrCookiePoly(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// Runs from a at t = 0 to b at t = 1. The curved styles split b - a into its parts along da and
// db, so they reach b only if da and db are perpendicular unit vectors whose plane holds b - a.
// Convex sets off along da and arrives along db; concave does the reverse. With a at the origin,
// da = x, db = y and b = (0.1, 0.2), t = 0.5 gives about (0.071, 0.059) for convex and (0.029,
// 0.141) for concave.
QorVector QorModifierCtrCookiePoly::GetBevelPoint(const QorVector& a, const QorVector& da, const QorVector& b,
                                                  const QorVector& db, double t) const {
    const QorVector d(b.x - a.x, b.y - a.y, b.z - a.z, 0.0);
    const double along = QorVector::Dot(da, d), across = QorVector::Dot(db, d);
    const double theta = t * kHalfPi;
    switch (bevelStyle) {
    case kStraight:
        return QorVector(a.x + t * d.x, a.y + t * d.y, a.z + t * d.z, a.w);
    case kConvex:
        return Plus(Plus(a, da, along * std::sin(theta)), db, across * (1.0 - std::cos(theta)));
    case kConcave:
        return Plus(Plus(a, da, along * (1.0 - std::cos(theta))), db, across * std::sin(theta));
    default:
        return QorVector(0.0, 0.0, 0.0, a.w);
    }
}

void QorModifierCtrCookiePoly::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    const QorCurveSource& source = *GetSource(kFirst);
    const QorWorldNode* node = GetNode();
    const QorCurves* curves = node != nullptr ? source.GetSourceCurves(*node) : nullptr;
    const QorMatrix matrix = node != nullptr ? source.GetSourceMatrix(*node) : MatrixIdentity();

    QorConstructorFill::Options options;
    options.segmentTessellator = planarSegmentTessellator != 0;
    options.optimize = planarOptimizeSurface != 0;
    options.spanSegments = planarSpanSegments;
    options.flip = planarFlipNormals != 0;
    // The walls are built from the fill's outline, so it has to be requested along with the
    // triangles.
    options.outline = true;
    QorConstructorFill::Fill fill;
    const int32_t filled = QorConstructorFill::Build(curves, source, matrix, options, fill);

    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* surface = new QorSurfacePolygonal(QorConstructorParameters::GetNodeRecords(*this));
    surface->SetSurfaceInfoId(recordId);
    object->AddSurface(surface);
    // Nothing to fill is not reported as an error: the node outputs an object whose one surface is
    // empty but already carries its record id.
    if (filled <= 0) {
        QorConstructorParameters::FinishObject(context, object, 0);
        return;
    }

    // Counts from a file below 0 build as 0.
    const int32_t e = std::max(bevelExtrudeSegments, 0), c = std::max(bevelCapSegments, 0);
    // Points in one wall profile: c + 1 for the lower bevel, e + 2 for the straight part and c + 1
    // for the upper bevel. With e = 1 and c = 2 that is 3 + 3 + 3 = 9. The loops that fill the
    // ring below must add up to this number, as the quads step by it.
    const int64_t ringSize = int64_t{e} + 2 * int64_t{c} + 4;
    const std::vector<std::vector<QorVector>> loops = Loops(fill.outline);
    int64_t wallVertices = 0;
    // One extra profile per loop repeats the first at the seam. A loop of 24 points with 4 points
    // per profile needs 25 * 4 = 100 vertices. The sum is kept in 64 bits so that large counts can
    // be compared before 32-bit indices are made.
    for (const std::vector<QorVector>& loop : loops)
        wallVertices += (static_cast<int64_t>(loop.size()) + 1) * ringSize;
    // Both fills are counted even if the top or bottom is switched off, so the limit does not
    // depend on those two switches.
    if (wallVertices + 2 * int64_t{fill.mesh.GetVertexCount()} > QorConstructorSweep::kMaxVertices) {
        QorConstructorParameters::PostBuildFailure(context, kClassName,
                                                   "The cookie cutter has too many segments to be built.");
        QorConstructorParameters::FinishObject(context, object, 0);
        return;
    }

    const QorVector& n = fill.normal;
    // The height at which the wall profile ends: bevel, straight part, bevel. A bevel depth of 0.2
    // and an extrude depth of 0.1 give 0.5, so the top fill meets the upper edge of the walls.
    const double thickness = bevelExtrudeDepth + 2.0 * bevelDepth;
    const bool flip = flipNormals != 0;
    QorConstructorSweep::MeshBuilder mesh;
    const auto& vertices = fill.mesh.GetVertices();
    const auto& triangles = fill.mesh.GetTriangles();
    // Appends the fill moved by lift along the normal. Reversing the corner order turns the
    // triangles to face the other way.
    const auto copyFill = [&](double lift, bool reversed) {
        const int32_t base = mesh.GetVertexCount();
        for (const auto& v : vertices)
            mesh.AddVertex(Plus(v.position, n, lift), v.u, v.v);
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            const int32_t a = base + triangles[t], b = base + triangles[t + 1], cc = base + triangles[t + 2];
            if (reversed)
                mesh.AddTriangle(cc, b, a);
            else
                mesh.AddTriangle(a, b, cc);
        }
    };
    // Top and bottom get opposite windings in either state of flip, so they face away from each
    // other.
    if (topSurface != 0)
        copyFill(thickness, !flip);
    if (bottomSurface != 0)
        copyFill(0.0, flip);

    for (const std::vector<QorVector>& flat : loops) {
        const int32_t count = static_cast<int32_t>(flat.size());
        std::vector<QorVector> p(flat.size());
        // The outline is flat; the fill's height supplies the third coordinate before the
        // rotation.
        for (size_t k = 0; k < flat.size(); ++k)
            p[k] = QorMatrix::Transform(fill.rotation, QorVector(flat[k].x, flat[k].y, fill.height, 1.0));
        const int32_t base = mesh.GetVertexCount();
        // The step k == count revisits point 0 with v = 1 instead of 0, so the texture does not
        // run backwards across the closing quads.
        for (int32_t k = 0; k <= count; ++k) {
            const int32_t at = k % count;
            const QorVector& next = p[static_cast<size_t>((at + 1) % count)];
            // Adding count before the modulo keeps the index from going negative at point 0.
            const QorVector& previous = p[static_cast<size_t>((at + count - 1) % count)];
            const QorVector tangent =
                QorVector(next.x - previous.x, next.y - previous.y, next.z - previous.z, 0.0).Normalized();
            // Lies in the plane of the fill, square to the averaged direction of the outline. For
            // a tangent along x and a normal along z it is -y, which points out of a loop running
            // counter-clockwise about the normal. A negative bevel width moves the wall the
            // opposite way.
            const QorVector side = QorVector::Cross(tangent, n).Normalized();
            const QorVector& point = p[static_cast<size_t>(at)];
            const QorVector b1 = Plus(Plus(point, n, bevelDepth), side, bevelWidth);
            const QorVector b2 = Plus(b1, n, bevelExtrudeDepth);
            // The width is taken back here, so the profile ends straight above its starting point,
            // at the full thickness.
            const QorVector end = Plus(Plus(b2, n, bevelDepth), side, -bevelWidth);
            const QorVector inward(-side.x, -side.y, -side.z, 0.0);
            std::vector<QorVector> ring;
            // Stops short of t = 1, because b1 is added as the first point of the straight part.
            // With c = 1 the values are 0 and 0.5.
            for (int32_t m = 0; m <= c; ++m)
                ring.push_back(GetBevelPoint(point, side, b1, n, static_cast<double>(m) / (c + 1)));
            for (int32_t m = 0; m <= e + 1; ++m) {
                const double f = static_cast<double>(m) / (e + 1);
                ring.push_back(
                    QorVector((1 - f) * b1.x + f * b2.x, (1 - f) * b1.y + f * b2.y, (1 - f) * b1.z + f * b2.z, 1.0));
            }
            // Starts at m = 1 since b2 is already in the ring, and reaches end at t = 1. The
            // directions are passed as normal first, then inward, which makes this bevel the
            // mirror image of the lower one.
            for (int32_t m = 1; m <= c + 1; ++m)
                ring.push_back(GetBevelPoint(b2, n, end, inward, static_cast<double>(m) / (c + 1)));
            for (size_t j = 0; j < ring.size(); ++j)
                mesh.AddVertex(ring[j], static_cast<float>(static_cast<double>(j) / ringSize),
                               static_cast<float>(static_cast<double>(k) / count));
        }
        const int32_t r = static_cast<int32_t>(ringSize);
        for (int32_t k = 0; k < count; ++k) {
            // The profile is an open strip from the bottom edge to the top edge, so its last point
            // is not joined to its first.
            for (int32_t j = 0; j + 1 < r; ++j) {
                const int32_t a = base + k * r + j;
                const int32_t d = base + (k + 1) * r + j;
                mesh.AddQuad(a, a + 1, d + 1, d, flip);
            }
        }
    }
    // The surface already belongs to the object, but it gets its geometry only here, so this has
    // to come before FinishObject.
    mesh.Finish(*surface, weldSeams != 0);
    QorConstructorParameters::FinishObject(context, object, 0);
}

int32_t QorModifierCtrCookiePoly::GetSaveSize(int flags) const {
    return GetChunkSize(CookiePolyFields(*this));
}

int QorModifierCtrCookiePoly::Save(uint8_t* buffer, int offset) const {
    return SaveChunk(buffer, offset, CookiePolyFields(*this));
}

int QorModifierCtrCookiePoly::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadChunk(buffer, offset, CookiePolyFields(*this));
}
