/*
 * Builds a NURBS surface of revolution in Modify: each source curve is sampled into a profile, the
 * profile is turned to a row of angles, and the resulting grid of points goes to a patch builder
 * that fills one surface. Two lists of member pointers carry the rest of the class. The first
 * pairs the animatable values with the parameter table by position and is used by the constructor
 * and BindParameters. The second names the stored fields and is shared by CopyFrom, GetSaveSize,
 * Save and Load, so those four stay in step when a field is added there.
 */
#include "constructors/QorModifierCtrLatheNURBS.h"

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
#include "scene/QorNURBSPatch.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kLatheNURBSParameterCount = 9;
// Row i belongs to entry i of LatheNURBSMembers, so rows and pointers must be added or moved
// together, with the type of the row matching the type of the member. From "Sweep Segments" down,
// the last number of a row equals the member's initial value in the class, for example 8 segments
// and an end angle of 360.
constexpr QorConstructorParameter kLatheNURBSParameters[kLatheNURBSParameterCount] = {
    {"Uniform Samples", nullptr, QorController::kTypeInt, 2044, 2046, 3.0, 512.0, 16.0},
    {"In-Between Samples", nullptr, QorController::kTypeInt, 2045, 2043, 0.0, 64.0, 1.0},
    {"Sweep Segments", nullptr, QorController::kTypeInt, 1990, 1992, 3.0, 100.0, 8.0},
    {"Cap Top", nullptr, QorController::kTypeBool, 2019, 0, 0.0, 1.0, 0.0},
    {"Cap Bottom", nullptr, QorController::kTypeBool, 2020, 0, 0.0, 1.0, 0.0},
    {"Flip Normals", nullptr, QorController::kTypeBool, 1406, 0, 0.0, 1.0, 0.0},
    {"Enable Sweep", nullptr, QorController::kTypeBool, 1245, 0, 0.0, 1.0, 0.0},
    {"Start Sweep Angle", nullptr, QorController::kTypeDouble, 1005, 1558, 0.0, 360.0, 0.0},
    {"End Sweep Angle", nullptr, QorController::kTypeDouble, 1006, 1559, 0.0, 360.0, 360.0},
};

// The first two pointers lead into the curve source and not into this class, which is why the
// sample counts are missing from LatheNURBSFields.
std::array<QorControllerVariable, kLatheNURBSParameterCount> LatheNURBSMembers(QorModifierCtrLatheNURBS& m) {
    QorCurveSource& source = *m.GetSource(QorModifierCtrSourced::kFirst);
    return {source.GetUniformCountField(),
            source.GetInBetweenCountField(),
            &m.sweepSegments,
            &m.capTop,
            &m.capBottom,
            &m.flipNormals,
            &m.enableSweep,
            &m.startSweepAngle,
            &m.endSweepAngle};
}

// The order is the chunk order given in the header, so moving an entry changes the stored layout.
// By that layout the entries take 16 + 4 + 16 + 4 = 40 bytes. The cast lets one list serve the
// const savers and the loader; code that got the list from a const object must only read through
// it.
std::array<QorControllerVariable, 11> LatheNURBSFields(const QorModifierCtrLatheNURBS& constant) {
    auto& m = const_cast<QorModifierCtrLatheNURBS&>(constant);
    return {&m.axis,        &m.sweepSegments, &m.profileDegree,   &m.sweepDegree,   &m.capTop,  &m.capBottom,
            &m.flipNormals, &m.enableSweep,   &m.startSweepAngle, &m.endSweepAngle, &m.recordId};
}

} // namespace

QorModifierCtrLatheNURBS::QorModifierCtrLatheNURBS(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                   int32_t creationFlag)
    : QorModifierCtrSourced(owner, descriptor, creationFlag, kClassName, kClassId, 1,
                            {QorSourcePickModes::kNURBSLathe}) {
    SetName(kDisplayName);
    // With a non-zero flag no record is made and recordId stays -1 until Load or CopyFrom brings
    // in a stored id.
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kNURBS, "NURBS Lathe Body");
    // The pointer array is a temporary that dies with this statement, so its elements may be kept
    // but not its address.
    QorConstructorParameters::AddTracks(GetAnimatable(), kLatheNURBSParameters, LatheNURBSMembers(*this).data(),
                                        kLatheNURBSParameterCount);
}

QorModifier* QorModifierCtrLatheNURBS::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrLatheNURBS(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// Must use the same table and member order as AddTracks in the constructor, or a track would drive
// a different member.
void QorModifierCtrLatheNURBS::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kLatheNURBSParameters, LatheNURBSMembers(*this).data(),
                                         kLatheNURBSParameterCount);
}

void QorModifierCtrLatheNURBS::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifierCtrSourced::CopyFrom(other);
    // A modifier of another class fails the cast and passes on its base part only. The copied
    // fields include recordId, so the copy refers to the same surface record.
    if (const auto* source = dynamic_cast<const QorModifierCtrLatheNURBS*>(&other))
        QorConstructorFields::Copy(LatheNURBSFields(*this), LatheNURBSFields(*source));
}

QorModifier* QorModifierCtrLatheNURBS::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrLatheNURBS(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrLatheNURBS::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    const QorCurveSource& source = *GetSource(kFirst);
    const QorWorldNode* node = GetNode();
    // Without a node the curves stay null and the matrix is the identity, yet the object and its
    // surface are still made and finished.
    const QorCurves* curves = node != nullptr ? source.GetSourceCurves(*node) : nullptr;
    const QorMatrix matrix = node != nullptr ? source.GetSourceMatrix(*node) : MatrixIdentity();
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* surface = new QorSurfaceNURBS(QorConstructorParameters::GetNodeRecords(*this));
    surface->SetSurfaceInfoId(recordId);
    object->AddSurface(surface);

    const bool swept = enableSweep != 0;
    // The swept rows divide by s - 1; a count from a file below that would divide by zero.
    const int32_t s = std::max(sweepSegments, 2);
    std::vector<const QorCurve*> list = QorConstructorSweep::CurvesOf(curves);
    // The 2 allows for two points beyond the samples, in line with the two cap flags.
    const int64_t most = QorSourceSamples::MaxSampleCount(source, list) + 2;
    // The cast comes first so that the whole product is computed in 64 bits: 10 curves, 8 rows and
    // 102 points give 8160. Rows and points also have a limit of their own, as one long side can
    // be too much for interpolation while the product is still small.
    if (static_cast<int64_t>(list.size()) * s * most > QorConstructorSweep::kMaxVertices ||
        s > QorConstructorSweep::kMaxInterpolatedCount || most > QorConstructorSweep::kMaxInterpolatedCount) {
        QorConstructorParameters::PostBuildFailure(context, kClassName, "The lathe has too many segments to be built.");
        // Emptying the list skips the loop but still lets both Finish calls below run.
        list.clear();
    }

    QorConstructorSweep::PatchBuilder patches;
    for (const QorCurve* curve : list) {
        const std::vector<QorVector> profile =
            QorConstructorLathe::Profile(source, *curve, matrix, axis, capTop != 0, capBottom != 0);
        const int32_t m = static_cast<int32_t>(profile.size());
        if (m < 2)
            continue;
        std::vector<QorVector> grid(static_cast<size_t>(s) * static_cast<size_t>(m));
        for (int32_t k = 0; k < s; ++k) {
            // A sweep includes both ends: 0 to 180 degrees with s = 5 gives 0, 45, 90, 135 and
            // 180. A full turn leaves out the last angle, so s = 8 stops at 315, because the
            // closed knots join the last row to the first.
            const double angle = swept ? startSweepAngle * QorMath::kPi / 180 +
                                             k * (endSweepAngle - startSweepAngle) * QorMath::kPi / 180 / (s - 1)
                                       : k * 2 * QorMath::kPi / s;
            for (int32_t p = 0; p < m; ++p)
                grid[static_cast<size_t>(k) * static_cast<size_t>(m) + static_cast<size_t>(p)] =
                    QorConstructorLathe::Revolve(profile[static_cast<size_t>(p)], axis, angle);
        }
        // Sizes, degrees and knots come in pairs, sweep direction first and profile direction
        // second, matching the k * m + p layout of the grid. With the sweep enabled the knots stay
        // clamped even from 0 to 360 degrees, where the first and last rows merely meet.
        patches.AddPatch(*surface, std::move(grid), s, m, sweepDegree, profileDegree,
                         swept ? QorNURBSPatch::kClampedKnots : QorNURBSPatch::kClosedKnots,
                         QorNURBSPatch::kClampedKnots, flipNormals != 0);
    }
    patches.Finish(*surface);
    QorConstructorParameters::FinishObject(context, object, 0);
}

int32_t QorModifierCtrLatheNURBS::GetSaveSize(int flags) const {
    return GetChunkSize(LatheNURBSFields(*this));
}

int QorModifierCtrLatheNURBS::Save(uint8_t* buffer, int offset) const {
    return SaveChunk(buffer, offset, LatheNURBSFields(*this));
}

int QorModifierCtrLatheNURBS::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadChunk(buffer, offset, LatheNURBSFields(*this));
}
