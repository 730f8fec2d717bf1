/*
 * Builds one NURBS surface from two rail curves and a list of profile curves held by the source
 * list base. Modify samples the sources into a grid of points through QorConstructorBirail and
 * hands that grid to QorConstructorSkin, which fits the patch. Two member lists drive the rest:
 * one pairs the animatable members with the parameter table, the other fixes what is copied, saved
 * and loaded. The constructor and BindParameters share the first list, CopyFrom and the chunk
 * methods the second, so a new setting has to be entered in each list it belongs to.
 */
#include "constructors/QorModifierCtrBirailNURBS.h"

#include "constructors/QorConstructorBirail.h"
#include "constructors/QorConstructorFields.h"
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

constexpr int kBirailNURBSParameterCount = 5;
// Rows pair by position with BirailNURBSMembers. The two degrees have no row here, so they get no
// animation track although they are copied and saved.
constexpr QorConstructorParameter kBirailNURBSParameters[kBirailNURBSParameterCount] = {
    {"Rail Samples", nullptr, QorController::kTypeInt, 2106, 2108, 2.0, 512.0, 8.0},
    {"Profile Samples", nullptr, QorController::kTypeInt, 2107, 2109, 2.0, 512.0, 8.0},
    {"Smooth", nullptr, QorController::kTypeBool, 1178, 0, 0.0, 1.0, 1.0},
    {"Proportional", nullptr, QorController::kTypeBool, 2112, 0, 0.0, 1.0, 1.0},
    {"Flip Normals", nullptr, QorController::kTypeBool, 1406, 0, 0.0, 1.0, 0.0},
};

std::array<QorControllerVariable, kBirailNURBSParameterCount> BirailNURBSMembers(QorModifierCtrBirailNURBS& m) {
    return {&m.railSamples, &m.profileSamples, &m.smooth, &m.proportional, &m.flipNormals};
}

// The order is the order in the saved chunk, so inserting or moving an entry changes the file
// format. The const_cast lets the const Save and the writing Load use one list; callers holding a
// const modifier must only read through it.
std::array<QorControllerVariable, 8> BirailNURBSFields(const QorModifierCtrBirailNURBS& constant) {
    auto& m = const_cast<QorModifierCtrBirailNURBS&>(constant);
    return {&m.railSamples, &m.profileSamples, &m.railDegree,  &m.profileDegree,
            &m.smooth,      &m.proportional,   &m.flipNormals, &m.recordId};
}

} // namespace

QorModifierCtrBirailNURBS::QorModifierCtrBirailNURBS(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                     int32_t creationFlag)
    : QorModifierCtrSourceList(owner, descriptor, creationFlag, kClassName, kClassId, 2, QorWorldNode::kKindCurves,
                               {{QorSourcePickModes::kNURBSBirailFirst, kPickFixedFirst},
                                {QorSourcePickModes::kNURBSBirailSecond, kPickFixedSecond},
                                {QorSourcePickModes::kNURBSBirailReplace, kPickReplace},
                                {QorSourcePickModes::kNURBSBirailAppend, kPickAppend}}) {
    SetName(kDisplayName);
    // The surface record is made for creation flag 0 only. With another flag recordId waits for
    // CopyFrom or Load to supply it.
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kNURBS, "NURBS Birail Body");
    QorConstructorParameters::AddTracks(GetAnimatable(), kBirailNURBSParameters, BirailNURBSMembers(*this).data(),
                                        kBirailNURBSParameterCount);
}

QorModifier* QorModifierCtrBirailNURBS::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrBirailNURBS(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrBirailNURBS::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kBirailNURBSParameters, BirailNURBSMembers(*this).data(),
                                         kBirailNURBSParameterCount);
}

void QorModifierCtrBirailNURBS::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifierCtrSourceList::CopyFrom(other);
    // A modifier of another type passes only its base part on; the settings here then stay as they
    // were.
    if (const auto* source = dynamic_cast<const QorModifierCtrBirailNURBS*>(&other))
        QorConstructorFields::Copy(BirailNURBSFields(*this), BirailNURBSFields(*source));
}

QorModifier* QorModifierCtrBirailNURBS::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrBirailNURBS(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrBirailNURBS::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* surface = new QorSurfaceNURBS(QorConstructorParameters::GetNodeRecords(*this));
    surface->SetSurfaceInfoId(recordId);
    // The surface joins the object before anything is built, so a refused or failed build still
    // yields an object with this surface and its record id, only without a patch.
    object->AddSurface(surface);

    QorConstructorSkin::Patches patches;
    if (!QorConstructorBirail::IsBuildable(railSamples, profileSamples, GetProfileCount(), true)) {
        QorConstructorParameters::PostBuildFailure(context, kClassName, "The birail has too many samples to be built.");
    } else {
        // The grid is not const because its points are moved into the patch. Its row and column
        // counts are plain numbers and stay readable after that move; rows go with the rail
        // degree, columns with the profile degree.
        QorConstructorBirail::Grid grid =
            QorConstructorBirail::BuildGrid(*this, railSamples, profileSamples, smooth != 0, proportional != 0);
        // A grid that cannot be interpolated leaves the surface without a patch.
        if (grid.rows >= 2)
            patches.Add(*surface, std::move(grid.points), grid.rows, grid.columns, railDegree, profileDegree,
                        flipNormals != 0);
    }
    // Runs on the failure path too, with no patch added.
    patches.Finish(*surface);
    QorConstructorParameters::FinishObject(context, object, 0);
}

int32_t QorModifierCtrBirailNURBS::GetSaveSize(int flags) const {
    return GetChunkSize(BirailNURBSFields(*this));
}

int QorModifierCtrBirailNURBS::Save(uint8_t* buffer, int offset) const {
    return SaveChunk(buffer, offset, BirailNURBSFields(*this));
}

int QorModifierCtrBirailNURBS::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadChunk(buffer, offset, BirailNURBSFields(*this));
}
