/*
 * Sweeps sampled profile curves along a straight direction or a path curve and interpolates them
 * into one NURBS surface, with a patch for each profile curve that yields rings. Modify reads the
 * profile and path from the two curve sources kept by the base class, has QorConstructorExtrude
 * place the rings, and passes them on as point grids. Animation works through a parameter table
 * paired by index with a list of member pointers. Copying, saving and loading share a second list,
 * whose order is the stored order, so the two lists must not be merged or reordered casually.
 */
#include "constructors/QorModifierCtrExtrudeNURBS.h"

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
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorWorldNode.h"

#include <array>

namespace {

constexpr int kExtrudeNURBSParameterCount = 10;
// Rows are matched by index with ExtrudeNURBSMembers, so a row added or moved here needs the same
// change there, and its type must fit the member it points to.
constexpr QorConstructorParameter kExtrudeNURBSParameters[kExtrudeNURBSParameterCount] = {
    {"Profile Uniform Samples", nullptr, QorController::kTypeInt, 2053, 2055, 3.0, 512.0, 16.0},
    {"Profile In-Between Samples", nullptr, QorController::kTypeInt, 2054, 2056, 0.0, 64.0, 1.0},
    {"Path Uniform Samples", nullptr, QorController::kTypeInt, 2061, 2063, 3.0, 512.0, 4.0},
    {"Path In-Between Samples", nullptr, QorController::kTypeInt, 2062, 2064, 0.0, 64.0, 1.0},
    {"Extrude Distance", nullptr, QorController::kTypeDouble, 2014, 2004, 0.0, 10000.0, 1.0},
    {"Extrude Segments", nullptr, QorController::kTypeInt, 2066, 2065, 1.0, 512.0, 1.0},
    {"Twist", nullptr, QorController::kTypeDouble, 1249, 1555, -3600.0, 3600.0, 0.0},
    {"Scale", nullptr, QorController::kTypeDouble, 2015, 2005, 0.0, 10.0, 1.0},
    {"Flip Normals", nullptr, QorController::kTypeBool, 1406, 0, 0.0, 1.0, 0.0},
    {"Always Use Center Pivot", nullptr, QorController::kTypeBool, 2018, 0, 0.0, 1.0, 0.0},
};

// The first four pointers lead into the two curve sources and the rest into the modifier itself.
// They belong to this one instance, so a list taken from another modifier must not be bound to its
// tracks.
std::array<QorControllerVariable, kExtrudeNURBSParameterCount> ExtrudeNURBSMembers(QorModifierCtrExtrudeNURBS& m) {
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
            &m.flipNormals,
            &m.alwaysUseCenterPivot};
}

// The order here is the byte order of the saved fields, and it differs from the parameter table:
// the pivot flag comes before the flip flag. Sample counts are absent because the curve sources
// hold them. The const_cast lets the const Save and the source side of CopyFrom use the list that
// Load writes through, so callers holding a const modifier may only read through it.
std::array<QorControllerVariable, 12> ExtrudeNURBSFields(const QorModifierCtrExtrudeNURBS& constant) {
    auto& m = const_cast<QorModifierCtrExtrudeNURBS&>(constant);
    return {&m.style, &m.direction,     &m.extrudeDistance, &m.extrudeSegments,      &m.up,          &m.twist,
            &m.scale, &m.profileDegree, &m.extrudeDegree,   &m.alwaysUseCenterPivot, &m.flipNormals, &m.recordId};
}

} // namespace

QorModifierCtrExtrudeNURBS::QorModifierCtrExtrudeNURBS(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                       int32_t creationFlag)
    : QorModifierCtrSourced(owner, descriptor, creationFlag, kClassName, kClassId, 2,
                            {QorSourcePickModes::kNURBSExtrudeProfile, QorSourcePickModes::kNURBSExtrudePath}) {
    SetName(kDisplayName);
    // This agrees with the 4 in the path row of the parameter table, and is set before the tracks
    // are added.
    GetSource(kSecond)->SetUniformCount(4);
    // With a nonzero flag no record is made and the id keeps its initial value until CopyFrom or
    // Load supplies one.
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kNURBS, "NURBS Extrude Body");
    QorConstructorParameters::AddTracks(GetAnimatable(), kExtrudeNURBSParameters, ExtrudeNURBSMembers(*this).data(),
                                        kExtrudeNURBSParameterCount);
}

QorModifier* QorModifierCtrExtrudeNURBS::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrExtrudeNURBS(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// Uses the same table and member order as AddTracks in the constructor, so a track finds the
// member it was made for.
void QorModifierCtrExtrudeNURBS::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kExtrudeNURBSParameters, ExtrudeNURBSMembers(*this).data(),
                                         kExtrudeNURBSParameterCount);
}

QorMatrix QorModifierCtrExtrudeNURBS::GetFrameRotation(const QorVector& forwardA, const QorVector& upA,
                                                       const QorVector& forwardB, const QorVector& upB) {
    return QorConstructorExtrude::GetFrameRotation(forwardA, upA, forwardB, upB);
}

void QorModifierCtrExtrudeNURBS::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifierCtrSourced::CopyFrom(other);
    // A modifier of another type contributes just the part that the base class copies; the
    // extrusion settings here then stay as they are.
    if (const auto* source = dynamic_cast<const QorModifierCtrExtrudeNURBS*>(&other))
        QorConstructorFields::Copy(ExtrudeNURBSFields(*this), ExtrudeNURBSFields(*source));
}

QorModifier* QorModifierCtrExtrudeNURBS::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrExtrudeNURBS(owner, GetDescriptor(), creationFlag);
    // The record id is among the copied fields, so it replaces whatever id the constructor left in
    // the copy.
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrExtrudeNURBS::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    const QorCurveSource& profile = *GetSource(kFirst);
    const QorWorldNode* node = GetNode();
    // Without a node there is nothing to resolve the source against, so no curves are looked up
    // and the matrix falls back to identity.
    const QorCurves* curves = node != nullptr ? profile.GetSourceCurves(*node) : nullptr;
    const QorMatrix matrix = node != nullptr ? profile.GetSourceMatrix(*node) : MatrixIdentity();
    const QorConstructorExtrude::Path path = QorConstructorExtrude::FindPath(*GetSource(kSecond), node);
    const QorConstructorExtrude::Settings settings{style, direction, extrudeDistance, extrudeSegments,
                                                   up,    twist,     scale,           alwaysUseCenterPivot != 0};
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* surface = new QorSurfaceNURBS(QorConstructorParameters::GetNodeRecords(*this));
    // The surface is attached before it is filled, so the object comes out with this surface even
    // when no patch can be built.
    surface->SetSurfaceInfoId(recordId);
    object->AddSurface(surface);

    std::vector<const QorCurve*> list = QorConstructorSweep::CurvesOf(curves);
    const int64_t most = QorSourceSamples::MaxSampleCount(profile, list);
    const int64_t h = QorConstructorExtrude::RingCount(settings, path);
    // The product is an upper bound, since it takes the longest curve for all of them: 3 curves of
    // at most 100 samples over 20 rings count as 6000. It is formed in 64 bits so that large
    // settings cannot wrap round and slip under the limit. The two directions are also checked
    // singly, because a long profile over few rings can pass the product and still be too much to
    // interpolate.
    if (static_cast<int64_t>(list.size()) * most * h > QorConstructorSweep::kMaxVertices ||
        most > QorConstructorSweep::kMaxInterpolatedCount || h > QorConstructorSweep::kMaxInterpolatedCount) {
        QorConstructorParameters::PostBuildFailure(context, kClassName,
                                                   "The extrusion has too many segments to be built.");
        // Emptying the list instead of returning lets the builder and the object still be finished
        // below.
        list.clear();
    }

    QorConstructorSweep::PatchBuilder patches;
    for (const QorCurve* curve : list) {
        const std::vector<std::vector<QorVector>> rings =
            QorConstructorExtrude::Rings(QorSourceSamples::Points(profile, *curve, matrix), settings, path);
        // Also protects rings[0] just below.
        if (rings.empty())
            continue;
        const int32_t columns = static_cast<int32_t>(rings.size());
        const int32_t rows = static_cast<int32_t>(rings[0].size());
        // Row k holds profile point k along the extrusion.
        std::vector<QorVector> grid(static_cast<size_t>(rows) * static_cast<size_t>(columns));
        // Transposes the rings, which are stored ring by ring, into rows that follow the
        // extrusion. With 3 rings of 4 points, columns is 3 and rows is 4, so point 1 of ring 2
        // lands at 1 * 3 + 2 = 5.
        for (int32_t k = 0; k < rows; ++k)
            for (int32_t r = 0; r < columns; ++r)
                grid[static_cast<size_t>(k) * static_cast<size_t>(columns) + static_cast<size_t>(r)] =
                    rings[static_cast<size_t>(r)][static_cast<size_t>(k)];
        patches.AddPatch(*surface, std::move(grid), rows, columns, profileDegree, extrudeDegree,
                         QorNURBSPatch::kClampedKnots, QorNURBSPatch::kClampedKnots, flipNormals == 0);
    }
    // Called once after the loop, because the patches of all the curves go into the same surface.
    patches.Finish(*surface);
    QorConstructorParameters::FinishObject(context, object, 0);
}

int32_t QorModifierCtrExtrudeNURBS::GetSaveSize(int flags) const {
    return GetChunkSize(ExtrudeNURBSFields(*this));
}

// Size, save and load pass the same field list, so a new field has to be added in just one place,
// but doing so changes the stored layout.
int QorModifierCtrExtrudeNURBS::Save(uint8_t* buffer, int offset) const {
    return SaveChunk(buffer, offset, ExtrudeNURBSFields(*this));
}

int QorModifierCtrExtrudeNURBS::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadChunk(buffer, offset, ExtrudeNURBSFields(*this));
}
