/*
 * Generates a sphere as polygon meshes: a latitude and longitude grid for the body and, for a
 * swept sphere, a half disc at each end of the sweep. Modify clamps the parameters, turns the
 * sweep into radians and builds each part that fits the vertex limit, while BuildBody and
 * BuildSphereCap size their meshes exactly before filling them. One parameter table drives the
 * animation tracks and the script words, and one field list drives copying, saving and loading.
 * Both are matched to the members purely by position, so their orders have to change together.
 */
#include "constructors/QorModifierCtrSphere.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorGrid.h"
#include "constructors/QorConstructorParameters.h"
#include "constructors/QorConstructorRevolved.h"
#include "core/QorMath.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfacePolygonal.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kSphereParameterCount = 9;
// Row k describes entry k of SphereMembers; a row added or moved here needs the same change there
// and in kSphereWordOrder.
constexpr QorConstructorParameter kSphereParameters[kSphereParameterCount] = {
    {"Radius", "radius", QorController::kTypeDouble, 1238, 1512, 0.0, 10000.0, 1.0},
    {"Vertical Segments", "vsegments", QorController::kTypeInt, 1247, 1562, 3.0, 100.0, 18.0},
    {"Horizontal Segments", "hsegments", QorController::kTypeInt, 1248, 1563, 3.0, 100.0, 18.0},
    {"Enable Sweep", "sweep", QorController::kTypeBool, 1245, 0, 0.0, 1.0, 0.0},
    {"Create Sweep Surface", "createsurface", QorController::kTypeBool, 1246, 0, 0.0, 1.0, 1.0},
    {"Weld Seams", "weld", QorController::kTypeBool, 2423, 0, 0.0, 1.0, 1.0},
    {"Start Sweep Angle", "sweepstart", QorController::kTypeDouble, 1005, 1558, 0.0, 360.0, 0.0},
    {"End Sweep Angle", "sweepend", QorController::kTypeDouble, 1006, 1559, 0.0, 360.0, 360.0},
    {"Sweep Caps Segments", "capssegments", QorController::kTypeInt, 1239, 1590, 1.0, 100.0, 1.0},
};
// The keyword setter's order differs from the table's.
constexpr int kSphereWordOrder[kSphereParameterCount] = {0, 1, 2, 8, 3, 4, 5, 6, 7};

std::array<QorControllerVariable, kSphereParameterCount> SphereMembers(QorModifierCtrSphere& s) {
    return {&s.radius,    &s.verticalSegments, &s.horizontalSegments, &s.enableSweep,      &s.createSweepSurface,
            &s.weldSeams, &s.startSweepAngle,  &s.endSweepAngle,      &s.sweepCapsSegments};
}

// The order here is the stored layout, so moving an entry changes how existing chunks are read.
// The three record ids follow the parameters because they are saved and copied but not animated.
// The const_cast lets the const methods share the list, since the variables hold non-const
// pointers; saving and sizing only read through them.
std::array<QorControllerVariable, kSphereParameterCount + 3> SphereFields(const QorModifierCtrSphere& constant) {
    auto& s = const_cast<QorModifierCtrSphere&>(constant);
    return {&s.radius,          &s.verticalSegments,   &s.horizontalSegments,
            &s.enableSweep,     &s.createSweepSurface, &s.weldSeams,
            &s.startSweepAngle, &s.endSweepAngle,      &s.sweepCapsSegments,
            &s.bodyRecordId,    &s.startCapRecordId,   &s.endCapRecordId};
}

// The point at polar angle t and azimuth p on a sphere of radius r.
QorVector Point(double r, double t, double p) {
    return QorVector(r * std::sin(t) * std::cos(p), r * std::cos(t), r * std::sin(t) * std::sin(p), 1.0);
}

// The half disc bounded by the meridian at the azimuth: s rings of m + 1 vertices and a centre.
void BuildSphereCap(QorSurfacePolygonal& surface, bool start, double radius, int32_t m, int32_t s, double azimuth) {
    const int32_t stride = m + 1;
    const int32_t centre = s * stride;
    // Each of the m slices holds two triangles for each of its s - 1 quads and one fan triangle at
    // the centre, hence m * (2s - 1). With m = 18 and s = 2 that is 39 vertices, 54 triangles and
    // 36 faces.
    surface.AllocateMesh(s * stride + 1, m * (2 * s - 1), m * s, 0, 0);
    auto& vertices = surface.GetVertices();
    for (int32_t L = 0; L < s; ++L) {
        // Ring 0 lies on the sphere's surface and the rings shrink evenly inwards: s = 4 gives 1,
        // 0.75, 0.5 and 0.25. The factor never reaches 0, which is left to the single centre
        // vertex.
        const double f = 1.0 - static_cast<double>(L) / s;
        for (int32_t i = 0; i <= m; ++i) {
            const double t = i * QorMath::kPi / m;
            const QorVector position = Point(f * radius, t, azimuth);
            // The radial direction, not the cap plane's normal.
            const double u = start ? 0.5 + f * std::sin(t) / 2 : 0.5 - f * std::sin(t) / 2;
            vertices[static_cast<size_t>(L * stride + i)].Set(position, position.Normalized(), static_cast<float>(u),
                                                              static_cast<float>(0.5 - f * std::cos(t) / 2), 0.5f);
        }
    }
    // The origin has no radial direction to normalize, so the centre gets a default-constructed
    // normal.
    vertices[static_cast<size_t>(centre)].Set(QorVector(0.0, 0.0, 0.0, 1.0), QorVector(), 0.5f, 0.5f, 0.5f);

    auto& triangles = surface.GetTriangles();
    auto& faces = surface.GetFaces();
    int32_t t = 0, f = 0;
    for (int32_t i = 0; i < m; ++i) {
        for (int32_t L = 0; L + 1 < s; ++L) {
            const int32_t a = L * stride + i, b = a + 1;                          // P(L, i), P(L, i+1)
            const int32_t c = (L + 1) * stride + i + 1, d = (L + 1) * stride + i; // P(L+1, i+1), P(L+1, i)
            // The two caps wind in opposite directions, because they close the sector from
            // opposite sides.
            if (start) {
                triangles[static_cast<size_t>(t)].Set(b, a, d);
                triangles[static_cast<size_t>(t + 1)].Set(d, c, b);
            } else {
                triangles[static_cast<size_t>(t)].Set(d, a, b);
                triangles[static_cast<size_t>(t + 1)].Set(b, c, d);
            }
            faces[static_cast<size_t>(f++)].SetQuad(a, b, c, d, t + 1, t);
            t += 2;
        }
        const int32_t a = (s - 1) * stride + i;
        // Nothing here moves t and f past the fan triangle, so the slices pack correctly only
        // because the call advances both. With s = 1 the inner loop does not run and the cap is
        // made of these triangles alone.
        QorConstructorRevolved::AddFanTriangle(surface, t, f, a, a + 1, centre, start);
    }
    surface.UpdateMesh(0);
}

} // namespace

// Needs m of at least 2 and n of at least 1; Modify passes 3 or more for both. Each pole is a
// whole row of n + 1 coincident vertices, and on a full turn the last column repeats the first
// one's positions, so that each copy can carry its own texture coordinates.
void QorModifierCtrSphere::BuildBody(QorSurfacePolygonal& surface, double radius, int32_t m, int32_t n, double a0,
                                     double step) {
    const int32_t stride = n + 1;
    // The cells of the two pole rows have one triangle and the others two, hence (2m - 2) * n.
    // With m = n = 18 that is 361 vertices, 612 triangles and 324 faces.
    surface.AllocateMesh((m + 1) * stride, (2 * m - 2) * n, m * n, 0, 0);
    auto& vertices = surface.GetVertices();
    for (int32_t i = 0; i <= m; ++i) {
        const double t = i * QorMath::kPi / m;
        for (int32_t j = 0; j <= n; ++j) {
            const QorVector position = Point(radius, t, a0 + j * step);
            // Texture coordinates sit half a cell in from the grid lines.
            vertices[static_cast<size_t>(i * stride + j)].Set(position, position.Normalized(),
                                                              static_cast<float>((j + 0.5) / n),
                                                              static_cast<float>((i + 0.5) / m), 0.5f);
        }
    }
    auto& triangles = surface.GetTriangles();
    auto& faces = surface.GetFaces();
    int32_t t = 0, f = 0;
    for (int32_t i = 0; i < m; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            const int32_t a = i * stride + j; // V(i, j)
            const int32_t b = a + 1;          // V(i, j+1)
            const int32_t c = a + stride + 1; // V(i+1, j+1)
            const int32_t d = a + stride;     // V(i+1, j)
            const int32_t first = t;
            // In the first row a and b are both the north pole, so this triangle would have no
            // area.
            if (i > 0)
                triangles[static_cast<size_t>(t++)].Set(c, b, a);
            // In the last row c and d are both the south pole, so this triangle would have no
            // area. In between, both triangles are made and share the diagonal from a to c.
            if (i < m - 1)
                triangles[static_cast<size_t>(t++)].Set(a, d, c);
            if (i == 0)
                faces[static_cast<size_t>(f++)].SetTriangle(a, d, c, first);
            else if (i == m - 1)
                faces[static_cast<size_t>(f++)].SetTriangle(c, b, a, first);
            else
                faces[static_cast<size_t>(f++)].SetQuad(a, b, c, d, first, first + 1);
        }
    }
    surface.UpdateMesh(1);
}

QorModifierCtrSphere::QorModifierCtrSphere(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                           int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // With any other flag the three ids stay -1 until CopyFrom or Load fills them in.
    if (creationFlag == 0) {
        QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
        bodyRecordId = QorConstructorParameters::CreateRecord(records, QorSurface::kPolygonal, "Sphere Body");
        startCapRecordId = QorConstructorParameters::CreateRecord(records, QorSurface::kPolygonal, "Sphere Start Cap");
        endCapRecordId = QorConstructorParameters::CreateRecord(records, QorSurface::kPolygonal, "Sphere End Cap");
    }
    // The array from SphereMembers is a temporary that lives only until this call ends; the
    // pointers in it refer to this object's members.
    QorConstructorParameters::AddTracks(GetAnimatable(), kSphereParameters, SphereMembers(*this).data(),
                                        kSphereParameterCount);
}

QorModifier* QorModifierCtrSphere::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrSphere(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

// Uses the same table and member order as the constructor's AddTracks, so each track meets the
// member it was made for.
void QorModifierCtrSphere::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kSphereParameters, SphereMembers(*this).data(),
                                         kSphereParameterCount);
}

void QorModifierCtrSphere::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    // The field list includes the record ids, so the copy names the same surface records as its
    // source. A modifier of another class gets only the base copy.
    if (const auto* source = dynamic_cast<const QorModifierCtrSphere*>(&other))
        QorConstructorFields::Copy(SphereFields(*this), SphereFields(*source));
}

QorModifier* QorModifierCtrSphere::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrSphere(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// Words and variables are permuted by the same index, which keeps each name, type and range beside
// its own member.
int QorModifierCtrSphere::SetParameterFromScript(QorScriptContext& context) {
    const auto members = SphereMembers(*this);
    QorConstructorParameter words[kSphereParameterCount];
    QorControllerVariable variables[kSphereParameterCount];
    for (int k = 0; k < kSphereParameterCount; ++k) {
        words[k] = kSphereParameters[kSphereWordOrder[k]];
        variables[k] = members[static_cast<size_t>(kSphereWordOrder[k])];
    }
    return QorConstructorParameters::SetFromScript(context, words, variables, kSphereParameterCount);
}

void QorModifierCtrSphere::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
    // The table's ranges do not bind values that come from a file or are assigned directly, so the
    // counts are clamped again before they size a mesh or divide an angle.
    const int32_t m = std::max(verticalSegments, 3);
    const int32_t n = std::max(horizontalSegments, 3);
    const int32_t s = std::max(sweepCapsSegments, 1);
    const double a0 = enableSweep != 0 ? startSweepAngle * QorMath::kPi / 180 : 0.0;
    const double a1 = enableSweep != 0 ? endSweepAngle * QorMath::kPi / 180 : (2.0 * QorMath::kPi);
    bool tooLarge = false;

    // The product is taken in 64 bits, because two large segment counts would overflow 32 bits and
    // could slip under the limit.
    if ((int64_t{m} + 1) * (int64_t{n} + 1) <= QorConstructorGrid::kMaxVertices) {
        auto* body = new QorSurfacePolygonal(records);
        body->SetSurfaceInfoId(bodyRecordId);
        // The step spreads the sweep over n columns: from 90 to 270 degrees with n = 18 it is 10
        // degrees.
        BuildBody(*body, radius, m, n, a0, enableSweep != 0 ? (a1 - a0) / n : (2.0 * QorMath::kPi) / n);
        if (weldSeams != 0)
            QorConstructorRevolved::WeldSeams(*body);
        object->AddSurface(body);
    } else {
        tooLarge = true;
    }
    if (enableSweep != 0 && createSweepSurface != 0) {
        // The same count that BuildSphereCap allocates for one cap: s = 1 and m = 18 give 20. The
        // caps are tested apart from the body, so either can be built without the other.
        if (int64_t{s} * (int64_t{m} + 1) + 1 <= QorConstructorGrid::kMaxVertices) {
            const struct {
                bool start;
                int32_t record;
                double azimuth;
            } caps[] = {{true, startCapRecordId, a0}, {false, endCapRecordId, a1}};
            for (const auto& c : caps) {
                auto* cap = new QorSurfacePolygonal(records);
                cap->SetSurfaceInfoId(c.record);
                BuildSphereCap(*cap, c.start, radius, m, s, c.azimuth);
                object->AddSurface(cap);
            }
        } else {
            tooLarge = true;
        }
    }
    // Body and caps share one flag, so a single message is posted even when both were left out.
    // The object is finished either way, with whatever surfaces it received.
    if (tooLarge)
        QorConstructorParameters::PostBuildFailure(context, kClassName,
                                                   "The sphere has too many segments to be built.");
    QorConstructorParameters::FinishObject(context, object, kVolumeType);
}

int32_t QorModifierCtrSphere::GetSaveSize(int flags) const {
    // By the layout in the header the fields take 8 + 8 + 3 + 16 + 4 + 12 = 51 bytes. The flags do
    // not affect the size.
    return QorChunk::kHeaderSize + GetModifierChunkSize() + QorConstructorFields::Size(SphereFields(*this));
}

int QorModifierCtrSphere::Save(uint8_t* buffer, int offset) const {
    // The qualified call skips virtual dispatch, so the length written is this class's own even if
    // a subclass overrides GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrSphere::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorConstructorFields::Save(buffer, offset, SphereFields(*this));
}

int QorModifierCtrSphere::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A chunk with another tag is stepped over without changing anything and does not count as a
    // failure.
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    if ((next = LoadModifierChunk(chunk, next)) < 0 || QorConstructorFields::Load(chunk, next, SphereFields(*this)) < 0)
        return QOR_LOAD_FAILED;
    // Returns the end given by the header, not the place where reading stopped, so extra bytes at
    // the end of a longer chunk are skipped.
    return header.end;
}
