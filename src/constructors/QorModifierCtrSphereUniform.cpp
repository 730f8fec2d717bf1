/*
 * Provides a sphere constructor that makes one QorSurfaceSphere from a radius and a record id,
 * with five wire circles as its proxy points and segments. The radius is registered as a track in
 * the constructor and bound again in BindParameters through the same table and member list, so the
 * two calls have to stay alike. Copying, sizing, saving and loading go through one field list that
 * adds the record id to the radius. Modify reads those members and builds a new object on each
 * call.
 */
#include "constructors/QorModifierCtrSphereUniform.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorParameters.h"
#include "core/QorMath.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceSphere.h"

#include <array>
#include <cmath>

namespace {

// The diagonal circles reach this share of the radius in x and z.
constexpr double kDiagonal = 0.7071;

// Row k describes entry k of SphereUniformMembers. A new parameter needs a row here, a pointer
// there, and a higher count in both AddTracks and BindTracks.
constexpr QorConstructorParameter kSphereUniformParameters[] = {
    {"Radius", "", QorController::kTypeDouble, 1238, 1512, 0.0, 10000.0, 1.0},
};

std::array<QorControllerVariable, 1> SphereUniformMembers(QorModifierCtrSphereUniform& s) {
    return {&s.radius};
}

// The const_cast lets one list serve Save and GetSaveSize, which are const, as well as Load and
// CopyFrom, which write through the pointers. The order is also the byte order in the chunk, so
// reordering it changes the saved format.
std::array<QorControllerVariable, 2> SphereUniformFields(const QorModifierCtrSphereUniform& constant) {
    auto& s = const_cast<QorModifierCtrSphereUniform&>(constant);
    return {&s.radius, &s.recordId};
}

} // namespace

QorModifierCtrSphereUniform::QorModifierCtrSphereUniform(QorModifierStack* owner,
                                                         const QorModifierDescriptor* descriptor, int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // With another flag no record is made here, and recordId keeps its initial value until
    // CopyFrom or Load supplies one.
    if (creationFlag == 0)
        recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                          QorSurface::kSphere, "Sphere");
    // The member array is a temporary that lives until the end of this statement, so its data()
    // pointer is valid during the call but the array itself is gone afterwards.
    QorConstructorParameters::AddTracks(GetAnimatable(), kSphereUniformParameters, SphereUniformMembers(*this).data(),
                                        1);
}

QorModifier* QorModifierCtrSphereUniform::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrSphereUniform(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId),
                                           creationFlag);
}

void QorModifierCtrSphereUniform::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kSphereUniformParameters, SphereUniformMembers(*this).data(),
                                         1);
}

void QorModifierCtrSphereUniform::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    if (const auto* source = dynamic_cast<const QorModifierCtrSphereUniform*>(&other))
        QorConstructorFields::Copy(SphereUniformFields(*this), SphereUniformFields(*source));
}

QorModifier* QorModifierCtrSphereUniform::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrSphereUniform(owner, GetDescriptor(), creationFlag);
    // Runs after the constructor, so the source's radius and record id replace whatever
    // construction set.
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrSphereUniform::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* sphere = new QorSurfaceSphere(QorConstructorParameters::GetNodeRecords(*this));
    sphere->SetSurfaceInfoId(recordId);
    object->AddSurface(sphere);
    sphere->SetRadius(radius);

    // Five circles of kPreviewSteps points each. Every circle is closed, so it needs as many
    // segments as points.
    sphere->AllocatePointArrays(5 * kPreviewSteps, 5 * kPreviewSteps);
    auto& points = sphere->GetProxyPoints();
    auto& edges = sphere->GetProxySegments();
    for (int32_t i = 0; i < kPreviewSteps; ++i) {
        const double theta = i * (2.0 * QorMath::kPi) / kPreviewSteps;
        const double c = radius * std::cos(theta);
        const double s = radius * std::sin(theta);
        // Three circles lie in the xy, xz and yz planes; the last two are upright circles turned
        // 45 degrees about y. Scaling x and z by 0.7071 keeps them on the sphere: at s = 0 the
        // distance is radius * sqrt(0.5 + 0.5), which is the radius again.
        const QorVector circles[5] = {{c, s, 0.0, 1.0},
                                      {c, 0.0, s, 1.0},
                                      {0.0, c, s, 1.0},
                                      {kDiagonal * c, s, kDiagonal * c, 1.0},
                                      {-kDiagonal * c, s, kDiagonal * c, 1.0}};
        for (int32_t k = 0; k < 5; ++k) {
            points[static_cast<size_t>(kPreviewSteps * k + i)] = circles[k];
            // Circle k owns the indices from kPreviewSteps * k on. The modulo joins its last point
            // back to its own first one instead of running into circle k + 1.
            edges[static_cast<size_t>(kPreviewSteps * k + i)].Set(kPreviewSteps * k + i,
                                                                  kPreviewSteps * k + (i + 1) % kPreviewSteps);
        }
    }
    sphere->GetBoundingVolume()->SetFromBox(QorBoundingVolume::kTypeNone, sphere->GetBoundingBox(MatrixIdentity()));
    QorConstructorParameters::FinishObject(context, object, QorBoundingVolume::kTypeSphere);
}

int32_t QorModifierCtrSphereUniform::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + GetModifierChunkSize() + QorConstructorFields::Size(SphereUniformFields(*this));
}

int QorModifierCtrSphereUniform::Save(uint8_t* buffer, int offset) const {
    // The qualified call bypasses virtual dispatch, so the header holds the size of exactly what
    // this method writes, even for a derived class with its own GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrSphereUniform::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorConstructorFields::Save(buffer, offset, SphereUniformFields(*this));
}

int QorModifierCtrSphereUniform::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A chunk of another kind is no error: it is skipped by returning its end, and the members
    // stay as they are.
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    if ((next = LoadModifierChunk(chunk, next)) < 0 ||
        QorConstructorFields::Load(chunk, next, SphereUniformFields(*this)) < 0)
        return QOR_LOAD_FAILED;
    return header.end;
}
