/*
 * Builds a teapot from a fixed table of control points, expanding each table row into mirrored
 * copies and merging points that coincide. The build first works out all positions and index
 * grids, then creates the patches, then stores the shared points, and only then makes knots and
 * tessellates, because that last step needs the finished points. The record id is the only state
 * of its own that the modifier copies, saves and loads.
 */
#include "constructors/QorModifierCtrNURBSTeapot.h"

#include "constructors/QorConstructorParameters.h"
#include "constructors/QorTeapotData.h"
#include "core/QorMatrix.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceNURBS.h"

#include <vector>

QorModifierCtrNURBSTeapot::QorModifierCtrNURBSTeapot(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                     int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // The id made here is what Modify later puts on the surface. With another flag it stays -1
    // until Load or CopyFrom sets it.
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kNURBS, "NURBS Teapot");
}

QorModifier* QorModifierCtrNURBSTeapot::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrNURBSTeapot(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrNURBSTeapot::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    // Both modifiers then refer to the same record id. A source of another class leaves recordId
    // alone.
    if (const auto* source = dynamic_cast<const QorModifierCtrNURBSTeapot*>(&other))
        recordId = source->recordId;
}

QorModifier* QorModifierCtrNURBSTeapot::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrNURBSTeapot(owner, GetDescriptor(), creationFlag);
    // Replaces the record id the constructor may just have made with the source's.
    copy->CopyFrom(*this);
    return copy;
}

namespace {

// Compared after the halving, so it is a distance in the finished model's units. It only has to
// absorb rounding, such as a mirrored point on the mirror plane.
constexpr double kShareDistance = 1e-7;

// One copy of a table row: reverse its columns, negate x, negate y.
struct NetCopy {
    int row;
    bool reverse, negateX, negateY;
};

// The 32 nets in order: six rows of four copies, then four rows of two.
std::vector<NetCopy> Nets() {
    std::vector<NetCopy> nets;
    for (int row : {0, 1, 2, 3, 4, 9}) {
        nets.push_back({row, false, false, false});
        nets.push_back({row, true, true, false});
        nets.push_back({row, false, true, true});
        nets.push_back({row, true, false, true});
    }
    for (int row : {5, 6, 7, 8}) {
        nets.push_back({row, false, false, false});
        nets.push_back({row, true, false, true});
    }
    return nets;
}

} // namespace

void QorModifierCtrNURBSTeapot::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* surface = new QorSurfaceNURBS(QorConstructorParameters::GetNodeRecords(*this));
    surface->SetSurfaceInfoId(recordId);
    object->AddSurface(surface);

    // The nets' points, Y up and halved, shared where they coincide.
    const std::vector<NetCopy> nets = Nets();
    std::vector<QorVector> shared;
    // Sixteen indices for each net, row by row: net n, row i, column j sits at n * 16 + 4 * i + j,
    // so net 1, row 2, column 1 is entry 25.
    std::vector<int32_t> grids(nets.size() * 16);
    for (size_t n = 0; n < nets.size(); ++n) {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                // A reversed net reads its columns from the far end, so j = 0 takes table column
                // 3. The result is still stored under j.
                const int32_t index = QorTeapotData::kPatches[nets[n].row][4 * i + (nets[n].reverse ? 3 - j : j)];
                const double* p = QorTeapotData::kPatchPoints[index];
                const double x = nets[n].negateX ? -p[0] : p[0];
                const double y = nets[n].negateY ? -p[1] : p[1];
                // Table height p[2] becomes y and table y becomes z. A table point (2, 4, 6) ends
                // as (1, 3, 2), or as (-1, 3, 2) in a copy that negates x.
                const QorVector point(0.5 * x, 0.5 * p[2], 0.5 * y, 1.0);
                size_t k = 0;
                // A linear search that takes the first point closer than kShareDistance. Running
                // off the end leaves k equal to the size, which is also the index the new point
                // gets. Neighbouring patches thus use the same control points along their common
                // edges.
                while (k < shared.size() && QorVector::Subtract(shared[k], point).Length() >= kShareDistance)
                    ++k;
                if (k == shared.size())
                    shared.push_back(point);
                grids[n * 16 + static_cast<size_t>(4 * i + j)] = static_cast<int32_t>(k);
            }
        }
    }
    for (size_t n = 0; n < nets.size(); ++n) {
        auto* patch = new QorNURBSPatch(surface);
        // Degree 3 with four clamped control points leaves no inner knots, so each patch is a
        // single bicubic Bezier patch that passes through its four corner points.
        patch->SetDegreeU(3);
        patch->SetDegreeV(3);
        patch->SetKnotTypeU(QorNURBSPatch::kClampedKnots);
        patch->SetKnotTypeV(QorNURBSPatch::kClampedKnots);
        patch->AllocateControlGrid(4, 4);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                patch->SetControlIndex(i, j, grids[n * 16 + static_cast<size_t>(4 * i + j)]);
        surface->AddPatch(patch);
    }
    // The number of points is known only after the merge. The indices set on the patches above
    // refer to this array, so the points must be stored in the order of shared.
    surface->AllocateControlPoints(static_cast<int32_t>(shared.size()));
    // Weight 1 everywhere keeps the patches non-rational.
    for (size_t k = 0; k < shared.size(); ++k)
        surface->GetControlPoint(static_cast<int32_t>(k))->SetPositionWeight(shared[k], 1.0);
    const int32_t steps = surface->GetDisplaySteps();
    // A second pass over the patches, since tessellating needs the control positions that were
    // filled in just above.
    for (int n = 0; n < surface->GetPatchCount(); ++n) {
        QorNURBSPatch* patch = surface->GetPatch(n);
        patch->BuildKnotsU();
        patch->BuildKnotsV();
        // Exchanging y and z mirrored the table: the flag turns the outside outward again.
        patch->SetFlip(1);
        patch->Tessellate(steps);
    }
    // The identity matrix gives the box in the object's own space.
    surface->GetBoundingVolume()->SetFromBox(0, surface->GetBoundingBox(MatrixIdentity()));
    QorConstructorParameters::FinishObject(context, object, 0);
}

int32_t QorModifierCtrNURBSTeapot::GetSaveSize(int flags) const {
    // The 4 bytes are the record id that Save writes last; the two must change together.
    return QorChunk::kHeaderSize + GetModifierChunkSize() + 4;
}

int QorModifierCtrNURBSTeapot::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrNURBSTeapot::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorChunk::WriteInt32(buffer, offset, recordId);
}

int QorModifierCtrNURBSTeapot::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // Read into a local first, so a failed read leaves recordId as it was, although the base part
    // may already have been loaded.
    int32_t id = -1;
    if ((next = LoadModifierChunk(chunk, next)) < 0 || QorChunk::ReadInt32(chunk, next, id) < 0)
        return QOR_LOAD_FAILED;
    recordId = id;
    return header.end;
}
