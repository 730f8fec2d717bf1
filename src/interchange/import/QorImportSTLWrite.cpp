/*
 * Writes the final result of an object node as one triangle file, binary or text. Write finds the
 * object through the resource manager, turns NURBS surfaces into polygons, joins the parts into a
 * single mesh and hands it to one of the two writers. Both writers run through each triangle's
 * corners from last to first, which undoes the reversal made on import. The binary one collects
 * bytes in a block and sends it out in pieces; the text one goes line by line through a text
 * writer.
 */
#include "interchange/export/QorTextWriter.h"
#include "interchange/import/QorImportSTL.h"

#include "core/QorResource.h"
#include "core/QorResourceManager.h"
#include "platform/QorFile.h"
#include "platform/QorReplacedFiles.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kDefaultNURBSLevel = 4;
// A threshold rather than a cap, as it is tested after a whole facet: the first block goes out
// after 1310 facets, at 84 + 65500 = 65584 bytes.
constexpr size_t kBinaryBlock = size_t{1} << 16;

// False for a value that is not finite as a float, which no STL reader takes.
bool PutFloat(std::vector<uint8_t>& out, double value) {
    // The finite test is made on the narrowed value, because a finite double can be too large for
    // a float. The four bytes are added either way, lowest first, so the record keeps its size.
    const auto f = static_cast<float>(value);
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof(bits));
    for (int b = 0; b < 4; ++b)
        out.push_back(static_cast<uint8_t>(bits >> (8 * b)));
    return std::isfinite(f);
}

bool PutPoint(std::vector<uint8_t>& out, const QorVector& p) {
    // Each result is stored before they are combined; chaining the calls with && would skip the
    // later coordinates after a bad one and shift what follows.
    const bool x = PutFloat(out, p.x);
    const bool y = PutFloat(out, p.y);
    return PutFloat(out, p.z) && x && y;
}

bool WriteBlock(QorFile& file, std::vector<uint8_t>& block) {
    int ok = 0;
    const bool written = file.Write(static_cast<int64_t>(block.size()), block.data(), &ok) == 0 && ok != 0;
    // Emptied after a failure too, so the caller can go on filling it without the block growing to
    // the size of the file.
    block.clear();
    return written;
}

} // namespace

bool QorImportSTL::Write(QorString path, QorWorldNode* node, bool binary) const {
    QorResourceManager* resources = world_ != nullptr ? world_->GetResourceManager() : nullptr;
    if (node == nullptr || resources == nullptr)
        return false;
    QorResource* resource = resources->Find(node->GetStack().GetFinalResultId(), false);
    auto* object = resource != nullptr && resource->GetKind() == QorResource::kObject
                       ? dynamic_cast<QorObject*>(resource)
                       : nullptr;
    if (object == nullptr || object->GetSurfaceCount() == 0)
        return false;

    // The parts are gathered and joined at once: joined one by one, the growing mesh would be
    // bounded again after each. Polygonal surfaces are read where they are.
    std::vector<std::unique_ptr<QorSurfacePolygonal>> converted;
    // Borrowed pointers: converted owns the surfaces made here and must live until Join is done.
    // Its growth moves the owning pointers, not the surfaces, so the entries here stay valid.
    std::vector<const QorSurfacePolygonal*> parts;
    for (int s = 0; s < object->GetSurfaceCount(); ++s) {
        const QorSurface* surface = object->GetSurface(s);
        // A surface that is neither polygonal nor NURBS is left out.
        if (const auto* polygonal = dynamic_cast<const QorSurfacePolygonal*>(surface)) {
            parts.push_back(polygonal);
        } else if (const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(surface)) {
            const QorSurfaceInfo* record = node->GetSurfaceInfos().FindById(surface->GetSurfaceInfoId());
            converted.emplace_back(
                nurbs->ToPolygonal(record != nullptr ? record->GetNURBSLevelU() : kDefaultNURBSLevel,
                                   record != nullptr ? record->GetNURBSLevelV() : kDefaultNURBSLevel));
            if (converted.back() != nullptr)
                parts.push_back(converted.back().get());
        }
    }
    std::unique_ptr<QorSurfacePolygonal> gathered = QorSurfacePolygonal::Join(parts);
    // Returning here comes before either writer opens the path, so the target is untouched.
    if (gathered == nullptr)
        return false;
    return binary ? WriteBinary(path, *gathered) : WriteAscii(path, *gathered);
}

bool QorImportSTL::WriteBinary(const QorString& path, const QorSurfacePolygonal& surface) {
    QorFile file;
    QorReplacedFiles::NoteWrite(path.ToStdString());
    if (file.OpenWrite(path) != 0)
        return false;
    bool written = true;
    try {
        std::vector<uint8_t> block(kHeaderSize, 0);
        std::memcpy(block.data(), kExportSignature, std::strlen(kExportSignature));
        // Must equal the number of records written below, because IsBinary accepts a file only
        // when its length agrees with this count.
        const auto count = static_cast<uint32_t>(surface.GetTriangleCount());
        for (int b = 0; b < 4; ++b)
            block.push_back(static_cast<uint8_t>(count >> (8 * b)));
        const std::vector<QorPolyVertex>& vertices = surface.GetVertices();
        for (const QorPolyTriangle& triangle : surface.GetTriangles()) {
            // The call stands before written so that it is still made after a failure; the other
            // way round, && would skip it.
            written = PutPoint(block, triangle.normal) && written;
            for (int k = 2; k >= 0; --k)
                written = PutPoint(block, vertices[static_cast<size_t>(triangle.vertices[k])].position) && written;
            // Two zero attribute bytes complete the record: 12 for the normal, 36 for the corners
            // and 2 here make 50.
            block.push_back(0);
            block.push_back(0);
            if (block.size() >= kBinaryBlock)
                written = WriteBlock(file, block) && written;
        }
        // Sends what is left; a small mesh goes out here in one piece, header included.
        written = WriteBlock(file, block) && written;
    } catch (...) {
        // Out of memory part way: the old file stays, no part of the new one replaces it.
        file.Abandon();
        throw;
    }
    // Must come before Close, so that a bad number or a failed write does not replace the old
    // file.
    if (!written)
        file.Abandon();
    return file.Close() == 0 && written;
}

bool QorImportSTL::WriteAscii(const QorString& path, const QorSurfacePolygonal& surface) {
    QorTextWriter out;
    if (!out.Open(path))
        return false;
    // ReadAscii passes over one word after "solid", so a name of a single word belongs here.
    out << "solid " << kExportSignature;
    out.EndLine();
    const std::vector<QorPolyVertex>& vertices = surface.GetVertices();
    for (const QorPolyTriangle& triangle : surface.GetTriangles()) {
        out << "  facet normal " << static_cast<float>(triangle.normal.x) << ' '
            << static_cast<float>(triangle.normal.y) << ' ' << static_cast<float>(triangle.normal.z);
        out.EndLine() << "    outer loop";
        out.EndLine();
        // The same order from last to first as in WriteBinary, so both formats give the same
        // winding.
        for (int k = 2; k >= 0; --k) {
            const QorVector& p = vertices[static_cast<size_t>(triangle.vertices[k])].position;
            out << "      vertex " << static_cast<float>(p.x) << ' ' << static_cast<float>(p.y) << ' '
                << static_cast<float>(p.z);
            out.EndLine();
        }
        out << "    endloop";
        out.EndLine() << "  endfacet";
        out.EndLine();
    }
    out << "endsolid";
    out.EndLine();
    return out.Close();
}
