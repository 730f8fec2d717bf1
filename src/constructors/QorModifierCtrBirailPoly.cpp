/*
 * Builds one polygonal surface by sampling two rails and a list of profiles into a grid of points
 * and joining neighbouring points with quads. Modify takes the grid from QorConstructorBirail and
 * feeds it to a mesh builder, vertices first and quads second, since the quads name vertices by
 * their index in the grid. The settings are reached through two member lists, one for animation
 * tracks and one for copying and the chunk, and the methods here rely on the order of both.
 */
#include "constructors/QorModifierCtrBirailPoly.h"

#include "constructors/QorConstructorBirail.h"
#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorParameters.h"
#include "constructors/QorConstructorSweep.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorldNode.h"

#include <array>

namespace {

constexpr int kBirailPolyParameterCount = 6;
// Row i describes entry i of BirailPolyMembers, so the two must be reordered together. The last
// number of each row equals the member's initial value in the class, such as 16 for both sample
// counts.
constexpr QorConstructorParameter kBirailPolyParameters[kBirailPolyParameterCount] = {
    {"Rail Samples", nullptr, QorController::kTypeInt, 2106, 2108, 2.0, 512.0, 16.0},
    {"Profile Samples", nullptr, QorController::kTypeInt, 2107, 2109, 2.0, 512.0, 16.0},
    {"Smooth", nullptr, QorController::kTypeBool, 1178, 0, 0.0, 1.0, 1.0},
    {"Proportional", nullptr, QorController::kTypeBool, 2112, 0, 0.0, 1.0, 1.0},
    {"Weld Seams", nullptr, QorController::kTypeBool, 1721, 0, 0.0, 1.0, 1.0},
    {"Flip Normals", nullptr, QorController::kTypeBool, 1406, 0, 0.0, 1.0, 0.0},
};

std::array<QorControllerVariable, kBirailPolyParameterCount> BirailPolyMembers(QorModifierCtrBirailPoly& m) {
    return {&m.railSamples, &m.profileSamples, &m.smooth, &m.proportional, &m.weldSeams, &m.flipNormals};
}

// Adds recordId to the animatable members, because the record must survive copying and saving but
// is not a parameter. In the chunk these fields take 16 bytes: two i32, four u8 and one i32.
std::array<QorControllerVariable, 7> BirailPolyFields(const QorModifierCtrBirailPoly& constant) {
    auto& m = const_cast<QorModifierCtrBirailPoly&>(constant);
    return {&m.railSamples, &m.profileSamples, &m.smooth, &m.proportional, &m.weldSeams, &m.flipNormals, &m.recordId};
}

} // namespace

// The 2 reserves the fixed sources, the rails at index 0 and 1; profiles are kept apart from them
// in the growing list. Each pick mode is paired with what a pick does: set a rail, replace a
// profile or append one.
QorModifierCtrBirailPoly::QorModifierCtrBirailPoly(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                   int32_t creationFlag)
    : QorModifierCtrSourceList(owner, descriptor, creationFlag, kClassName, kClassId, 2, QorWorldNode::kKindCurves,
                               {{QorSourcePickModes::kPolyBirailFirst, kPickFixedFirst},
                                {QorSourcePickModes::kPolyBirailSecond, kPickFixedSecond},
                                {QorSourcePickModes::kPolyBirailReplace, kPickReplace},
                                {QorSourcePickModes::kPolyBirailAppend, kPickAppend}}) {
    SetName(kDisplayName);
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kPolygonal, "Birail Body");
    QorConstructorParameters::AddTracks(GetAnimatable(), kBirailPolyParameters, BirailPolyMembers(*this).data(),
                                        kBirailPolyParameterCount);
}

QorModifier* QorModifierCtrBirailPoly::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrBirailPoly(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// Must pass the same table, member order and count as the AddTracks call in the constructor, or a
// track would drive the wrong member.
void QorModifierCtrBirailPoly::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kBirailPolyParameters, BirailPolyMembers(*this).data(),
                                         kBirailPolyParameterCount);
}

void QorModifierCtrBirailPoly::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifierCtrSourceList::CopyFrom(other);
    if (const auto* source = dynamic_cast<const QorModifierCtrBirailPoly*>(&other))
        QorConstructorFields::Copy(BirailPolyFields(*this), BirailPolyFields(*source));
}

QorModifier* QorModifierCtrBirailPoly::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrBirailPoly(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrBirailPoly::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* surface = new QorSurfacePolygonal(QorConstructorParameters::GetNodeRecords(*this));
    surface->SetSurfaceInfoId(recordId);
    object->AddSurface(surface);

    // The sample counts are checked before BuildGrid is called. When they are refused, the object
    // keeps an empty surface and the message is posted to the context.
    if (!QorConstructorBirail::IsBuildable(railSamples, profileSamples, GetProfileCount(), false)) {
        QorConstructorParameters::PostBuildFailure(context, kClassName, "The birail has too many samples to be built.");
    } else {
        const QorConstructorBirail::Grid grid =
            QorConstructorBirail::BuildGrid(*this, railSamples, profileSamples, smooth != 0, proportional != 0);
        QorConstructorSweep::MeshBuilder mesh;
        const int32_t p = grid.columns;
        // Vertices are added row by row, so point j of row r gets index r * p + j, which the quads
        // below depend on. The texture coordinates run from 0 to 1 across columns and rows; the
        // divisions need at least two of each. With 16 columns, column 3 gets 3 / 15 = 0.2.
        for (int32_t r = 0; r < grid.rows; ++r)
            for (int32_t j = 0; j < p; ++j)
                mesh.AddVertex(grid.points[static_cast<size_t>(r) * static_cast<size_t>(p) + static_cast<size_t>(j)],
                               static_cast<float>(static_cast<double>(j) / (p - 1)),
                               static_cast<float>(static_cast<double>(r) / (grid.rows - 1)));
        // Stops one short of the last row and column, since each quad reaches to the next of both:
        // a 16 by 16 grid gives 256 vertices and 15 * 15 = 225 quads.
        for (int32_t r = 0; r + 1 < grid.rows; ++r) {
            for (int32_t j = 0; j + 1 < p; ++j) {
                // Corners go round the cell rather than in index order. With p = 16, r = 1 and j =
                // 2 the quad is 18, 19, 35, 34.
                const int32_t a = r * p + j;
                mesh.AddQuad(a, a + 1, a + p + 1, a + p, flipNormals != 0);
            }
        }
        mesh.Finish(*surface, weldSeams != 0);
    }
    QorConstructorParameters::FinishObject(context, object, 0);
}

// Size, Save and Load take the same field list, which keeps the announced chunk size in step with
// what is written.
int32_t QorModifierCtrBirailPoly::GetSaveSize(int flags) const {
    return GetChunkSize(BirailPolyFields(*this));
}

int QorModifierCtrBirailPoly::Save(uint8_t* buffer, int offset) const {
    return SaveChunk(buffer, offset, BirailPolyFields(*this));
}

int QorModifierCtrBirailPoly::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadChunk(buffer, offset, BirailPolyFields(*this));
}
