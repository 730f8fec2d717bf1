/*
 * Skins the section curves held by the source list into one polygonal mesh. Modify samples the
 * sections into a grid, adds one vertex per grid point in row order, then joins neighbouring rows
 * with quads that address those vertices by index. The surface is attached to the object before
 * the grid is built, so a refused build still yields an object, with no mesh put into its surface.
 * Track setup and the chunk functions work from two member lists whose order must not change on
 * its own.
 */
#include "constructors/QorModifierCtrLoftPoly.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorLoft.h"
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

constexpr int kLoftPolyParameterCount = 5;
// Paired by position with LoftPolyMembers. The last number of each row repeats the member's
// initializer in the header, for example 16 for curveSegments.
constexpr QorConstructorParameter kLoftPolyParameters[kLoftPolyParameterCount] = {
    {"Curve Segments", nullptr, QorController::kTypeInt, 1989, 1991, 3.0, 512.0, 16.0},
    {"Section Segments", nullptr, QorController::kTypeInt, 2021, 2022, 0.0, 128.0, 0.0},
    {"Smooth", nullptr, QorController::kTypeBool, 1178, 0, 0.0, 1.0, 1.0},
    {"Weld Seams", nullptr, QorController::kTypeBool, 1721, 0, 0.0, 1.0, 1.0},
    {"Flip Normals", nullptr, QorController::kTypeBool, 1406, 0, 0.0, 1.0, 0.0},
};

std::array<QorControllerVariable, kLoftPolyParameterCount> LoftPolyMembers(QorModifierCtrLoftPoly& m) {
    return {&m.curveSegments, &m.sectionSegments, &m.smooth, &m.weldSeams, &m.flipNormals};
}

// The track members in the same order plus recordId, which is saved and copied but not animated.
// This is also the byte order of the chunk, so a new field changes the layout of saved files.
std::array<QorControllerVariable, 6> LoftPolyFields(const QorModifierCtrLoftPoly& constant) {
    auto& m = const_cast<QorModifierCtrLoftPoly&>(constant);
    return {&m.curveSegments, &m.sectionSegments, &m.smooth, &m.weldSeams, &m.flipNormals, &m.recordId};
}

} // namespace

QorModifierCtrLoftPoly::QorModifierCtrLoftPoly(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                               int32_t creationFlag)
    : QorModifierCtrSourceList(
          owner, descriptor, creationFlag, kClassName, kClassId, 0, QorWorldNode::kKindCurves,
          {{QorSourcePickModes::kPolyLoftReplace, kPickReplace}, {QorSourcePickModes::kPolyLoftAppend, kPickAppend}}) {
    SetName(kDisplayName);
    // Creation flag 0 gives the modifier its own surface record. Otherwise recordId keeps -1 until
    // a copy or a load supplies the id.
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kPolygonal, "Loft Body");
    QorConstructorParameters::AddTracks(GetAnimatable(), kLoftPolyParameters, LoftPolyMembers(*this).data(),
                                        kLoftPolyParameterCount);
}

QorModifier* QorModifierCtrLoftPoly::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrLoftPoly(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// Uses the same table, member order and count as the constructor, so each track meets the member
// it was added for.
void QorModifierCtrLoftPoly::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kLoftPolyParameters, LoftPolyMembers(*this).data(),
                                         kLoftPolyParameterCount);
}

void QorModifierCtrLoftPoly::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    // The base part, with the source list, is copied whatever class the other modifier has; the
    // loft fields follow only if the cast succeeds.
    QorModifierCtrSourceList::CopyFrom(other);
    if (const auto* source = dynamic_cast<const QorModifierCtrLoftPoly*>(&other))
        QorConstructorFields::Copy(LoftPolyFields(*this), LoftPolyFields(*source));
}

QorModifier* QorModifierCtrLoftPoly::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    // CopyFrom runs after construction, so the copied recordId replaces whatever the constructor
    // stored.
    auto* copy = new QorModifierCtrLoftPoly(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrLoftPoly::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* surface = new QorSurfacePolygonal(QorConstructorParameters::GetNodeRecords(*this));
    surface->SetSurfaceInfoId(recordId);
    object->AddSurface(surface);

    const int32_t n = GetSourceCount();
    // Fewer than two sections are not reported as an error; they go to the grid path, where a grid
    // of fewer than two rows produces no quads.
    if (n >= 2 && !QorConstructorLoft::IsBuildable(n, curveSegments, sectionSegments, false)) {
        QorConstructorParameters::PostBuildFailure(context, kClassName, "The loft has too many segments to be built.");
    } else {
        const QorConstructorLoft::Grid grid = QorConstructorLoft::BuildRows(
            QorConstructorLoft::SampleSections(*this, curveSegments), sectionSegments, smooth != 0);
        QorConstructorSweep::MeshBuilder mesh;
        // Number of quads along a row, one less than the number of points. With 17 columns c is
        // 16, and the point at j = 8 gets the first texture coordinate 8 / 16 = 0.5.
        const int32_t c = grid.columns - 1;
        for (int32_t r = 0; r < grid.rows; ++r) {
            // The second coordinate belongs to the whole row and comes from the grid rather than
            // from r / rows.
            const auto v = static_cast<float>(grid.rowParameters[static_cast<size_t>(r)]);
            for (int32_t j = 0; j <= c; ++j)
                mesh.AddVertex(
                    grid.points[static_cast<size_t>(r) * static_cast<size_t>(grid.columns) + static_cast<size_t>(j)],
                    static_cast<float>(static_cast<double>(j) / c), v);
        }
        // Stops one row early because each quad also needs the row after it.
        for (int32_t r = 0; r + 1 < grid.rows; ++r) {
            for (int32_t j = 0; j < c; ++j) {
                // Vertex indices rely on the row-by-row order of AddVertex above. With 5 columns,
                // r = 1 and j = 2 give a = 7 and cc = 13, so the quad runs 7, 8, 13, 12 around its
                // edge.
                const int32_t a = r * grid.columns + j;
                const int32_t cc = (r + 1) * grid.columns + j + 1;
                mesh.AddQuad(a, a + 1, cc, cc - 1, flipNormals != 0);
            }
        }
        // Every grid point was added as a vertex of its own, so any welding is left to this call.
        mesh.Finish(*surface, weldSeams != 0);
    }
    QorConstructorParameters::FinishObject(context, object, 0);
}

int32_t QorModifierCtrLoftPoly::GetSaveSize(int flags) const {
    return GetChunkSize(LoftPolyFields(*this));
}

// Writes the same list that GetSaveSize measures and Load reads back.
int QorModifierCtrLoftPoly::Save(uint8_t* buffer, int offset) const {
    return SaveChunk(buffer, offset, LoftPolyFields(*this));
}

int QorModifierCtrLoftPoly::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadChunk(buffer, offset, LoftPolyFields(*this));
}
