/*
 * Produces a quadric surface from a type, four coefficients, a height and two cap flags, together
 * with a wire grid of points that approximates it for display. Modify works in two passes: it
 * solves the equation ring by ring for the grid, then gives the surface its exact coefficients and
 * height limits. Two member lists serve different ends: the short one drives the animated
 * parameters, the longer one drives copying, sizing, saving and loading. The record id is in
 * neither list and is handled separately.
 */
#include "constructors/QorModifierCtrQuadric.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorParameters.h"
#include "core/QorMath.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceQuadric.h"

#include <array>
#include <cmath>

namespace {

// The rows pair by position with QuadricMembers, and kQuadricParameterCount must equal the number
// of rows.
constexpr QorConstructorParameter kQuadricParameters[] = {
    {"Radius X", "", QorController::kTypeDouble, 1281, 1566, 0.0, 10000.0, 1.0},
    {"Radius Z", "", QorController::kTypeDouble, 1007, 1567, 0.0, 10000.0, 1.0},
    {"Height", "", QorController::kTypeDouble, 1240, 1568, 0.0, 10000.0, 2.0},
    {"Top Cap", "", QorController::kTypeBool, 1236, 0, 0.0, 1.0, 1.0},
    {"Bottom Cap", "", QorController::kTypeBool, 1237, 0, 0.0, 1.0, 1.0},
};
constexpr int kQuadricParameterCount = 5;

std::array<QorControllerVariable, kQuadricParameterCount> QuadricMembers(QorModifierCtrQuadric& q) {
    return {&q.radiusX, &q.radiusZ, &q.height, &q.topCap, &q.bottomCap};
}

// The order of this list is the order of the fields in the chunk, so moving or inserting an entry
// changes the stored format. Copy, size, save and load all follow it.
std::array<QorControllerVariable, 10> QuadricFields(const QorModifierCtrQuadric& constant) {
    // Lets const callers such as Save and GetSaveSize share the list that Load writes through.
    auto& q = const_cast<QorModifierCtrQuadric&>(constant);
    return {&q.type, &q.a, &q.b, &q.c, &q.d, &q.radiusX, &q.radiusZ, &q.height, &q.topCap, &q.bottomCap};
}

} // namespace

QorModifierCtrQuadric::QorModifierCtrQuadric(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                             int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // Made for any creation flag, because the chunk carries no record id that Load could restore.
    recordId = QorConstructorParameters::CreateRecord(QorConstructorParameters::GetNodeRecords(*this),
                                                      QorSurface::kQuadric, "Quadric");
    QorConstructorParameters::AddTracks(GetAnimatable(), kQuadricParameters, QuadricMembers(*this).data(),
                                        kQuadricParameterCount);
}

QorModifier* QorModifierCtrQuadric::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrQuadric(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

const char* QorModifierCtrQuadric::GetTypeName(int32_t value) {
    static constexpr const char* kNames[] = {"Sphere",     "Cylinder",           "Cone",
                                             "Paraboloid", "Single Hyperboloid", "Double Hyperboloid"};
    // The names stand in the order of the Type enum, so the value is the index: 3 gives
    // "Paraboloid", while -1 and 6 give the empty string.
    return value >= 0 && value < 6 ? kNames[value] : "";
}

void QorModifierCtrQuadric::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kQuadricParameters, QuadricMembers(*this).data(),
                                         kQuadricParameterCount);
}

void QorModifierCtrQuadric::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    if (const auto* source = dynamic_cast<const QorModifierCtrQuadric*>(&other)) {
        QorConstructorFields::Copy(QuadricFields(*this), QuadricFields(*source));
        // Copied by hand because QuadricFields leaves it out; the copy then uses the source's
        // surface record.
        recordId = source->recordId;
    }
}

QorModifier* QorModifierCtrQuadric::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrQuadric(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

void QorModifierCtrQuadric::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    auto* surface = new QorSurfaceQuadric(QorConstructorParameters::GetNodeRecords(*this));
    surface->SetSurfaceInfoId(recordId);
    object->AddSurface(surface);
    surface->SetCaps(topCap != 0, bottomCap != 0);

    // The reference levels; without a usable B they stay 0, which keeps rings and limits finite.
    double top = 0.0, bottom = 0.0;
    // A tiny b would blow up the quotient d / b. The cylinder needs no level, as its rings are
    // placed from the height alone.
    if (std::fabs(b) > 1e-7 && type != kCylinder) {
        if (type == kParaboloid) {
            // The y where a x² + c z² = d - b y reaches zero, the tip of the paraboloid: d = 3 and
            // b = 2 give 1.5.
            top = d / b;
        } else {
            // The heights where b y² equals d in magnitude, which are the poles of a sphere or the
            // tips of the two sheets. With d = 1 and b = 4 they are 0.5 and -0.5.
            top = std::sqrt(std::fabs(d / b));
            bottom = -top;
        }
    }

    // Room for 256 points and 512 segments. The segment count is an upper bound that is trimmed
    // once the grid is linked.
    surface->AllocatePointArrays(kRings * kRings, 2 * kRings * kRings);
    auto& points = surface->GetProxyPoints();
    auto& edges = surface->GetProxySegments();
    const double h = height;
    for (int32_t i = 0; i < kRings; ++i) {
        // Runs from 0 at the first ring to 1 at the last; 15 is kRings - 1 and must follow it if
        // the ring count changes.
        const double f = i / 15.0;
        double y = 0.0;
        switch (type) {
        case kCylinder:
            y = h * (0.5 - f);
            break;
        case kParaboloid:
            y = top - f * h;
            break;
        case kSphere:
            // From pole to pole, so the height does not affect the grid of a sphere, though it
            // does affect the limits set further down.
            y = top - (top - bottom) * f;
            break;
        case kSingleHyperboloid:
            // Ring 8 falls exactly on y = 0, the waist of the surface.
            y = -((i - 8) / 15.0) * h;
            break;
        case kDoubleHyperboloid:
            // Starts at the tip of the lower sheet and goes down; the upper sheet gets no rings.
            y = bottom - f * h;
            break;
        default:
            // The cone, and any unknown type, starts with its apex at 0 and goes down to -h.
            y = -f * h;
            break;
        }
        // The y term of the equation: absent for the cylinder, linear for the paraboloid, squared
        // for the rest.
        const double g = type == kCylinder ? 0.0 : type == kParaboloid ? y : y * y;
        double rhs = d - b * g;
        // Keeps a ring at a pole or apex from collapsing to a point. With a = c = 1 its radius
        // becomes the square root of 1e-7, about 0.0003.
        if (std::fabs(rhs) < 1e-7)
            rhs = 1e-7;
        for (int32_t j = 0; j < kRings; ++j) {
            // Steps of 24 degrees plus a small offset. Point 15 is a full turn after point 0 and
            // coincides with it, which closes the ring.
            const double theta = (2.0 * QorMath::kPi) * j / 15.0 + 0.05;
            const double tau = std::tan(theta);
            // Putting z = x tan(theta) into a x² + c z² = rhs gives x² = rhs / (a + c
            // tan²(theta)). The absolute value avoids the root of a negative number where the
            // surface has no real point.
            const double r = std::sqrt(std::fabs(rhs / (a + c * tau * tau)));
            // The root yields just the size of x, so its sign comes from the quadrant. Points 0 to
            // 3 and 12 to 15 have a positive cosine; point 4, at about 99 degrees, is the first on
            // the other side.
            const bool front = j < 4 || j >= 12;
            points[static_cast<size_t>(kRings * i + j)] =
                front ? QorVector(r, y, r * tau, 1.0) : QorVector(-r, y, -r * tau, 1.0);
        }
    }
    size_t e = 0;
    for (int32_t i = 0; i < kRings; ++i) {
        // Stops before the last point, whose downward segment would repeat that of point 0.
        for (int32_t j = 0; j + 1 < kRings; ++j) {
            edges[e++].Set(kRings * i + j, kRings * i + j + 1);
            if (i + 1 < kRings)
                edges[e++].Set(kRings * i + j, kRings * i + j + kRings);
        }
    }
    // 16 rings of 15 segments plus 15 gaps of 15 segments make 465 in use, so the unused rest of
    // the 512 is cut off.
    edges.resize(e);

    switch (type) {
    case kSphere:
    case kCylinder:
    case kSingleHyperboloid:
        surface->SetCoefficients(a, b, c, 0, 0, 0, 0, 0, 0, -1);
        // The range is centred on the origin: a height of 2 gives the limits 1 and -1.
        surface->SetHeights(h / 2, -h / 2);
        break;
    case kCone:
        surface->SetCoefficients(a, b, c, 0, 0, 0, 0, 0, 0, 0);
        surface->SetHeights(0, -h);
        break;
    case kParaboloid:
        surface->SetCoefficients(a, 0, c, 0, 0, 0, 0, 1, 0, 0);
        surface->SetHeights(0, top - h);
        break;
    case kDoubleHyperboloid:
        surface->SetCoefficients(a, b, c, 0, 0, 0, 0, 0, 0, 1);
        // The upper limit 0 lies between the two sheets, so the range takes in the lower one
        // alone. With bottom = -1 and a height of 2 it ends at -3.
        surface->SetHeights(0, bottom - h);
        break;
    default:
        break;
    }
    surface->GetBoundingVolume()->SetFromBox(QorBoundingVolume::kTypeNone, surface->GetBoundingBox(MatrixIdentity()));
    QorConstructorParameters::FinishObject(context, object, QorBoundingVolume::kTypeSphereAndBox);
}

int32_t QorModifierCtrQuadric::GetSaveSize(int flags) const {
    // Derived from the field list, so a new entry there changes the size, the saved data and the
    // copy together.
    return QorChunk::kHeaderSize + GetModifierChunkSize() + QorConstructorFields::Size(QuadricFields(*this));
}

int QorModifierCtrQuadric::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrQuadric::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorConstructorFields::Save(buffer, offset, QuadricFields(*this));
}

int QorModifierCtrQuadric::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A chunk with another tag is stepped over without error, and the members keep their values.
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    // Confines the reads below to this chunk, so a short one fails instead of running into the
    // data behind it.
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    if ((next = LoadModifierChunk(chunk, next)) < 0 ||
        QorConstructorFields::Load(chunk, next, QuadricFields(*this)) < 0)
        return QOR_LOAD_FAILED;
    return header.end;
}
