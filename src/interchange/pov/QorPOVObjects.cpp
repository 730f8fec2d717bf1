// The object blocks of the scene file and the mesh include files.

#include "interchange/pov/QorPOVExporter.h"

#include "core/QorMatrix.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "interchange/export/QorTextWriter.h"
#include "interchange/pov/QorPOVExportSettings.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorSurfaceQuadric.h"
#include "scene/QorSurfaceSphere.h"
#include "scene/QorSurfaceTorus.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <string>

namespace {

// Each matrix entry may differ from the identity by this much. A node shifted by 1e-15 counts as
// unmoved and gets no matrix, one shifted by 1e-12 does get one.
constexpr double kIdentityEpsilon = 1e-14;

// Looks up the final result of the node's modifier stack by its id. A missing world, manager or
// resource, or a result of another kind, gives null, which WriteObject treats as an object with no
// surfaces.
QorObject* NodeObject(const QorWorldNode* node) {
    QorWorld* world = node->GetWorld();
    QorResourceManager* resources = world != nullptr ? world->GetResourceManager() : nullptr;
    QorResource* resource =
        resources != nullptr ? resources->Find(node->GetStack().GetFinalResultId(), false) : nullptr;
    return resource != nullptr && resource->GetKind() == QorResource::kObject ? dynamic_cast<QorObject*>(resource)
                                                                              : nullptr;
}

bool IsIdentity(const QorMatrix& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(m.m[r][c] - (r == c ? 1.0 : 0.0)) > kIdentityEpsilon)
                return false;
    return true;
}

// The longest int32_t, -2147483648, takes 11 characters, so 16 are enough and the conversion
// cannot run out of room. to_chars writes no terminating zero, hence the append up to result.ptr.
void AppendInt(std::string& text, int32_t value) {
    char digits[16];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof(digits), value);
    text.append(digits, result.ptr);
}

// The affine part as POV-Ray reads it: the images of the three axes, then the translation.
void AppendMatrix(std::string& text, const QorMatrix& m, int decimals) {
    text += "matrix <";
    // Columns run in the outer loop because the matrix holds its translation in column 3, while
    // POV-Ray reads twelve numbers with the translation last. A pure shift by (5, 6, 7) gives 1,
    // 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 3; ++row) {
            QorPOVExporter::AppendFixed(text, m.m[row][column], decimals);
            if (column != 3 || row != 2)
                text += ", ";
        }
    }
    text += '>';
}

// The bounding plane at the height along the node's y axis, where the renderer keeps the quadric:
// its inside lies toward the other height (below the top, above the bottom).
std::string HeightPlane(double height, bool top, int decimals) {
    // A POV-Ray plane has its inside on the side its normal points away from. For a bottom at -2
    // the normal is <0, -1, 0> and the distance 2, so inside means -y <= 2, that is y >= -2.
    std::string plane = top ? "plane { <0, 1, 0>, " : "plane { <0, -1, 0>, ";
    // Adding 0 turns a negated 0 into a plain one.
    QorPOVExporter::AppendFixed(plane, (top ? height : -height) + 0.0, decimals);
    plane += " }";
    return plane;
}

// Our quadric is kept between two heights along its axis and closed there by the caps that are
// on; POV-Ray's reaches to infinity. A capped end becomes a face of an intersection (the
// quadric's inside, as our caps are), an open end clips the surface.
std::string QuadricBetweenHeights(const QorSurfaceQuadric& quadric, const std::string& shape, int decimals) {
    const std::string top = HeightPlane(quadric.GetTopHeight(), true, decimals);
    const std::string bottom = HeightPlane(quadric.GetBottomHeight(), false, decimals);
    std::string capped, clipped;
    (quadric.GetTopCap() ? capped : clipped) += " " + top;
    (quadric.GetBottomCap() ? capped : clipped) += " " + bottom;
    // The line is left without its closing brace so that clipped_by can go inside, and the return
    // adds the brace. With no caps the " }" at the end of shape is cut off, so shape must end in
    // exactly those two characters. With a top cap only, the result is an intersection of quadric
    // and top plane, clipped by the bottom plane.
    std::string line = capped.empty() ? shape.substr(0, shape.size() - 2) : "intersection { " + shape + capped;
    if (!clipped.empty())
        line += " clipped_by {" + clipped + " }";
    return line + " }";
}

} // namespace

// Writes the node's full world matrix, so the caller must place it once per node: on the single
// object, or on the union around several.
void QorPOVExporter::WriteTransform(QorTextWriter& out, const QorWorldNode* node) {
    const QorMatrix& world = node->GetWorldMatrix();
    if (IsIdentity(world))
        return;
    WriteIndent(out);
    std::string text;
    AppendMatrix(text, world, settings_->floatDigits);
    out << text;
    out.EndLine();
}

bool QorPOVExporter::WriteMeshInclude(const QorSurfacePolygonal& surface, const QorString& surfaceName,
                                      int32_t surfaceId, const QorString& folder, const QorString& nodeBaseName,
                                      QorString& meshName, QorString& includeFile) {
    // Both names are set before the file is opened, so they hold values even when the method
    // returns false. The id at the end tells apart surfaces of one node that share a name but not
    // an id.
    meshName = nodeBaseName + MakeIdentifier(surfaceName) + QorString(surfaceId);
    includeFile = meshName + QorString(".inc");
    QorTextWriter out;
    if (!out.Open(folder + includeFile))
        return false;
    const int decimals = settings_->floatDigits;
    const std::vector<QorPolyVertex>& vertices = surface.GetVertices();
    const std::vector<QorPolyTriangle>& triangles = surface.GetTriangles();
    const int32_t vertexCount = static_cast<int32_t>(vertices.size());
    const int32_t triangleCount = static_cast<int32_t>(triangles.size());

    out << "// Vantor POV-Ray export: mesh include";
    out.EndLine().EndLine();
    out << "// Surface name: ";
    WriteText(out, meshName);
    out.EndLine() << "#declare ";
    WriteText(out, meshName);
    out << " = ";
    out.EndLine() << "mesh2 { ";
    out.EndLine();

    // Lines are gathered in a block of their own and handed over whole: the numbers dominate.
    std::string block;
    block.reserve(QorTextWriter::kFlushSize + 256);
    const auto flush = [&](bool force) {
        if (force || block.size() >= QorTextWriter::kFlushSize) {
            out << block;
            block.clear();
        }
    };
    const auto head = [&](const char* title, int32_t count) {
        block += title;
        block += "\t\t";
        AppendInt(block, count);
        block += ",\n";
    };
    // A comma follows each row but the last: of three rows, 0 and 1 get one and 2 does not.
    const auto separator = [&](int32_t i, int32_t count) { block += i + 1 < count ? ",\n" : "\n"; };
    const auto triple = [&](double x, double y, double z) {
        block += "\t\t<";
        AppendFixed(block, x, decimals);
        block += ", ";
        AppendFixed(block, y, decimals);
        block += ", ";
        AppendFixed(block, z, decimals);
        block += '>';
    };

    // Positions, normals and texture coordinates are written in the same vertex order and with the
    // same count. The mesh has no index lists for normals or texture coordinates, so POV-Ray uses
    // face_indices for all three.
    head("\tvertex_vectors {\n", vertexCount);
    for (int32_t i = 0; i < vertexCount; ++i) {
        const QorVector& p = vertices[static_cast<size_t>(i)].position;
        triple(p.x, p.y, p.z);
        separator(i, vertexCount);
        flush(false);
    }
    block += "\t}\n";
    head("\tnormal_vectors {\n", vertexCount);
    for (int32_t i = 0; i < vertexCount; ++i) {
        const QorVector& n = vertices[static_cast<size_t>(i)].normal;
        triple(n.x, n.y, n.z);
        separator(i, vertexCount);
        flush(false);
    }
    block += "\t}\n";
    head("\tuv_vectors {\n", vertexCount);
    for (int32_t i = 0; i < vertexCount; ++i) {
        const QorPolyTexCoord& t = vertices[static_cast<size_t>(i)].uvw[0];
        block += "\t\t<";
        AppendFixed(block, static_cast<double>(t.u), decimals);
        block += ", ";
        AppendFixed(block, static_cast<double>(t.v), decimals);
        block += '>';
        separator(i, vertexCount);
        flush(false);
    }
    block += "\t}\n";
    head("\tface_indices {\n", triangleCount);
    for (int32_t i = 0; i < triangleCount; ++i) {
        const int32_t* v = triangles[static_cast<size_t>(i)].vertices;
        block += "\t\t<";
        AppendInt(block, v[0]);
        block += ", ";
        AppendInt(block, v[1]);
        block += ", ";
        AppendInt(block, v[2]);
        block += '>';
        separator(i, triangleCount);
        flush(false);
    }
    block += "\t}\n}\n\n";
    // The last rows can stay below the flush size, so without the forced flush the end of the mesh
    // would be missing from the file.
    flush(true);
    return out.Close();
}

// Turns the surface into triangles, then lets WriteMeshInclude write them. The polygonal copy
// belongs to this method and is freed on return.
bool QorPOVExporter::WriteNURBSInclude(const QorSurfaceNURBS& surface, const QorString& surfaceName, int32_t surfaceId,
                                       const QorString& folder, const QorString& nodeBaseName, QorString& meshName,
                                       QorString& includeFile) {
    const int32_t level = settings_->nurbsTessellation;
    const std::unique_ptr<QorSurfacePolygonal> copy(surface.ToPolygonal(level, level));
    meshName = nodeBaseName + MakeIdentifier(surfaceName) + QorString(surfaceId);
    includeFile = meshName + QorString(".inc");
    if (copy == nullptr || copy->GetVertexCount() < 1 || copy->GetTriangleCount() < 1)
        return false;
    return WriteMeshInclude(*copy, surfaceName, surfaceId, folder, nodeBaseName, meshName, includeFile);
}

// Works in two passes. The first writes the mesh include files and collects the surfaces that can
// be exported; the second writes the #include lines and then one object block for each entry. The
// split is needed because a mesh must be declared before its name is used, and because the union
// depends on how many surfaces remain.
void QorPOVExporter::WriteObject(QorTextWriter& out, QorWorldNode* node, const QorString& folder, int32_t index) {
    QorObject* object = NodeObject(node);
    WriteIndent(out);
    out << "// Object: ";
    WriteLine(out, CommentText(node->GetName()));
    const QorString baseName = Identifier(node->GetName(), index) + QorString("_");
    QorSurfaceInfoList& infos = node->GetSurfaceInfos();

    std::vector<QorPOVMeshEntry> entries;
    // With no object the count is 0 and entries stays empty, so the later loops do not touch the
    // null pointer, and just the name comment and a blank line are written.
    const int32_t surfaceCount = object != nullptr ? object->GetSurfaceCount() : 0;
    for (int32_t s = 0; s < surfaceCount; ++s) {
        const QorSurface* surface = object->GetSurface(s);
        if (surface == nullptr)
            continue;
        const QorSurfaceInfo* record = infos.FindById(surface->GetSurfaceInfoId());
        const QorString surfaceName = record != nullptr ? record->GetName() : QorString();
        const int32_t surfaceId = record != nullptr ? record->GetId() : surface->GetSurfaceInfoId();
        QorPOVMeshEntry entry;
        entry.surfaceIndex = s;
        bool written = false;
        switch (surface->GetKind()) {
        case QorSurface::kPolygonal:
            if (const auto* mesh = dynamic_cast<const QorSurfacePolygonal*>(surface))
                written = WriteMeshInclude(*mesh, surfaceName, surfaceId, folder, baseName, entry.meshName,
                                           entry.includeFile);
            if (!written)
                continue;
            // Reached only when the file was written, so no #include goes out for a mesh whose
            // export failed; the continue above moves on to the next surface.
            entry.included = 1;
            break;
        case QorSurface::kNURBS:
            if (const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(surface))
                written = WriteNURBSInclude(*nurbs, surfaceName, surfaceId, folder, baseName, entry.meshName,
                                            entry.includeFile);
            if (!written)
                continue;
            entry.included = 1;
            break;
        case QorSurface::kSphere:
        case QorSurface::kQuadric:
        case QorSurface::kTorus:
            break;
        default:
            continue;
        }
        entries.push_back(entry);
    }

    for (const QorPOVMeshEntry& entry : entries) {
        if (entry.included == 0)
            continue;
        WriteIndent(out);
        out << "#include \"";
        WriteText(out, entry.includeFile);
        out << "\"";
        out.EndLine();
    }
    // Counts the surfaces that were kept, not those of the object: three surfaces of which one
    // fails still make a union of two, while two of which one fails make a plain object.
    const bool group = entries.size() > 1;
    if (group) {
        WriteIndent(out);
        out << "union {";
        out.EndLine();
        ++level_;
    }
    QorResourceManager* resources = node->GetWorld() != nullptr ? node->GetWorld()->GetResourceManager() : nullptr;
    for (const QorPOVMeshEntry& entry : entries) {
        const QorSurface* surface = object->GetSurface(entry.surfaceIndex);
        WriteIndent(out);
        out << "object { ";
        out.EndLine();
        ++level_;
        WriteIndent(out);
        std::string line;
        const int decimals = settings_->floatDigits;
        if (entry.included != 0) {
            line = entry.meshName.ToStdString();
        } else if (const auto* sphere = dynamic_cast<const QorSurfaceSphere*>(surface)) {
            line = "sphere { <";
            const QorVector& c = sphere->GetCentre();
            AppendFixed(line, c.x, decimals);
            line += ", ";
            AppendFixed(line, c.y, decimals);
            line += ", ";
            AppendFixed(line, c.z, decimals);
            line += ">, ";
            AppendFixed(line, sphere->GetRadius(), decimals);
            line += " }";
        } else if (const auto* quadric = dynamic_cast<const QorSurfaceQuadric*>(surface)) {
            // The polynomial is pᵀ·Q·p in the node's own space, as the renderer places it; POV-Ray
            // takes each mixed term once, in the order xy, xz, yz.
            const QorMatrix& q = quadric->GetObjectMatrix();
            // A symmetric matrix holds each mixed term twice, hence the factor 2 on the
            // upper-triangle entries; the lower triangle is not read. A cylinder of radius 2
            // around y, with diagonal 1, 0, 1, -4, becomes <1, 0, 1>, <0, 0, 0>, <0, 0, 0>, -4.
            const double values[10] = {q.m[0][0],       q.m[1][1],       q.m[2][2],       2.0 * q.m[0][1],
                                       2.0 * q.m[0][2], 2.0 * q.m[1][2], 2.0 * q.m[0][3], 2.0 * q.m[1][3],
                                       2.0 * q.m[2][3], q.m[3][3]};
            std::string shape = "quadric { ";
            for (int i = 0; i < 10; ++i) {
                // Groups the first nine values in threes: a bracket opens at 0, 3 and 6 and closes
                // at 2, 5 and 8. Value 9, the constant, stands alone with no comma after it.
                if (i % 3 == 0 && i < 9)
                    shape += '<';
                AppendFixed(shape, values[i], decimals);
                if (i % 3 == 2)
                    shape += ">, ";
                else if (i < 9)
                    shape += ", ";
            }
            shape += " }";
            line = QuadricBetweenHeights(*quadric, shape, decimals);
        } else if (const auto* torus = dynamic_cast<const QorSurfaceTorus*>(surface)) {
            line = "torus { ";
            AppendFixed(line, torus->GetMajorRadius(), decimals);
            line += ", ";
            AppendFixed(line, torus->GetMinorRadius(), decimals);
            // A ring placed inside its object keeps that placement.
            if (!IsIdentity(torus->GetPlacement())) {
                // POV-Ray applies this matrix before the world matrix, which comes later in the
                // enclosing object or union.
                line += ' ';
                AppendMatrix(line, torus->GetPlacement(), decimals);
            }
            line += " }";
        }
        out << line;
        out.EndLine();

        const QorSurfaceInfo* record = node->GetSurfaceInfos().FindById(surface->GetSurfaceInfoId());
        QorResource* material =
            record != nullptr && resources != nullptr ? resources->Find(record->GetMaterialId(), false) : nullptr;
        WriteIndent(out);
        if (material != nullptr && material->GetKind() == QorResource::kMaterial) {
            out << "texture { ";
            // The scene must declare the material under this same identifier, built from its name
            // and id, or the reference does not resolve.
            WriteText(out, Identifier(material->GetName(), material->GetId()));
            out << " }";
        } else {
            // A missing record, material or manager, or a resource of another kind, ends here, so
            // each object block has a texture.
            out << "texture { Default_Texture }";
        }
        out.EndLine();
        if (!group)
            WriteTransform(out, node);
        --level_;
        WriteIndent(out);
        out << "}";
        out.EndLine();
    }
    if (group) {
        // Written once after the members, so the whole union moves together; a matrix in the
        // members as well would apply it twice.
        WriteTransform(out, node);
        --level_;
        WriteIndent(out);
        out << "}";
        out.EndLine();
    }
    out.EndLine();
}
