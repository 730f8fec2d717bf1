/*
 * Builds one NURBS surface from the curves of a source node, sweeping a bevel profile along each
 * curve. Modify gathers the settings, checks the size of the result, has a band of points built
 * per curve and hands each usable band over as a patch. The remaining methods tie the same members
 * to animation tracks, copying and the saved chunk through two lists, one for tracks and one for
 * stored fields. Those lists must stay in step with the parameter table and the chunk layout.
 */
#include "constructors/QorModifierCtrBevelNURBS.h"

#include "constructors/QorConstructorBevel.h"
#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorParameters.h"
#include "constructors/QorConstructorSkin.h"
#include "constructors/QorConstructorSweep.h"
#include "constructors/QorSourceSamples.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorWorldNode.h"

#include <array>
#include <cmath>

namespace {

constexpr int kBevelNURBSParameterCount = 10;
// Row i describes the variable at index i of BevelNURBSMembers, so a row inserted or moved here
// needs the same change there.
constexpr QorConstructorParameter kBevelNURBSParameters[kBevelNURBSParameterCount] = {
    {"Uniform Samples", nullptr, QorController::kTypeInt, 2044, 2046, 3.0, 512.0, 16.0},
    {"In-Between Samples", nullptr, QorController::kTypeInt, 2045, 2043, 0.0, 64.0, 1.0},
    {"Extrude Segments", nullptr, QorController::kTypeInt, 2033, 2037, 0.0, 64.0, 0.0},
    {"Cap Segments", nullptr, QorController::kTypeInt, 1244, 1588, 0.0, 64.0, 0.0},
    {"Bevel Width", nullptr, QorController::kTypeDouble, 2034, 1786, -10000.0, 10000.0, 0.1},
    {"Bevel Depth", nullptr, QorController::kTypeDouble, 2035, 2028, -10000.0, 10000.0, 0.2},
    {"Bevel Extrude Depth", nullptr, QorController::kTypeDouble, 2036, 2029, -10000.0, 10000.0, 0.1},
    {"Top Side", nullptr, QorController::kTypeBool, 2030, 0, 0.0, 1.0, 1.0},
    {"Bottom Side", nullptr, QorController::kTypeBool, 2031, 0, 0.0, 1.0, 1.0},
    {"Flip Normals", nullptr, QorController::kTypeBool, 1406, 0, 0.0, 1.0, 0.0},
};

// The two sample counts live in the curve source, not in this class, so their tracks point into
// the source object. The order follows the parameter table.
std::array<QorControllerVariable, kBevelNURBSParameterCount> BevelNURBSMembers(QorModifierCtrBevelNURBS& m) {
    QorCurveSource& source = *m.GetSource(QorModifierCtrSourced::kFirst);
    return {source.GetUniformCountField(),
            source.GetInBetweenCountField(),
            &m.extrudeSegments,
            &m.capSegments,
            &m.bevelWidth,
            &m.bevelDepth,
            &m.bevelExtrudeDepth,
            &m.topSide,
            &m.bottomSide,
            &m.flipNormals};
}

// The one field list behind size, save, load and copy, so its order and types define the stored
// layout. The sample counts are absent because they belong to the source. The const_cast lets
// const callers such as Save share the list with Load, which writes through these pointers.
std::array<QorControllerVariable, 13> BevelNURBSFields(const QorModifierCtrBevelNURBS& constant) {
    auto& m = const_cast<QorModifierCtrBevelNURBS&>(constant);
    return {&m.extrudeSegments, &m.capSegments,     &m.bevelWidth, &m.bevelDepth, &m.bevelExtrudeDepth,
            &m.profileDegree,   &m.extrudeDegree,   &m.topSide,    &m.bottomSide, &m.flipNormals,
            &m.profileShape,    &m.surfacePosition, &m.recordId};
}

} // namespace

// A surface record is created only for creationFlag 0. With any other flag recordId stays -1 until
// CopyFrom or Load supplies it, while the tracks are added in either case.
QorModifierCtrBevelNURBS::QorModifierCtrBevelNURBS(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                   int32_t creationFlag)
    : QorModifierCtrSourced(owner, descriptor, creationFlag, kClassName, kClassId, 1,
                            {QorSourcePickModes::kNURBSBevel}) {
    SetName(kDisplayName);
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kNURBS, "NURBS Bevel Body");
    QorConstructorParameters::AddTracks(GetAnimatable(), kBevelNURBSParameters, BevelNURBSMembers(*this).data(),
                                        kBevelNURBSParameterCount);
}

QorModifier* QorModifierCtrBevelNURBS::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrBevelNURBS(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// Passes the same table and count as the constructor, with addresses taken from this instance.
void QorModifierCtrBevelNURBS::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kBevelNURBSParameters, BevelNURBSMembers(*this).data(),
                                         kBevelNURBSParameterCount);
}

// The base part is copied first. A modifier of another class contributes only that part, since the
// cast then gives null.
void QorModifierCtrBevelNURBS::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifierCtrSourced::CopyFrom(other);
    if (const auto* source = dynamic_cast<const QorModifierCtrBevelNURBS*>(&other))
        QorConstructorFields::Copy(BevelNURBSFields(*this), BevelNURBSFields(*source));
}

// CopyFrom runs after construction and overwrites recordId too, so the clone refers to the same
// record id as its source.
QorModifier* QorModifierCtrBevelNURBS::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrBevelNURBS(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// The object and its surface are attached before the curves are examined, so without a node or
// source curves the result is still an object with one surface, only without patches.
void QorModifierCtrBevelNURBS::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    const QorCurveSource& source = *GetSource(kFirst);
    const QorWorldNode* node = GetNode();
    const QorCurves* curves = node != nullptr ? source.GetSourceCurves(*node) : nullptr;
    const QorMatrix matrix = node != nullptr ? source.GetSourceMatrix(*node) : MatrixIdentity();
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* surface = new QorSurfaceNURBS(QorConstructorParameters::GetNodeRecords(*this));
    surface->SetSurfaceInfoId(recordId);
    object->AddSurface(surface);

    // Depths near zero would put rows of control points on each other.
    const auto atLeast = [](double value) { return std::fabs(value) < 0.0001 ? 0.0001 : value; };
    const QorConstructorBevel::Settings settings{
        extrudeSegments, capSegments,     bevelWidth,   atLeast(bevelDepth), atLeast(bevelExtrudeDepth),
        topSide != 0,    bottomSide != 0, profileShape, surfacePosition};
    std::vector<const QorCurve*> list = QorConstructorSweep::CurvesOf(curves);
    const int64_t most = QorSourceSamples::MaxSampleCount(source, list);
    const int64_t profile = QorConstructorBevel::ProfileCount(settings);
    // The product is taken in 64 bits because the counts can be large. Four curves of 1024 samples
    // by 1024 profile points give exactly 4194304 and still pass; a fifth is refused. The separate
    // limits apply to each direction, as both are interpolated.
    if (static_cast<int64_t>(list.size()) * most * profile > QorConstructorSweep::kMaxVertices ||
        most > QorConstructorSweep::kMaxInterpolatedCount || profile > QorConstructorSweep::kMaxInterpolatedCount) {
        QorConstructorParameters::PostBuildFailure(context, kClassName, "The bevel has too many segments to be built.");
        // Emptying the list instead of returning lets the code below still finish the object.
        list.clear();
    }

    QorConstructorSkin::Patches patches;
    for (const QorCurve* curve : list) {
        QorConstructorBevel::Band band = QorConstructorBevel::BuildBand(source, *curve, matrix, settings);
        // A band whose grid cannot be interpolated gets no patch; the other curves still do.
        if (band.samples >= 2)
            patches.Add(*surface, std::move(band.points), band.samples, band.profilePoints, profileDegree,
                        extrudeDegree, flipNormals != 0);
    }
    patches.Finish(*surface);
    QorConstructorParameters::FinishObject(context, object, 0);
}

// Uses the same list as Save, so the reported size and the written fields cannot drift apart.
int32_t QorModifierCtrBevelNURBS::GetSaveSize(int flags) const {
    return GetChunkSize(BevelNURBSFields(*this));
}

int QorModifierCtrBevelNURBS::Save(uint8_t* buffer, int offset) const {
    return SaveChunk(buffer, offset, BevelNURBSFields(*this));
}

// Overwrites recordId with the stored one, along with the other fields.
int QorModifierCtrBevelNURBS::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadChunk(buffer, offset, BevelNURBSFields(*this));
}
