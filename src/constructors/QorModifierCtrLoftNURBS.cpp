/*
 * Skins the section curves held by the source list into one NURBS surface. Modify samples each
 * section, builds a grid of rows from the samples and turns that grid into a patch; the surface
 * joins the object first, so a failed or empty build still delivers an object with that surface.
 * Two member lists feed the shared helpers: one pairs with the parameter table for animation
 * tracks, the other drives copying, size, saving and loading. The order inside both lists is
 * therefore part of the contract.
 */
#include "constructors/QorModifierCtrLoftNURBS.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorLoft.h"
#include "constructors/QorConstructorParameters.h"
#include "constructors/QorConstructorSkin.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorWorldNode.h"

#include <array>

namespace {

constexpr int kLoftNURBSParameterCount = 4;
// The last number of each row equals the member's initializer in the header (8, 0, 1, 0), so
// change both together.
constexpr QorConstructorParameter kLoftNURBSParameters[kLoftNURBSParameterCount] = {
    {"Curve Segments", nullptr, QorController::kTypeInt, 1989, 1991, 3.0, 512.0, 8.0},
    {"Section Segments", nullptr, QorController::kTypeInt, 2021, 2022, 0.0, 128.0, 0.0},
    {"Smooth", nullptr, QorController::kTypeBool, 1178, 0, 0.0, 1.0, 1.0},
    {"Flip Normals", nullptr, QorController::kTypeBool, 1406, 0, 0.0, 1.0, 0.0},
};

// Order must match kLoftNURBSParameters, because rows and members are paired by position. The
// array is a temporary that ends with the calling statement; the addresses in it stay valid as
// long as the modifier.
std::array<QorControllerVariable, kLoftNURBSParameterCount> LoftNURBSMembers(QorModifierCtrLoftNURBS& m) {
    return {&m.curveSegments, &m.sectionSegments, &m.smooth, &m.flipNormals};
}

// Order is the chunk order given in the header, so reordering breaks saved data. It adds the two
// degrees and the record id, which have no track. The const_cast lets one list serve the const
// savers as well as Load and CopyFrom, which write through it.
std::array<QorControllerVariable, 7> LoftNURBSFields(const QorModifierCtrLoftNURBS& constant) {
    auto& m = const_cast<QorModifierCtrLoftNURBS&>(constant);
    return {&m.curveSegments, &m.sectionSegments, &m.curvesDegree, &m.sectionsDegree,
            &m.smooth,        &m.flipNormals,     &m.recordId};
}

} // namespace

QorModifierCtrLoftNURBS::QorModifierCtrLoftNURBS(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                 int32_t creationFlag)
    : QorModifierCtrSourceList(owner, descriptor, creationFlag, kClassName, kClassId, 0, QorWorldNode::kKindCurves,
                               {{QorSourcePickModes::kNURBSLoftReplace, kPickReplace},
                                {QorSourcePickModes::kNURBSLoftAppend, kPickAppend}}) {
    SetName(kDisplayName);
    // With any other flag no record is made and recordId stays -1 until CopyFrom or Load fills it.
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kNURBS, "NURBS Loft Body");
    QorConstructorParameters::AddTracks(GetAnimatable(), kLoftNURBSParameters, LoftNURBSMembers(*this).data(),
                                        kLoftNURBSParameterCount);
}

QorModifier* QorModifierCtrLoftNURBS::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrLoftNURBS(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrLoftNURBS::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kLoftNURBSParameters, LoftNURBSMembers(*this).data(),
                                         kLoftNURBSParameterCount);
}

void QorModifierCtrLoftNURBS::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifierCtrSourceList::CopyFrom(other);
    // A modifier of another class still passes its base part on above; only the fields listed here
    // need the same class.
    if (const auto* source = dynamic_cast<const QorModifierCtrLoftNURBS*>(&other))
        QorConstructorFields::Copy(LoftNURBSFields(*this), LoftNURBSFields(*source));
}

QorModifier* QorModifierCtrLoftNURBS::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrLoftNURBS(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrLoftNURBS::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* surface = new QorSurfaceNURBS(QorConstructorParameters::GetNodeRecords(*this));
    surface->SetSurfaceInfoId(recordId);
    object->AddSurface(surface);

    const int32_t n = GetSourceCount();
    QorConstructorSkin::Patches patches;
    // With fewer than two sections this test is skipped, so no failure is posted and the row count
    // of the grid decides whether a patch is made.
    if (n >= 2 && !QorConstructorLoft::IsBuildable(n, curveSegments, sectionSegments, true)) {
        QorConstructorParameters::PostBuildFailure(context, kClassName, "The loft has too many segments to be built.");
    } else {
        // Rows step across the sections and columns run along each curve, which is why
        // sectionsDegree is passed with the rows and curvesDegree with the columns. The grid is
        // not const because its points are moved into the patch.
        QorConstructorLoft::Grid grid = QorConstructorLoft::BuildRows(
            QorConstructorLoft::SampleSections(*this, curveSegments), sectionSegments, smooth != 0);
        // A grid that cannot be interpolated leaves the surface without a patch.
        if (grid.rows >= 2)
            patches.Add(*surface, std::move(grid.points), grid.rows, grid.columns, sectionsDegree, curvesDegree,
                        flipNormals != 0);
    }
    // Runs on every path, also when no patch was added.
    patches.Finish(*surface);
    QorConstructorParameters::FinishObject(context, object, 0);
}

// Size, Save and Load must use the same field list, or the reported size and the written bytes
// drift apart.
int32_t QorModifierCtrLoftNURBS::GetSaveSize(int flags) const {
    return GetChunkSize(LoftNURBSFields(*this));
}

int QorModifierCtrLoftNURBS::Save(uint8_t* buffer, int offset) const {
    return SaveChunk(buffer, offset, LoftNURBSFields(*this));
}

int QorModifierCtrLoftNURBS::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadChunk(buffer, offset, LoftNURBSFields(*this));
}
