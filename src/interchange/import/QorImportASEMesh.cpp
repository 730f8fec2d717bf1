// The "MESH" block of a geometry object: its indexed lists read, and one polygonal surface
// built from them with one position, normal, colour and texture coordinate per vertex.

#include "interchange/import/QorASEKeywords.h"
#include "interchange/import/QorASEMesh.h"
#include "interchange/import/QorImportASE.h"
#include "interchange/import/QorImportCount.h"

#include "scene/QorSurfacePolygonal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Reads a mesh record into plain lists and turns those lists into a polygonal surface. ParseMesh
// walks the token cursor through the block, taking each list by the count announced before it, and
// ParseFace handles the face entries, whose length varies. BuildSurface then drops faces with bad
// corners, decides which file vertices need several copies because their corners disagree, and
// fills the surface with vertices, triangles and links between the copies. Faces, materials,
// texture faces, colour faces and corner normals are matched by position in their lists.
constexpr double kSplitThreshold = 0.001;
// The fewest tokens one list entry takes: its command word, index and three values.
constexpr int32_t kEntryTokens = 5;

// Working state for one file vertex while the surface is built. The normal, uvw and color hold
// what the first corner with such a value supplied, and later corners are compared with that. The
// counts only need to tell the first one from the rest.
struct VertexRecord {
    QorVector normal;
    int32_t normalCount = 0;
    std::array<float, 3> uvw{0.0f, 0.0f, 0.0f};
    int32_t uvwCount = 0;
    std::array<float, 3> color{0.0f, 0.0f, 0.0f};
    int32_t colorCount = 0;
    // Index of the vertex last emitted for this file vertex, or -1 while no kept face has used it.
    int32_t output = -1;
    // Once set, every corner using this file vertex gets a copy of its own, including corners
    // whose values agree.
    bool split = false;
};

double Distance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    const double x = a[0] - b[0];
    const double y = a[1] - b[1];
    const double z = a[2] - b[2];
    return std::sqrt(x * x + y * y + z * z);
}

bool Inside(int32_t index, size_t size) {
    return index >= 0 && static_cast<size_t>(index) < size;
}

} // namespace

// Lists are sized by the count last read, so a count record has to come before its list. A
// repeated list record replaces the entries of the earlier one.
void QorImportASE::ParseMesh(Mesh& mesh) {
    // The id of the next command word, or 0 past the end, without moving.
    auto peekCommand = [&]() -> int32_t {
        for (size_t look = cursor_; look < End(); ++look) {
            const QorASEToken& token = At(look);
            if (token.kind == QorASEToken::kCommand)
                return static_cast<int32_t>(token.command);
        }
        return 0;
    };
    // Reads the entries of a list record: the "{", then `count` entries each found at the next
    // command word, then the "}". A list that holds fewer entries than announced ends at its
    // last entry, so an inflated count cannot swallow the records that follow.
    auto readList = [&](int32_t announced, int32_t word, auto&& entry) {
        NextOperator();
        // The announced count is first cut to what the remaining tokens can hold, at five tokens
        // for an entry; the check of the command word then ends the list at the first record of
        // another kind.
        const int32_t count = Bounded(announced, kEntryTokens);
        for (int32_t i = 0; i < count && peekCommand() == word; ++i) {
            NextCommand();
            entry();
        }
        if (count > 0)
            IsBlockEnd();
    };
    // The entry's own index is read and dropped: entries are stored in the order they appear,
    // whatever number they carry.
    auto readValues = [&]() {
        NextInt();
        const float a = NextFloat();
        const float b = NextFloat();
        const float c = NextFloat();
        return Mesh::Values{a, b, c};
    };
    auto readTriple = [&]() {
        NextInt();
        const int32_t a = NextInt();
        const int32_t b = NextInt();
        const int32_t c = NextInt();
        return Mesh::Triple{a, b, c};
    };

    // Numbers the meshes from zero in reading order, for the message about damaged faces.
    const int32_t meshNumber = meshesRead_++;
    OpenBlock();
    while (!IsBlockEnd()) {
        switch (NextCommand()) {
        case kASECommandNodeTimeValue:
            NextInt();
            break;
        case kASECommandMeshNumVertex:
            mesh.vertexCount = NextInt();
            break;
        case kASECommandMeshVertexList:
            mesh.positions.clear();
            readList(mesh.vertexCount, kASECommandMeshVertex, [&] {
                const Mesh::Values p = readValues();
                // The bounds are given the coordinates as they stand in the file, before the
                // transformation applied to the stored position.
                settings.ExtendBounds(p[0], p[1], p[2]);
                mesh.positions.push_back(settings.TransformPoint(p[0], p[1], p[2], 1.0, true));
            });
            break;
        case kASECommandMeshNumFaces:
            mesh.faceCount = NextInt();
            break;
        case kASECommandMeshFaceList:
            mesh.faces.clear();
            mesh.faceMaterials.clear();
            readList(mesh.faceCount, kASECommandMeshFace, [&] {
                // A face without all three corners is reported and not stored. The number in the
                // message is the count of faces stored so far, so it equals the face's place in
                // the list as long as no earlier one was left out.
                if (!ParseFace(mesh)) {
                    char text[96];
                    std::snprintf(text, sizeof(text), kFaceWithoutCorners, static_cast<int>(mesh.faces.size()),
                                  static_cast<int>(meshNumber));
                    Damaged(QorString(text));
                }
            });
            break;
        case kASECommandMeshNumTVertex:
            mesh.textureVertexCount = NextInt();
            break;
        case kASECommandMeshTVertexList:
            mesh.textureVertices.clear();
            readList(mesh.textureVertexCount, kASECommandMeshTVertex,
                     [&] { mesh.textureVertices.push_back(readValues()); });
            break;
        case kASECommandMeshNumTFaces:
            mesh.textureFaceCount = NextInt();
            break;
        case kASECommandMeshTFaceList:
            mesh.textureFaces.clear();
            readList(mesh.textureFaceCount, kASECommandMeshTFace, [&] { mesh.textureFaces.push_back(readTriple()); });
            break;
        case kASECommandMeshNumCVertex:
            mesh.colorVertexCount = NextInt();
            break;
        case kASECommandMeshCVertexList:
            mesh.colorVertices.clear();
            readList(mesh.colorVertexCount, kASECommandMeshCVertex,
                     [&] { mesh.colorVertices.push_back(readValues()); });
            break;
        case kASECommandMeshNumCFaces:
            mesh.colorFaceCount = NextInt();
            break;
        case kASECommandMeshCFaceList:
            mesh.colorFaces.clear();
            readList(mesh.colorFaceCount, kASECommandMeshCFace, [&] { mesh.colorFaces.push_back(readTriple()); });
            break;
        // The whole block is skipped, so records nested in it do not reach the cases above, where
        // one of the same kind would replace the mesh's own lists.
        case kASECommandMeshMappingChannel:
            NextInt();
            SkipBlock();
            break;
        case kASECommandMeshNormals: {
            NextOperator();
            // The limit is the face count in force now, and f is the entry's position rather than
            // the index written in the file.
            const int32_t count = Bounded(mesh.faceCount, kEntryTokens);
            for (int32_t f = 0; f < count && peekCommand() == kASECommandMeshFaceNormal; ++f) {
                NextCommand();
                // The face normal is read only to get past it; just the corner normals are stored.
                readValues();
                // Corner normals only when three vertex normals follow the face normal.
                if (peekCommand() != kASECommandMeshVertexNormal)
                    continue;
                // A later "MESH_NUMFACES" may have raised the count since an earlier block sized it.
                if (mesh.cornerNormals.size() <= static_cast<size_t>(f))
                    mesh.cornerNormals.resize(static_cast<size_t>(count));
                // Fewer than three vertex normals leave the remaining corners as they were, and
                // the record that follows is not consumed.
                for (QorVector& normal : mesh.cornerNormals[static_cast<size_t>(f)]) {
                    if (peekCommand() != kASECommandMeshVertexNormal)
                        break;
                    NextCommand();
                    const Mesh::Values n = readValues();
                    normal = settings.TransformNormal(n[0], n[1], n[2]);
                }
            }
            IsBlockEnd();
            break;
        }
        default:
            break;
        }
    }
    QorImportAddCount(settings.faces, mesh.faceCount);
    if (!Building(importMeshes))
        QorImportAddCount(settings.vertices, mesh.vertexCount);
}

// Starts just behind the command word of the face and runs to the next face or to the bracket
// closing the list. It consumes neither, because the list reader looks for them itself. Returns
// false, storing nothing, unless corners A, B and C were all found. For "0: A: 4 B: 5 C: 6"
// followed by a material id of 2, it stores the corners 4, 5, 6 and material 2.
bool QorImportASE::ParseFace(Mesh& mesh) {
    Mesh::Triple corners{-1, -1, -1};
    bool found[3] = {false, false, false};
    int32_t material = 0;
    // Blocks nested in a face are walked through, so that their closing brackets are not taken for
    // the end of the list.
    int level = 0;
    // Tokens are copied: a look ahead may move the window under a reference.
    auto isOperator = [](const QorASEToken& token, int op) {
        return token.kind == QorASEToken::kOperator && token.op == op;
    };
    while (cursor_ < End()) {
        const QorASEToken token = At(cursor_);
        if (level == 0 && token.kind == QorASEToken::kCommand && token.command == kASECommandMeshFace)
            break;
        if (isOperator(token, QorASEToken::OperatorRightWideBracket)) {
            if (level == 0)
                break;
            --level;
        } else if (isOperator(token, QorASEToken::OperatorLeftWideBracket)) {
            ++level;
        }
        ++cursor_;
        // The codes 1 to 3 are set by the lexer for the single letters A to C only, so edge labels
        // such as AB do not pass for corners. The cursor already stands behind the label, hence
        // the colon at cursor_ and the value one further.
        if (token.kind == QorASEToken::kSymbol && token.integer >= 1 && token.integer <= 3 && cursor_ + 1 < End() &&
            isOperator(At(cursor_), QorASEToken::OperatorColon)) {
            const QorASEToken value = At(cursor_ + 1);
            // Without a number after the colon the corner stays unfound, and the walk continues at
            // the colon.
            if (value.kind != QorASEToken::kNumber)
                continue;
            const auto k = static_cast<size_t>(token.integer - 1);
            corners[k] = value.integer;
            found[k] = true;
            cursor_ += 2;
        } else if (token.kind == QorASEToken::kCommand && token.command == kASECommandMeshFaceMaterialID &&
                   cursor_ < End()) {
            const QorASEToken value = At(cursor_);
            if (value.kind == QorASEToken::kNumber) {
                material = value.integer;
                ++cursor_;
            }
        }
    }
    // Tested by flags instead of by value: a corner written as a negative number counts as found
    // here and is dropped later by the range check in BuildSurface.
    if (!found[0] || !found[1] || !found[2])
        return false;
    // Both lists grow together, so a face and its material share an index; a face without a
    // material id gets 0.
    mesh.faces.push_back(corners);
    mesh.faceMaterials.push_back(material);
    return true;
}

// Works in two passes over the usable faces: the first marks the vertices to split, the second
// emits them. Although const, it changes its arguments: the surface is filled, and
// mesh.faceMaterials is replaced by a list with one entry per triangle.
void QorImportASE::BuildSurface(Mesh& mesh, QorSurfacePolygonal* surface) const {
    const size_t vertexCount = mesh.positions.size();
    std::vector<VertexRecord> records(vertexCount);
    const bool hasNormals = !mesh.cornerNormals.empty();
    const bool hasTexture = !mesh.textureFaces.empty();
    const bool hasColor = !mesh.colorFaces.empty();

    // A face naming a vertex outside the list cannot be built and is dropped.
    std::vector<size_t> kept;
    // The list holds original face numbers, because texture faces, colour faces, normals and
    // materials are still looked up by them. If face 1 of three is bad, kept is 0 and 2, and
    // triangle 1 takes its data from face 2.
    for (size_t f = 0; f < mesh.faces.size(); ++f)
        if (std::all_of(mesh.faces[f].begin(), mesh.faces[f].end(), [&](int32_t v) { return Inside(v, vertexCount); }))
            kept.push_back(f);

    // On failure the output is left untouched, so a caller that ignores the result must set a
    // default first, as the emitting loop does with zeros. A short list or a bad index costs the
    // corner its coordinate, not the face.
    auto textureOf = [&](size_t f, int k, std::array<float, 3>& uvw) {
        if (f >= mesh.textureFaces.size())
            return false;
        const int32_t t = mesh.textureFaces[f][static_cast<size_t>(k)];
        if (!Inside(t, mesh.textureVertices.size()))
            return false;
        uvw = mesh.textureVertices[static_cast<size_t>(t)];
        return true;
    };
    auto colorOf = [&](size_t f, int k, std::array<float, 3>& rgb) {
        if (f >= mesh.colorFaces.size())
            return false;
        const int32_t c = mesh.colorFaces[f][static_cast<size_t>(k)];
        if (!Inside(c, mesh.colorVertices.size()))
            return false;
        rgb = mesh.colorVertices[static_cast<size_t>(c)];
        return true;
    };
    // Corners beyond the normals that were read get a zero vector.
    auto normalOf = [&](size_t f, int k) {
        return hasNormals && f < mesh.cornerNormals.size() ? mesh.cornerNormals[f][static_cast<size_t>(k)]
                                                           : QorVector(0.0, 0.0, 0.0, 0.0);
    };

    // This pass has to finish before any vertex is emitted, since the last face may be the one
    // that reveals a split. With the option off no vertex is split, and each takes its values from
    // the first corner that uses it.
    if (duplicateVertices != 0) {
        for (size_t f : kept) {
            for (int k = 0; k < 3; ++k) {
                VertexRecord& record = records[static_cast<size_t>(mesh.faces[f][static_cast<size_t>(k)])];
                if (hasNormals) {
                    const QorVector n = normalOf(f, k);
                    if (record.normalCount == 0)
                        record.normal = n;
                    else if (QorVector::Cross(record.normal, n).Length() > kSplitThreshold)
                        record.split = true;
                    ++record.normalCount;
                }
                std::array<float, 3> value{};
                if (hasTexture && textureOf(f, k, value)) {
                    // Comparison is with the first coordinate recorded, not the previous one. With
                    // u values of 0.5 and 0.502 the distance 0.002 exceeds the threshold and
                    // splits the vertex; 0.5 and 0.5005 share it.
                    if (record.uvwCount++ == 0)
                        record.uvw = value;
                    else if (Distance(record.uvw, value) > kSplitThreshold)
                        record.split = true;
                }
                if (hasColor && colorOf(f, k, value)) {
                    if (record.colorCount++ == 0)
                        record.color = value;
                    else if (Distance(record.color, value) > kSplitThreshold)
                        record.split = true;
                }
            }
        }
    }

    std::vector<QorPolyVertex> vertices;
    std::vector<int32_t> sources;
    std::vector<Mesh::Triple> corners;
    vertices.reserve(vertexCount);
    // Vertices are created in the order the faces first need them, so output indices differ from
    // those in the file, and a vertex that no kept face uses is left out.
    for (size_t f : kept) {
        Mesh::Triple out{};
        for (int k = 0; k < 3; ++k) {
            const auto v = static_cast<size_t>(mesh.faces[f][static_cast<size_t>(k)]);
            VertexRecord& record = records[v];
            // Only a vertex already emitted and not marked can be shared. A marked one used by six
            // corners is emitted six times.
            if (record.output >= 0 && !record.split) {
                out[static_cast<size_t>(k)] = record.output;
                continue;
            }
            std::array<float, 3> uvw{0.0f, 0.0f, 0.0f};
            textureOf(f, k, uvw);
            QorPolyVertex vertex;
            vertex.Set(mesh.positions[v], normalOf(f, k), uvw[0], uvw[1], uvw[2]);
            std::array<float, 3> rgb{};
            // A corner without a colour keeps the one a new QorPolyVertex starts with.
            if (colorOf(f, k, rgb))
                vertex.color = QorColor(rgb[0], rgb[1], rgb[2], 1.0f);
            record.output = static_cast<int32_t>(vertices.size());
            out[static_cast<size_t>(k)] = record.output;
            vertices.push_back(vertex);
            // Runs parallel to vertices and records which file vertex each one came from, for the
            // linking further down.
            sources.push_back(static_cast<int32_t>(v));
        }
        corners.push_back(out);
    }

    const auto triangleCount = static_cast<int32_t>(kept.size());
    // The surface must have its sizes before the copy below writes into its vertices. Each
    // triangle gets one face, hence the same count twice.
    surface->AllocateMesh(static_cast<int32_t>(vertices.size()), triangleCount, triangleCount, 0, 0);
    std::copy(vertices.begin(), vertices.end(), surface->GetVertices().begin());
    std::vector<int32_t> materials;
    materials.reserve(kept.size());
    for (int32_t t = 0; t < triangleCount; ++t) {
        const Mesh::Triple& c = corners[static_cast<size_t>(t)];
        // Without the exchange of y and z the winding turns over, so the corners are reversed.
        const Mesh::Triple v = settings.flipYZ != 0 ? c : Mesh::Triple{c[2], c[1], c[0]};
        // Triangle and face get the same corner order; without the exchange, corners 7, 8, 9 are
        // stored as 9, 8, 7 in both.
        surface->GetTriangles()[static_cast<size_t>(t)].Set(v[0], v[1], v[2]);
        surface->GetFaces()[static_cast<size_t>(t)].SetTriangle(v[0], v[1], v[2], t);
        // Here t numbers the built triangles and f the faces of the file; they part as soon as one
        // face has been dropped.
        const size_t f = kept[static_cast<size_t>(t)];
        materials.push_back(f < mesh.faceMaterials.size() ? mesh.faceMaterials[f] : 0);
    }
    // From here on the materials are indexed by triangle and no longer match mesh.faces where
    // faces were dropped, so the same mesh must not be built again from this list.
    mesh.faceMaterials = std::move(materials);

    // The copies of one file vertex form one ring; grouped by file vertex so this stays linear.
    std::vector<int32_t> first(vertexCount, -1);
    // The first copy of each file vertex becomes the head, and later ones are linked to it. With
    // sources 4, 4, 2, 4 the head of vertex 4 is output 0, outputs 1 and 3 are linked to it, and
    // output 2 stays alone.
    for (size_t i = 0; i < sources.size(); ++i) {
        int32_t& head = first[static_cast<size_t>(sources[i])];
        const auto output = static_cast<int32_t>(i);
        if (head < 0)
            head = output;
        else
            surface->LinkVertices(output, head);
    }

    surface->UpdateMesh(0);
    // When the file gave no corner normals, the vertices emitted above carry zero vectors, so
    // normals have to be computed; forceNormals asks for the same even when the file had them.
    if (!hasNormals || forceNormals != 0)
        surface->ComputeVertexNormals();
}
