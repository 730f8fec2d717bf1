/*
 * Sweeps sampled profile curves into bands of quads that share one polygonal surface. Modify
 * resolves the profile and path sources, lets QorConstructorExtrude compute the rings of points,
 * then writes vertices ring by ring and joins neighbouring rings. Tracks are tied to members
 * through a parameter table and a pointer list in the same order. A separate field list defines
 * what is copied and stored, and in which order.
 */
#include "constructors/QorModifierCtrExtrudePoly.h"

#include "constructors/QorConstructorExtrude.h"
#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorParameters.h"
#include "constructors/QorConstructorSweep.h"
#include "constructors/QorSourceSamples.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorldNode.h"

#include <array>

namespace {

constexpr int kExtrudePolyParameterCount = 11;
// Rows pair by index with ExtrudePolyMembers. The last number in a row agrees with the member's
// initial value, for example 1 for the scale and 0 for the twist, so change the two together.
constexpr QorConstructorParameter kExtrudePolyParameters[kExtrudePolyParameterCount] = {
    {"Profile Uniform Samples", nullptr, QorController::kTypeInt, 2053, 2055, 3.0, 512.0, 16.0},
    {"Profile In-Between Samples", nullptr, QorController::kTypeInt, 2054, 2056, 0.0, 64.0, 1.0},
    {"Path Uniform Samples", nullptr, QorController::kTypeInt, 2061, 2063, 3.0, 512.0, 4.0},
    {"Path In-Between Samples", nullptr, QorController::kTypeInt, 2062, 2064, 0.0, 64.0, 1.0},
    {"Extrude Distance", nullptr, QorController::kTypeDouble, 2014, 2004, 0.0, 10000.0, 1.0},
    {"Extrude Segments", nullptr, QorController::kTypeInt, 2066, 2065, 1.0, 512.0, 1.0},
    {"Twist", nullptr, QorController::kTypeDouble, 1249, 1555, -3600.0, 3600.0, 0.0},
    {"Scale", nullptr, QorController::kTypeDouble, 2015, 2005, 0.0, 10.0, 1.0},
    {"Always Use Center Pivot", nullptr, QorController::kTypeBool, 2018, 0, 0.0, 1.0, 0.0},
    {"Weld Seams", nullptr, QorController::kTypeBool, 1721, 0, 0.0, 1.0, 1.0},
    {"Flip Normals", nullptr, QorController::kTypeBool, 1406, 0, 0.0, 1.0, 0.0},
};

// Sample counts live in the curve sources, so the first four pointers come from there; both
// sources must exist before this is called, which the base constructor sees to.
std::array<QorControllerVariable, kExtrudePolyParameterCount> ExtrudePolyMembers(QorModifierCtrExtrudePoly& m) {
    QorCurveSource& profile = *m.GetSource(QorModifierCtrSourced::kFirst);
    QorCurveSource& path = *m.GetSource(QorModifierCtrSourced::kSecond);
    return {profile.GetUniformCountField(),
            profile.GetInBetweenCountField(),
            path.GetUniformCountField(),
            path.GetInBetweenCountField(),
            &m.extrudeDistance,
            &m.extrudeSegments,
            &m.twist,
            &m.scale,
            &m.alwaysUseCenterPivot,
            &m.weldSeams,
            &m.flipNormals};
}

// This is the stored order of the fields after the base class part, so moving an entry makes
// existing chunks read wrongly. The constness is cast away so that one list serves both reading
// and writing; Save and the source side of CopyFrom must leave the values untouched.
std::array<QorControllerVariable, 11> ExtrudePolyFields(const QorModifierCtrExtrudePoly& constant) {
    auto& m = const_cast<QorModifierCtrExtrudePoly&>(constant);
    return {&m.style,     &m.direction,   &m.extrudeDistance, &m.extrudeSegments,
            &m.up,        &m.twist,       &m.scale,           &m.alwaysUseCenterPivot,
            &m.weldSeams, &m.flipNormals, &m.recordId};
}

} // namespace

QorModifierCtrExtrudePoly::QorModifierCtrExtrudePoly(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                     int32_t creationFlag)
    : QorModifierCtrSourced(owner, descriptor, creationFlag, kClassName, kClassId, 2,
                            {QorSourcePickModes::kPolyExtrudeProfile, QorSourcePickModes::kPolyExtrudePath}) {
    SetName(kDisplayName);
    // The second source is the path; its starting count matches the path row of the table.
    GetSource(kSecond)->SetUniformCount(4);
    // A nonzero flag leaves the id at -1 for a later copy or load to fill in.
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kPolygonal, "Extrude Body");
    QorConstructorParameters::AddTracks(GetAnimatable(), kExtrudePolyParameters, ExtrudePolyMembers(*this).data(),
                                        kExtrudePolyParameterCount);
}

QorModifier* QorModifierCtrExtrudePoly::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrExtrudePoly(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// Table and pointer list must be the pair that the constructor gave to AddTracks, or tracks would
// drive the wrong members.
void QorModifierCtrExtrudePoly::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kExtrudePolyParameters, ExtrudePolyMembers(*this).data(),
                                         kExtrudePolyParameterCount);
}

QorMatrix QorModifierCtrExtrudePoly::GetFrameRotation(const QorVector& forwardA, const QorVector& upA,
                                                      const QorVector& forwardB, const QorVector& upB) {
    return QorConstructorExtrude::GetFrameRotation(forwardA, upA, forwardB, upB);
}

void QorModifierCtrExtrudePoly::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    // The base part goes first and is copied for whatever type the other modifier has; the
    // extrusion fields follow only when the types match.
    QorModifierCtrSourced::CopyFrom(other);
    if (const auto* source = dynamic_cast<const QorModifierCtrExtrudePoly*>(&other))
        QorConstructorFields::Copy(ExtrudePolyFields(*this), ExtrudePolyFields(*source));
}

QorModifier* QorModifierCtrExtrudePoly::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrExtrudePoly(owner, GetDescriptor(), creationFlag);
    // Sources and settings arrive through CopyFrom, and the copied record id overrides the one the
    // constructor may have made.
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrExtrudePoly::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    const QorCurveSource& profile = *GetSource(kFirst);
    const QorWorldNode* node = GetNode();
    const QorCurves* curves = node != nullptr ? profile.GetSourceCurves(*node) : nullptr;
    // Applied to the sampled profile points; it is identity when the modifier has no node.
    const QorMatrix matrix = node != nullptr ? profile.GetSourceMatrix(*node) : MatrixIdentity();
    const QorConstructorExtrude::Path path = QorConstructorExtrude::FindPath(*GetSource(kSecond), node);
    const QorConstructorExtrude::Settings settings{style, direction, extrudeDistance, extrudeSegments,
                                                   up,    twist,     scale,           alwaysUseCenterPivot != 0};
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* surface = new QorSurfacePolygonal(QorConstructorParameters::GetNodeRecords(*this));
    surface->SetSurfaceInfoId(recordId);
    // Attached while still empty, so a refused or missing profile still leaves the object with its
    // surface.
    object->AddSurface(surface);

    std::vector<const QorCurve*> list = QorConstructorSweep::CurvesOf(curves);
    // The vertex estimate takes the longest curve, plus one point, for all the curves. With 2
    // curves of at most 16 samples and 5 rings it gives 2 * 17 * 5 = 170. The 64-bit type keeps
    // large counts from overflowing before the comparison.
    const int64_t most = QorSourceSamples::MaxSampleCount(profile, list) + 1;
    if (static_cast<int64_t>(list.size()) * most * QorConstructorExtrude::RingCount(settings, path) >
        QorConstructorSweep::kMaxVertices) {
        QorConstructorParameters::PostBuildFailure(context, kClassName,
                                                   "The extrusion has too many segments to be built.");
        // Skips the building loop but not the finishing calls after it, so the context still
        // receives a completed object.
        list.clear();
    }

    QorConstructorSweep::MeshBuilder mesh;
    for (const QorCurve* curve : list) {
        const std::vector<std::vector<QorVector>> rings =
            QorConstructorExtrude::Rings(QorSourceSamples::Points(profile, *curve, matrix), settings, path);
        // A curve that yields no rings is left out, and the lookup of rings[0] below relies on
        // that.
        if (rings.empty())
            continue;
        const int32_t h = static_cast<int32_t>(rings.size());
        const int32_t m = static_cast<int32_t>(rings[0].size());
        // Taken before this curve adds its vertices. Offsetting the quads by it keeps each band on
        // its own vertices; without it, later curves would index into the first band.
        const int32_t base = mesh.GetVertexCount();
        // Point k of ring r becomes vertex base + r * m + k, the layout the quad loop depends on.
        // The second texture coordinate runs from 0 on the first ring to 1 on the last: with 5
        // rings, ring 2 gets 0.5. The division is done in double because r and h are integers.
        for (int32_t r = 0; r < h; ++r)
            for (int32_t k = 0; k < m; ++k)
                mesh.AddVertex(rings[static_cast<size_t>(r)][static_cast<size_t>(k)], static_cast<float>(k) / m,
                               static_cast<float>(static_cast<double>(r) / (h - 1)));
        // Both loops stop one short, since a quad needs the next ring and the next point. Nothing
        // joins the last point of a ring to the first, so a profile closes only if its last point
        // lies on its first.
        for (int32_t r = 0; r + 1 < h; ++r) {
            for (int32_t k = 0; k + 1 < m; ++k) {
                // Here a lies on ring r and d is the same profile point on the next ring. With
                // base 0, m = 4, r = 1 and k = 2, a is 6 and d is 10, giving the quad 6, 7, 11,
                // 10. The corners must go round the edge in this order, or the quad would cross
                // itself.
                const int32_t a = base + r * m + k;
                const int32_t d = base + (r + 1) * m + k;
                mesh.AddQuad(a, a + 1, d + 1, d, flipNormals == 0);
            }
        }
    }
    // Welding is decided here for the whole mesh, after the last band has been added, so it must
    // stay outside the loop.
    mesh.Finish(*surface, weldSeams != 0);
    QorConstructorParameters::FinishObject(context, object, 0);
}

int32_t QorModifierCtrExtrudePoly::GetSaveSize(int flags) const {
    return GetChunkSize(ExtrudePolyFields(*this));
}

// Relies on the same list as GetSaveSize, so the announced size and the written fields stay in
// step.
int QorModifierCtrExtrudePoly::Save(uint8_t* buffer, int offset) const {
    return SaveChunk(buffer, offset, ExtrudePolyFields(*this));
}

// Writes straight into the members through the pointers of the field list, in the order Save used.
int QorModifierCtrExtrudePoly::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadChunk(buffer, offset, ExtrudePolyFields(*this));
}
