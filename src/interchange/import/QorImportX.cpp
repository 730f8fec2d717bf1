/*
 * Turns an X file into scene nodes, polygonal surfaces and materials, or in a scan only measures
 * it. Import parses the bytes, lets Plan add up what the whole reference graph will cost, and then
 * has Walk read it depth first. Frames become nodes as they open, while their meshes wait in a
 * list until the frame closes, because only then is it known whether the frame itself can carry
 * them. A scan takes the same path with a null parent, so statistics, messages and the triangle
 * count arise without a node being made. The order matters: the scene is untouched until Plan has
 * accepted the file.
 */
#include "interchange/import/QorImportX.h"

#include "interchange/import/QorImportCount.h"
#include "interchange/import/QorXFile.h"

#include "core/QorMatrix.h"
#include "interchange/import/QorImportSource.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorNodeProperties.h"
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
#include <limits>
#include <string>

namespace {

constexpr const char* kUndefined = "Undefined";

// Reads a record's numbers in the order of its template's fields; the parse held them to the
// layout, so every count has its entries.
class Fields {
public:
    explicit Fields(const std::vector<double>& numbers) : numbers_(numbers) {}
    // Past the last number this gives 0.0 and stays put, so a short record reads as zeros.
    double Next() { return at_ < numbers_.size() ? numbers_[at_++] : 0.0; }
    // Zero, a negative value and NaN all fail the comparison and give 0, so the conversion to
    // size_t only sees positive values; a fraction is cut, 3.7 giving 3.
    size_t Count() {
        const double value = Next();
        return value > 0.0 ? static_cast<size_t>(value) : 0;
    }

private:
    // Held by reference, so the record must outlive its reader.
    const std::vector<double>& numbers_;
    size_t at_ = 0;
};

// Sums that stop short of wrapping: a chain of doubling references counts past any plan.
constexpr uint64_t kCountCap = uint64_t{1} << 62;

// Taking the smaller of b and the cap keeps the subtraction from wrapping. With a = 3 and b = 4
// the result is 7; with a one below the cap and b = 5 it is the cap, and a sum at the cap stays
// there.
uint64_t Add(uint64_t a, uint64_t b) {
    return a >= kCountCap - std::min(b, kCountCap) ? kCountCap : a + b;
}

// The extra 1 gives a record without numbers a cost too, so many references to empty objects still
// add up.
uint64_t OwnNumbers(const QorXObject& object) {
    return 1 + static_cast<uint64_t>(object.numbers.size());
}

// Looks at direct children only; a mesh inside a child frame belongs to that frame.
bool HasChild(const QorXObject& object, QorXObject::Kind kind) {
    return std::any_of(object.children.begin(), object.children.end(),
                       [kind](const QorXObject* child) { return child->kind == kind; });
}

// What reading the object once costs, its children read through it apart: its numbers, the node
// (and the "XMesh" node beside child frames) of a frame, the records and materials of a mesh.
uint64_t OwnCost(const QorXObject& object) {
    uint64_t cost = OwnNumbers(object);
    if (object.kind == QorXObject::kFrame) {
        // Mirrors CloseFrame: a frame with a child frame and two meshes needs a second node for
        // the meshes, while a frame with meshes alone becomes the object node itself and costs
        // one. Change both together.
        const bool meshBeside = HasChild(object, QorXObject::kFrame) && HasChild(object, QorXObject::kMesh);
        cost += QorImportX::kNodeCost * (meshBeside ? 2 : 1);
    } else if (object.kind == QorXObject::kMesh) {
        // Walk does not descend into a mesh, so its records and the materials two levels down are
        // charged here or not at all.
        for (const QorXObject* record : object.children) {
            cost = Add(cost, OwnNumbers(*record));
            if (record->kind != QorXObject::kMeshMaterialList)
                continue;
            for (const QorXObject* material : record->children)
                cost = Add(cost, OwnNumbers(*material) +
                                     (material->kind == QorXObject::kMaterial ? QorImportX::kMaterialCost : 0));
        }
    }
    return cost;
}

// What reading the object once builds, its children read through it apart: the node (and the
// "XMesh" node beside child frames) of a frame; the surface, vertices, triangles and materials
// of a mesh.
QorImportCounts OwnBuild(const QorXObject& object) {
    QorImportCounts counts;
    if (object.kind == QorXObject::kFrame) {
        const bool meshBeside = HasChild(object, QorXObject::kFrame) && HasChild(object, QorXObject::kMesh);
        counts.nodes = counts.names = meshBeside ? 2 : 1;
    } else if (object.kind == QorXObject::kMesh) {
        counts.surfaces = 1;
        Fields fields(object.numbers);
        const size_t vertexCount = fields.Count();
        counts.vertices = vertexCount;
        // The face count lies behind the coordinates, three to a vertex, and the reader only moves
        // forward.
        for (size_t i = 0; i < 3 * vertexCount; ++i)
            fields.Next();
        const size_t faceCount = fields.Count();
        for (size_t f = 0; f < faceCount; ++f) {
            const size_t n = fields.Count();
            for (size_t k = 0; k < n; ++k)
                fields.Next();
            // The same fan as in ReadMesh: a quad gives 2 triangles, a pentagon 3, and a face of
            // two corners none. Its indices are passed over in either case to reach the next
            // count.
            counts.faces += n >= 3 ? n - 2 : 0;
        }
        for (const QorXObject* record : object.children)
            if (record->kind == QorXObject::kMeshMaterialList)
                for (const QorXObject* material : record->children)
                    counts.materials += material->kind == QorXObject::kMaterial ? 1 : 0;
    }
    return counts;
}

// Sums the fields that grow with each reference. The file size and the two largest-mesh figures
// are left out, since a maximum cannot be summed; Plan sets those itself.
void AddCounts(QorImportCounts& to, const QorImportCounts& from) {
    to.nodes = Add(to.nodes, from.nodes);
    to.surfaces = Add(to.surfaces, from.surfaces);
    to.vertices = Add(to.vertices, from.vertices);
    to.faces = Add(to.faces, from.faces);
    to.materials = Add(to.materials, from.materials);
    to.names = Add(to.names, from.names);
}

// The result need not be unique: unnamed objects share one fallback name. A mesh's name is also
// the stem of its material names.
QorString NameOf(const QorXObject& object) {
    return object.name.empty() ? QorString(kUndefined)
                               : QorImportScene::CutName(object.name.data(), object.name.size());
}

} // namespace

QorImportX::QorImportX(QorWorld* world, QorScriptManager* commands) : scene_(world, commands) {
    settings.scale = 0.1;
    settings.ResetStatistics();
}

// Up to and including Plan, a failure returns before anything is placed, so there is nothing to
// undo. The one later failure, a file without a triangle, has to take back what the walk built.
bool QorImportX::Import(const QorString& path) {
    settings.noGeometry = false;
    // Cleared before the file is read, so that an import failing early does not show the tallies
    // of the one before.
    planned_ = walked_ = 0;
    counts_ = QorImportCounts();
    refusedForMemory_ = false;
    QorImportSource::Bytes bytes = QorImportSource::Read(path);
    if (bytes == nullptr) {
        settings.AddMessage(QorString("Failed to open input file."));
        return false;
    }
    QorXFile parsed;
    if (!parsed.Parse(*bytes)) {
        // Nothing is built from a file that does not parse: which file and where tells the user
        // what to mend.
        std::string line = std::string(kParsingFailed) + " " + path.ToStdString();
        // Without a positive line number the message names just the file and the error.
        if (parsed.GetErrorLine() > 0)
            line += ", line " + std::to_string(parsed.GetErrorLine());
        settings.AddMessage(QorString((line + ": " + parsed.GetError()).c_str()));
        return false;
    }
    // The text is no longer needed here (the import source may still hold it): the walk may build much.
    bytes.reset();
    std::string cause;
    if (!Plan(parsed, parsed.GetBodySize(), cause)) {
        settings.AddMessage(QorString((std::string(kRefused) + " " + path.ToStdString() + ": " + cause).c_str()));
        return false;
    }
    triangles_ = 0;
    // Starts from the same two nodes as planned_, and the walk charges by the same cost function,
    // so after a full walk walked_ is no higher than planned_.
    walked_ = 2 * kNodeCost;
    scene_.ForgetMaterials();
    // A scan leaves this null, and the null travels down the walk: no frame node is made, no
    // matrix is applied and closing a frame drops its list.
    QorWorldNode* parent = Importing() ? scene_.GetRoot() : nullptr;
    // Must be taken before the main group is created: root children from this index on belong to
    // this import, which is how the undo below finds them.
    const int32_t placedBefore = parent != nullptr ? parent->GetChildCount() : 0;
    // The main group comes only with a frame or a mesh: a file without one leaves no group behind.
    const auto& objects = parsed.GetObjects();
    // The top level is enough to look at, since a nested frame or mesh is reached only through a
    // top-level frame.
    const bool anyNode = std::any_of(objects.begin(), objects.end(), [](const QorXObject* object) {
        return object->kind == QorXObject::kFrame || object->kind == QorXObject::kMesh;
    });
    if (parent != nullptr && createMainGroup != 0 && anyNode)
        parent = scene_.CreateGroupNode(QorString(kGroupName));
    // Receives only the meshes outside any frame; those inside one are gathered and built as the
    // frame closes. They share a single node, each as a surface of its own.
    MeshList meshes;
    Walk(objects, parent, meshes);
    if (!meshes.empty() && parent != nullptr)
        BuildNode(scene_.CreateObjectNode(parent, QorString(kMeshNodeName)), meshes);
    // The triangle count is kept in a scan as well, so both modes reach this verdict. The undo
    // runs from the last child down, so removals do not shift indices still to come: with 4
    // children before and 6 now, 5 goes and then 4.
    if (triangles_ == 0) {
        // Counts of 0 give meshes without a triangle: an empty group and empty meshes are no
        // import, and the scene is left as it was.
        if (QorWorldNode* root = Importing() ? scene_.GetRoot() : nullptr)
            for (int32_t i = root->GetChildCount() - 1; i >= placedBefore; --i)
                QorImportScene::DiscardNode(root->GetChild(i));
        scene_.DiscardMaterials();
        // Lets the caller tell this outcome from the other false returns; the closing messages are
        // still sent here, unlike after a failed read, parse or plan.
        settings.noGeometry = true;
        settings.AddMessage(QorString(QorImportSettings::kNoGeometry));
        scene_.SendClosingMessages(kSenderName);
        return false;
    }
    scene_.SendClosingMessages(kSenderName);
    settings.AddMessage(QorString("Parsing completed."));
    return true;
}

// Fills planned_ and counts_ and returns false, with cause set, when the frames nest too deep or
// the memory verdict is against the file. Nothing is built here.
bool QorImportX::Plan(const QorXFile& file, size_t bodySize, std::string& cause) {
    // Children close before their parents, so one pass in closing order sums every reference's
    // share without walking it: what a frame costs is its own plus all its children cost.
    const size_t count = file.GetClosedCount();
    // The three arrays run by closing position, which is also what child->index names. If B costs
    // 10 and frame A refers to it twice, A costs its own share plus 20 although B is worked out
    // once.
    std::vector<uint64_t> total(count, 0);
    std::vector<QorImportCounts> builds(count);
    std::vector<int32_t> height(count, 0);
    uint64_t largestVertices = 0;
    uint64_t largestFaces = 0;
    for (size_t i = 0; i < count; ++i) {
        const QorXObject& object = file.GetClosed(i);
        total[i] = OwnCost(object);
        builds[i] = OwnBuild(object);
        // A mesh's records are already inside its own cost and build, so only frames add up their
        // children; anything else keeps height 0.
        if (object.kind != QorXObject::kFrame)
            continue;
        int32_t below = 0;
        // A frame's meshes make one surface: the largest is what the trial's check holds at once.
        QorImportCounts ownMeshes;
        for (const QorXObject* child : object.children)
            if (child->kind == QorXObject::kMesh)
                AddCounts(ownMeshes, builds[child->index]);
        largestVertices = std::max(largestVertices, ownMeshes.vertices);
        largestFaces = std::max(largestFaces, ownMeshes.faces);
        for (const QorXObject* child : object.children) {
            // Charged 1 as in ReadDataObject: the walk meets such a child but does not read its
            // numbers.
            if (child->kind == QorXObject::kOther) {
                total[i] = Add(total[i], 1);
                continue;
            }
            total[i] = Add(total[i], total[child->index]);
            AddCounts(builds[i], builds[child->index]);
            // Meshes have height 0, so a frame holding only meshes has height 1 and a chain of
            // three frames gives 3, 2, 1 from the outside in. The cap below stays one above the
            // limit, which keeps the sum small and still fails the depth check.
            below = std::max(below, height[child->index]);
        }
        // Frames below the limit only: a deeper one has been refused by the time it counts.
        height[i] = std::min(below + 1, QorWorld::kMaxDepth + 1);
    }
    // A fixed charge for the main group and the node of the loose meshes, made whether or not they
    // occur; the exact number goes into counts_ further down.
    planned_ = 2 * kNodeCost;
    int32_t deepest = 0;
    bool anyNode = false;
    bool topMesh = false;
    // Loose meshes end up together on one node, so they are summed like the meshes of one frame
    // before being compared for the largest.
    QorImportCounts topMeshes;
    for (const QorXObject* object : file.GetObjects()) {
        if (object->kind == QorXObject::kMesh)
            AddCounts(topMeshes, builds[object->index]);
        planned_ = Add(planned_, total[object->index]);
        deepest = std::max(deepest, height[object->index]);
        if (object->kind == QorXObject::kFrame || object->kind == QorXObject::kMesh)
            AddCounts(counts_, builds[object->index]);
        anyNode = anyNode || object->kind == QorXObject::kFrame || object->kind == QorXObject::kMesh;
        topMesh = topMesh || object->kind == QorXObject::kMesh;
    }
    // The main group and the node of the meshes outside any frame.
    const uint64_t extra = (anyNode && createMainGroup != 0 ? 1 : 0) + (topMesh ? 1 : 0);
    // With the main group on and one loose mesh this adds 2 nodes and 2 names.
    counts_.nodes = Add(counts_.nodes, extra);
    counts_.names = Add(counts_.names, extra);
    // Only the counts for the memory verdict drop the materials; planned_ keeps their cost, as
    // walked_ does.
    if (createMaterials == 0)
        counts_.materials = 0;
    counts_.fileBytes = bodySize;
    counts_.largestVertices = std::max(largestVertices, topMeshes.vertices);
    counts_.largestFaces = std::max(largestFaces, topMeshes.faces);
    // Counted as the scene reader counts: levels below the root, the main group one of them.
    const int32_t depth = deepest + (createMainGroup != 0 && deepest > 0 ? 1 : 0);
    // Three nested frames under a main group make a depth of 4. The result depends on
    // createMainGroup, so it is checked on each call, ahead of the memory verdict.
    if (depth > QorWorld::kMaxDepth) {
        cause = "its frames nest, through their references, deeper than the " + std::to_string(QorWorld::kMaxDepth) +
                " levels a scene holds.";
        return false;
    }
    // The verdict is made once per import, by its first pass (the scan), from the bytes every pass
    // reads: checked again in a later pass it would set the same counts against address space the
    // heap kept from the pass before.
    const QorImportSource* source = QorImportSource::Current();
    if (source != nullptr && source->GetId() == plannedFor_)
        return true;
    plannedFor_ = source != nullptr ? source->GetId() : 0;
    // A scan is planned as its import would be: "Load..." tells at once what "Import!" will answer.
    const QorImportPlan::Verdict verdict = QorImportPlan::Check(QorImportPlan::kX, counts_);
    if (!verdict.fits) {
        // Tells this refusal from the one for depth, which leaves the flag false.
        refusedForMemory_ = true;
        const std::vector<std::string> lines = QorImportPlan::Lines(counts_, verdict);
        cause = std::string(kNoMemoryCause) + " " + lines[0] + " " + lines[1];
        return false;
    }
    return true;
}

// One frame under way: its node (null in a scan), the meshes gathered so far and the index of the
// child to read next, so that reading resumes there after a child frame has closed.
struct QorImportX::OpenFrame {
    const QorXObject* frame;
    QorWorldNode* node;
    MeshList meshes;
    size_t next;
};

// For a frame A holding a mesh and a frame B with its own mesh: A opens and takes its mesh into
// its list, B opens, takes its mesh and closes as an object node, then A closes, finds B below it
// and puts its mesh on a separate node beside B.
void QorImportX::Walk(const std::vector<const QorXObject*>& objects, QorWorldNode* parent, MeshList& meshes) {
    // Frames open on a stack of their own: a chain of references as deep as a scene may nest
    // takes no call stack.
    std::vector<OpenFrame> open;
    for (const QorXObject* object : objects) {
        ReadDataObject(*object, parent, meshes, open);
        while (!open.empty()) {
            // Kept as an index because reading a child may push a frame and move the entries; a
            // reference held across the call could dangle.
            const size_t top = open.size() - 1;
            if (open[top].next < open[top].frame->children.size()) {
                // The position is advanced before the child is read, so a child frame pushed by
                // the call is not opened again when its parent resumes.
                const QorXObject* child = open[top].frame->children[open[top].next++];
                ReadDataObject(*child, open[top].node, open[top].meshes, open);
                continue;
            }
            // Runs only when the children, child frames included, are done, since CloseFrame
            // decides by the node's child count.
            CloseFrame(open[top].node, open[top].meshes);
            open.pop_back();
        }
    }
}

// Handles one object without descending into frames: a frame is only pushed, and Walk's loop reads
// its children.
void QorImportX::ReadDataObject(const QorXObject& object, QorWorldNode* node, MeshList& meshes,
                                std::vector<OpenFrame>& open) {
    walked_ = Add(walked_, object.kind == QorXObject::kOther ? 1 : OwnCost(object));
    if (object.kind == QorXObject::kFrame) {
        // Last: the push may move the open frames, `meshes` among them.
        open.push_back({&object, OpenFrameNode(object, node), {}, 0});
    } else if (object.kind == QorXObject::kMesh) {
        // A scan returns null here, so its mesh lists stay empty.
        if (std::unique_ptr<QorSurfacePolygonal> surface = ReadMesh(object))
            meshes.push_back(std::move(surface));
    } else if (object.kind == QorXObject::kFrameTransformMatrix) {
        ReadMatrix(object, node);
    }
}

void QorImportX::ReadMatrix(const QorXObject& object, QorWorldNode* node) {
    // Stays the identity when the record has fewer than 16 numbers.
    QorMatrix matrix = MatrixIdentity();
    // The file's numbers are transposed into the matrix: number 12 is read at r = 0, c = 3 and
    // lands in m[0][3], the x translation taken below.
    if (object.numbers.size() >= 16)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                matrix.m[r][c] = object.numbers[static_cast<size_t>(c * 4 + r)];
    if (!Importing() || node == nullptr)
        return;
    // Only the translation is a length and takes the import scale; with the constructor's 0.1, a
    // file offset of 10 becomes 1. Angles and scale factors are taken as they are.
    QorVector translate(matrix.m[0][3] * settings.scale, matrix.m[1][3] * settings.scale,
                        matrix.m[2][3] * settings.scale, 0.0);
    QorVector rotate = matrix.GetEulerAngles();
    QorVector scale = matrix.GetScale();
    if (settings.flipYZ != 0) {
        std::swap(translate.y, translate.z);
        std::swap(rotate.y, rotate.z);
        std::swap(scale.y, scale.z);
    }
    QorNodeXForm& transform = node->GetTransform();
    transform.SetTranslate(translate.x, translate.y, translate.z, 0.0);
    transform.SetRotate(rotate.x, rotate.y, rotate.z, 0.0);
    transform.SetScale(scale.x, scale.y, scale.z, 0.0);
    node->SetParentMatrix(MatrixIdentity());
}

// A frame opens as a group, because its meshes and child frames have not been read yet; CloseFrame
// may turn it into an object node. It is attached at once, so child frames opened later have their
// parent in place.
QorWorldNode* QorImportX::OpenFrameNode(const QorXObject& object, QorWorldNode* parent) {
    if (!Importing() || parent == nullptr)
        return nullptr;
    auto* node = new QorWorldNode(scene_.GetWorld(), parent, QorWorldNode::kKindGroup, QorWorldNode::kRoleGroup,
                                  QorImportScene::kGroupTypeCode, new QorNodeProperties());
    node->SetName(NameOf(object));
    parent->AddChild(node);
    node->SetParent(parent);
    node->SetParentMatrix(MatrixIdentity());
    return node;
}

// A frame without meshes stays a group, one with child nodes gets a separate node for its meshes,
// and any other becomes the object node itself. The list is empty afterwards in each case.
void QorImportX::CloseFrame(QorWorldNode* node, MeshList& meshes) {
    if (meshes.empty() || node == nullptr) {
        meshes.clear();
        return;
    }
    // A node that already has children cannot take the leaf role set below, so it stays a group.
    if (node->GetChildCount() > 0) {
        BuildNode(scene_.CreateObjectNode(node, QorString(kMeshNodeName)), meshes);
        return;
    }
    // Kind, role, type code and properties change together, before BuildNode creates the object on
    // this node; the plain properties given at opening do not suit an object.
    node->SetKind(QorWorldNode::kKindObject);
    node->SetRole(QorWorldNode::kRoleLeaf);
    node->SetTypeCode(QorImportScene::kObjectTypeCode);
    node->SetProperties(new QorNodePropertiesObject());
    BuildNode(node, meshes);
}

// Reads the mesh's own numbers in file order, vertices and then faces, and after that its child
// records, which refer to those vertices. Runs once per reference, so a mesh used by two frames
// counts twice in the statistics and gives two surfaces.
std::unique_ptr<QorSurfacePolygonal> QorImportX::ReadMesh(const QorXObject& object) {
    const QorString name = NameOf(object);
    settings.AddMessage(QorString(" * Mesh: ") + name);
    Fields fields(object.numbers);
    const size_t vertexCount = fields.Count();
    QorImportAddCount(settings.meshObjects, 1);
    QorImportAddCount(settings.vertices, static_cast<int64_t>(vertexCount));
    std::vector<QorVector> positions;
    positions.reserve(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
        // Separate statements fix the reading order; as arguments of one call, the three reads
        // could happen in any order.
        const double x = fields.Next();
        const double y = fields.Next();
        const double z = fields.Next();
        // The bounds are extended with the file's own coordinates, before the point is
        // transformed.
        settings.ExtendBounds(x, y, z);
        positions.push_back(settings.TransformPoint(x, y, z, 1.0, true));
    }
    // Each face is its index count followed by the indices, each naming a vertex (the parse held
    // them to the mesh); a fan of n - 2 triangles.
    const size_t faceCount = fields.Count();
    std::vector<std::array<int32_t, 3>> triangles;
    std::vector<double> corners;
    for (size_t f = 0; f < faceCount; ++f) {
        const size_t n = fields.Count();
        // The indices are taken even from a face with fewer than three corners; otherwise the next
        // face would read one of them as its count.
        corners.resize(n);
        for (double& c : corners)
            c = fields.Next();
        if (n < 3)
            continue;
        QorImportAddCount(settings.faces, static_cast<int64_t>(n - 2));
        // A quad 0, 1, 2, 3 gives 0, 1, 2 and then 0, 2, 3. Writing the test as k + 2 < n avoids
        // subtracting from an unsigned count.
        for (size_t k = 0; k + 2 < n; ++k) {
            const auto c0 = static_cast<int32_t>(corners[0]);
            const auto c1 = static_cast<int32_t>(corners[k + 1]);
            const auto c2 = static_cast<int32_t>(corners[k + 2]);
            // Exchanging two axes mirrors the mesh and so turns its winding around; the file's
            // order is kept in that case, and reversed without the exchange, 0, 1, 2 becoming 2,
            // 1, 0.
            triangles.push_back(settings.flipYZ != 0 ? std::array<int32_t, 3>{c0, c1, c2}
                                                     : std::array<int32_t, 3>{c2, c1, c0});
        }
    }
    triangles_ += triangles.size();
    if (!Importing()) {
        // Only the material lists are looked at, for their messages.
        for (const QorXObject* child : object.children)
            if (child->kind == QorXObject::kMeshMaterialList)
                ReadMaterialList(*child, name, nullptr);
        return nullptr;
    }

    // Made without a record list, because its node may not be settled yet; BuildNode sets the list
    // and the id.
    auto surface = std::make_unique<QorSurfacePolygonal>(nullptr);
    const auto triangleCount = static_cast<int32_t>(triangles.size());
    // One face per triangle, hence the count twice: face t and triangle t are the same piece, and
    // material indices are applied by that number.
    surface->AllocateMesh(static_cast<int32_t>(vertexCount), triangleCount, triangleCount, 0, 0);
    // The zero normals are placeholders until a normals record or ComputeVertexNormals fills them.
    for (size_t i = 0; i < vertexCount; ++i)
        surface->GetVertices()[i].Set(positions[i], QorVector(0.0, 0.0, 0.0, 0.0), 0.0f, 0.0f, 0.5f);
    for (int32_t t = 0; t < triangleCount; ++t) {
        const std::array<int32_t, 3>& v = triangles[static_cast<size_t>(t)];
        surface->GetTriangles()[static_cast<size_t>(t)].Set(v[0], v[1], v[2]);
        surface->GetFaces()[static_cast<size_t>(t)].SetTriangle(v[0], v[1], v[2], t);
    }

    bool hasNormals = false;
    for (const QorXObject* child : object.children) {
        // A new reader per child, so each record starts at its own first number whatever the
        // others consumed.
        Fields record(child->numbers);
        if (child->kind == QorXObject::kMeshNormals) {
            const size_t count = record.Count();
            // Normals are assigned by position, number i to vertex i, so a record of another
            // length cannot be matched and is passed over. hasNormals then stays false and the
            // normals are computed.
            if (count != vertexCount || vertexCount == 0)
                continue;
            for (size_t i = 0; i < count; ++i) {
                const double x = record.Next();
                const double y = record.Next();
                const double z = record.Next();
                surface->GetVertices()[i].normal = settings.TransformNormal(x, y, z);
            }
            hasNormals = true;
        } else if (child->kind == QorXObject::kMeshTextureCoords) {
            const size_t count = record.Count();
            if (count != vertexCount)
                continue;
            for (size_t i = 0; i < count; ++i) {
                surface->GetVertices()[i].uvw[0].u = static_cast<float>(record.Next());
                surface->GetVertices()[i].uvw[0].v = static_cast<float>(record.Next());
            }
        } else if (child->kind == QorXObject::kMeshVertexColors) {
            const size_t count = record.Count();
            for (size_t i = 0; i < count; ++i) {
                // Each entry names its vertex, so the record need not cover the whole mesh. Its
                // five numbers are read before the index is tested, so an index out of range loses
                // only that entry.
                const double index = record.Next();
                const auto r = static_cast<float>(record.Next());
                const auto g = static_cast<float>(record.Next());
                const auto b = static_cast<float>(record.Next());
                const auto a = static_cast<float>(record.Next());
                if (index >= 0.0 && index < static_cast<double>(vertexCount))
                    surface->GetVertices()[static_cast<size_t>(index)].color = QorColor(r, g, b, a);
            }
        } else if (child->kind == QorXObject::kMeshMaterialList) {
            ReadMaterialList(*child, name, surface.get());
        } else if (child->kind == QorXObject::kVertexDuplicationIndices) {
            const size_t count = record.Count();
            // The second number of the record is not used, but must be passed to reach the
            // indices.
            record.Next();
            if (useWelding == 0 || count != vertexCount)
                continue;
            // The first vertex naming each original heads its ring.
            std::vector<int32_t> head(vertexCount, -1);
            for (size_t i = 0; i < count; ++i) {
                const double original = record.Next();
                // Put as a negated range so that NaN is refused too, before the conversion to an
                // index.
                if (!(original >= 0.0 && original < static_cast<double>(vertexCount)))
                    continue;
                // For originals 0, 1, 0, vertex 0 heads the ring of 0, vertex 1 that of 1, and
                // vertex 2 is linked to vertex 0.
                int32_t& first = head[static_cast<size_t>(original)];
                if (first < 0)
                    first = static_cast<int32_t>(i);
                else
                    surface->LinkVertices(static_cast<int32_t>(i), first);
            }
        }
    }
    surface->UpdateMesh(0);
    // Comes after the records, so forceNormals overrides normals the file supplied.
    if (!hasNormals || forceNormals != 0)
        surface->ComputeVertexNormals();
    return surface;
}

// Creates the materials first and then finds them again by name, so both halves must form the name
// alike: mesh name, underscore, position in the list, sanitised.
void QorImportX::ReadMaterialList(const QorXObject& object, const QorString& meshName, QorSurfacePolygonal* surface) {
    Fields fields(object.numbers);
    // Kept as a double because it is only compared with the slot number; a negative or huge value
    // needs no conversion to an integer.
    const double materialCount = fields.Next();
    const size_t indexCount = fields.Count();
    std::vector<double> indices(indexCount);
    for (double& index : indices)
        index = fields.Next();
    int32_t number = 0;
    for (const QorXObject* child : object.children) {
        // The number advances for children of other kinds as well, so it stays the slot number: if
        // the second of three is no material, "Body" gives Body_0 and Body_2.
        const QorString name = meshName + "_" + std::to_string(number++).c_str();
        if (child->kind == QorXObject::kMaterial)
            CreateMaterial(*child, name);
    }
    if (!Importing() || surface == nullptr)
        return;
    // Stops at the surface's slots even if the list declares more; a name that is not found leaves
    // the slot's material id as it was.
    for (int32_t i = 0; i < kGroupSlots && i < materialCount; ++i) {
        const int32_t id =
            scene_.FindMaterialId(QorImportScene::SanitiseName(meshName + "_" + std::to_string(i).c_str()));
        if (id >= 0)
            if (QorPolyGroup* group = surface->GetGroup(i))
                group->materialId = id;
    }
    // Applied only with one index per surface face. A single quad has one index but two triangles,
    // so its faces keep the group they have.
    if (indices.size() != static_cast<size_t>(surface->GetFaceCount()))
        return;
    // An index outside the slots, or NaN, falls back to slot 0.
    for (size_t f = 0; f < indices.size(); ++f)
        surface->GetFaces()[f].group =
            indices[f] >= 0.0 && indices[f] < kGroupSlots ? static_cast<int32_t>(indices[f]) : 0;
}

// A scan reports the name whatever createMaterials says; an import reports it only after running
// the creation.
void QorImportX::CreateMaterial(const QorXObject& object, const QorString& name) {
    if (!Importing()) {
        settings.AddMessage(QorString(" * Material: ") + name);
        return;
    }
    if (createMaterials == 0)
        return;
    Fields fields(object.numbers);
    // Each call moves the shared reader on, so the calls below must follow the record: four
    // numbers for the face colour, one for the power, three for specular and three for emissive,
    // 11 in all. The fourth face number is read and dropped, and the colour is given alpha 1.
    auto colour = [&](bool alpha) {
        const auto r = static_cast<float>(fields.Next());
        const auto g = static_cast<float>(fields.Next());
        const auto b = static_cast<float>(fields.Next());
        if (alpha)
            fields.Next();
        return QorColor(r, g, b, 1.0f);
    };
    const QorColor face = colour(true);
    const double power = fields.Next();
    const QorColor specular = colour(false);
    const QorColor emissive = colour(false);
    QorImportScene::MaterialLines lines;
    // Sanitised exactly as ReadMaterialList does for its search, while the message shows the name
    // as formed.
    lines.name = QorImportScene::SanitiseName(name);
    lines.diffuse = face;
    lines.setShader = kSetShader;
    lines.loadShader = kLoadShader;
    auto value = [](const char* input, const QorString& text) {
        return QorString("Materials.setvalue \"") + input + "\" " + text;
    };
    lines.values = {value("cDiffuseColor", QorImportScene::ColorText(face)),
                    value("cSpecularColor", QorImportScene::ColorText(specular)),
                    value("cEmissiveColor", QorImportScene::ColorText(emissive)),
                    value("fSpecularPower", QorImportScene::NumberText(power))};
    scene_.CreateMaterial(lines);
    settings.AddMessage(QorString(" * Material: ") + name);
}

// Takes over the gathered surfaces and leaves the list empty, also for a null node, where the
// unique pointers free them.
void QorImportX::BuildNode(QorWorldNode* node, MeshList& meshes) {
    if (node == nullptr) {
        meshes.clear();
        return;
    }
    QorObject* object = scene_.CreateObject(node);
    for (std::unique_ptr<QorSurfacePolygonal>& surface : meshes) {
        if (resetTransforms != 0)
            if (QorBoundingVolume* volume = surface->GetBoundingVolume())
                volume->SetFromBox(QorBoundingVolume::kTypeBox, surface->GetBoundingBox(MatrixIdentity()));
        QorSurfaceInfoList& records = node->GetSurfaceInfos();
        auto* record = new QorSurfaceInfo(&records, QorSurface::kPolygonal, QorString(kSurfaceName));
        // Slot 0's material moves to the surface's record and the slot is set to -1, so it is held
        // in one place; the other slots keep their own ids.
        if (QorPolyGroup* group = surface->GetGroup(0)) {
            record->SetMaterialId(group->materialId);
            group->materialId = -1;
        }
        surface->SetSurfaceInfoList(&records);
        // Add returns the id that ties the surface to its record, so the record has to be complete
        // and added first.
        surface->SetSurfaceInfoId(records.Add(record));
        // Ownership passes to the object here, leaving an empty pointer in the list.
        object->AddSurface(surface.release());
    }
    meshes.clear();
    scene_.CompleteObjectNode(node, object, QorString(kCollapsedName));
    // Gives up this function's hold on the object, after its last use in CompleteObjectNode.
    object->Release();
    // Replaces what ReadMatrix set on this node with no offset, no rotation and scale 1. When the
    // meshes sit on a separate node below their frame, only that node is reset and the frame keeps
    // its transform.
    if (resetTransforms != 0) {
        QorNodeXForm& transform = node->GetTransform();
        transform.SetTranslate(0.0, 0.0, 0.0, 0.0);
        transform.SetRotate(0.0, 0.0, 0.0, 0.0);
        transform.SetScale(1.0, 1.0, 1.0, 0.0);
        transform.SetPivot(0.0, 0.0, 0.0, 0.0);
        transform.UpdateMatrices();
        node->UpdateTransform();
    }
}
