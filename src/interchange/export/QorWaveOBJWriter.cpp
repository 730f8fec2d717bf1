// The Wavefront OBJ writer, an operation of the reader's class that shares nothing with reading.

#include "interchange/export/QorTextWriter.h"
#include "interchange/import/QorImportWaveOBJ.h"

#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "platform/QorPrompts.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <string>

namespace {

void Warn(const char* text) {
    QorPrompt::MessageBox(text, std::string(), QorPromptButtons::kOk, QorPromptIcon::kExclamation);
}

// Follows the node to its world, the world's resource manager and the resource its modifier stack
// names as final result. A missing link, or a resource of another kind, gives null, which
// ExportObject takes as nothing to write.
QorObject* FinalObject(QorWorldNode* node) {
    QorWorld* world = node->GetWorld();
    QorResourceManager* resources = world != nullptr ? world->GetResourceManager() : nullptr;
    QorResource* resource =
        resources != nullptr ? resources->Find(node->GetStack().GetFinalResultId(), false) : nullptr;
    return resource != nullptr && resource->GetKind() == QorResource::kObject ? dynamic_cast<QorObject*>(resource)
                                                                              : nullptr;
}

} // namespace

// A space would split the name in a format whose fields are separated by spaces, so "Left wheel"
// is written as "Left_wheel".
QorString QorImportWaveOBJ::MakeObjName(const QorString& name) {
    std::string text = name.ToStdString();
    for (char& c : text)
        if (c == ' ')
            c = '_';
    return QorString(text);
}

bool QorImportWaveOBJ::ExportObject(QorString path, QorWorldNode* node) const {
    if (node == nullptr || node->GetKind() != QorWorldNode::kKindObject) {
        Warn("The selected item is not an object!");
        return false;
    }
    // An object node whose stack gives no Object (an empty import) has nothing to write.
    const QorObject* object = FinalObject(node);
    if (object == nullptr)
        return false;
    QorTextWriter out;
    if (!out.Open(path)) {
        Warn("Failed to open the output file!");
        return false;
    }
    out << "####";
    out.EndLine() << "# Vantor Wavefront OBJ export";
    out.EndLine() << "# Vantor 1.0";
    out.EndLine() << "####";
    out.EndLine().EndLine() << "o " << MakeObjName(node->GetName());
    out.EndLine();

    // OBJ counts vertices from 1 through the whole file, not per group. After a first surface of 8
    // vertices, vertex 0 of the second is written as 0 + 1 + 8 = 9.
    int64_t offset = 0;
    for (int s = 0; s < object->GetSurfaceCount(); ++s) {
        const auto* surface = dynamic_cast<const QorSurfacePolygonal*>(object->GetSurface(s));
        // A skipped surface writes no vertices, so the offset stays as it is.
        if (surface == nullptr)
            continue;
        const QorSurfaceInfo* record = node->GetSurfaceInfos().FindById(surface->GetSurfaceInfoId());
        int32_t channel = record != nullptr ? record->GetDisplayChannel() : 0;
        // The channel indexes the vertex's uvw array below, so a value outside it falls back to
        // channel 0.
        if (channel < 0 || channel >= QorPolyVertex::kChannelCount)
            channel = 0;
        out << "g " << MakeObjName(record != nullptr ? record->GetName() : QorString());
        out.EndLine();
        for (const QorPolyVertex& v : surface->GetVertices()) {
            const QorPolyTexCoord& t = v.uvw[channel];
            out << "v " << v.position.x << ' ' << v.position.y << ' ' << v.position.z;
            out.EndLine() << "vn " << v.normal.x << ' ' << v.normal.y << ' ' << v.normal.z;
            out.EndLine() << "vt " << t.u << ' ' << t.v << ' ' << t.w;
            out.EndLine();
        }
        for (const QorPolyTriangle& triangle : surface->GetTriangles()) {
            out << 'f';
            // Corners go out last to first, which reverses the winding: triangle 0, 1, 2 of the
            // first surface becomes "f 3/3/3 2/2/2 1/1/1". One index serves position, texture and
            // normal because each vertex wrote one v, vn and vt line.
            for (int k = 2; k >= 0; --k) {
                const std::string index = std::to_string(triangle.vertices[k] + 1 + offset);
                out << ' ' << index << '/' << index << '/' << index;
            }
            out.EndLine();
        }
        offset += surface->GetVertexCount();
    }
    out << "####";
    out.EndLine() << "# End";
    out.EndLine() << "####";
    out.EndLine();
    // Write errors and non-finite numbers met above come out here as false.
    return out.Close();
}
