/*
 * Reads triangle files, binary or text, into a flat list of facets and turns that list into one
 * polygonal object in the world. Read chooses the reader from the file's length and bytes, not
 * from its opening word; the chosen reader fills facets_ with transformed corners and extends the
 * bounds and counts on the way, so a scan has them too. Only an import goes on to Build, which
 * must run while facets_ is still filled, since Read empties the list before it returns. HeldFile
 * gives the binary side a bounds-checked cursor over the held bytes.
 */
#include "interchange/import/QorImportSTL.h"

#include "interchange/import/QorImportScene.h"
#include "interchange/import/QorImportSource.h"
#include "interchange/import/QorTextReader.h"
#include "platform/QorLargePages.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// The file as the import source holds it, read the way the binary reader reads a file.
class HeldFile {
public:
    bool OpenRead(const QorString& path) {
        bytes_ = QorImportSource::Read(path);
        position_ = 0;
        return bytes_ != nullptr;
    }
    // Gives -1 while nothing is held, which makes every Seek and Read fail, even a Read of zero
    // bytes.
    int64_t GetLength() const { return bytes_ != nullptr ? static_cast<int64_t>(bytes_->size()) : -1; }
    bool Seek(int64_t position) {
        if (position < 0 || position > GetLength())
            return false;
        position_ = static_cast<size_t>(position);
        return true;
    }
    // False, with nothing taken, when fewer than `count` bytes are left.
    bool Read(int64_t count, void* into) {
        if (count < 0 || count > GetLength() - static_cast<int64_t>(position_))
            return false;
        std::memcpy(into, bytes_->data() + position_, static_cast<size_t>(count));
        position_ += static_cast<size_t>(count);
        return true;
    }

private:
    QorImportSource::Bytes bytes_;
    size_t position_ = 0;
};

// Facets read from a binary file at a time.
constexpr int64_t kBlockFacets = 4096;
// Each facet takes three mesh vertices with int32_t indices: 715827882 facets give 2147483646
// vertices, and one more would overflow.
constexpr int32_t kMaxFacets = std::numeric_limits<int32_t>::max() / 3;

// Puts the four bytes together lowest first by shifting, so the host's byte order plays no part:
// 00 00 80 3F gives 0x3F800000, which is 1.0.
float FloatAt(const uint8_t* bytes) {
    uint32_t bits = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                    static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

uint32_t CountAt(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// A byte that no text file holds: control codes other than tab, line ends, vertical tab and form feed.
bool IsControlByte(uint8_t c) {
    return c <= 0x08 || (c >= 0x0E && c <= 0x1F);
}

bool IsSeparator(int c) {
    return c < 0x21 || c >= 0x80;
}

// The unit cross product (p2 - p1) × (p1 - p0); zero for a degenerate facet.
QorVector FacetNormal(const QorVector& p0, const QorVector& p1, const QorVector& p2) {
    // This is the right-hand normal of the corners taken in reverse, the order in which Build
    // stores them. For (0,0,0), (1,0,0), (1,1,0) the edges are (0,1,0) and (1,0,0), and the result
    // is (0,0,-1).
    const double ax = p2.x - p1.x;
    const double ay = p2.y - p1.y;
    const double az = p2.z - p1.z;
    const double bx = p1.x - p0.x;
    const double by = p1.y - p0.y;
    const double bz = p1.z - p0.z;
    const double x = ay * bz - az * by;
    const double y = az * bx - ax * bz;
    const double z = ax * by - ay * bx;
    const double length = std::sqrt(x * x + y * y + z * z);
    // Written as a negation so that a NaN length is caught along with zero; dividing by either
    // would put NaN into the mesh.
    if (!(length > 0.0) || !std::isfinite(length))
        return QorVector(0.0, 0.0, 0.0, 0.0);
    return QorVector(x / length, y / length, z / length, 0.0);
}

} // namespace

bool QorImportSTL::Read(QorString path) {
    facets_.clear();
    objectName_ = kObjectName;
    noGeometry = false;
    // Its tests and its reading read the file once: an import holds it already.
    std::optional<QorImportSource> source;
    if (QorImportSource::Current() == nullptr)
        source.emplace();
    // A cut binary file goes to the binary reader on purpose: it fails there with a line saying
    // where the file ends, while the text reader could only report a failed parse.
    const bool read = IsBinary(path) || IsCutBinary(path) ? ReadBinary(path) : ReadAscii(path);
    if (!read)
        return false;
    // Must come before Build, which narrows the facet count to int32_t and multiplies it by three.
    if (facets_.size() > static_cast<size_t>(kMaxFacets)) {
        facets_.clear();
        facets_.shrink_to_fit();
        AddMessage("Too many facets.");
        return false;
    }
    if (mode == kModeImport)
        Build(path);
    facets_.clear();
    facets_.shrink_to_fit();
    QorImportScene(world_, nullptr).SendClosingMessages(kSenderName);
    AddMessage("Parsing completed.");
    return true;
}

bool QorImportSTL::IsBinary(const QorString& path) {
    HeldFile file;
    if (!file.OpenRead(path))
        return false;
    const int64_t length = file.GetLength();
    uint8_t count[4] = {};
    if (length < kHeaderSize + 4 || !file.Seek(kHeaderSize) || !file.Read(4, count))
        return false;
    // The count is widened to 64 bits before the product, so even the largest one cannot wrap.
    // Twelve facets need 80 + 4 + 600 = 684 bytes exactly; one byte more or less is not binary.
    return length == kHeaderSize + 4 + kFacetSize * static_cast<int64_t>(CountAt(count));
}

bool QorImportSTL::IsCutBinary(const QorString& path) {
    HeldFile file;
    if (!file.OpenRead(path))
        return false;
    const int64_t length = file.GetLength();
    uint8_t count[4] = {};
    if (length <= kHeaderSize + 4 || !file.Seek(kHeaderSize) || !file.Read(4, count))
        return false;
    // The length alone settles little for a text file: four spaces at byte 80 read as a count of
    // 538976288, far more facets than such a file could hold. Hence the look at the bytes that
    // follow, up to 64 facets or 3200 bytes of them.
    if (length >= kHeaderSize + 4 + kFacetSize * static_cast<int64_t>(CountAt(count)))
        return false;
    // The facets' floats and attributes hold zero bytes and other control codes; an ASCII file
    // holds none. The first facets tell.
    std::vector<uint8_t> facets(static_cast<size_t>(std::min<int64_t>(length - kHeaderSize - 4, kFacetSize * 64)));
    if (!file.Read(static_cast<int64_t>(facets.size()), facets.data()))
        return false;
    return std::any_of(facets.begin(), facets.end(), IsControlByte);
}

bool QorImportSTL::ReadBinary(const QorString& path) {
    AddMessage(QorString("Parsing: ") + path);
    HeldFile file;
    if (!file.OpenRead(path)) {
        AddMessage("Failed to open input file.");
        return false;
    }
    const int64_t length = file.GetLength();
    uint8_t head[kHeaderSize + 4] = {};
    bool valid = length >= kHeaderSize + 4 && file.Read(kHeaderSize + 4, head);
    const int64_t count = valid ? static_cast<int64_t>(CountAt(head + kHeaderSize)) : 0;
    // The count is trusted only as far as the file holds its facets.
    if (valid && count > (length - kHeaderSize - 4) / kFacetSize) {
        valid = false;
        // With a count of 5, a file of 234 bytes has 150 after the count, so three whole facets,
        // and the message says facet 4 should begin there. At 250 bytes the remainder is 16, and
        // the file ends inside facet 4.
        const int64_t whole = (length - kHeaderSize - 4) / kFacetSize;
        const bool between = whole * kFacetSize == length - kHeaderSize - 4;
        AddMessage(
            QorString(("The file ends at byte " + std::to_string(length) +
                       (between ? ", where facet " : ", inside facet ") + std::to_string(whole + 1) + " of the " +
                       std::to_string(count) + (between ? " it announces should begin." : " it announces."))
                          .c_str()));
    }
    if (valid) {
        // Reserved in full first, because the next call is given the address of the storage; the
        // loop adds at most count facets, so the list does not move afterwards.
        facets_.reserve(static_cast<size_t>(count));
        QorLargePages::Prefer(facets_.data(), facets_.capacity() * sizeof(Facet));
    }

    std::vector<uint8_t> block(static_cast<size_t>(kBlockFacets * kFacetSize));
    for (int64_t done = 0; valid && done < count;) {
        // The last block may be short: 10000 facets are read as 4096, 4096 and 1808.
        const int64_t take = std::min(kBlockFacets, count - done);
        if (!file.Read(take * kFacetSize, block.data())) {
            valid = false;
            break;
        }
        for (int64_t f = 0; f < take && valid; ++f) {
            const uint8_t* at = block.data() + f * kFacetSize;
            bool finite = true;
            // The twelve floats are the normal and three corners, 48 bytes; the two attribute
            // bytes that fill the record up to 50 are passed over.
            for (int k = 0; k < 12; ++k)
                finite = finite && std::isfinite(FloatAt(at + 4 * k));
            if (!finite) {
                // A NaN or an infinity would reach the bounds, the picking and the renderer.
                valid = false;
                AddMessage(QorString(("Facet " + std::to_string(done + f + 1) + " of " + std::to_string(count) +
                                      " holds a number that is not finite.")
                                         .c_str()));
                break;
            }
            Facet facet;
            for (int k = 0; k < 3; ++k) {
                // The normal takes the first 12 bytes, so the corners start at 12, 24 and 36.
                const uint8_t* p = at + 12 * (k + 1);
                facet.vertices[k] = TransformPoint(FloatAt(p), FloatAt(p + 4), FloatAt(p + 8), 1.0, true);
                ExtendBounds(facet.vertices[k].x, facet.vertices[k].y, facet.vertices[k].z);
            }
            facet.normal = QorVector(scale * FloatAt(at), scale * FloatAt(at + 4), scale * FloatAt(at + 8), 0.0);
            if (flipYZ != 0)
                std::swap(facet.normal.y, facet.normal.z);
            facets_.push_back(facet);
            for (int k = 0; k < 3; ++k)
                Count(vertices);
            Count(faces);
        }
        done += take;
    }
    // Facets taken before the fault are dropped as well, so a damaged file leaves no partial list
    // behind.
    if (!valid) {
        facets_.clear();
        AddMessage("Failed parsing Binary STL File.");
        return false;
    }
    // A well-formed file that announces no facets also returns false; noGeometry lets the caller
    // tell it from a damaged one.
    if (facets_.empty()) {
        noGeometry = true;
        AddMessage(kNoGeometry);
        return false;
    }
    return true;
}

// False only when the stream ends before a word begins. The separator that ends a word is consumed
// with it.
bool QorImportSTL::ReadWord(QorTextReader& in, std::string& word) {
    word.clear();
    int c = in.Get();
    while (c != QorTextReader::kEnd && IsSeparator(c))
        c = in.Get();
    while (c != QorTextReader::kEnd && !IsSeparator(c)) {
        // The test lets 16 bytes in, one more than kWordLimit, so a cut word is still longer than
        // each keyword compared here and matches none. The rest of the word is read and dropped.
        if (word.size() <= kWordLimit)
            word.push_back(static_cast<char>(c));
        c = in.Get();
    }
    // The last word of a file without a final line end is a word all the same.
    return c != QorTextReader::kEnd || !word.empty();
}

// Entered after the word "facet" and left with "endfacet" in word, so the caller reads on from
// there. Words it does not know, such as "outer", "loop" and "endloop", are passed over. A stream
// that ends early, a number that cannot be read or a fourth vertex gives false.
bool QorImportSTL::ReadAsciiFacet(QorTextReader& in, std::string& word) {
    Facet facet;
    int count = 0;
    bool normalRead = false;
    if (!ReadWord(in, word))
        return false;
    while (word != "endfacet") {
        if (word == "normal") {
            double x = 0.0;
            double y = 0.0;
            double z = 0.0;
            if (!in.ReadDouble(x) || !in.ReadDouble(y) || !in.ReadDouble(z))
                return false;
            facet.normal = TransformNormal(x, y, z);
            // A normal given by the file is kept whatever its value; only a facet without the
            // keyword gets a computed one.
            normalRead = true;
        } else if (word == "vertex") {
            if (count == 3)
                return false;
            double x = 0.0;
            double y = 0.0;
            double z = 0.0;
            if (!in.ReadDouble(x) || !in.ReadDouble(y) || !in.ReadDouble(z))
                return false;
            QorVector& p = facet.vertices[count++];
            p = TransformPoint(x, y, z, 1.0, true);
            ExtendBounds(p.x, p.y, p.z);
            Count(vertices);
        }
        if (!ReadWord(in, word))
            return false;
    }
    // Missing vertices stay at the origin.
    if (!normalRead)
        facet.normal = FacetNormal(facet.vertices[0], facet.vertices[1], facet.vertices[2]);
    facets_.push_back(facet);
    Count(faces);
    return true;
}

bool QorImportSTL::ReadAscii(const QorString& path) {
    AddMessage(QorString("Parsing: ") + path);
    QorTextReader in;
    if (!in.Open(path)) {
        AddMessage("Failed to open input file.");
        return false;
    }
    std::string word;
    bool ended = false;
    bool open = false;
    bool valid = ReadWord(in, word);
    const bool anyWord = valid;
    // Every solid block of the file goes into the one object.
    while (valid) {
        if (word == "endsolid") {
            ended = true;
            open = false;
        } else if (word == "solid") {
            open = true;
            valid = ReadWord(in, word);
        } else if (word == "facet") {
            valid = ReadAsciiFacet(in, word);
        }
        // The loop stops here both at the end of the stream and after a broken facet; the two are
        // told apart below by ended and open.
        valid = valid && ReadWord(in, word);
    }
    in.Close();
    if (!anyWord) {
        // Not a word in the file.
        noGeometry = true;
        AddMessage(kNoGeometry);
        return false;
    }
    // Every solid that was opened must be closed, and at least one "endsolid" must be seen. If a
    // second solid is cut short, ended is set by the first, but open is still true and the whole
    // file is refused.
    if (!ended || open) {
        facets_.clear();
        AddMessage("Failed parsing ASCII STL File.");
        return false;
    }
    if (facets_.empty()) {
        noGeometry = true;
        AddMessage(kNoGeometry);
        return false;
    }
    return true;
}

// Gives every facet three vertices of its own, at 3i to 3i + 2, so triangles share none until the
// weld.
void QorImportSTL::Build(const QorString& path) {
    const QorImportScene scene(world_, nullptr);
    QorWorldNode* node = scene.CreateObjectNode(nullptr, objectName_);
    if (node == nullptr)
        return;
    QorObject* object = scene.CreateObject(node);
    QorSurfacePolygonal* surface = QorImportScene::AddSurface(node, object, kSurfaceName, -1);
    const auto count = static_cast<int32_t>(facets_.size());
    surface->AllocateMesh(3 * count, count, count, 0, 0);
    std::vector<QorPolyVertex>& meshVertices = surface->GetVertices();
    // The file's corners go in reverse; one flip alone turns them back.
    const bool reverse = (flipYZ != 0) != (flipNormals != 0);
    for (int32_t i = 0; i < count; ++i) {
        const Facet& facet = facets_[static_cast<size_t>(i)];
        for (int k = 0; k < 3; ++k)
            meshVertices[static_cast<size_t>(3 * i + k)].Set(facet.vertices[2 - k], facet.normal, 0.0f, 0.0f, 0.5f);
        // Facet 2 owns slots 6, 7 and 8, which hold its corners 2, 1 and 0. The triangle 6, 7, 8
        // therefore runs against the file's order, and 8, 7, 6 follows it.
        const int32_t a = reverse ? 3 * i + 2 : 3 * i;
        const int32_t c = reverse ? 3 * i : 3 * i + 2;
        surface->GetTriangles()[static_cast<size_t>(i)].Set(a, 3 * i + 1, c);
        surface->GetFaces()[static_cast<size_t>(i)].SetTriangle(a, 3 * i + 1, c, i);
    }
    surface->UpdateMesh(0);
    // Replaces the normals set from the facets above.
    if (forceNormals != 0)
        surface->ComputeVertexNormals();
    if (weld != 0) {
        surface->WeldVertices(kWeldDistance, true);
        surface->BuildEdges();
    }
    // The mesh must be finished by now, since this step takes its bounding box and evaluates the
    // node's stack. The Release after it gives back the reference that CreateObject took.
    scene.CompleteObjectNode(node, object, path);
    object->Release();
}
