/*
 * Reads the whole text into positions, normals and index triples, checks them, and only then
 * touches the world. Scan and import share the parsing, the counting and the checks, so a file
 * refused in one is refused in the other. Indices are checked after the reading ends, which lets a
 * face name vertices that come later in the file.
 */
#include "interchange/import/QorImportOBJ.h"

#include "interchange/import/QorImportScene.h"
#include "interchange/import/QorTextReader.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorldNode.h"

#include <array>
#include <vector>

namespace {

constexpr size_t kInitialRoom = 1024;

// An index read beyond 32 bits: it lies outside any vertex list.
constexpr int32_t kOutOfRangeIndex = -1;

// One-based 1 becomes 0, while 0 and negative indices stay below zero and fail the range check in
// Read. INT32_MIN is caught first because subtracting 1 from it would overflow.
int32_t ZeroBased(int32_t index, QorTextReader::IntRead read) {
    if (read == QorTextReader::IntRead::kOutOfRange || index == INT32_MIN)
        return kOutOfRangeIndex;
    return index - 1;
}

} // namespace

bool QorImportOBJ::Read(QorString path) {
    AddMessage(QorString("Parsing: ") + path);
    QorTextReader in;
    if (!in.Open(path)) {
        AddMessage("Failed to open input file.");
        return false;
    }

    std::vector<QorVector> positions;
    std::vector<QorVector> normals;
    std::vector<std::array<int32_t, 3>> triangles;
    positions.reserve(kInitialRoom);
    normals.reserve(kInitialRoom);
    triangles.reserve(kInitialRoom);

    char c = 0;
    while (in.ReadChar(c)) {
        // Letters count wherever they stand, not just at a line's start: in "usemtl red" the 'u'
        // and 's' are passed over and the 'e' skips the rest.
        if (c == '#' || c == 'e' || c == 'g') {
            in.SkipLine(kLineBufferSize);
        } else if (c == 'v' || c == 'n') {
            double x = 0.0;
            double y = 0.0;
            double z = 0.0;
            if (!in.ReadDouble(x) || !in.ReadDouble(y) || !in.ReadDouble(z)) {
                // What does not read ends the reading: the rest of the file is passed over.
                if (!in.Eof())
                    Count(skippedLines);
                break;
            }
            if (c == 'v') {
                // The bounds are given the coordinates as read, before TransformPoint.
                ExtendBounds(x, y, z);
                Count(vertices);
                positions.push_back(TransformPoint(x, y, z, 1.0, true));
            } else {
                if (flipNormals != 0) {
                    x = -x;
                    y = -y;
                    z = -z;
                }
                normals.push_back(TransformNormal(x, y, z));
            }
        } else if (c == 'f') {
            std::array<int32_t, 3> corners{};
            bool complete = true;
            for (int32_t& corner : corners) {
                int32_t index = 0;
                const QorTextReader::IntRead read = in.ReadInt(index);
                if (read == QorTextReader::IntRead::kFail) {
                    complete = false;
                    break;
                }
                corner = ZeroBased(index, read);
            }
            // The break above leaves only the corner loop; this flag carries the failure out so
            // that the outer loop ends too. A face cut off by the end of the file is not counted
            // as skipped.
            if (!complete) {
                if (!in.Eof())
                    Count(skippedLines);
                break;
            }
            Count(faces);
            triangles.push_back(corners);
        }
    }
    in.Close();

    const auto vertexCount = static_cast<int64_t>(positions.size());
    // Reset on each run, so a reader used again does not keep the flag from an earlier file.
    noGeometry = false;
    if (triangles.empty()) {
        noGeometry = true;
        AddMessage(kNoGeometry);
        return false;
    }
    // The upper limit keeps the cast of vertexCount to int32_t below in range.
    bool valid = vertexCount >= 3 && vertexCount <= INT32_MAX;
    // The loop goes on past the first bad index so that skippedIndices counts each one. With four
    // vertices, "f 1 2 5" is stored as 0, 1, 4, and 4 is refused.
    for (size_t t = 0; t < triangles.size(); ++t)
        for (const int32_t index : triangles[t])
            if (index < 0 || index >= vertexCount) {
                valid = false;
                Count(skippedIndices);
            }
    if (!valid) {
        AddMessage("Invalid data.");
        return false;
    }

    if (mode == kModeImport) {
        const QorImportScene scene(world_, nullptr);
        QorWorldNode* node = scene.CreateObjectNode(nullptr, kNodeName);
        if (node != nullptr) {
            QorObject* object = scene.CreateObject(node);
            QorSurfacePolygonal* surface = QorImportScene::AddSurface(node, object, kSurfaceName, -1);
            const auto faceCount = static_cast<int32_t>(triangles.size());
            // Each triangle is also a face of its own, so both counts are equal and face t refers
            // to triangle t.
            surface->AllocateMesh(static_cast<int32_t>(vertexCount), faceCount, faceCount, 0, 0);
            std::vector<QorPolyVertex>& meshVertices = surface->GetVertices();
            // Normals pair with positions by their order in the file. Where they run short the
            // vertex gets a placeholder, and the unequal counts then lead to ComputeVertexNormals
            // below; surplus normals are ignored.
            for (size_t i = 0; i < positions.size(); ++i)
                meshVertices[i].Set(positions[i], i < normals.size() ? normals[i] : QorVector(0.0, 1.0, 0.0, 0.0), 0.0f,
                                    0.0f, 0.5f);
            for (int32_t t = 0; t < faceCount; ++t) {
                const std::array<int32_t, 3>& v = triangles[static_cast<size_t>(t)];
                surface->GetTriangles()[static_cast<size_t>(t)].Set(v[0], v[1], v[2]);
                surface->GetFaces()[static_cast<size_t>(t)].SetTriangle(v[0], v[1], v[2], t);
            }
            surface->UpdateMesh(0);
            if (normals.size() != positions.size() || forceNormals != 0)
                surface->ComputeVertexNormals();
            // Welding follows the normals, so it works on vertices that already have their final
            // ones.
            if (weld != 0)
                surface->WeldVertices(kWeldDistance, false);
            scene.CompleteObjectNode(node, object, path);
            // Released only after CompleteObjectNode has used it; neither object nor surface is
            // touched afterwards.
            object->Release();
        }
    }

    QorImportScene(world_, nullptr).SendClosingMessages(kSenderName);
    AddMessage("Parsing completed.");
    return true;
}
