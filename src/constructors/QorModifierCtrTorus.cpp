/*
 * Builds a torus from up to three polygonal surfaces: the tube and, when both the sweep and its
 * surface option are on, a flat disc at each end. Modify limits the segment counts from below,
 * checks the vertex totals, and calls BuildTorusBody and BuildTorusCap, which use the same section
 * angles so that the rims of the discs meet the end sections of the tube. The parameter table and
 * TorusMembers are parallel lists used for tracks and script words. TorusFields extends the same
 * members with the three record ids for copying, saving and loading.
 */
#include "constructors/QorModifierCtrTorus.h"

#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorGrid.h"
#include "constructors/QorConstructorParameters.h"
#include "constructors/QorConstructorRevolved.h"
#include "core/QorMath.h"
#include "core/QorMatrix.h"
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

constexpr int kTorusParameterCount = 11;
// Row k describes entry k of TorusMembers, and kTorusWordOrder holds indices into this table.
// Inserting a row in the middle therefore shifts both the member list and the indices in that
// order.
constexpr QorConstructorParameter kTorusParameters[kTorusParameterCount] = {
    {"Major Radius", "radius", QorController::kTypeDouble, 1238, 1512, 0.0, 10000.0, 1.0},
    {"Minor Radius", "sectionradius", QorController::kTypeDouble, 1007, 1552, 0.0, 10000.0, 0.25},
    {"Twist Radius", "twist", QorController::kTypeDouble, 1249, 1555, 0.0, 3600.0, 0.0},
    {"Major Segments", "radiussegments", QorController::kTypeInt, 1251, 1556, 3.0, 100.0, 24.0},
    {"Minor Segments", "sectionsegments", QorController::kTypeInt, 1250, 1557, 3.0, 100.0, 12.0},
    {"Weld Seams", "weld", QorController::kTypeBool, 2423, 0, 0.0, 1.0, 1.0},
    {"Enable Sweep", "sweep", QorController::kTypeBool, 1245, 0, 0.0, 1.0, 0.0},
    {"Create Sweep Surface", "createsurface", QorController::kTypeBool, 1246, 0, 0.0, 1.0, 1.0},
    {"Start Sweep Angle", "sweepstart", QorController::kTypeDouble, 1005, 1558, 0.0, 360.0, 0.0},
    {"End Sweep Angle", "sweepend", QorController::kTypeDouble, 1006, 1559, 0.0, 360.0, 360.0},
    {"Sweep Caps Segments", "capssegments", QorController::kTypeInt, 1239, 1590, 1.0, 100.0, 1.0},
};
// The keyword setter's order differs from the table's.
constexpr int kTorusWordOrder[kTorusParameterCount] = {0, 1, 2, 3, 4, 10, 5, 7, 6, 8, 9};

std::array<QorControllerVariable, kTorusParameterCount> TorusMembers(QorModifierCtrTorus& t) {
    return {
        &t.majorRadius, &t.minorRadius,        &t.twist,           &t.majorSegments, &t.minorSegments,    &t.weldSeams,
        &t.enableSweep, &t.createSweepSurface, &t.startSweepAngle, &t.endSweepAngle, &t.sweepCapsSegments};
}

// The order here is the order in the chunk. The const_cast lets the const methods read through the
// same list that Load and CopyFrom write through.
std::array<QorControllerVariable, kTorusParameterCount + 3> TorusFields(const QorModifierCtrTorus& constant) {
    auto& t = const_cast<QorModifierCtrTorus&>(constant);
    return {&t.majorRadius,      &t.minorRadius,        &t.twist,
            &t.majorSegments,    &t.minorSegments,      &t.weldSeams,
            &t.enableSweep,      &t.createSweepSurface, &t.startSweepAngle,
            &t.endSweepAngle,    &t.sweepCapsSegments,  &t.bodyRecordId,
            &t.startCapRecordId, &t.endCapRecordId};
}

// The angles start and step are in degrees. Section j is a circle of radius r in the xy plane
// around (R, 0, 0), turned about y by start + j * step.
void BuildTorusBody(QorSurfacePolygonal& surface, double R, double r, double twist, int32_t M, int32_t N, double start,
                    double step) {
    // The first point of each section is repeated at its end, and there is one more section than
    // segments, so the texture can run through to -1 instead of jumping back at the seam. With 24
    // by 12 segments that gives 25 * 13 = 325 vertices, 576 triangles and 288 quads.
    const int32_t stride = N + 1;
    surface.AllocateMesh((M + 1) * stride, 2 * M * N, M * N, 0, 0);
    auto& vertices = surface.GetVertices();
    const QorVector centre(R, 0.0, 0.0, 1.0);
    for (int32_t j = 0; j <= M; ++j) {
        const QorMatrix turn = MatrixRotationY(start + j * step);
        const QorVector turnedCentre = QorMatrix::Transform(turn, centre);
        for (int32_t i = 0; i <= N; ++i) {
            // The twist, in degrees, is the same for every section, so it turns the whole
            // cross-section and does not wind along the ring. With 4 minor segments a twist of 45
            // turns a section's corners from the axes to the diagonals.
            const double phi = i * (2.0 * QorMath::kPi) / N + twist * QorMath::kPi / 180;
            const QorVector position =
                QorMatrix::Transform(turn, QorVector(R + r * std::cos(phi), r * std::sin(phi), 0.0, 1.0));
            // The normal points from the middle of the tube to the vertex. The centre is turned by
            // the same matrix, so the difference is a pure direction.
            vertices[static_cast<size_t>(j * stride + i)].Set(
                position, QorVector::Subtract(position, turnedCentre).Normalized(),
                static_cast<float>(-static_cast<double>(j) / M), static_cast<float>(-static_cast<double>(i) / N), 0.5f);
        }
    }
    auto& triangles = surface.GetTriangles();
    auto& faces = surface.GetFaces();
    int32_t t = 0;
    for (int32_t j = 0; j < M; ++j) {
        for (int32_t i = 0; i < N; ++i) {
            const int32_t a = j * stride + i;
            const int32_t b = a + stride;
            // The two triangles share the diagonal from a to b + 1. With 12 minor segments, j = 1
            // and i = 2 give a = 15 and b = 28, so the triangles are 15, 16, 29 and 29, 28, 15; t
            // is then 28 and the quad is face 14.
            triangles[static_cast<size_t>(t)].Set(a, a + 1, b + 1);
            triangles[static_cast<size_t>(t + 1)].Set(b + 1, b, a);
            faces[static_cast<size_t>(t / 2)].SetQuad(a, a + 1, b + 1, b, t, t + 1);
            t += 2;
        }
    }
    surface.UpdateMesh(0);
}

// A flat disc across the tube at the ring angle (degrees), facing away from the swept ring.
void BuildTorusCap(QorSurfacePolygonal& surface, bool start, double R, double r, double twist, int32_t N, int32_t K,
                   double angle) {
    const QorMatrix turn = MatrixRotationY(angle);
    // The w of 0 makes this a direction, so the matrix only turns it. The one normal is used for
    // every vertex, which keeps the disc flat in shading.
    QorVector normal = QorMatrix::Transform(turn, QorVector(0.0, 0.0, start ? 1.0 : -1.0, 0.0)).Normalized();
    normal.w = 0.0;
    const int32_t centre = K * N;
    // There are K rings of N points and one centre vertex, whose index K * N follows the last
    // ring. Each of the N sectors has K - 1 quads and one triangle at the centre, hence (2 * K -
    // 1) * N triangles and K * N faces. With N = 12 and K = 2 that is 25 vertices, 36 triangles
    // and 24 faces.
    surface.AllocateMesh(K * N + 1, (2 * K - 1) * N, K * N, 0, 0);
    auto& vertices = surface.GetVertices();
    for (int32_t k = 0; k < K; ++k) {
        // Ring 0 is the rim at the full radius, and the rings shrink evenly towards the centre:
        // for K = 4 the factors are 1, 0.75, 0.5 and 0.25.
        const double f = 1.0 - static_cast<double>(k) / K;
        for (int32_t i = 0; i < N; ++i) {
            // This must stay the same formula as in BuildTorusBody, twist included, or the rim
            // would no longer meet the tube's end section.
            const double phi = i * (2.0 * QorMath::kPi) / N + twist * QorMath::kPi / 180;
            const double c = std::cos(phi), s = std::sin(phi);
            // Mirrored in u on the end cap, so that neither cap shows its texture mirrored.
            const double u = start ? 0.5 - 0.5 * f * c : 0.5 + 0.5 * f * c;
            vertices[static_cast<size_t>(k * N + i)].Set(
                QorMatrix::Transform(turn, QorVector(R + r * f * c, r * f * s, 0.0, 1.0)), normal,
                static_cast<float>(u), static_cast<float>(0.5 - 0.5 * f * s), 0.5f);
        }
    }
    vertices[static_cast<size_t>(centre)].Set(QorMatrix::Transform(turn, QorVector(R, 0.0, 0.0, 1.0)), normal, 0.5f,
                                              0.5f, 0.5f);
    auto& triangles = surface.GetTriangles();
    auto& faces = surface.GetFaces();
    int32_t t = 0, f = 0;
    for (int32_t i = 0; i < N; ++i) {
        for (int32_t k = 0; k + 1 < K; ++k) {
            // The sectors close by the modulo, with no repeated point as on the tube, because u
            // and v follow the position in the disc and have no seam.
            const int32_t a0 = k * N + i, b0 = k * N + (i + 1) % N;
            const int32_t a1 = a0 + N, b1 = b0 + N;
            // The discs face opposite ways, so the corner order is reversed between them; it has
            // to change together with the sign of the normal above.
            if (start) {
                triangles[static_cast<size_t>(t)].Set(b0, a0, a1);
                triangles[static_cast<size_t>(t + 1)].Set(a1, b1, b0);
                faces[static_cast<size_t>(f++)].SetQuad(b0, a0, a1, b1, t, t + 1);
            } else {
                triangles[static_cast<size_t>(t)].Set(a1, a0, b0);
                triangles[static_cast<size_t>(t + 1)].Set(b0, b1, a1);
                faces[static_cast<size_t>(f++)].SetQuad(a1, a0, b0, b1, t, t + 1);
            }
            t += 2;
        }
        // Closes the sector from the innermost ring to the centre vertex. With K = 1 the inner
        // loop does not run, the rim is also the innermost ring, and this triangle is all the
        // sector has.
        QorConstructorRevolved::AddFanTriangle(surface, t, f, (K - 1) * N + i, (K - 1) * N + (i + 1) % N, centre,
                                               start);
    }
    surface.UpdateMesh(0);
}

} // namespace

QorModifierCtrTorus::QorModifierCtrTorus(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                         int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName(kDisplayName);
    // The records are made here even if the sweep is off, so that caps enabled later already have
    // their ids. With another flag the ids come from CopyFrom or Load.
    if (creationFlag == 0) {
        QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
        bodyRecordId = QorConstructorParameters::CreateRecord(records, QorSurface::kPolygonal, "Torus Body");
        startCapRecordId = QorConstructorParameters::CreateRecord(records, QorSurface::kPolygonal, "Torus Start Cap");
        endCapRecordId = QorConstructorParameters::CreateRecord(records, QorSurface::kPolygonal, "Torus End Cap");
    }
    QorConstructorParameters::AddTracks(GetAnimatable(), kTorusParameters, TorusMembers(*this).data(),
                                        kTorusParameterCount);
}

QorModifier* QorModifierCtrTorus::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrTorus(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrTorus::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kTorusParameters, TorusMembers(*this).data(),
                                         kTorusParameterCount);
}

void QorModifierCtrTorus::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    if (const auto* source = dynamic_cast<const QorModifierCtrTorus*>(&other))
        QorConstructorFields::Copy(TorusFields(*this), TorusFields(*source));
}

QorModifier* QorModifierCtrTorus::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrTorus(owner, GetDescriptor(), creationFlag);
    // Copies the three record ids with the parameters, replacing those the constructor left in the
    // copy.
    copy->CopyFrom(*this);
    return copy;
}

int QorModifierCtrTorus::SetParameterFromScript(QorScriptContext& context) {
    const auto members = TorusMembers(*this);
    QorConstructorParameter words[kTorusParameterCount];
    QorControllerVariable variables[kTorusParameterCount];
    // Table rows and member pointers are rearranged by the same index, so each word keeps its own
    // variable. Word 5, for example, takes row 10, capssegments, and word 6 takes row 5, weld. The
    // order names every row exactly once.
    for (int k = 0; k < kTorusParameterCount; ++k) {
        words[k] = kTorusParameters[kTorusWordOrder[k]];
        variables[k] = members[static_cast<size_t>(kTorusWordOrder[k])];
    }
    return QorConstructorParameters::SetFromScript(context, words, variables, kTorusParameterCount);
}

void QorModifierCtrTorus::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
    // Lower limits are applied to locals and the members stay untouched. Without them a count of
    // zero would end up in the divisions by M, N and K.
    const int32_t M = std::max(majorSegments, 3);
    const int32_t N = std::max(minorSegments, 3);
    const int32_t K = std::max(sweepCapsSegments, 1);
    const bool swept = enableSweep != 0;
    bool tooLarge = false;

    // Multiplied in 64 bits, since large counts could overflow int32 and slip under the limit. The
    // test comes before the call because BuildTorusBody works out its indices in 32 bits.
    if ((int64_t{M} + 1) * (int64_t{N} + 1) <= QorConstructorGrid::kMaxVertices) {
        auto* body = new QorSurfacePolygonal(records);
        body->SetSurfaceInfoId(bodyRecordId);
        // Without a sweep the ring runs from 0 to 360 degrees, 15 per step for 24 segments, and
        // the last section falls on the first. With a sweep from 0 to 90 the step is 3.75, and the
        // last section stands at the end angle, where the end cap goes.
        BuildTorusBody(*body, majorRadius, minorRadius, twist, M, N, swept ? startSweepAngle : 0.0,
                       swept ? (endSweepAngle - startSweepAngle) / M : 360.0 / M);
        if (weldSeams != 0)
            QorConstructorRevolved::WeldSeams(*body);
        object->AddSurface(body);
    } else {
        tooLarge = true;
    }
    if (swept && createSweepSurface != 0) {
        // Tested apart from the tube, so caps within the limit are still built when the tube is
        // too large, and the other way round.
        if (int64_t{K} * N + 1 <= QorConstructorGrid::kMaxVertices) {
            const struct {
                bool start;
                int32_t record;
                double angle;
            } caps[] = {{true, startCapRecordId, startSweepAngle}, {false, endCapRecordId, endSweepAngle}};
            for (const auto& c : caps) {
                auto* cap = new QorSurfacePolygonal(records);
                cap->SetSurfaceInfoId(c.record);
                BuildTorusCap(*cap, c.start, majorRadius, minorRadius, twist, N, K, c.angle);
                object->AddSurface(cap);
            }
        } else {
            tooLarge = true;
        }
    }
    // Posted once even if both the tube and the caps were left out. The object is finished in
    // either case with the surfaces that did fit.
    if (tooLarge)
        QorConstructorParameters::PostBuildFailure(context, kClassName, "The torus has too many segments to be built.");
    QorConstructorParameters::FinishObject(context, object, kVolumeType);
}

int32_t QorModifierCtrTorus::GetSaveSize(int flags) const {
    return QorChunk::kHeaderSize + GetModifierChunkSize() + QorConstructorFields::Size(TorusFields(*this));
}

int QorModifierCtrTorus::Save(uint8_t* buffer, int offset) const {
    // The qualified call gives the size of the data written here, whatever a derived class returns
    // from its own GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, static_cast<uint16_t>(kChunkTag + kClassId),
                                   QorModifierCtrTorus::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorConstructorFields::Save(buffer, offset, TorusFields(*this));
}

int QorModifierCtrTorus::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // Another kind of chunk is passed over by returning its end, with no change to this object.
    if (!header.Is(static_cast<uint16_t>(kChunkTag + kClassId)))
        return header.end;
    // Limits the reads below to this chunk, so a length or field inside it cannot draw on the data
    // that follows.
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    if ((next = LoadModifierChunk(chunk, next)) < 0 || QorConstructorFields::Load(chunk, next, TorusFields(*this)) < 0)
        return QOR_LOAD_FAILED;
    return header.end;
}
