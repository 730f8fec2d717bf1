/*
 * Reads a 3DS file, a tree of chunks that each start with an id and a length, and makes world
 * nodes and materials from it. Read loads the bytes and checks the main id; ReadMain walks the top
 * chunks and hands them to ReadEditor and ReadKeyframer, which pass their children on to the
 * narrower readers. Nodes collect in nodes_ and names_, so the keyframer can find by name what the
 * editor part made before it. Pivots are applied and nodes placed after the whole walk. The first
 * fault is kept in damage_, and then ReadMain discards what was made.
 */
#include "interchange/import/QorImport3DS.h"

#include "core/QorMatrix.h"
#include "interchange/import/QorImportSource.h"
#include "scene/QorCamera.h"
#include "scene/QorLight.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <string>

namespace {

// Two bytes of id and four of length, as Stream::Header reads them.
constexpr int64_t kHeader = 6;
// Slightly under 1/255, so a byte of 255 gives 0.999855 rather than 1.
constexpr float kByteColor = 0.003921f;
// The header's 6 bytes and three floats of position: 6 + 12 = 18. A light chunk no longer than
// this has no chunks inside.
constexpr int64_t kLightFixed = 18;
// The header's 6 bytes and the eight floats ReadCamera takes first: 6 + 32 = 38.
constexpr int64_t kCameraFixed = 38;
constexpr int64_t kMappingInfoSize = 86;

void AddCountUpToMax(int32_t& counter, int64_t amount) {
    // The sum is made in 64 bits and then held to the int32_t maximum, so a counter stays at
    // 2147483647 instead of wrapping.
    counter = static_cast<int32_t>(std::min<int64_t>(std::numeric_limits<int32_t>::max(), counter + amount));
}

QorString Number(int64_t value) {
    return QorString(std::to_string(value).c_str());
}

bool Finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The line that names the element holding a NaN or an infinity.
QorString Element(const std::string& what, const char* kind, const QorString& name) {
    return QorString((what + " of " + kind + " \"").c_str()) + name + "\" holds a number that is not finite.";
}

} // namespace

// The file in memory with a read position: reads past the end give zeros and leave the position
// at the end, so every loop over it stops there.
class QorImport3DS::Stream {
public:
    // Read in place: the import source holds the file for every pass.
    explicit Stream(QorImportSource::Bytes file)
        : file_(std::move(file)), bytes_(reinterpret_cast<const uint8_t*>(file_->data()), file_->size()) {}

    bool AtEnd() const { return pos_ >= bytes_.size(); }
    int64_t GetSize() const { return static_cast<int64_t>(bytes_.size()); }

    // The count grows by one even when the file has run out, so a caller's sums stay in step with
    // its fields; the value is then 0.
    uint8_t Byte(int64_t& count) {
        count += 1;
        return pos_ < bytes_.size() ? bytes_[pos_++] : Exhaust();
    }
    uint16_t Word(int64_t& count) {
        // The low byte is read in a statement of its own, because the operands of | may be
        // evaluated in either order. The bytes 34 12 give 0x1234.
        const uint16_t low = Byte(count);
        return static_cast<uint16_t>(low | Byte(count) << 8);
    }
    int16_t Short(int64_t& count) { return static_cast<int16_t>(Word(count)); }
    uint32_t Dword(int64_t& count) {
        const uint32_t low = Word(count);
        // The cast comes before the shift so that a high word of 0x8000 or more does not shift
        // into the sign of an int.
        return low | static_cast<uint32_t>(Word(count)) << 16;
    }
    float Float(int64_t& count) {
        const uint32_t bits = Dword(count);
        float value = 0.0f;
        // The four bytes are taken as the bits of the float, so a NaN or an infinity in the file
        // comes through unchanged; the readers test for those with Finite.
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    // Up to and including a zero byte, within the `room` bytes left of its chunk; only 0x20 to 0x7F
    // kept, and no more than a name may hold. The end is found in one search and the bytes past a
    // full name are never looked at, so a name of any length costs no more than its search.
    QorString String(int64_t& count, int64_t room) {
        const size_t left = bytes_.size() - pos_;
        // No room left gives an empty name and moves nothing; the search never leaves the chunk or
        // the file.
        const size_t span = room > 0 ? std::min(left, static_cast<size_t>(room)) : 0;
        const uint8_t* begin = bytes_.data() + pos_;
        const auto* zero = static_cast<const uint8_t*>(span > 0 ? std::memchr(begin, 0, span) : nullptr);
        const size_t length = zero != nullptr ? static_cast<size_t>(zero - begin) : span;
        std::string text;
        for (size_t i = 0; i < length && text.size() < QorImportScene::kMaxNameLength; ++i)
            if (begin[i] >= 0x20 && begin[i] <= 0x7F)
                text.push_back(static_cast<char>(begin[i]));
        // The zero is taken along when there was one: "Box01" and its zero count 6 bytes. Without
        // a zero the whole span is used up, even if the name kept is shorter.
        const size_t taken = length + (zero != nullptr ? 1 : 0);
        pos_ += taken;
        count += static_cast<int64_t>(taken);
        return QorString(text.c_str());
    }
    // The chunk's length is held to what remains of its parent and to at least its header. The
    // innermost chunk that says it goes on past the end of the file, within the one before it, is
    // kept: the file was cut short there. (Bytes cut records leave are read as headers too, and
    // their lengths say anything.)
    void Header(int64_t& count, uint16_t& id, int64_t& length, int64_t room) {
        // Taken before the id and length are read, since the length counts from the header's first
        // byte.
        const auto start = static_cast<int64_t>(pos_);
        id = Word(count);
        length = Dword(count);
        // Uses the length as declared, before it is held to the room. In a file of 100 bytes, a
        // chunk at 10 of length 200 is noted with its end at 210. A child at 40 of length 170 also
        // ends at 210 and replaces it; one of length 500 would end at 540 and is ignored.
        if (start + length > GetSize() && (cutStart_ < 0 || start + length <= cutStart_ + cutLength_)) {
            cutStart_ = start;
            cutId_ = id;
            cutLength_ = length;
        }
        // The lower bound wins over the room, so even a parent with 2 bytes left gives a chunk of
        // 6 and its loop moves forward.
        length = std::max(kHeader, std::min(length, room));
    }
    // Where the chunk the end of the file cut begins, -1 when none was cut.
    int64_t CutStart() const { return cutStart_; }
    uint16_t CutId() const { return cutId_; }
    int64_t CutLength() const { return cutLength_; }
    // Nothing more is read: every chunk loop ends at once.
    void Stop() { pos_ = bytes_.size(); }
    // The count takes the full amount while the position stops at the end of the file. Zero or
    // negative amounts do nothing, so this cannot move backwards.
    void Skip(int64_t& count, int64_t bytes) {
        if (bytes <= 0)
            return;
        count += bytes;
        pos_ = static_cast<size_t>(std::min<int64_t>(GetSize(), static_cast<int64_t>(pos_) + bytes));
    }
    // Whatever of the chunk's length its header and fields left (count includes the header).
    void SkipRest(int64_t& count, int64_t length) { Skip(count, length - count); }
    // Ends a chunk of which `count` bytes were read since its header began: the reading goes on
    // at its declared end whatever its fields took, so a chunk whose contents are shorter or
    // longer than its header says never makes data read as chunks. The length it takes of its
    // parent is returned.
    int64_t Finish(int64_t count, int64_t length) {
        // At the end of the file the count may exceed the bytes really passed, so the start can't
        // be worked out from it; the position stays there and the loops stop.
        if (AtEnd())
            return count;
        // With the position at 110 after 10 bytes used, the chunk began at 100; a length of 30
        // puts the reading at 130. Had 40 bytes been used, the position would go back from 140 to
        // 130.
        const int64_t start = static_cast<int64_t>(pos_) - count;
        pos_ = static_cast<size_t>(std::clamp<int64_t>(start + length, 0, GetSize()));
        return length;
    }

private:
    uint8_t Exhaust() {
        pos_ = bytes_.size();
        return 0;
    }

    // Keeps the bytes alive for the span below, and has to be declared before it because the
    // constructor makes the span from this member.
    QorImportSource::Bytes file_;
    std::span<const uint8_t> bytes_;
    // Never beyond the size: each method that moves it clamps it, and String relies on that when
    // it subtracts.
    size_t pos_ = 0;
    // -1 until a header declares an end past the end of the file.
    int64_t cutStart_ = -1;
    uint16_t cutId_ = 0;
    int64_t cutLength_ = 0;
};

// The lists of one mesh while its chunks are read, which may come in varying order; FinishMesh
// builds the surface from them. The three pointers are null when the mesh is only counted.
struct QorImport3DS::Mesh {
    QorString name;
    QorWorldNode* node = nullptr;
    QorObject* object = nullptr;
    QorSurfacePolygonal* surface = nullptr;
    // Already passed through TransformPoint, so no longer the file's own coordinates.
    std::vector<QorVector> positions;
    // One pair per vertex, zero until the mapping chunk fills it.
    std::vector<std::array<float, 2>> mapping;
    std::vector<std::array<int32_t, 3>> faces;
    // The material group of each face by its place in the file's list, 0 for a face no group
    // names.
    std::vector<int32_t> groups;
    // Counts the material groups met, including those past the slots a surface has.
    int32_t groupCount = 0;
    // Set once the node has its transform from the local axes; FinishMesh then takes the points
    // into the node's own space.
    bool hasAxes = false;
};

QorImport3DS::QorImport3DS(QorWorld* world, QorScriptManager* commands) : scene_(world, commands) {
    settings.flipYZ = 1;
    settings.scale = 0.1;
}

QorImport3DS::~QorImport3DS() = default;

// Both ways the node added first wins when names repeat: the search follows the order of adding,
// and the map's emplace in AddNode leaves an existing entry alone.
QorWorldNode* QorImport3DS::FindNode(const QorString& name) const {
    if (plain_) {
        for (QorWorldNode* node : nodes_)
            if (node->GetName() == name)
                return node;
        return nullptr;
    }
    const auto found = names_.find(name.ToStdString());
    return found != names_.end() ? found->second : nullptr;
}

void QorImport3DS::AddNode(QorWorldNode* node) {
    // Holds the nodes with repeated names too, so that they are all placed or discarded by
    // ReadMain.
    nodes_.push_back(node);
    names_.emplace(node->GetName().ToStdString(), node);
}

// Drops the pointers without discarding the nodes, so ReadMain must have placed them or copied the
// list first. The pivot records go as well because they point to the same nodes.
void QorImport3DS::ForgetNodes() {
    nodes_.clear();
    names_.clear();
    pivots_.clear();
    pivotOf_.clear();
}

// True with the text "None" when the content was accepted; otherwise false with a text that tells
// a file that can't be opened, one that is no 3DS file, one without geometry and a damaged one
// apart.
bool QorImport3DS::Read(QorString path, QorString* error) {
    QorString ignored;
    QorString& text = error != nullptr ? *error : ignored;
    QorImportSource::Bytes bytes = QorImportSource::Read(path);
    if (bytes == nullptr) {
        text = "Failed to open the input file.";
        return false;
    }
    settings.AddMessage(QorString("Parsing file \"") + path + "\":");
    Stream in(std::move(bytes));
    int64_t count = 0;
    uint16_t id = 0;
    int64_t chunkLength = 0;
    // The room is unlimited here so that the length stays as declared. A main chunk reaching past
    // the end of the file is noted as cut, which ReadMain reports unless a chunk further in takes
    // its place.
    in.Header(count, id, chunkLength, std::numeric_limits<int64_t>::max());
    text = "None";
    bool result = true;
    settings.noGeometry = false;
    // Tested before the id, because an empty file reads as id 0 and would otherwise be reported as
    // another format.
    if (in.GetSize() == 0) {
        text = QorImportSettings::kNoGeometry;
        settings.noGeometry = true;
        settings.AddMessage(text);
        result = false;
    } else if (id == 0x4D4D) {
        // The main chunk's own length is not trusted: the file's is.
        result = ReadMain(in, in.GetSize());
        // Damage comes before missing geometry, as ReadMain returns false for both. The caller
        // gets the general text, and the line with the details goes to the messages.
        if (!damage_.IsEmpty()) {
            text = kDamaged;
            settings.AddMessage(damage_);
        } else if (!result) {
            text = QorImportSettings::kNoGeometry;
            settings.noGeometry = true;
            settings.AddMessage(text);
        }
    } else {
        text = "File is not a 3DS file.";
        result = false;
    }
    settings.AddMessage("Completed parsing.");
    scene_.SendClosingMessages(kSenderName);
    return result;
}

// Walks the top chunks and then decides about the whole file: either the pivots are applied and
// the nodes placed, or everything made is discarded. State left by an earlier pass is cleared
// first.
bool QorImport3DS::ReadMain(Stream& in, int64_t end) {
    ForgetNodes();
    importable_ = 0;
    damage_ = QorString();
    scene_.ForgetMaterials();
    // The counters are not reset for a read, so only their change since this point shows that the
    // file held a light or a camera.
    const int32_t lights = settings.lights;
    const int32_t cameras = settings.cameras;
    // Read has already taken the main chunk's header.
    int64_t count = kHeader;
    while (count < end && !in.AtEnd()) {
        uint16_t id = 0;
        int64_t length = 0;
        int64_t used = 0;
        in.Header(used, id, length, end - count);
        switch (id) {
        case 0x0002:
            in.Dword(used);
            break;
        case 0x3D3D:
            used += ReadEditor(in, length);
            break;
        case 0xB000:
            used += ReadKeyframer(in, length);
            break;
        default:
            in.Skip(used, length - kHeader);
        }
        count += in.Finish(used, length);
    }
    // Reported only when no reader refused a value, so the first fault keeps its line. A cut file
    // counts as damaged even if meshes were read before the cut.
    if (damage_.IsEmpty() && in.CutStart() >= 0) {
        char line[160];
        std::snprintf(line, sizeof(line),
                      "The file ends at byte %lld, inside the chunk 0x%04X that begins at byte %lld and should end at "
                      "byte %lld.",
                      static_cast<long long>(in.GetSize()), in.CutId(), static_cast<long long>(in.CutStart()),
                      static_cast<long long>(in.CutStart() + in.CutLength()));
        damage_ = line;
    }
    // importable_ counts faces, so a mesh without one does not make the file worth importing,
    // while a single light or camera does.
    const bool any = importable_ > 0 || settings.lights != lights || settings.cameras != cameras;
    if (!any || !damage_.IsEmpty()) {
        // Meshes without a face are all there is, or the file is damaged: what was made is never
        // placed in the scene.
        std::vector<QorWorldNode*> made = nodes_;
        scene_.PlaceNodes(nodes_, nullptr, false);
        // The lists are emptied before the nodes are discarded, so that no entry in them points to
        // a discarded node; the copy made above keeps the nodes within reach.
        ForgetNodes();
        for (QorWorldNode* node : made)
            QorImportScene::DiscardNode(node);
        scene_.DiscardMaterials();
        return false;
    }
    // Waits until here so that a damaged file moves no object, and runs before the nodes are
    // placed.
    ApplyPivots();
    if (settings.mode == QorImportSettings::kModeImport) {
        // Without the main group the nodes are placed with a null group.
        QorWorldNode* group = createMainGroup != 0 ? scene_.CreateGroupNode(kGroupName) : nullptr;
        scene_.PlaceNodes(nodes_, group, resetTransforms != 0);
    }
    ForgetNodes();
    return true;
}

// The length includes this chunk's header, which the caller has already counted. The children
// therefore fill length - kHeader bytes, 94 for a length of 100, and the count returned leaves the
// header out. The other chunk readers keep the same convention.
int64_t QorImport3DS::ReadEditor(Stream& in, int64_t length) {
    int64_t count = 0;
    while (count < length - kHeader && !in.AtEnd()) {
        uint16_t id = 0;
        int64_t child = 0;
        int64_t used = 0;
        in.Header(used, id, child, length - kHeader - count);
        // Takes colours that are read for their bytes alone.
        QorColor discarded;
        switch (id) {
        case 0x0100:
            in.Float(used);
            break;
        case 0x1200:
        case 0x2100:
            used += ReadColor(in, child, discarded);
            break;
        case 0x3D3E:
            in.Dword(used);
            break;
        case 0x4000:
            used += ReadObject(in, child);
            break;
        case 0x7001:
            used += ReadViewportLayout(in, child);
            break;
        case 0xAFFF:
            used += ReadMaterial(in, child);
            break;
        default:
            in.Skip(used, child - kHeader);
        }
        count += in.Finish(used, child);
    }
    return count;
}

// The name stands before the child chunks and is passed to whichever of mesh, light or camera
// follows, since those chunks carry none of their own.
int64_t QorImport3DS::ReadObject(Stream& in, int64_t length) {
    int64_t count = 0;
    const QorString name = in.String(count, length - kHeader - count);
    while (count < length - kHeader && !in.AtEnd()) {
        uint16_t id = 0;
        int64_t child = 0;
        int64_t used = 0;
        in.Header(used, id, child, length - kHeader - count);
        switch (id) {
        case 0x4100:
            used += ReadTriangleMesh(in, child, name);
            break;
        case 0x4600:
            used += ReadLight(in, child, name);
            break;
        case 0x4700:
            used += ReadCamera(in, child, name);
            break;
        default:
            in.Skip(used, child - kHeader);
        }
        count += in.Finish(used, child);
    }
    return count;
}

// Collects the lists into a Mesh and leaves the building to FinishMesh, as faces, groups and axes
// depend on each other. The chunks are parsed in the same way when no node is made, so a counting
// pass meets the same faults.
int64_t QorImport3DS::ReadTriangleMesh(Stream& in, int64_t length, const QorString& name) {
    Mesh mesh;
    mesh.name = name;
    QorWorld* world = scene_.GetWorld();
    if (Building(importMeshes) && world != nullptr && world->GetRoot() != nullptr) {
        mesh.node = new QorWorldNode(world, world->GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf,
                                     QorImportScene::kObjectTypeCode, new QorNodePropertiesObject());
        mesh.node->SetName(name);
        mesh.object = scene_.CreateObject(mesh.node);
        mesh.surface = QorImportScene::AddSurface(mesh.node, mesh.object, kSurfaceName, -1);
    }
    int32_t vertexCount = 0;
    int32_t faceCount = 0;
    // A list's count is held to the records its chunk holds.
    auto held = [](uint16_t announced, int64_t room, int64_t record) {
        // 1000 records announced with 120 bytes left and 12 bytes a record give 10. A negative
        // room counts as none.
        return static_cast<int32_t>(std::min<int64_t>(announced, std::max<int64_t>(room, 0) / record));
    };
    // The face list's own chunks: its material groups and smoothing groups.
    auto faceData = [&](uint16_t id, int64_t child, int64_t& used) {
        switch (id) {
        case 0x4130: {
            // Here `used` already includes the chunk's header, so child - used is what is left of
            // it.
            const QorString material = in.String(used, child - used);
            // Groups are numbered in the order they appear, and the number is used up even if the
            // group's faces or material are not.
            const int32_t k = mesh.groupCount++;
            const uint16_t announced = in.Word(used);
            const int32_t n = held(announced, child - used, 2);
            for (int32_t i = 0; i < n; ++i) {
                const uint16_t face = in.Word(used);
                // A face number beyond the list is ignored, and so is a group that comes before
                // the face list, when `groups` is still empty. Groups past the last slot put their
                // faces in the last slot, whose material stays that of the group that owns it.
                if (face < mesh.groups.size())
                    mesh.groups[face] = std::min(k, kGroupSlots - 1);
            }
            if (mesh.surface != nullptr) {
                const int32_t materialId = scene_.FindMaterialId(QorImportScene::SanitiseName(material));
                // Faces start out in group 0, so the first group's material goes on the surface's
                // own record and also serves faces that no group names. Later groups keep theirs
                // in their slot.
                if (k == 0) {
                    QorSurfaceInfo* record = mesh.node->GetSurfaceInfos().FindById(mesh.surface->GetSurfaceInfoId());
                    if (record != nullptr)
                        record->SetMaterialId(materialId);
                } else if (k < kGroupSlots) {
                    if (QorPolyGroup* group = mesh.surface->GetGroup(k))
                        group->materialId = materialId;
                }
            }
            break;
        }
        case 0x4150:
            // Smoothing groups are not used; the chunk's end is where the reading goes on.
            break;
        default:
            in.Skip(used, child - kHeader);
        }
    };
    int64_t count = 0;
    while (count < length - kHeader && !in.AtEnd()) {
        uint16_t id = 0;
        int64_t child = 0;
        int64_t used = 0;
        in.Header(used, id, child, length - kHeader - count);
        switch (id) {
        case 0x4110: {
            const uint16_t announced = in.Word(used);
            vertexCount = held(announced, child - used, 12);
            mesh.positions.clear();
            // Sized with the vertex list, so each vertex has a coordinate even when no mapping
            // chunk follows.
            mesh.mapping.assign(static_cast<size_t>(vertexCount), {0.0f, 0.0f});
            for (int32_t i = 0; i < vertexCount; ++i) {
                const double x = in.Float(used);
                const double y = in.Float(used);
                const double z = in.Float(used);
                if (!Finite({x, y, z})) {
                    // Refuse only stops the stream; the break is needed to leave this loop, which
                    // would otherwise go on adding zero points.
                    Refuse(in, Element("Vertex " + std::to_string(i), "object", name));
                    break;
                }
                // The bounds grow by the file's coordinates, before the point is transformed.
                settings.ExtendBounds(x, y, z);
                mesh.positions.push_back(settings.TransformPoint(x, y, z, 1.0, true));
            }
            break;
        }
        case 0x4111:
            // Vertex flags are not used.
            break;
        case 0x4120: {
            const uint16_t announced = in.Word(used);
            // Each record is three vertex indexes and one more word, 8 bytes together.
            faceCount = held(announced, child - used, 8);
            mesh.faces.clear();
            mesh.groups.assign(static_cast<size_t>(faceCount), 0);
            for (int32_t i = 0; i < faceCount; ++i) {
                const int32_t a = in.Word(used);
                const int32_t b = in.Word(used);
                const int32_t c = in.Word(used);
                // The fourth word is not used but has to be read to reach the next face.
                in.Word(used);
                // Exchanging y and z mirrors the shape and so turns its winding round. The corners
                // therefore keep their order with the exchange and are reversed without it: 0, 1,
                // 2 becomes 2, 1, 0.
                mesh.faces.push_back(settings.flipYZ != 0 ? std::array<int32_t, 3>{a, b, c}
                                                          : std::array<int32_t, 3>{c, b, a});
            }
            // The chunks inside the face list, up to its end.
            while (used < child && !in.AtEnd()) {
                uint16_t inner = 0;
                int64_t innerLength = 0;
                int64_t innerUsed = 0;
                in.Header(innerUsed, inner, innerLength, child - used);
                faceData(inner, innerLength, innerUsed);
                used += in.Finish(innerUsed, innerLength);
            }
            break;
        }
        case 0x4130:
        case 0x4150:
            // Some writers put the face list's chunks beside it.
            faceData(id, child, used);
            break;
        case 0x4140: {
            const uint16_t announced = in.Word(used);
            const int32_t n = held(announced, child - used, 8);
            for (int32_t i = 0; i < n; ++i) {
                const float u = in.Float(used);
                const float v = in.Float(used);
                if (!Finite({u, v})) {
                    Refuse(in, Element("Mapping coordinate " + std::to_string(i), "object", name));
                    break;
                }
                // Coordinates beyond the vertex list are read and dropped; a mapping chunk that
                // comes before the vertices finds the list empty and leaves no trace.
                if (static_cast<size_t>(i) < mesh.mapping.size())
                    mesh.mapping[static_cast<size_t>(i)] = {u, v};
            }
            break;
        }
        case 0x4160: {
            QorMatrix axes = MatrixIdentity();
            bool finite = true;
            // The file gives four triples, three axes and then the origin, and each fills one
            // column: an origin of 10, 20, 30 ends up in column 3.
            for (int column = 0; column < 4; ++column) {
                for (int row = 0; row < 3; ++row) {
                    axes.m[row][column] = in.Float(used);
                    finite = finite && std::isfinite(axes.m[row][column]);
                }
            }
            // Tested after the twelve numbers are read, and before the test for a node, so that
            // counting refuses the same files as building.
            if (!finite) {
                Refuse(in, Element("The local axes", "object", name));
                break;
            }
            if (mesh.node == nullptr)
                break;
            // Each axis triple is a row, the origin the last column.
            QorMatrix local = MatrixIdentity();
            // Turns the three axis columns into rows and leaves the origin column where it is.
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 3; ++column)
                    local.m[row][column] = axes.m[column][row];
                local.m[row][3] = axes.m[row][3];
            }
            // Only the origin is a length and takes the import scale: with 0.1, an origin of 50
            // becomes 5. Rotation and scale come from the matrix as it is.
            QorVector translate(local.m[0][3] * settings.scale, local.m[1][3] * settings.scale,
                                local.m[2][3] * settings.scale, 0.0);
            QorVector rotate = local.GetEulerAngles();
            QorVector scale = local.GetScale();
            // The same exchange of y and z has to reach all three parts, or the node would not
            // agree with its points.
            if (settings.flipYZ != 0) {
                std::swap(translate.y, translate.z);
                std::swap(rotate.y, rotate.z);
                std::swap(scale.y, scale.z);
            }
            QorNodeXForm& transform = mesh.node->GetTransform();
            transform.SetTranslate(translate.x, translate.y, translate.z, 0.0);
            transform.SetRotate(rotate.x, rotate.y, rotate.z, 0.0);
            transform.SetScale(scale.x, scale.y, scale.z, 0.0);
            // The transform just set is then relative to no parent.
            mesh.node->SetParentMatrix(MatrixIdentity());
            mesh.hasAxes = true;
            break;
        }
        case 0x4165:
            in.Byte(used);
            break;
        case 0x4170:
            in.Skip(used, kMappingInfoSize);
            break;
        default:
            in.Skip(used, child - kHeader);
        }
        count += in.Finish(used, child);
    }

    // Runs for a refused mesh too, so that its node reaches nodes_ and ReadMain can discard it. A
    // mesh that is only counted adds its listed faces, as the vertex indexes are tested in
    // FinishMesh alone.
    if (mesh.node != nullptr)
        FinishMesh(mesh);
    else if (Counting(importMeshes))
        importable_ += static_cast<int64_t>(mesh.faces.size());
    // A refused mesh is no object of the file's.
    if (Counting(importMeshes) && damage_.IsEmpty()) {
        AddCountUpToMax(settings.meshObjects, 1);
        // These are the sizes of the lists read, so faces that FinishMesh drops are included here
        // and counted again as skipped.
        AddCountUpToMax(settings.vertices, vertexCount);
        AddCountUpToMax(settings.faces, faceCount);
        settings.AddMessage(QorString(" * Object: ") + name + " (Vertices: " + Number(vertexCount) +
                            " Faces: " + Number(faceCount) + ")");
    }
    return count;
}

// Builds the surface from the collected lists and registers the node. The order matters: faces are
// filtered before the mesh is allocated, points go into node space before normals are computed,
// and the object is completed before its reference is released.
void QorImport3DS::FinishMesh(Mesh& mesh) {
    const auto vertexCount = static_cast<int32_t>(mesh.positions.size());
    // Faces that name a vertex beyond the list are dropped.
    std::vector<size_t> kept;
    // The indexes come from unsigned words, so the upper limit is the only one to test. With 4
    // vertices, the face 1, 2, 4 is dropped.
    for (size_t f = 0; f < mesh.faces.size(); ++f)
        if (std::all_of(mesh.faces[f].begin(), mesh.faces[f].end(), [&](int32_t v) { return v < vertexCount; }))
            kept.push_back(f);
    const auto triangleCount = static_cast<int32_t>(kept.size());
    importable_ += triangleCount;
    // With 12 faces listed and 10 kept, 2 are added.
    QorImportSettings::Add(settings.skippedFaces, static_cast<int64_t>(mesh.faces.size()) - triangleCount);
    QorSurfacePolygonal* surface = mesh.surface;
    // Each kept face is one triangle, so both counts are the same.
    surface->AllocateMesh(vertexCount, triangleCount, triangleCount, 0, 0);
    for (int32_t i = 0; i < vertexCount; ++i) {
        QorPolyVertex& vertex = surface->GetVertices()[static_cast<size_t>(i)];
        // The normal starts at zero and is filled in by ComputeVertexNormals below.
        vertex.Set(mesh.positions[static_cast<size_t>(i)], QorVector(0.0, 0.0, 0.0, 0.0), 0.0f, 0.0f, 0.5f);
        vertex.uvw[0].u = mesh.mapping[static_cast<size_t>(i)][0];
        vertex.uvw[0].v = mesh.mapping[static_cast<size_t>(i)][1];
    }
    for (int32_t t = 0; t < triangleCount; ++t) {
        // `t` numbers the kept triangles and `f` the faces of the file. The groups are stored by
        // the file's number, so using `t` there would shift them after the first dropped face.
        const size_t f = kept[static_cast<size_t>(t)];
        const std::array<int32_t, 3>& v = mesh.faces[f];
        surface->GetTriangles()[static_cast<size_t>(t)].Set(v[0], v[1], v[2]);
        QorPolyFace& face = surface->GetFaces()[static_cast<size_t>(t)];
        face.SetTriangle(v[0], v[1], v[2], t);
        face.group = f < mesh.groups.size() ? mesh.groups[f] : 0;
    }
    // The points were read in the scene's space; the inverse of the node's transform puts them in
    // its own, and the transform then brings them back to the same place.
    if (mesh.hasAxes)
        surface->Transform(mesh.node->GetTransform().GetInverseMatrix());
    surface->UpdateMesh(0);
    surface->ComputeVertexNormals();
    scene_.CompleteObjectNode(mesh.node, mesh.object, mesh.name);
    mesh.object->Release();
    AddNode(mesh.node);
}

// The position comes first and without a header, then the optional chunks that change the light.
// Nothing is made if the position is refused.
int64_t QorImport3DS::ReadLight(Stream& in, int64_t length, const QorString& name) {
    int64_t count = 0;
    const double x = in.Float(count);
    const double y = in.Float(count);
    const double z = in.Float(count);
    if (!Finite({x, y, z})) {
        Refuse(in, Element("The position", "light", name));
        return count;
    }
    settings.ExtendBounds(x, y, z);
    // Null when the light is only counted; the chunks below are still read and tested.
    QorWorldNode* node = Building(importLights) ? scene_.CreateLightNode(name, settings, x, y, z) : nullptr;
    if (node != nullptr)
        AddNode(node);
    if (Counting(importLights)) {
        AddCountUpToMax(settings.lights, 1);
        settings.AddMessage(QorString(" * Light: ") + name);
    }
    // May be null, so each use below tests it.
    QorLight* light = QorImportScene::GetLight(node);
    while (length > kLightFixed && count < length - kHeader && !in.AtEnd()) {
        uint16_t id = 0;
        int64_t child = 0;
        int64_t used = 0;
        in.Header(used, id, child, length - kHeader - count);
        switch (id) {
        case 0x0010:
        case 0x0011: {
            QorColor color(0.0f, 0.0f, 0.0f, 1.0f);
            // The colour comes as three floats or as three bytes, and the bytes are scaled to
            // about 0 to 1.
            if (id == 0x0010) {
                color.r = in.Float(used);
                color.g = in.Float(used);
                color.b = in.Float(used);
            } else {
                color.r = static_cast<float>(in.Byte(used)) * kByteColor;
                color.g = static_cast<float>(in.Byte(used)) * kByteColor;
                color.b = static_cast<float>(in.Byte(used)) * kByteColor;
            }
            if (!Finite({color.r, color.g, color.b})) {
                Refuse(in, Element("The colour", "light", name));
                break;
            }
            if (light != nullptr)
                light->SetColor(color);
            break;
        }
        case 0x4610: {
            const double tx = in.Float(used);
            const double ty = in.Float(used);
            const double tz = in.Float(used);
            const double hotspot = in.Float(used);
            const double falloff = in.Float(used);
            if (!Finite({tx, ty, tz, hotspot, falloff})) {
                Refuse(in, Element("The spotlight", "light", name));
                break;
            }
            // The target point belongs to the bounds as well, whether or not a light is made.
            settings.ExtendBounds(tx, ty, tz);
            if (light != nullptr) {
                light->SetType(QorLight::kTypeSpot);
                light->SetConeAngle(hotspot);
                light->SetPenumbraAngle(falloff);
                // The light's first child stands for its target. Its position and pivot are both
                // moved to the point before the node is updated.
                if (QorWorldNode* target = node->GetChild(0)) {
                    const QorVector p = settings.TransformPoint(tx, ty, tz, 1.0, true);
                    target->GetTransform().SetTranslate(p.x, p.y, p.z, 0.0);
                    target->GetTransform().SetPivot(p.x, p.y, p.z, 0.0);
                    node->UpdateTransform();
                }
            }
            break;
        }
        // The chunk has no content: its presence alone switches the light off.
        case 0x4620:
            if (light != nullptr)
                light->SetEnabled(false);
            break;
        // Nothing is read from these; Finish steps over whatever they hold.
        case 0x4630:
        case 0x4650:
            break;
        case 0x4656: {
            const double roll = in.Float(used);
            if (!Finite({roll})) {
                Refuse(in, Element("The roll", "light", name));
                break;
            }
            if (light != nullptr)
                light->SetProjectionRoll(roll);
            break;
        }
        case 0x4658:
        case 0x4659:
        case 0x465A:
            in.Float(used);
            break;
        case 0x465B: {
            const double multiplier = in.Float(used);
            if (!Finite({multiplier})) {
                Refuse(in, Element("The multiplier", "light", name));
                break;
            }
            if (light != nullptr)
                light->SetIntensity(multiplier);
            break;
        }
        default:
            in.Skip(used, child - kHeader);
        }
        count += in.Finish(used, child);
    }
    // Evaluated once, after the chunks have made their changes to the light.
    if (node != nullptr)
        node->GetStack().Evaluate();
    return count;
}

// What is needed for the node stands in the eight floats at the start, so the node is made before
// the child chunks, which are only passed over.
int64_t QorImport3DS::ReadCamera(Stream& in, int64_t length, const QorString& name) {
    int64_t count = 0;
    QorVector position(0.0, 0.0, 0.0, 1.0);
    QorVector target(0.0, 0.0, 0.0, 1.0);
    position.x = in.Float(count);
    position.y = in.Float(count);
    position.z = in.Float(count);
    target.x = in.Float(count);
    target.y = in.Float(count);
    target.z = in.Float(count);
    const double roll = in.Float(count);
    // Left out of the test below because it is not used, so a NaN here does not refuse the file.
    in.Float(count); // the lens
    if (!Finite({position.x, position.y, position.z, target.x, target.y, target.z, roll})) {
        Refuse(in, Element("The position, target or roll", "camera", name));
        return count;
    }
    settings.ExtendBounds(position.x, position.y, position.z);
    settings.ExtendBounds(target.x, target.y, target.z);
    QorWorldNode* node = Building(importCameras) ? scene_.CreateCameraNode(name, settings, position, target) : nullptr;
    if (node != nullptr) {
        AddNode(node);
        if (QorCamera* camera = QorImportScene::GetCamera(node))
            camera->SetRoll(roll);
    }
    if (Counting(importCameras)) {
        AddCountUpToMax(settings.cameras, 1);
        settings.AddMessage(QorString(" * Camera: ") + name);
    }
    // Loops only if something follows the fixed part; a chunk of exactly 38 bytes has no children.
    while (length > kCameraFixed && count < length - kHeader && !in.AtEnd()) {
        uint16_t id = 0;
        int64_t child = 0;
        int64_t used = 0;
        in.Header(used, id, child, length - kHeader - count);
        if (id == 0x4720) {
            in.Float(used);
            in.Float(used);
        } else if (id != 0x4710) {
            in.Skip(used, child - kHeader);
        }
        count += in.Finish(used, child);
    }
    if (node != nullptr)
        node->GetStack().Evaluate();
    return count;
}

// Starts from black, so a colour chunk without a known child replaces the caller's default with
// black. When several children give a colour, the last one stays.
int64_t QorImport3DS::ReadColor(Stream& in, int64_t length, QorColor& color) {
    color = QorColor(0.0f, 0.0f, 0.0f, 1.0f);
    int64_t count = 0;
    while (count < length - kHeader && !in.AtEnd()) {
        uint16_t id = 0;
        int64_t child = 0;
        int64_t used = 0;
        in.Header(used, id, child, length - kHeader - count);
        if (id == 0x0010 || id == 0x0013) {
            color.r = in.Float(used);
            color.g = in.Float(used);
            color.b = in.Float(used);
        } else if (id == 0x0011 || id == 0x0012) {
            // A byte of 128 gives 128 * 0.003921 = 0.501888.
            color.r = static_cast<float>(in.Byte(used)) * kByteColor;
            color.g = static_cast<float>(in.Byte(used)) * kByteColor;
            color.b = static_cast<float>(in.Byte(used)) * kByteColor;
        } else {
            in.Skip(used, child - kHeader);
        }
        color.a = 1.0f;
        count += in.Finish(used, child);
    }
    return count;
}

// Gives a fraction: a short of 50 and a float of 50.0 both become 0.5. The value is set to 0
// first, so a chunk without a known child gives 0 and not what the caller had.
int64_t QorImport3DS::ReadPercentage(Stream& in, int64_t length, double& value) {
    value = 0.0;
    int64_t count = 0;
    while (count < length - kHeader && !in.AtEnd()) {
        uint16_t id = 0;
        int64_t child = 0;
        int64_t used = 0;
        in.Header(used, id, child, length - kHeader - count);
        if (id == 0x0030)
            value = in.Short(used) / 100.0;
        else if (id == 0x0031)
            value = in.Float(used) / 100.0;
        else
            in.Skip(used, child - kHeader);
        count += in.Finish(used, child);
    }
    return count;
}

// Changes only the fields whose chunks are present, so the others keep what the caller's structure
// started with.
int64_t QorImport3DS::ReadMap(Stream& in, int64_t length, Qor3DSMapInfo& map) {
    int64_t count = 0;
    while (count < length - kHeader && !in.AtEnd()) {
        uint16_t id = 0;
        int64_t child = 0;
        int64_t used = 0;
        in.Header(used, id, child, length - kHeader - count);
        switch (id) {
        case 0x0030:
            map.amount = in.Short(used) / 100.0;
            break;
        case 0x0031:
            map.amount = in.Float(used);
            break;
        case 0xA300:
            map.fileName = in.String(used, child - used);
            break;
        case 0xA351:
            map.tiling = in.Word(used);
            break;
        case 0xA353:
            map.blur = in.Float(used);
            break;
        case 0xA354:
            map.uScale = in.Float(used);
            break;
        case 0xA356:
            map.vScale = in.Float(used);
            break;
        case 0xA358:
            map.uOffset = in.Float(used);
            break;
        case 0xA35A:
            map.vOffset = in.Float(used);
            break;
        case 0xA35C:
            map.rotation = in.Float(used);
            break;
        // Three bytes that are read and not kept.
        case 0xA360:
        case 0xA362:
        case 0xA364:
        case 0xA366:
        case 0xA368:
            in.Byte(used);
            in.Byte(used);
            in.Byte(used);
            break;
        default:
            in.Skip(used, child - kHeader);
        }
        count += in.Finish(used, child);
    }
    return count;
}

// Gathers the values in locals, since the chunks may come in varying order, and makes the material
// after the last one. A value whose chunk is absent keeps the default set here.
int64_t QorImport3DS::ReadMaterial(Stream& in, int64_t length) {
    QorString name;
    QorColor ambient(0.0f, 0.0f, 0.0f, 1.0f);
    QorColor diffuse(1.0f, 1.0f, 1.0f, 1.0f);
    QorColor specular(1.0f, 1.0f, 1.0f, 1.0f);
    double specularLevel = 0.0;
    double specularPower = 16.0;
    double selfIllumination = 0.0;
    double transparency = 0.0;
    double reflection = 0.0;
    int64_t count = 0;
    while (count < length - kHeader && !in.AtEnd()) {
        uint16_t id = 0;
        int64_t child = 0;
        int64_t used = 0;
        in.Header(used, id, child, length - kHeader - count);
        // Made anew for each chunk, so an amount from one map can't carry over to the next.
        double percentage = 0.0;
        Qor3DSMapInfo map;
        switch (id) {
        case 0xA000:
            name = in.String(used, child - used);
            break;
        case 0xA010:
            used += ReadColor(in, child, ambient);
            break;
        case 0xA020:
            used += ReadColor(in, child, diffuse);
            break;
        case 0xA030:
            used += ReadColor(in, child, specular);
            break;
        case 0xA040:
            used += ReadPercentage(in, child, percentage);
            // The fraction is stretched to a range of 0 to 40: 25 percent gives 0.25 * 40 = 10.
            specularPower = percentage * 40.0;
            break;
        case 0xA041:
            used += ReadPercentage(in, child, specularLevel);
            break;
        case 0xA050:
            used += ReadPercentage(in, child, transparency);
            break;
        // Read so that the bytes are parsed as chunks, but the result is not used.
        case 0xA052:
        case 0xA053:
            used += ReadPercentage(in, child, percentage);
            break;
        case 0xA084:
            used += ReadPercentage(in, child, selfIllumination);
            break;
        case 0xA087:
            in.Float(used);
            break;
        case 0xA081:
        case 0xA083:
        case 0xA085:
        case 0xA088:
        case 0xA08A:
        case 0xA08C:
        case 0xA08E:
        case 0xA240:
        case 0xA250:
            break;
        case 0xA100:
            in.Word(used);
            break;
        // The one map whose amount is used: it becomes the reflection value. For the maps listed
        // below the result is dropped.
        case 0xA220:
            used += ReadMap(in, child, map);
            reflection = map.amount;
            break;
        case 0xA200:
        case 0xA204:
        case 0xA210:
        case 0xA230:
        case 0xA33A:
        case 0xA33C:
        case 0xA33D:
        case 0xA33E:
        case 0xA340:
        case 0xA342:
        case 0xA344:
        case 0xA346:
        case 0xA348:
        case 0xA34A:
        case 0xA34C:
            used += ReadMap(in, child, map);
            break;
        default:
            in.Skip(used, child - kHeader);
        }
        count += in.Finish(used, child);
    }
    // One test after the loop covers the values that reach the material, and by then the name is
    // known wherever its chunk stood. Map fields that are not used are not tested.
    if (!Finite({ambient.r, ambient.g, ambient.b, diffuse.r, diffuse.g, diffuse.b, specular.r, specular.g, specular.b,
                 specularLevel, specularPower, selfIllumination, transparency, reflection})) {
        Refuse(in, Element("A colour or amount", "material", name));
        return count;
    }

    if (Building(createMaterials)) {
        QorImportScene::MaterialLines lines;
        lines.name = name;
        lines.diffuse = diffuse;
        lines.setShader = kSetShader;
        lines.loadShader = kLoadShader;
        // Makes one script line that sets one input, for example Materials.setvalue "fKReflect"
        // followed by the number's text.
        auto value = [](const char* input, const QorString& text) {
            return QorString("Materials.setvalue \"") + input + "\" " + text;
        };
        lines.values = {value("cAmbientColor", QorImportScene::ColorText(ambient)),
                        value("cDiffuseColor", QorImportScene::ColorText(diffuse)),
                        value("cSpecularColor", QorImportScene::ColorText(specular)),
                        value("fSpecularLevel", QorImportScene::NumberText(specularLevel)),
                        value("fSpecularPower", QorImportScene::NumberText(specularPower)),
                        value("fSelfIllumination", QorImportScene::NumberText(selfIllumination)),
                        value("fKRefract", QorImportScene::NumberText(transparency)),
                        value("fKReflect", QorImportScene::NumberText(reflection))};
        scene_.CreateMaterial(lines);
    }
    if (Counting(createMaterials)) {
        AddCountUpToMax(settings.materials, 1);
        settings.AddMessage(QorString(" * Material: ") + name);
    }
    return count;
}

// Only the object nodes change anything, and they look up nodes ReadEditor has already added, so a
// keyframer chunk placed before the editor chunk finds none. The other fields are read past.
int64_t QorImport3DS::ReadKeyframer(Stream& in, int64_t length) {
    int64_t count = 0;
    while (count < length - kHeader && !in.AtEnd()) {
        uint16_t id = 0;
        int64_t child = 0;
        int64_t used = 0;
        in.Header(used, id, child, length - kHeader - count);
        switch (id) {
        case 0x7001:
            used += ReadViewportLayout(in, child);
            break;
        case 0xB002:
            used += ReadObjectNode(in, child);
            break;
        case 0xB008:
            in.Dword(used);
            in.Dword(used);
            break;
        case 0xB009:
            in.Dword(used);
            break;
        case 0xB00A:
            in.Word(used);
            in.String(used, child - used);
            in.Dword(used);
            break;
        default:
            in.Skip(used, child - kHeader);
        }
        count += in.Finish(used, child);
    }
    return count;
}

// The name chunk has to come before the pivot chunk, since the pivot goes to the node found last;
// a pivot met without a node is tested and dropped.
int64_t QorImport3DS::ReadObjectNode(Stream& in, int64_t length) {
    QorWorldNode* node = nullptr;
    int64_t count = 0;
    while (count < length - kHeader && !in.AtEnd()) {
        uint16_t id = 0;
        int64_t child = 0;
        int64_t used = 0;
        in.Header(used, id, child, length - kHeader - count);
        switch (id) {
        case 0xB010:
            // Null for a name no node has, which is also the case when nodes are not being built.
            node = FindNode(in.String(used, child - used));
            in.Word(used);
            in.Word(used);
            in.Short(used);
            break;
        case 0xB011:
            in.String(used, child - used);
            break;
        case 0xB013: {
            const double x = in.Float(used);
            const double y = in.Float(used);
            const double z = in.Float(used);
            if (!Finite({x, y, z})) {
                Refuse(in, Element("The pivot", "object", node != nullptr ? node->GetName() : QorString()));
                break;
            }
            if (node != nullptr)
                GatherPivot(node, settings.TransformPoint(x, y, z, 1.0, false));
            break;
        }
        case 0xB014:
            for (int i = 0; i < 6; ++i)
                in.Float(used);
            break;
        case 0xB015:
            in.Float(used);
            break;
        case 0xB030:
            in.Word(used);
            break;
        default:
            in.Skip(used, child - kHeader);
        }
        count += in.Finish(used, child);
    }
    return count;
}

// The first fault keeps its line, as later ones may just follow from it. Stopping the stream makes
// the chunk loops end at AtEnd, and ReadMain then sees damage_ and discards the nodes.
void QorImport3DS::Refuse(Stream& in, const QorString& line) {
    if (damage_.IsEmpty())
        damage_ = line;
    in.Stop();
}

// Several records may name the same node. They are gathered into one entry so that the object is
// moved once; when plain_ is set, each is applied at once instead.
void QorImport3DS::GatherPivot(QorWorldNode* node, const QorVector& pivot) {
    if (plain_) {
        ApplyPivot(node, pivot, pivot);
        return;
    }
    // The map gives the entry's place in pivots_, which keeps the order in which the nodes were
    // first met. For a new node that place is the size before the push.
    const auto [at, added] = pivotOf_.emplace(node, pivots_.size());
    if (added)
        pivots_.push_back(Pivots{node, pivot});
    Pivots& gathered = pivots_[at->second];
    // A pivot replaces the one before it, but the moves add up. Pivots of 1 and then 3 along x
    // leave the pivot at 3 and move the object by -4, the same as applying them one after the
    // other.
    gathered.last = pivot;
    gathered.sum.x += pivot.x;
    gathered.sum.y += pivot.y;
    gathered.sum.z += pivot.z;
}

void QorImport3DS::ApplyPivots() {
    for (const Pivots& gathered : pivots_)
        ApplyPivot(gathered.node, gathered.last, gathered.sum);
    pivots_.clear();
    pivotOf_.clear();
}

// The node's pivot becomes `pivot` and its Object is moved by -`move`, once, however many records
// made them up.
void QorImport3DS::ApplyPivot(QorWorldNode* node, const QorVector& pivot, const QorVector& move) {
    node->GetTransform().SetPivot(pivot.x, pivot.y, pivot.z, pivot.w);
    node->UpdateTransform();
    QorObject* object = QorImportScene::GetHeldObject(node);
    // A node without an object of its own keeps the new pivot, and nothing is moved.
    if (object == nullptr)
        return;
    // The points move against the pivot; the volumes are refreshed and the stack evaluated
    // afterwards, so that both see the moved points.
    object->Transform(MatrixTranslation(QorVector(-move.x, -move.y, -move.z, 0.0)));
    QorImportScene::RefreshVolumes(object);
    node->GetStack().Evaluate();
}

// Nothing of the layout is kept. Seven words stand before the child chunks and are read whatever
// the length says; the caller's Finish then sets the position right.
int64_t QorImport3DS::ReadViewportLayout(Stream& in, int64_t length) {
    int64_t count = 0;
    for (int i = 0; i < 7; ++i)
        in.Word(count);
    while (count < length - kHeader && !in.AtEnd()) {
        uint16_t id = 0;
        int64_t child = 0;
        int64_t used = 0;
        in.Header(used, id, child, length - kHeader - count);
        if (id == 0x7011 || id == 0x7012) {
            for (int i = 0; i < 7; ++i)
                in.Word(used);
            for (int i = 0; i < 6; ++i)
                in.Float(used);
            in.String(used, child - used);
            // Passes over what is left after the string; `used` includes the header, as SkipRest
            // expects.
            in.SkipRest(used, child);
        } else if (id == 0x7020) {
            for (int i = 0; i < 4; ++i)
                in.Word(used);
        } else {
            in.Skip(used, child - kHeader);
        }
        count += in.Finish(used, child);
    }
    return count;
}
