/*
 * Builds a polygonal surface of revolution in Modify: each source curve becomes a profile of m
 * points, each point is turned into a ring of s + 1 vertices, and quads join neighbouring rings.
 * One mesh builder collects the rings of all curves and fills the surface at the end. Animatable
 * values are matched to a parameter table by position, while a separate field list drives copying,
 * sizing, saving and loading. A build that would be too large reports a failure and leaves the
 * surface without a mesh.
 */
#include "constructors/QorModifierCtrLathePoly.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorLathe.h"
#include "constructors/QorConstructorParameters.h"
#include "constructors/QorConstructorSweep.h"
#include "constructors/QorSourceSamples.h"
#include "core/QorMath.h"
#include "scene/QorCurve.h"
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

namespace {

constexpr int kLathePolyParameterCount = 10;
// Paired by index with LathePolyMembers, so a row put in at one place needs its pointer at the
// same place there. "Weld Seams", for instance, is row 5 here and entry 5 there, counting from 0.
constexpr QorConstructorParameter kLathePolyParameters[kLathePolyParameterCount] = {
    {"Uniform Samples", nullptr, QorController::kTypeInt, 2044, 2046, 3.0, 512.0, 16.0},
    {"In-Between Samples", nullptr, QorController::kTypeInt, 2045, 2043, 0.0, 64.0, 1.0},
    {"Sweep Segments", nullptr, QorController::kTypeInt, 1990, 1992, 3.0, 100.0, 16.0},
    {"Cap Top", nullptr, QorController::kTypeBool, 2019, 0, 0.0, 1.0, 0.0},
    {"Cap Bottom", nullptr, QorController::kTypeBool, 2020, 0, 0.0, 1.0, 0.0},
    {"Weld Seams", nullptr, QorController::kTypeBool, 1721, 0, 0.0, 1.0, 1.0},
    {"Flip Normals", nullptr, QorController::kTypeBool, 1406, 0, 0.0, 1.0, 0.0},
    {"Enable Sweep", nullptr, QorController::kTypeBool, 1245, 0, 0.0, 1.0, 0.0},
    {"Start Sweep Angle", nullptr, QorController::kTypeDouble, 1005, 1558, 0.0, 360.0, 0.0},
    {"End Sweep Angle", nullptr, QorController::kTypeDouble, 1006, 1559, 0.0, 360.0, 360.0},
};

// Needs the source to exist, since it is dereferenced without a test; the base constructor has run
// by the time the constructor body calls this.
std::array<QorControllerVariable, kLathePolyParameterCount> LathePolyMembers(QorModifierCtrLathePoly& m) {
    QorCurveSource& source = *m.GetSource(QorModifierCtrSourced::kFirst);
    return {source.GetUniformCountField(),
            source.GetInBetweenCountField(),
            &m.sweepSegments,
            &m.capTop,
            &m.capBottom,
            &m.weldSeams,
            &m.flipNormals,
            &m.enableSweep,
            &m.startSweepAngle,
            &m.endSweepAngle};
}

// Follows the chunk order in the header, where these entries take 8 + 5 + 16 + 4 = 33 bytes. An
// entry added in the middle would shift all later ones in stored files. The sample counts are
// absent because they belong to the curve source.
std::array<QorControllerVariable, 10> LathePolyFields(const QorModifierCtrLathePoly& constant) {
    auto& m = const_cast<QorModifierCtrLathePoly&>(constant);
    return {&m.axis,        &m.sweepSegments, &m.capTop,          &m.capBottom,     &m.weldSeams,
            &m.flipNormals, &m.enableSweep,   &m.startSweepAngle, &m.endSweepAngle, &m.recordId};
}

} // namespace

QorModifierCtrLathePoly::QorModifierCtrLathePoly(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                 int32_t creationFlag)
    : QorModifierCtrSourced(owner, descriptor, creationFlag, kClassName, kClassId, 1,
                            {QorSourcePickModes::kPolyLathe}) {
    SetName(kDisplayName);
    // Flag 0 stands for a constructor that needs a record of its own; otherwise recordId keeps -1
    // until it is loaded or copied.
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kPolygonal, "Lathe Body");
    QorConstructorParameters::AddTracks(GetAnimatable(), kLathePolyParameters, LathePolyMembers(*this).data(),
                                        kLathePolyParameterCount);
}

QorModifier* QorModifierCtrLathePoly::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrLathePoly(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// Repeats the pairing made by AddTracks with the addresses of this object's members, so table and
// order have to be the same in both calls.
void QorModifierCtrLathePoly::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kLathePolyParameters, LathePolyMembers(*this).data(),
                                         kLathePolyParameterCount);
}

void QorModifierCtrLathePoly::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    // The base part is copied whatever the class of the other modifier; the fields below follow
    // only when it is a polygonal lathe too.
    QorModifierCtrSourced::CopyFrom(other);
    if (const auto* source = dynamic_cast<const QorModifierCtrLathePoly*>(&other))
        QorConstructorFields::Copy(LathePolyFields(*this), LathePolyFields(*source));
}

// The clone ends up with the original's recordId, because CopyFrom runs after the constructor and
// overwrites it.
QorModifier* QorModifierCtrLathePoly::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrLathePoly(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrLathePoly::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    const QorCurveSource& source = *GetSource(kFirst);
    const QorWorldNode* node = GetNode();
    const QorCurves* curves = node != nullptr ? source.GetSourceCurves(*node) : nullptr;
    const QorMatrix matrix = node != nullptr ? source.GetSourceMatrix(*node) : MatrixIdentity();
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* surface = new QorSurfacePolygonal(QorConstructorParameters::GetNodeRecords(*this));
    surface->SetSurfaceInfoId(recordId);
    object->AddSurface(surface);

    // A count from a file below 1 would divide by zero.
    const int32_t s = std::max(sweepSegments, 1);
    const std::vector<const QorCurve*> list = QorConstructorSweep::CurvesOf(curves);
    // Two points more than the largest sample count are allowed for, in line with the two cap
    // flags, so the estimate is made before any profile is sampled.
    const int64_t most = QorSourceSamples::MaxSampleCount(source, list) + 2;
    // Counts s + 1 vertices per ring, as the loops below do. With 2 curves, s = 16 and most = 18
    // that is 2 * 17 * 18 = 612.
    if (static_cast<int64_t>(list.size()) * (s + 1) * most > QorConstructorSweep::kMaxVertices) {
        QorConstructorParameters::PostBuildFailure(context, kClassName, "The lathe has too many segments to be built.");
        // The object already holds its surface here, so it is finished like a normal result, just
        // without faces.
        QorConstructorParameters::FinishObject(context, object, 0);
        return;
    }

    QorConstructorSweep::MeshBuilder mesh;
    for (const QorCurve* curve : list) {
        const std::vector<QorVector> profile =
            QorConstructorLathe::Profile(source, *curve, matrix, axis, capTop != 0, capBottom != 0);
        const int32_t m = static_cast<int32_t>(profile.size());
        if (m < 2)
            continue;
        // Must be read before this curve adds vertices: the builder is shared, and the quads below
        // need the index of the curve's first vertex.
        const int32_t base = mesh.GetVertexCount();
        for (int32_t p = 0; p < m; ++p) {
            // Runs to s inclusive, so a full turn places its last vertex on the first one. The two
            // need separate vertices because their texture coordinates differ: with s = 16, u is
            // 0.03125 at k = 0 and 1.03125 at k = 16.
            for (int32_t k = 0; k <= s; ++k) {
                // Both cases divide by s, as there are s steps between s + 1 vertices. A sweep
                // from 90 to 180 degrees with s = 3 gives 90, 120, 150 and 180.
                const double angle = enableSweep != 0
                                         ? startSweepAngle * QorMath::kPi / 180 +
                                               k * (endSweepAngle - startSweepAngle) * QorMath::kPi / 180 / s
                                         : k * 2 * QorMath::kPi / s;
                mesh.AddVertex(QorConstructorLathe::Revolve(profile[static_cast<size_t>(p)], axis, angle),
                               static_cast<float>((k + 0.5) / s), static_cast<float>((p + 0.5) / m));
            }
        }
        for (int32_t p = 0; p + 1 < m; ++p) {
            for (int32_t k = 0; k < s; ++k) {
                // Relies on the vertices having been added ring by ring. With base 0, s = 16, p =
                // 1 and k = 2, a is 19 and d is 36, so the quad is 19, 20, 37, 36. A curve yields
                // (m - 1) * s quads.
                const int32_t a = base + p * (s + 1) + k;
                const int32_t d = base + (p + 1) * (s + 1) + k;
                mesh.AddQuad(a, a + 1, d + 1, d, flipNormals != 0);
            }
        }
    }
    // Called once after all curves, so the weld flag applies to the complete mesh.
    mesh.Finish(*surface, weldSeams != 0);
    QorConstructorParameters::FinishObject(context, object, 0);
}

int32_t QorModifierCtrLathePoly::GetSaveSize(int flags) const {
    return GetChunkSize(LathePolyFields(*this));
}

int QorModifierCtrLathePoly::Save(uint8_t* buffer, int offset) const {
    return SaveChunk(buffer, offset, LathePolyFields(*this));
}

// Writes through the pointers of the same list that Save reads, so sweepSegments may come in with
// any stored value; Modify raises it to at least 1.
int QorModifierCtrLathePoly::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadChunk(buffer, offset, LathePolyFields(*this));
}
