// The boolean engine on two triangle soups read from the input: every operation code, with and
// without the optimisation. Coordinates come in eighths so that shared planes, touching corners
// and degenerate triangles are common. Nothing may crash, hang or give a coordinate that is not
// finite.
#include "geometry/QorBooleanMesh.h"
#include "geometry/QorBooleanOperation.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr size_t kMaxPoints = 24;
constexpr size_t kMaxTriangles = 32;

// Reads one soup; false when the input ends first.
bool ReadSoup(const uint8_t*& data, size_t& size, QorBooleanMesh& mesh) {
    if (size < 2)
        return false;
    const size_t points = 3 + data[0] % (kMaxPoints - 2);
    const size_t triangles = 1 + data[1] % kMaxTriangles;
    data += 2, size -= 2;
    if (size < points * 3 + triangles * 3)
        return false;
    for (size_t i = 0; i < points; ++i, data += 3, size -= 3) {
        QorBooleanVertexData d;
        d.position = QorVector(static_cast<int8_t>(data[0]) / 8.0, static_cast<int8_t>(data[1]) / 8.0,
                               static_cast<int8_t>(data[2]) / 8.0, 1.0);
        mesh.AddVertex(d);
    }
    for (size_t i = 0; i < triangles; ++i, data += 3, size -= 3) {
        QorBooleanTriangle t;
        for (int k = 0; k < 3; ++k) {
            t.corners[k] = static_cast<int32_t>(data[k] % points);
            t.positions[k] = mesh.GetVertex(t.corners[k]).vertex.position;
        }
        t.SetUp();
        mesh.AddTriangle(t);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto a = std::make_unique<QorBooleanMesh>();
    auto b = std::make_unique<QorBooleanMesh>();
    if (!ReadSoup(data, size, *a) || !ReadSoup(data, size, *b))
        return 0;
    QorBooleanOperation op;
    op.SetSeed(size > 0 ? data[0] : 0);
    op.SetOperandA(std::move(a));
    op.SetOperandB(std::move(b));
    for (int32_t code = 0; code < QorBooleanOperation::kOperationCount; ++code) {
        for (QorBooleanMesh* cut : {op.GetCutA(), op.GetCutB()}) {
            cut->SelectByOperation(code);
            for (bool optimise : {false, true}) {
                const QorBooleanSurfaceData part = cut->ToSurfaceData(code == 3, optimise, 0.01);
                for (const auto& t : part.triangles)
                    for (int32_t c : t)
                        if (c < 0 || c >= static_cast<int32_t>(part.vertices.size()))
                            std::abort();
                for (const auto& v : part.vertices)
                    if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) || !std::isfinite(v.position.z))
                        std::abort();
            }
        }
    }
    return 0;
}
