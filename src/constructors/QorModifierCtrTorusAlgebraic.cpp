/*
 * Builds an exact torus surface from two radii and gives it a coarse lattice of proxy points and
 * segments. The constructor and BindParameters tie the radii to animation tracks, and Modify reads
 * their current values when it builds the object. Copying, sizing, saving and loading share one
 * field list, so they agree on what the modifier's state is.
 */
#include "constructors/QorModifierCtrTorusAlgebraic.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorParameters.h"
#include "core/QorMath.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceTorus.h"

#include <array>
#include <cmath>

namespace {

// Both track calls pass this table with TorusAlgebraicMembers and a count of 2, so rows and
// members must keep the same order and a new parameter changes all three.
constexpr QorConstructorParameter kTorusAlgebraicParameters[] = {
    {"Major Radius", "", QorController::kTypeDouble, 1238, 1512, 0.0, 10000.0, 1.0},
    {"Minor Radius", "", QorController::kTypeDouble, 1007, 1552, 0.0, 10000.0, 0.25},
};

std::array<QorControllerVariable, 2> TorusAlgebraicMembers(QorModifierCtrTorusAlgebraic& t) {
    return {&t.majorRadius, &t.minorRadius};
}

// The cast lets the const savers share the list that Load and CopyFrom write through; when saving,
// the members must only be read.
std::array<QorControllerVariable, 3> TorusAlgebraicFields(const QorModifierCtrTorusAlgebraic& constant) {
    auto& t = const_cast<QorModifierCtrTorusAlgebraic&>(constant);
    return {&t.majorRadius, &t.minorRadius, &t.recordId};
}

} // namespace

QorModifierCtrTorusAlgebraic::QorModifierCtrTorusAlgebraic(QorModifierStack* owner,
                                                           const QorModifierDescriptor* descriptor,
                                                           int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // Any other flag leaves recordId at -1 until CopyFrom or Load supplies one.
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kTorus, "Torus");
    QorConstructorParameters::AddTracks(GetAnimatable(), kTorusAlgebraicParameters, TorusAlgebraicMembers(*this).data(),
                                        2);
}

QorModifier* QorModifierCtrTorusAlgebraic::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrTorusAlgebraic(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId),
                                            creationFlag);
}

void QorModifierCtrTorusAlgebraic::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kTorusAlgebraicParameters,
                                         TorusAlgebraicMembers(*this).data(), 2);
}

void QorModifierCtrTorusAlgebraic::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    // A modifier of another type gives only its base part; the radii and the record id stay as
    // they are.
    if (const auto* source = dynamic_cast<const QorModifierCtrTorusAlgebraic*>(&other))
        QorConstructorFields::Copy(TorusAlgebraicFields(*this), TorusAlgebraicFields(*source));
}

QorModifier* QorModifierCtrTorusAlgebraic::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrTorusAlgebraic(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrTorusAlgebraic::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* torus = new QorSurfaceTorus(QorConstructorParameters::GetNodeRecords(*this));
    torus->SetSurfaceInfoId(recordId);
    object->AddSurface(torus);
    torus->SetRadii(majorRadius, minorRadius);

    // Each of the 24 * 12 = 288 points starts two segments, one round its ring and one to the next
    // ring, which makes 576.
    torus->AllocatePointArrays(kRings * kRingPoints, 2 * kRings * kRingPoints);
    auto& points = torus->GetProxyPoints();
    auto& edges = torus->GetProxySegments();
    for (int32_t i = 0; i < kRings; ++i) {
        // 24 rings at 15 degrees make a full turn, as do 12 points at pi / 6, so both steps must
        // change with kRings and kRingPoints. With radii 1 and 0.25, ring 0 has x = 1.25 at j = 0,
        // and x = 1, y = 0.25 at j = 3.
        const QorMatrix turn = MatrixRotationY(15.0 * i);
        for (int32_t j = 0; j < kRingPoints; ++j) {
            const double phi = j * QorMath::kPi / 6.0;
            points[static_cast<size_t>(kRingPoints * i + j)] = QorMatrix::Transform(
                turn, QorVector(majorRadius + minorRadius * std::cos(phi), minorRadius * std::sin(phi), 0.0, 1.0));
        }
    }
    size_t e = 0;
    for (int32_t i = 0; i < kRings; ++i) {
        for (int32_t j = 0; j < kRingPoints; ++j) {
            edges[e++].Set(kRingPoints * i + j, kRingPoints * i + (j + 1) % kRingPoints);
            // The remainders close both directions: point 287 (i = 23, j = 11) joins 276 in its
            // own ring and 11 in ring 0.
            edges[e++].Set(kRingPoints * i + j, kRingPoints * ((i + 1) % kRings) + j);
        }
    }
    torus->GetBoundingVolume()->SetFromBox(QorBoundingVolume::kTypeSphere, torus->GetBoundingBox(MatrixIdentity()));
    QorConstructorParameters::FinishObject(context, object, QorBoundingVolume::kTypeSphereAndBox);
}

int32_t QorModifierCtrTorusAlgebraic::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + GetModifierChunkSize() + QorConstructorFields::Size(TorusAlgebraicFields(*this));
}

int QorModifierCtrTorusAlgebraic::Save(uint8_t* buffer, int offset) const {
    // The qualified call keeps the size to this class's own layout, even if a derived class
    // overrides GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrTorusAlgebraic::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorConstructorFields::Save(buffer, offset, TorusAlgebraicFields(*this));
}

int QorModifierCtrTorusAlgebraic::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // The base chunk is read first because it yields the offset of the fields. Returning
    // header.end afterwards skips any bytes left in the chunk.
    if ((next = LoadModifierChunk(chunk, next)) < 0 ||
        QorConstructorFields::Load(chunk, next, TorusAlgebraicFields(*this)) < 0)
        return QOR_LOAD_FAILED;
    return header.end;
}
