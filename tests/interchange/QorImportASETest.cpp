/*
 * Feeds ASE text to the reader, from strings built here or from fixture files, and checks the
 * nodes, surfaces, materials, script lines, messages and counters that result. The second argument
 * of the reader's import chooses the source: true lexes the named file, false parses the tokens
 * that same reader already holds, so a call with false depends on what an earlier call left
 * behind. The world and the script history belong to the fixture and outlive a single reader,
 * which is why loops use distinct names, a reset or a rename between rounds. With the default
 * settings a position comes out scaled by 0.1 with y and z exchanged, and new nodes go under a
 * main group.
 */
#include "interchange/import/QorImportASE.h"

#include "InterchangeTestSupport.h"
#include "scene/QorCamera.h"
#include "scene/QorLight.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorNodeXForm.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using interchange_test::Case;
using interchange_test::ImportFixture;
using interchange_test::WriteText;

// Builds one face record on a single line, closed by CR LF. The corners a, b and c are indices
// into the mesh's vertex list, and the material id comes last, after its own tag. Face(1, 0, 3, 1)
// gives face 1 with corners 0, 3 and 1, material id 0.
std::string Face(int i, int a, int b, int c, int material = 0) {
    return "*MESH_FACE " + std::to_string(i) + ": A: " + std::to_string(a) + " B: " + std::to_string(b) +
           " C: " + std::to_string(c) + " AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID " + std::to_string(material) +
           "\r\n";
}

// One triangle (1, 2, 3), (4, 5, 6), (7, 8, 9) with the extra mesh records given.
std::string AseTriangle(const std::string& name, const std::string& extra = "", const std::string& object = "") {
    // The object text lands between the node name and the mesh block, for records of the object
    // itself such as a material reference; the extra text lands inside the mesh block after the
    // face list. Text passed in must close its own braces, since the braces written here close
    // just the lists, the mesh and the object. The three points lie on one line, so the triangle
    // has no area, yet the reader keeps it.
    return "*GEOMOBJECT {\r\n*NODE_NAME \"" + name + "\"\r\n" + object +
           "*MESH {\r\n*MESH_NUMVERTEX 3\r\n*MESH_NUMFACES 1\r\n*MESH_VERTEX_LIST {\r\n"
           "*MESH_VERTEX 0 1 2 3\r\n*MESH_VERTEX 1 4 5 6\r\n*MESH_VERTEX 2 7 8 9\r\n}\r\n*MESH_FACE_LIST {\r\n" +
           Face(0, 0, 1, 2) + "}\r\n" + extra + "}\r\n}\r\n";
}

// Adds to the shared fixture a way to import from a string, the reader's messages as plain
// strings, and a walk over the linked copies of a vertex.
class QorImportASETest : public ImportFixture {
protected:
    QorImportASETest() { InstallMaterials(true); }
    // The text goes through a real file, so opening and lexing are exercised along with the parse.
    // Each call uses the same file name, which does no harm because the reader lexes the file
    // within the call and keeps the tokens.
    bool Import(QorImportASE& reader, const std::string& text) {
        return reader.Import(QorString(WriteText("model.ase", text).c_str()), true);
    }
    // Copies the messages in the order they were added, so a test can compare the whole list at
    // once and an extra or missing message fails it.
    std::vector<std::string> Messages(const QorImportASE& reader) const {
        std::vector<std::string> lines;
        for (int i = 0; i < reader.settings.GetMessageCount(); ++i)
            lines.push_back(reader.settings.GetMessage(i).ToStdString());
        return lines;
    }
    // The members of vertex v's ring, v included, sorted.
    static std::set<int32_t> Ring(const QorSurfacePolygonal& surface, int32_t v) {
        // The walk starts from v and follows the next links until one is negative or leads back to
        // v. A vertex without copies therefore gives a set of one, whether its link is negative or
        // points to itself.
        std::set<int32_t> ring{v};
        for (int32_t w = surface.GetVertices()[static_cast<size_t>(v)].next; w >= 0 && w != v;
             w = surface.GetVertices()[static_cast<size_t>(w)].next)
            ring.insert(w);
        return ring;
    }
};

// Twelve triangles with three corners each make 36 vertices when no corner is shared, against the
// 8 corners of the cube.
TEST_F(QorImportASETest, CubeWithCornerNormalsSplitsEveryCorner) {
    QorImportASE reader(World(), &global.GetScriptManager());
    ASSERT_TRUE(reader.Import(QorString(Case("ase-cube-corner-normals.ase").c_str()), true));
    QorSurfacePolygonal* surface = Surface(Node("Cube"));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetVertexCount(), 36);
    EXPECT_EQ(surface->GetTriangleCount(), 12);
    EXPECT_EQ(reader.settings.vertices, 36);
    EXPECT_EQ(reader.settings.faces, 12);
    // Each ring holds the copies of one cube corner: all at one position, and the rings cover
    // the 36 vertices in 8 rings.
    std::set<std::set<int32_t>> rings;
    // Each ring is found once from every one of its members, but as a sorted set it is the same
    // value each time, so 36 insertions leave one entry per ring.
    for (int32_t v = 0; v < 36; ++v) {
        const std::set<int32_t> ring = Ring(*surface, v);
        for (int32_t w : ring) {
            const QorVector& a = surface->GetVertices()[static_cast<size_t>(v)].position;
            const QorVector& b = surface->GetVertices()[static_cast<size_t>(w)].position;
            EXPECT_NEAR(a.x, b.x, 1e-9);
            EXPECT_NEAR(a.y, b.y, 1e-9);
            EXPECT_NEAR(a.z, b.z, 1e-9);
        }
        rings.insert(ring);
    }
    EXPECT_EQ(rings.size(), 8u);
    // With the main group left on, the imported node hangs under the group and not directly under
    // the root.
    EXPECT_EQ(Node("Cube")->GetParent(), Node(QorImportASE::kGroupName));
    EXPECT_EQ(Messages(reader), std::vector<std::string>{" * Mesh: Cube"});
    // The list is exact, so one import sends one tree update followed by one view update, in that
    // order.
    EXPECT_EQ(recorder.IdsFrom(QorImportASE::kSenderName),
              (std::vector<int32_t>{QOR_MESSAGE_UI_WORLD_TREE_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE}));
}

TEST_F(QorImportASETest, WithoutDuplicationTheFirstCornerWins) {
    // A scan needs neither a world nor a script manager. It reports the 8 vertices the file lists,
    // although this reader's duplication setting is the same default that gave 36 in the test
    // above: splitting is not part of a scan's count.
    QorImportASE scan(nullptr, nullptr);
    scan.settings.mode = QorImportSettings::kModeScan;
    ASSERT_TRUE(scan.Import(QorString(Case("ase-cube-corner-normals.ase").c_str()), true));
    EXPECT_EQ(scan.settings.vertices, 8);
    EXPECT_EQ(scan.settings.meshObjects, 1);

    QorImportASE reader(World(), &global.GetScriptManager());
    // With duplication off a vertex keeps a single normal, so the corners that use it later cannot
    // change the one set by the first.
    reader.duplicateVertices = 0;
    ASSERT_TRUE(reader.Import(QorString(Case("ase-cube-corner-normals.ase").c_str()), true));
    QorSurfacePolygonal* surface = Surface(Node("Cube"));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetVertexCount(), 8);
    // Vertex 0 is first used by the bottom face (normal (0, 0, -1), y and z exchanged).
    const QorVector& n = surface->GetVertices()[0].normal;
    EXPECT_NEAR(n.y, -1.0, 1e-6);
    // A second parse of the kept tokens gives the same.
    EXPECT_TRUE(reader.Import(QorString("unused"), false));
}

TEST_F(QorImportASETest, FlipChoosesAxesAndWinding) {
    struct Row {
        uint8_t flip;
        QorVector first;
        std::array<int32_t, 3> triangle;
    };
    // File vertex 0 is (1, 2, 3). With the flip it becomes (0.1, 0.3, 0.2) and the corner order
    // stays 0, 1, 2; without it the axes stay and the order turns to 2, 1, 0. Exchanging two axes
    // mirrors a mesh and so turns its triangles over, so the order must differ between the two
    // cases for faces to point the same way.
    const Row rows[] = {{1, QorVector(0.1, 0.3, 0.2, 1.0), {0, 1, 2}}, {0, QorVector(0.1, 0.2, 0.3, 1.0), {2, 1, 0}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.flip));
        QorImportASE reader(World(), &global.GetScriptManager());
        reader.settings.flipYZ = row.flip;
        reader.resetTransforms = 1;
        // Without the main group the node is a direct child of the root, which the parent check
        // below relies on.
        reader.createMainGroup = 0;
        // Both rows import into the same world, so each needs its own node name for the lookup to
        // find this row's mesh.
        const std::string name = "T" + std::to_string(row.flip);
        ASSERT_TRUE(Import(reader, AseTriangle(name)));
        QorWorldNode* node = Node(name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetParent(), Root());
        QorSurfacePolygonal* surface = Surface(node);
        ASSERT_NE(surface, nullptr);
        const QorVector& p = surface->GetVertices()[0].position;
        EXPECT_NEAR(p.x, row.first.x, 1e-6);
        EXPECT_NEAR(p.y, row.first.y, 1e-6);
        EXPECT_NEAR(p.z, row.first.z, 1e-6);
        const QorPolyTriangle& t = surface->GetTriangles()[0];
        EXPECT_EQ((std::array<int32_t, 3>{t.vertices[0], t.vertices[1], t.vertices[2]}), row.triangle);
    }
}

// The split threshold lies between the two rows: a difference of 0.0005 in u is taken as equal and
// leaves 4 vertices, a difference of 0.1 adds a copy and gives 5.
TEST_F(QorImportASETest, TextureCoordinatesSplitBeyondTheThreshold) {
    // Two faces share vertex 0; their texture coordinates for it differ by the second u.
    for (const auto& [u, expected] : std::vector<std::pair<std::string, int>>{{"0.5005", 4}, {"0.6", 5}}) {
        SCOPED_TRACE(u);
        // Face 0 uses vertex 0 with texture vertex 0, face 1 uses it with texture vertex 1, whose
        // u is the row's value. Vertex 1 is shared too, but both faces give it texture vertex 2,
        // so it stays whole and any fifth vertex comes from vertex 0.
        const std::string text = "*GEOMOBJECT {\r\n*NODE_NAME \"Tex" + u +
                                 "\"\r\n*MESH {\r\n*MESH_NUMVERTEX 4\r\n*MESH_NUMFACES 2\r\n*MESH_VERTEX_LIST {\r\n"
                                 "*MESH_VERTEX 0 0 0 0\r\n*MESH_VERTEX 1 1 0 0\r\n*MESH_VERTEX 2 0 1 0\r\n"
                                 "*MESH_VERTEX 3 1 1 0\r\n}\r\n*MESH_FACE_LIST {\r\n" +
                                 Face(0, 0, 1, 2) + Face(1, 0, 3, 1) +
                                 "}\r\n*MESH_NUMTVERTEX 3\r\n*MESH_TVERTLIST {\r\n*MESH_TVERT 0 0.5 0.5 0\r\n"
                                 "*MESH_TVERT 1 " +
                                 u +
                                 " 0.5 0\r\n*MESH_TVERT 2 0 0 0\r\n}\r\n*MESH_NUMTVFACES 2\r\n*MESH_TFACELIST {\r\n"
                                 "*MESH_TFACE 0 0 2 2\r\n*MESH_TFACE 1 1 2 2\r\n}\r\n}\r\n}\r\n";
        QorImportASE reader(World(), &global.GetScriptManager());
        ASSERT_TRUE(Import(reader, text));
        QorSurfacePolygonal* surface = Surface(Node("Tex" + u));
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->GetVertexCount(), expected);
        // In both rows vertex 0 keeps the coordinates of the face that used it first; a split
        // gives the differing ones to the copy.
        EXPECT_FLOAT_EQ(surface->GetVertices()[0].uvw[0].u, 0.5f);
        // Without colour faces the vertices are grey.
        EXPECT_FLOAT_EQ(surface->GetVertices()[0].color.r, 0.5f);
    }
}

TEST_F(QorImportASETest, SubMaterialsMadeFirstAndGroupedByFace) {
    // One top-level material holds three sub-materials. The material count of 1 covers the top
    // level alone, while the reader's own counter comes to 4.
    const std::string materials =
        "*MATERIAL_LIST {\r\n*MATERIAL_COUNT 1\r\n*MATERIAL 0 {\r\n*MATERIAL_NAME \"Multi\"\r\n"
        "*MATERIAL_DIFFUSE 0.1 0.2 0.3\r\n*MAP_DIFFUSE {\r\n*BITMAP \"x.png\"\r\n}\r\n*NUMSUBMTLS 3\r\n"
        "*SUBMATERIAL 0 {\r\n*MATERIAL_NAME \"A\"\r\n}\r\n*SUBMATERIAL 1 {\r\n*MATERIAL_NAME \"B\"\r\n"
        "*MATERIAL_SHINE 0.5\r\n}\r\n*SUBMATERIAL 2 {\r\n*MATERIAL_NAME \"C\"\r\n}\r\n}\r\n}\r\n";
    // Face 0 has material id 1, within the three sub-materials, and face 1 has id 5, outside them.
    // The material reference follows the mesh block, so groups must come out right even though the
    // mesh is read before its material is known.
    const std::string mesh =
        "*GEOMOBJECT {\r\n*NODE_NAME \"M\"\r\n*MESH {\r\n*MESH_NUMVERTEX 3\r\n*MESH_NUMFACES 2\r\n"
        "*MESH_VERTEX_LIST {\r\n*MESH_VERTEX 0 0 0 0\r\n*MESH_VERTEX 1 1 0 0\r\n*MESH_VERTEX 2 0 1 0\r\n}\r\n"
        "*MESH_FACE_LIST {\r\n" +
        Face(0, 0, 1, 2, 1) + Face(1, 0, 2, 1, 5) + "}\r\n}\r\n*MATERIAL_REF 0\r\n*PROP_CASTSHADOW 0\r\n}\r\n";
    QorImportASE reader(World(), &global.GetScriptManager());
    // The history may already hold lines from the fixture's setup; the mark limits the checks to
    // what this import adds.
    const int mark = global.GetScriptManager().GetHistoryCount();
    ASSERT_TRUE(Import(reader, materials + mesh));
    std::vector<std::string> creates;
    // Finding the text at position 0 is a prefix test, so only the create lines are kept and their
    // order can be compared without the value lines between them.
    for (const std::string& line : CommandsSince(mark))
        if (line.rfind("Materials.create", 0) == 0)
            creates.push_back(line);
    EXPECT_EQ(creates, (std::vector<std::string>{"Materials.create \"A\"", "Materials.create \"B\"",
                                                 "Materials.create \"C\"", "Materials.create \"Multi\""}));
    const std::vector<std::string> lines = CommandsSince(mark);
    // This looks for the line anywhere among the import's commands; it does not tie the value to a
    // particular material.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Materials.setvalue \"fSpecularPower\" 20.0000"), lines.end());
    EXPECT_EQ(reader.settings.materials, 4);
    QorWorldNode* node = Node("M");
    QorSurfacePolygonal* surface = Surface(node);
    ASSERT_NE(surface, nullptr);
    const int32_t a = QorImportScene(World(), nullptr).FindMaterialId("A");
    const int32_t b = QorImportScene(World(), nullptr).FindMaterialId("B");
    // Stops here if the material was not found, since a missing material and a group without one
    // could otherwise agree on the same negative id.
    ASSERT_GE(a, 0);
    EXPECT_EQ(surface->GetGroup(0)->materialId, a);
    EXPECT_EQ(surface->GetGroup(1)->materialId, b);
    // The material id serves as a zero-based group index, so id 1 selects the group of "B". An id
    // past the end goes to group 0 and does not wrap round: 5 modulo 3 would have been group 2.
    EXPECT_EQ(surface->GetFaces()[0].group, 1);
    // Material id 5 is beyond the three sub-materials.
    EXPECT_EQ(surface->GetFaces()[1].group, 0);
    // The table is indexed by top-level material, and entry 0 holds the id of the parent, not of
    // one of its sub-materials.
    EXPECT_EQ(reader.GetMaterialTable().at(0).materialId, QorImportScene(World(), nullptr).FindMaterialId("Multi"));
    auto* properties = dynamic_cast<QorNodePropertiesObject*>(node->GetProperties());
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->castsShadows, 0);
    // The text has no record for receiving shadows, so that property stays at 1 while the other
    // follows its record.
    EXPECT_EQ(properties->receivesShadows, 1);
}

TEST_F(QorImportASETest, MaterialsOffMakeNoLinesAndNoIds) {
    QorImportASE reader(World(), &global.GetScriptManager());
    reader.createMaterials = 0;
    const int mark = global.GetScriptManager().GetHistoryCount();
    // Reference 3 points past the single material in the list. The mesh must still be built, as
    // the last check confirms.
    ASSERT_TRUE(Import(reader, "*MATERIAL_LIST {\r\n*MATERIAL_COUNT 1\r\n*MATERIAL 0 {\r\n*MATERIAL_NAME \"X\"\r\n}\r\n"
                               "}\r\n" +
                                   AseTriangle("N", "", "*MATERIAL_REF 3\r\n")));
    EXPECT_TRUE(CommandsSince(mark).empty());
    EXPECT_EQ(reader.settings.materials, 0);
    // The material still takes its place in the table, so at(0) is valid; the id -1 marks that no
    // resource was made for it.
    EXPECT_EQ(reader.GetMaterialTable().at(0).materialId, -1);
    EXPECT_NE(Surface(Node("N")), nullptr);
}

TEST_F(QorImportASETest, LightsCamerasHelpersAndGroups) {
    // The lambda is called on the spot, so tm is a finished transform block at (10, 20, 30), used
    // for the light, the camera and the helper alike.
    const std::string tm = [](const char* pos) {
        return std::string("*NODE_TM {\r\n*TM_POS ") + pos + "\r\n}\r\n";
    }("10 20 30");
    // The nesting is Outer holding Inner and the camera, and Inner holding the light; the helper
    // and the bone stand outside both groups. The light has three transform blocks, the camera
    // one.
    const std::string text =
        "*GROUP \"Outer\" {\r\n*GROUP \"Inner\" {\r\n*LIGHTOBJECT {\r\n*NODE_NAME \"Spot\"\r\n*LIGHT_TYPE Target\r\n" +
        tm +
        "*NODE_TM {\r\n*TM_POS 0 0 10\r\n}\r\n*NODE_TM {\r\n*TM_POS 5 5 5\r\n}\r\n*LIGHT_SHADOWS Off\r\n"
        "*LIGHT_USELIGHT 0\r\n*LIGHT_SETTINGS {\r\n*TIMEVALUE 0\r\n*LIGHT_COLOR 1 0.5 0.25\r\n"
        "*LIGHT_INTENS 2.5\r\n*LIGHT_HOTSPOT 40\r\n*LIGHT_FALLOFF 50\r\n}\r\n}\r\n}\r\n"
        "*CAMERAOBJECT {\r\n*NODE_NAME \"Cam\"\r\n*CAMERA_TYPE Target\r\n" +
        tm +
        "*CAMERA_SETTINGS {\r\n*CAMERA_FOV 0.7\r\n}\r\n}\r\n}\r\n"
        "*HELPEROBJECT {\r\n*NODE_NAME \"Help\"\r\n*HELPER_CLASS \"Dummy\"\r\n" +
        tm + "}\r\n*BONEOBJECT {\r\n*NODE_NAME \"Bone\"\r\n}\r\n";
    QorImportASE reader(World(), &global.GetScriptManager());
    ASSERT_TRUE(Import(reader, text));
    QorWorldNode* outer = Node("Outer");
    QorWorldNode* inner = Node("Inner");
    QorWorldNode* spot = Node("Spot");
    QorWorldNode* cam = Node("Cam");
    QorWorldNode* help = Node("Help");
    ASSERT_TRUE(outer && inner && spot && cam && help);
    EXPECT_EQ(outer->GetParent(), Node(QorImportASE::kGroupName));
    EXPECT_EQ(inner->GetParent(), outer);
    EXPECT_EQ(spot->GetParent(), inner);
    EXPECT_EQ(cam->GetParent(), outer);
    EXPECT_EQ(help->GetParent(), Node(QorImportASE::kGroupName));
    // A bone object is passed over: it gives no node, and the message list at the end has no line
    // for it.
    EXPECT_EQ(Node("Bone"), nullptr);
    // The first transform places the light, the second its target, the third is ignored.
    const QorVector& p = spot->GetTransform().GetTranslate();
    // (10, 20, 30) times 0.1 is (1, 2, 3), and exchanging y and z gives (1, 3, 2).
    EXPECT_NEAR(p.x, 1.0, 1e-6);
    EXPECT_NEAR(p.y, 3.0, 1e-6);
    EXPECT_NEAR(p.z, 2.0, 1e-6);
    // The pivot moves along with the position.
    EXPECT_NEAR(spot->GetTransform().GetPivot().y, 3.0, 1e-6);
    // The second block's (0, 0, 10) becomes (0, 1, 0). Had the third block's (5, 5, 5) been
    // applied, y would be 0.5.
    EXPECT_NEAR(spot->GetChild(0)->GetTransform().GetTranslate().y, 1.0, 1e-6);
    QorLight* light = QorImportScene::GetLight(spot);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetType(), 3);
    EXPECT_FALSE(light->GetShadows());
    EXPECT_FALSE(light->IsEnabled());
    EXPECT_DOUBLE_EQ(light->GetIntensity(), 2.5);
    EXPECT_DOUBLE_EQ(light->GetConeAngle(), 40.0);
    EXPECT_DOUBLE_EQ(light->GetPenumbraAngle(), 50.0);
    EXPECT_FLOAT_EQ(light->GetColor().g, 0.5f);
    // The camera's target stays at (0, -1, 0) without a second transform.
    EXPECT_NEAR(cam->GetChild(0)->GetTransform().GetTranslate().y, -1.0, 1e-9);
    EXPECT_EQ(cam->GetChild(0)->GetTypeCode(), 9);
    EXPECT_NE(QorImportScene::GetCamera(cam), nullptr);
    // The helper's transform is not applied.
    EXPECT_NEAR(help->GetTransform().GetTranslate().x, 0.0, 1e-9);
    // The helper is counted and gets a node even though its transform is left out.
    EXPECT_EQ(reader.helpers, 1);
    // Messages follow the order of the objects in the file; groups add none.
    EXPECT_EQ(Messages(reader), (std::vector<std::string>{" * Light: Spot", " * Camera: Cam", " * Helper: Help"}));
}

// The reader gets a real world and script manager here, so it is the scan mode itself that keeps
// anything from being built.
TEST_F(QorImportASETest, ScanRunBuildsNothing) {
    QorImportASE reader(World(), &global.GetScriptManager());
    reader.settings.mode = QorImportSettings::kModeScan;
    // The switch does not affect a scan: the light is still counted and named in the messages.
    reader.importLights = 0;
    const int32_t resources = ResourceCount();
    ASSERT_TRUE(Import(reader, "*GROUP \"G\" {\r\n" + AseTriangle("S") +
                                   "*LIGHTOBJECT {\r\n*NODE_NAME \"L\"\r\n}\r\n*HELPEROBJECT {\r\n}\r\n}\r\n"));
    EXPECT_EQ(Node("G"), nullptr);
    EXPECT_EQ(Node("S"), nullptr);
    EXPECT_EQ(Node(QorImportASE::kGroupName), nullptr);
    EXPECT_EQ(ResourceCount(), resources);
    EXPECT_EQ(reader.settings.meshObjects, 1);
    EXPECT_EQ(reader.settings.lights, 1);
    EXPECT_EQ(reader.helpers, 1);
    // The helper block is empty, and an object without a name is listed as "No Name".
    EXPECT_EQ(Messages(reader), (std::vector<std::string>{" * Mesh: S", " * Light: L", " * Helper: No Name"}));
}

TEST_F(QorImportASETest, FailedRunsStillCloseWithTheMessages) {
    QorImportASE reader(World(), &global.GetScriptManager());
    EXPECT_FALSE(reader.Import(QorString("/nonexistent/dir/m.ase"), true));
    EXPECT_EQ(Messages(reader), std::vector<std::string>{QorImportASE::kOpenFailed});
    // Fewer than 16 kept tokens: no parse, no message.
    EXPECT_FALSE(reader.Import(QorString(""), false));
    // Two failed runs with two notifications each: the unreadable file and the run without enough
    // tokens both end by telling the interface to update.
    EXPECT_EQ(recorder.IdsFrom(QorImportASE::kSenderName).size(), 4u);
    // A lexical error anywhere stops the parse.
    QorImportASE broken(World(), &global.GetScriptManager());
    // The stray character stands after a complete object, and still no node appears, because the
    // whole text is lexed before parsing starts.
    EXPECT_FALSE(Import(broken, AseTriangle("Never") + "?\r\n"));
    EXPECT_EQ(Node("Never"), nullptr);
    // Nor do the tokens it left parse later: they are no file, whether lexed for an import or held.
    EXPECT_FALSE(broken.Import(QorString("unused"), false));
    EXPECT_EQ(Node("Never"), nullptr);
    QorImportASE held(World(), &global.GetScriptManager());
    EXPECT_FALSE(held.TokenizeText(AseTriangle("Held") + "?\r\n"));
    // Shows that enough tokens are held to pass the minimum, so the refusal on the next line comes
    // from the failed lexing and not from the count.
    EXPECT_GE(held.GetTokens().size(), static_cast<size_t>(QorImportASE::kMinimumTokens));
    EXPECT_FALSE(held.Import(QorString("unused"), false));
    EXPECT_EQ(Node("Held"), nullptr);
    // A whole file read again gives the tokens back.
    ASSERT_TRUE(Import(broken, AseTriangle("Whole")));
    // The successful import replaced the failed state, so the same reader can parse its kept
    // tokens again.
    EXPECT_TRUE(broken.Import(QorString("unused"), false));
}

// If the reader took an empty block's closing brace for something else, it would run on into the
// records behind it, and the mesh at the end would be lost.
TEST_F(QorImportASETest, EmptyBlocksEndAtTheirOwnBrace) {
    QorImportASE reader(World(), &global.GetScriptManager());
    ASSERT_TRUE(Import(reader, "*SCENE {\r\n}\r\n*HELPEROBJECT {\r\n}\r\n*MATERIAL_LIST {\r\n*MATERIAL_COUNT 1\r\n"
                               "*MATERIAL 0 {\r\n}\r\n}\r\n" +
                                   AseTriangle("After")));
    EXPECT_NE(Surface(Node("After")), nullptr);
    // A material with an empty block and no name still counts.
    EXPECT_EQ(reader.settings.materials, 1);
}

// The same scene written with LF, CR LF and CR line ends reads the same: the quad's two
// triangles, the light and the camera.
TEST_F(QorImportASETest, EveryLineEndReadsTheSameScene) {
    for (const char* file : {"ase-lf-line-endings.ase", "ase-crlf-line-endings.ase", "ase-cr-line-endings.ase"}) {
        SCOPED_TRACE(file);
        // All three files use the same node names, so the world is cleared before each; otherwise
        // nodes from the previous file could satisfy the lookups.
        global.Reset();
        QorImportASE reader(World(), &global.GetScriptManager());
        ASSERT_TRUE(reader.Import(QorString(Case(file).c_str()), true));
        EXPECT_EQ(reader.settings.meshObjects, 1);
        EXPECT_EQ(reader.settings.lights, 1);
        EXPECT_EQ(reader.settings.cameras, 1);
        EXPECT_EQ(reader.settings.faces, 2);
        ASSERT_NE(Surface(Node("Quad")), nullptr);
        EXPECT_EQ(Surface(Node("Quad"))->GetTriangleCount(), 2);
        // The two triangles share two corners, so 4 vertices and not 6 means that nothing was
        // split.
        EXPECT_EQ(Surface(Node("Quad"))->GetVertexCount(), 4);
        EXPECT_NE(Node("Lamp"), nullptr);
        EXPECT_NE(Node("Eye"), nullptr);
    }
}

// A UTF-8 byte-order mark before the first line is passed over, whether the file is lexed for an
// import, held whole, or scanned and then imported from its kept tokens.
TEST_F(QorImportASETest, ByteOrderMarkIsPassedOver) {
    // The scene of the line-end fixtures, behind the mark.
    const std::string path = Case("ase-byte-order-mark.ase");
    // Binary mode keeps the mark and the line ends as they are in the file, so the text held below
    // has the same bytes as the file the other ways read.
    std::ifstream in(path, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // Guards the fixture: if an editor dropped the mark, the checks below would still pass without
    // testing it. The hex escape ends at the asterisk; a following hex digit would be taken into
    // it.
    ASSERT_EQ(text.rfind("\xEF\xBB\xBF*3DSMAX_ASCIIEXPORT", 0), 0u);
    for (const char* how : {"import", "held", "scan then import"}) {
        SCOPED_TRACE(how);
        global.Reset();
        QorImportASE reader(World(), &global.GetScriptManager());
        const std::string way = how;
        if (way == "import") {
            ASSERT_TRUE(reader.Import(QorString(path.c_str()), true)) << ::testing::PrintToString(Messages(reader));
        } else if (way == "held") {
            ASSERT_TRUE(reader.TokenizeText(text)) << ::testing::PrintToString(Messages(reader));
            ASSERT_TRUE(reader.Import(QorString("unused"), false));
        } else {
            // The scan lexes the file and builds nothing, then the same reader switches to import
            // mode. The reader must be the same one, because the tokens are kept in it.
            reader.settings.mode = QorImportSettings::kModeScan;
            ASSERT_TRUE(reader.Import(QorString(path.c_str()), true)) << ::testing::PrintToString(Messages(reader));
            reader.settings.mode = QorImportSettings::kModeImport;
            ASSERT_TRUE(reader.Import(QorString(path.c_str()), false));
        }
        ASSERT_NE(Surface(Node("Quad")), nullptr);
        EXPECT_EQ(Surface(Node("Quad"))->GetTriangleCount(), 2);
        EXPECT_NE(Node("Lamp"), nullptr);
        EXPECT_NE(Node("Eye"), nullptr);
    }
    // Only at the start: a mark on a later line is a character the lexer refuses.
    QorImportASE later(World(), &global.GetScriptManager());
    EXPECT_FALSE(Import(later, AseTriangle("Later") + "\xEF\xBB\xBF*COMMENT \"x\"\r\n"));
}

TEST_F(QorImportASETest, LineLongerThanTheLimitRefusesTheFile) {
    // Comparing the total node count catches leftovers under any name, the main group included,
    // which a lookup of "Quad" alone would miss.
    const int32_t nodes = World()->GetNodeCount(true);
    QorImportASE reader(World(), &global.GetScriptManager());
    EXPECT_FALSE(reader.Import(QorString(Case("ase-line-longer-than-limit.ase").c_str()), true));
    EXPECT_EQ(Messages(reader), std::vector<std::string>{std::string(QorImportASE::kLineTooLong) + "9"});
    EXPECT_EQ(Node("Quad"), nullptr);
    EXPECT_EQ(World()->GetNodeCount(true), nodes);
}

// Damaged files of hand-written fixtures: each imports without a fault, as the comment says.
TEST_F(QorImportASETest, HostileFixtures) {
    // A triangle count of -1 marks a fixture whose import must return false.
    struct Row {
        const char* file;
        int32_t triangles;
    };
    const Row rows[] = {
        // Face 1 names vertex 7 of three: that face is dropped.
        {"ase-face-corner-past-vertices.ase", 1},
        // Two billion announced vertices and faces: only what the file holds is read.
        {"ase-huge-counts.ase", 1},
        // Groups nested deeper than the bound are skipped, not recursed into; they hold nothing to
        // import, so the file fails as one without geometry.
        {"ase-groups-nested-too-deep.ase", -1},
        // Texture and colour indices outside their lists give zero coordinates and grey.
        {"ase-texture-index-past-list.ase", 1},
        // A second face count raises the faces past the corner normals the first normals block
        // made room for; the file has no vertices.
        {"ase-normals-after-face-count-raised.ase", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        QorImportASE reader(World(), &global.GetScriptManager());
        reader.createMainGroup = 0;
        // One comparison covers both kinds of row: the import must succeed exactly when a triangle
        // count is expected.
        EXPECT_EQ(reader.Import(QorString(Case(row.file).c_str()), true), row.triangles >= 0);
        if (row.triangles < 0)
            continue;
        ASSERT_NE(Node("Bad"), nullptr);
        QorSurfacePolygonal* surface = Surface(Node("Bad"));
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->GetTriangleCount(), row.triangles);
        // Every index stored in a triangle must lie within the surface's vertices, so an
        // out-of-range corner in the file cannot reach code that uses the surface.
        for (const QorPolyTriangle& t : surface->GetTriangles())
            for (int32_t v : t.vertices) {
                EXPECT_GE(v, 0);
                EXPECT_LT(v, surface->GetVertexCount());
            }
        // The rows share one world and the node name "Bad". Renaming the node just checked lets
        // the next lookup find the next row's node.
        Node("Bad")->SetName("Seen");
    }
}

} // namespace
