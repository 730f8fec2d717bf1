/*
 * Builds drawing meshes from cubes and NURBS patches and checks the vertex streams, the range
 * entries and the flags that come out. A test ties its surface to a record in the node's list,
 * sets the record and the node's properties, and then calls BuildSurfaceMesh, which reads them all
 * through the fixture's inputs. The ranges of a face stream are read in order: a shading entry,
 * then a material entry followed by the run of vertices it applies to. Materials come from a
 * lookup shared by the whole process, which the fixture sets before each test and clears
 * afterwards.
 */
#include "raster/QorDrawConversions.h"
#include "raster/QorMaterialPreview.h"
#include "raster/QorSurfaceMeshData.h"

#include "scene/MeshTestSupport.h"
#include "scene/NurbsTestSupport.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorMappingChannel.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

namespace {

using Entry = QorRangeEntry;

// Materials 10 (red) and 11 (blue) exist; their cached objects are 100 + id.
bool TestMaterials(int32_t id, QorMaterialPreview& preview) {
    // Other ids, such as 12 or -1, count as missing, which sends the builder to the node's colour.
    if (id != 10 && id != 11)
        return false;
    // Red has an alpha of 0.5, yet the colour tests expect it packed with 1.0, so a material's
    // opacity reaching the vertex colours would be noticed.
    preview.color = id == 10 ? QorColor{1.0f, 0.0f, 0.0f, 0.5f} : QorColor{0.0f, 0.0f, 1.0f, 1.0f};
    return true;
}

// A new fixture is made for each test, so the node's properties, its records and the count of
// material builds start afresh.
class QorSurfaceMeshBuilder : public ::testing::Test {
protected:
    void SetUp() override {
        QorMaterialPreviews::SetLookup(TestMaterials);
        node_ = new QorWorldNode(&world_, world_.GetRoot(), 2, 3, 3, new QorNodePropertiesObject());
        world_.GetRoot()->AddChild(node_);
        node_->SetColor(QorColor{0.2f, 0.4f, 0.6f, 0.3f});
        inputs_.node = node_;
        // Returning 100 + id lets a range entry of 110 show that material 10 went through this
        // callback and was not stored as a bare id. The count shows how often the builder asks.
        inputs_.materialObject = [this](int32_t material) {
            ++materialBuilds_;
            return 100 + material;
        };
    }
    void TearDown() override { QorMaterialPreviews::SetLookup(nullptr); }

    // The cast holds because SetUp gives the node a properties object of exactly this type.
    QorNodePropertiesObject& Properties() { return *static_cast<QorNodePropertiesObject*>(node_->GetProperties()); }

    // The surface joins a record of the node's list, with the material given.
    QorSurfaceInfo* Record(QorSurface& surface, int32_t material) {
        auto* record = new QorSurfaceInfo(&node_->GetSurfaceInfos(), surface.GetKind(), "s");
        record->SetMaterialId(material);
        surface.SetSurfaceInfoList(&node_->GetSurfaceInfos());
        // The list and the id that Add returns together lead from the surface to its record. The
        // caller gets the record's pointer back and may still change it until the mesh is built.
        surface.SetSurfaceInfoId(node_->GetSurfaceInfos().Add(record));
        return record;
    }

    QorWorld world_{nullptr};
    QorWorldNode* node_ = nullptr;
    QorSurfaceMeshInputs inputs_;
    int materialBuilds_ = 0;
};

} // namespace

TEST_F(QorSurfaceMeshBuilder, CubeFacesEdgesAndOneRunForOneMaterial) {
    auto cube = mesh_test::MakeCube();
    QorSurfaceInfo* record = Record(*cube, 10);
    record->SetSmooth(true);
    QorSurfaceMeshData mesh;
    // The second argument chooses between the full mesh, as here, and the box outline.
    BuildSurfaceMesh(*cube, false, inputs_, mesh);
    EXPECT_TRUE(mesh.built);
    EXPECT_FALSE(mesh.box);
    EXPECT_TRUE(mesh.softShading);
    EXPECT_TRUE(mesh.points.IsEmpty()) << "\"displayvertices\" is off";
    EXPECT_TRUE(mesh.normals.IsEmpty());
    // Lines are stored as separate pairs of ends, so 12 edges give 24 vertices; six faces of two
    // triangles give 6 x 2 x 3 = 36.
    EXPECT_EQ(mesh.edges.vertices.size(), 2u * 12u) << "the face edges";
    EXPECT_EQ(mesh.flatFaces.vertices.size(), 36u);
    EXPECT_EQ(mesh.smoothFaces.vertices.size(), 36u);
    EXPECT_EQ(mesh.flatFaces.ranges,
              (std::vector<Entry>{{Entry::kShading, 0, 0}, {Entry::kMaterial, 110, 1}, {Entry::kVertexRun, 36, 1}}));
    EXPECT_EQ(mesh.smoothFaces.ranges,
              (std::vector<Entry>{{Entry::kShading, 1, 1}, {Entry::kMaterial, 110, 1}, {Entry::kVertexRun, 36, 1}}));
    // Edges sit on the surface, moved out along the vertex normal by the adjustment.
    const QorPolyVertex& first = cube->GetVertices()[static_cast<size_t>(cube->GetFaceEdges()[0].vertices[0])];
    EXPECT_FLOAT_EQ(mesh.edges.vertices[0].x, static_cast<float>(first.position.x + first.normal.x * 0.001));
    EXPECT_EQ(mesh.edges.vertices[0].color, 0xFF000000u);
    // A quad's two triangles share the normal of the face in the flat stream.
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(mesh.flatFaces.vertices[static_cast<size_t>(k)].nz, -1.0f) << k;
}

TEST_F(QorSurfaceMeshBuilder, AlternatingGroupsGiveOneEntryPerChangeAndBadGroupsTakeTheRecordMaterial) {
    auto cube = mesh_test::MakeCube();
    Record(*cube, 10);
    // Group 1 gets a material of its own; group 0 is left as it is and comes out with the record's
    // material 10.
    cube->GetGroup(1)->materialId = 11;
    // Groups of the six faces: 0, 1, 0, 1, 1, and one outside the table (64).
    const int32_t groups[6] = {0, 1, 0, 1, 1, 64};
    for (size_t f = 0; f < 6; ++f)
        cube->GetFaces()[f].group = groups[f];
    QorSurfaceMeshData mesh;
    BuildSurfaceMesh(*cube, false, inputs_, mesh);
    // Each face has 6 vertices. Faces 3 and 4 share group 1 and join in one run of 12, and face 5,
    // with its group outside the table, goes back to material 10. The runs add up to 6 + 6 + 6 +
    // 12 + 6 = 36.
    const std::vector<Entry> flat = {{Entry::kShading, 0, 0},    {Entry::kMaterial, 110, 1}, {Entry::kVertexRun, 6, 1},
                                     {Entry::kMaterial, 111, 1}, {Entry::kVertexRun, 6, 1},  {Entry::kMaterial, 110, 1},
                                     {Entry::kVertexRun, 6, 1},  {Entry::kMaterial, 111, 1}, {Entry::kVertexRun, 12, 1},
                                     {Entry::kMaterial, 110, 1}, {Entry::kVertexRun, 6, 1}};
    EXPECT_EQ(mesh.flatFaces.ranges, flat);
    // The smooth stream runs triangle by triangle, with the same changes.
    std::vector<Entry> smooth = flat;
    smooth[0] = {Entry::kShading, 1, 1};
    EXPECT_EQ(mesh.smoothFaces.ranges, smooth);
    // Five material entries in each of the two face streams make 10 calls; asking for each face
    // would make 12.
    EXPECT_EQ(materialBuilds_, 10) << "asked only on a change";
}

TEST_F(QorSurfaceMeshBuilder, NodeColourWhenAskedOrWhenTheMaterialOrRecordIsMissing) {
    auto cube = mesh_test::MakeCube();
    // Shown vertices fill the point stream, whose colour is what the cases compare.
    Properties().displayVertices = 1;
    const uint32_t nodeColor = PackD3DColor(0.2f, 0.4f, 0.6f, 1.0f);
    const uint32_t red = PackD3DColor(1.0f, 0.0f, 0.0f, 1.0f);
    const struct {
        const char* name;
        bool record;
        int32_t material;
        bool displayNodeColor;
        uint32_t pointColor;
        int32_t entry;
    } cases[] = {
        {"material", true, 10, false, red, 110},
        {"node colour asked", true, 10, true, nodeColor, -1},
        {"material missing", true, 12, false, nodeColor, -1},
        {"no material", true, -1, false, nodeColor, -1},
        {"no record", false, 10, false, nodeColor, -1},
    };
    for (const auto& c : cases) {
        auto surface = mesh_test::MakeCube();
        if (c.record)
            Record(*surface, c.material);
        // The cases share one node, so the flag is written both ways; otherwise the second case
        // would leave it on for those after it.
        Properties().displayNodeColor = c.displayNodeColor ? 1 : 0;
        QorSurfaceMeshData mesh;
        BuildSurfaceMesh(*surface, false, inputs_, mesh);
        ASSERT_EQ(mesh.points.vertices.size(), 8u) << c.name;
        EXPECT_EQ(mesh.points.vertices[0].color, c.pointColor) << c.name;
        // Entry 0 is the shading, so the material comes second. The node's colour appears as
        // object -1.
        EXPECT_EQ(mesh.flatFaces.ranges[1], (Entry{Entry::kMaterial, c.entry, c.entry != 0 ? uint8_t{1} : uint8_t{0}}))
            << c.name;
    }
}

TEST_F(QorSurfaceMeshBuilder, ShownTrianglesNormalsAndFlippedNormals) {
    auto cube = mesh_test::MakeCube();
    QorSurfaceInfo* record = Record(*cube, -1);
    record->SetFlipNormals(true);
    Properties().displayTriangles = 1;
    Properties().displayNormals = 1;
    QorSurfaceMeshData mesh;
    BuildSurfaceMesh(*cube, false, inputs_, mesh);
    // With triangles shown, the edge stream holds the triangle edges, diagonals included, in place
    // of the 12 face edges.
    EXPECT_EQ(mesh.edges.vertices.size(), 2u * static_cast<size_t>(cube->GetTriangleEdgeCount()));
    // One vector for each of the 12 triangles, with two ends each.
    ASSERT_EQ(mesh.normals.vertices.size(), 2u * 12u);
    // Normal vectors: from the centroid of a triangle, 0.1 along its normal, in the scheme colour.
    const QorPolyTriangle& t = cube->GetTriangles()[0];
    double cx = 0;
    for (int32_t v : t.vertices)
        cx += cube->GetVertices()[static_cast<size_t>(v)].position.x / 3.0;
    EXPECT_FLOAT_EQ(mesh.normals.vertices[0].x, static_cast<float>(cx));
    // The drawn vector follows the triangle's own normal although the record flips normals; the
    // flip shows in the face stream, checked below.
    EXPECT_FLOAT_EQ(mesh.normals.vertices[1].z, static_cast<float>(mesh.normals.vertices[0].z + 0.1 * t.normal.z));
    EXPECT_EQ(mesh.normals.vertices[0].color, PackD3DColor(1.0f, 1.0f, 0.0f, 1.0f));
    // Flipped: the face normals turn round.
    EXPECT_FLOAT_EQ(mesh.flatFaces.vertices[0].nz, static_cast<float>(-t.normal.z));
    EXPECT_TRUE(mesh.flipNormals);
}

TEST_F(QorSurfaceMeshBuilder, TextureCoordinatesThroughTheActiveChannel) {
    auto cube = mesh_test::MakeCube();
    QorSurfaceInfo* record = Record(*cube, -1);
    // The channel edited must be the one displayed, as the faces take their coordinates from that
    // one.
    record->SetDisplayChannel(2);
    QorMappingChannel* channel = record->GetMapping().GetChannel(2);
    channel->SetOffset(QorMappingChannel::kU, 0.5);
    channel->SetScale(QorMappingChannel::kU, 2.0);
    channel->SetScale(QorMappingChannel::kV, 3.0);
    channel->SetFlip(QorMappingChannel::kV, true);
    channel->SetWrap(QorMappingChannel::kU, QorMappingChannel::kWrapNone);
    channel->SetWrap(QorMappingChannel::kV, QorMappingChannel::kWrapMirror);
    QorSurfaceMeshData mesh;
    BuildSurfaceMesh(*cube, false, inputs_, mesh);
    // No wrapping becomes the border mode and mirror stays mirror; the third direction was not
    // touched and keeps the default of wrapping.
    EXPECT_EQ(mesh.addressU, QorAddressMode::kBorder);
    EXPECT_EQ(mesh.addressV, QorAddressMode::kMirror);
    EXPECT_EQ(mesh.addressW, QorAddressMode::kWrap);
    // MakeCube puts (x, y, z) into every channel: u' = 0.5 + 2x, v' = 1 - 3y.
    for (const QorFaceVertex& v : mesh.flatFaces.vertices) {
        // The offset is added after the scale: x = 1 gives 0.5 + 2 = 2.5, not 2 x 1.5 = 3.
        EXPECT_FLOAT_EQ(v.u, 0.5f + 2.0f * v.x);
        // The flip also comes after the scale: y = 1 gives 1 - 3 = -2, whereas flipping first
        // would give 0.
        EXPECT_FLOAT_EQ(v.v, 1.0f - 3.0f * v.y);
    }
    EXPECT_EQ(AddressModeOfWrap(QorMappingChannel::kWrapClamp), QorAddressMode::kClamp);
    EXPECT_EQ(AddressModeOfWrap(QorMappingChannel::kWrapRepeat), QorAddressMode::kWrap);
}

TEST_F(QorSurfaceMeshBuilder, BoxOutlineScalesEachCornerCoordinate) {
    auto cube = mesh_test::MakeCube();
    Record(*cube, -1);
    cube->GetBoundingVolume()->SetBox(QorBoundingVolume::kTypeBox, QorVector(1, 2, 3, 1), QorVector(3, 4, 5, 1));
    QorSurfaceMeshData mesh;
    BuildSurfaceMesh(*cube, true, inputs_, mesh);
    EXPECT_TRUE(mesh.box);
    EXPECT_TRUE(mesh.doubleSided);
    EXPECT_FALSE(mesh.HasFaces());
    // A box has 12 edges of two ends each.
    ASSERT_EQ(mesh.edges.vertices.size(), 24u);
    float minX = 1e9f, maxZ = -1e9f;
    for (const QorLineVertex& v : mesh.edges.vertices) {
        minX = std::min(minX, v.x);
        maxZ = std::max(maxZ, v.z);
    }
    const double halfX = cube->GetBoundingVolume()->GetHalfExtent(0);
    const double centreX = cube->GetBoundingVolume()->GetCentre().x;
    // The factor 1.01 applies to the coordinate itself and not to its distance from the box's
    // centre. A coordinate of 1 becomes 1.01 and one of 5 becomes 5.05, so for a box away from the
    // origin both sides shift the same way.
    EXPECT_FLOAT_EQ(minX, static_cast<float>((centreX - halfX) * 1.01));
    EXPECT_GT(maxZ, 5.0f) << "the far corner moves outward";
}

TEST_F(QorSurfaceMeshBuilder, NURBSIsoparmsWireframeAndSmoothFaces) {
    QorSurfaceNURBS surface(nullptr);
    nurbs_test::AddGridPatch(surface, 4, 4, nurbs_test::FlatGrid, 3, 3, QorNURBSPatch::kClampedKnots,
                             QorNURBSPatch::kClampedKnots, 2);
    Record(surface, -1);
    Properties().displayWireframe = 1;
    QorSurfaceMeshData mesh;
    BuildSurfaceMesh(surface, false, inputs_, mesh);
    // 7 x 7 samples at level 2: isoparms at rows and columns 0, 2, 4, 6.
    EXPECT_TRUE(mesh.forceSmooth);
    // Four rows and four columns of 6 segments each make 48 segments, or 96 vertices.
    EXPECT_EQ(mesh.edges.vertices.size(), 2u * (4u * 6u + 4u * 6u));
    // The wireframe goes into the normals stream and takes all 7 rows and 7 columns: 84 segments,
    // or 168 vertices.
    EXPECT_EQ(mesh.normals.vertices.size(), 2u * (7u * 6u + 7u * 6u));
    // 7 x 7 samples enclose 6 x 6 = 36 cells, each of two triangles.
    EXPECT_EQ(mesh.smoothFaces.vertices.size(), 6u * 36u);
    // A NURBS surface gets no range entries and no flat stream; its faces are in the smooth stream
    // alone.
    EXPECT_TRUE(mesh.smoothFaces.ranges.empty());
    EXPECT_TRUE(mesh.flatFaces.IsEmpty());
    const QorColor c = node_->GetColor();
    // The wireframe is the node's colour darkened to nine tenths: a red of 0.2 becomes 0.18.
    EXPECT_EQ(mesh.normals.vertices[0].color, PackD3DColor(0.9f * c.r, 0.9f * c.g, 0.9f * c.b, 1.0f));
    EXPECT_EQ(mesh.smoothFaces.vertices[1].u, 0.0f);
    // Neighbouring samples are 1/6 apart in texture space, and the first cell's first corner lies
    // one step along v.
    EXPECT_FLOAT_EQ(mesh.smoothFaces.vertices[0].v, 1.0f / 6.0f);
}

TEST_F(QorSurfaceMeshBuilder, NURBSOneSampleRowDrawsItsLineAndNoCells) {
    QorSurfaceNURBS surface(nullptr);
    QorNURBSPatch* patch = nurbs_test::AddGridPatch(surface, 1, 4, nurbs_test::FlatGrid, 0, 3,
                                                    QorNURBSPatch::kClampedKnots, QorNURBSPatch::kClampedKnots, 2);
    Record(surface, -1);
    // The counts below rest on these sample numbers, so the test stops here if they differ.
    ASSERT_EQ(patch->GetRows(), 1);
    ASSERT_EQ(patch->GetColumns(), 7);
    QorSurfaceMeshData mesh;
    BuildSurfaceMesh(surface, false, inputs_, mesh);
    EXPECT_TRUE(mesh.smoothFaces.IsEmpty());
    // Seven samples in one row give 6 segments. Cells need a second row, and so do lines along the
    // columns.
    EXPECT_EQ(mesh.edges.vertices.size(), 2u * 6u);
}
