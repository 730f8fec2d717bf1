/*
 * Runs the OBJ importer over stored cases and over texts written on the spot, then compares the
 * nodes, surfaces, messages, counters and script commands it leaves behind. An importer is bound
 * to the world it is constructed with, takes its settings as plain fields before Import, and keeps
 * its counters and messages afterwards. Geometry is then looked up in the world by node name and
 * read from the node's surfaces. Tests that need a clean world call global.Reset() and construct
 * another importer, because the fixture's reader still belongs to the earlier world.
 */
#include "interchange/import/QorImportWaveOBJ.h"

#include "InterchangeTestSupport.h"
#include "commands/QorCommandHandlers.h"
#include "commands/QorSceneFileIO.h"
#include "core/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using interchange_test::Case;
using interchange_test::ImportFixture;

// The base fixture is constructed before the members, so World() and the script manager can
// already be passed to the reader in the initialiser list.
class QorImportWaveOBJTest : public ImportFixture {
protected:
    QorImportWaveOBJTest() : reader(World(), &global.GetScriptManager()) {}

    // Counters and messages are not cleared between calls: a second Import on the same reader adds
    // to them until ResetStatistics or ClearMessages is called.
    bool Import(const std::string& path) { return reader.Import(QorString(path.c_str())); }
    // Copies the lines in the order they were reported, so comparing the whole vector also catches
    // an extra, missing or misplaced message.
    std::vector<std::string> Messages() const {
        std::vector<std::string> lines;
        for (int i = 0; i < reader.GetMessageCount(); ++i)
            lines.push_back(reader.GetMessage(i).ToStdString());
        return lines;
    }
    // Null when no node of that name exists, which is how a refused import is shown to have left
    // nothing in the world.
    QorWorldNode* Group() const { return Node(QorImportWaveOBJ::kGroupName); }
    // Gives the corners in stored order, so winding can be compared directly. Neither the surface
    // pointer nor the index is checked here; the caller must know that the triangle exists.
    std::vector<int32_t> Triangle(QorWorldNode* node, int index) const {
        const QorPolyTriangle& t = Surface(node)->GetTriangles()[static_cast<size_t>(index)];
        return {t.vertices[0], t.vertices[1], t.vertices[2]};
    }
    // Returns the four corner slots whatever the face's shape, so the fourth value only means
    // something once IsQuad() holds.
    std::vector<int32_t> Face(QorWorldNode* node, int index) const {
        const QorPolyFace& f = Surface(node)->GetFaces()[static_cast<size_t>(index)];
        return {f.vertices[0], f.vertices[1], f.vertices[2], f.vertices[3]};
    }
    // Returns a copy, so the value can be kept after the surface is gone.
    QorVector Position(QorWorldNode* node, int vertex) const {
        return Surface(node)->GetVertices()[static_cast<size_t>(vertex)].position;
    }

    QorImportWaveOBJ reader;
};

// With no "o" or "g" line the importer falls back on its own names: node "Object", surface
// "Surface".
TEST_F(QorImportWaveOBJTest, FacesAloneMakeOneObjectUnderTheGroup) {
    ASSERT_TRUE(Import(Case("obj-faces-only.obj")));
    QorWorldNode* group = Group();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetKind(), QorWorldNode::kKindGroup);
    EXPECT_EQ(group->GetRole(), QorWorldNode::kRoleGroup);
    EXPECT_EQ(group->GetTypeCode(), 4);
    EXPECT_EQ(group->GetParent(), Root());
    QorWorldNode* node = Node("Object");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParent(), group);
    EXPECT_EQ(node->GetStack().GetCount(), 1);
    EXPECT_EQ(SurfaceName(node, 0), "Surface");
    // The stack's single entry must be a collapsed constructor; the cast result is used directly,
    // so another modifier type would stop the test here.
    auto* constructor = dynamic_cast<QorModifierCtrCollapsed*>(node->GetStack().GetEntry(0)->modifier);
    EXPECT_EQ(constructor->GetCollapsedName(0).ToStdString(), "Load Wavefront OBJ Object");
    EXPECT_EQ(reader.meshObjects, 1);
    EXPECT_EQ(reader.faces, 1);
    EXPECT_EQ(reader.vertices, 3);
    // The whole list is compared: one tree update followed by one view update, and nothing else
    // from this sender.
    EXPECT_EQ(recorder.IdsFrom(QorImportWaveOBJ::kSenderName),
              (std::vector<int32_t>{QOR_MESSAGE_UI_WORLD_TREE_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE}));

    // A second import with the group on makes a second group of the same name.
    QorImportWaveOBJ again(World(), nullptr);
    // No reset before this import, since the second group has to land beside the first. A null
    // script manager is enough for a file that only holds faces.
    ASSERT_TRUE(again.Import(QorString(Case("obj-faces-only.obj").c_str())));
    int groups = 0;
    // Counts the root's direct children, because a lookup by name returns one node and could not
    // tell one group from two.
    for (int i = 0; i < Root()->GetChildCount(); ++i)
        groups += Root()->GetChild(i)->GetName().ToStdString() == QorImportWaveOBJ::kGroupName ? 1 : 0;
    EXPECT_EQ(groups, 2);
}

TEST_F(QorImportWaveOBJTest, ObjectsAndGroupsMakeNodesAndSurfaces) {
    // Without the main group the object nodes hang directly below the root.
    reader.createMainGroup = 0;
    ASSERT_TRUE(Import(Case("obj-objects-and-groups.obj")));
    QorWorldNode* a = Node("A");
    QorWorldNode* b = Node("B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetParent(), Root());
    ASSERT_EQ(HeldObject(a)->GetSurfaceCount(), 2);
    EXPECT_EQ(SurfaceName(a, 0), "Surface");
    EXPECT_EQ(SurfaceName(a, 1), "g1");
    EXPECT_EQ(Surface(a, 1)->GetTriangleCount(), 2);
    ASSERT_EQ(HeldObject(b)->GetSurfaceCount(), 1);
    EXPECT_EQ(SurfaceName(b, 0), "Surface");
    // Two surfaces in A and one in B. Group g2 is reported in the messages below but gets no
    // surface, as A holds only "Surface" and "g1".
    EXPECT_EQ(reader.meshObjects, 3);
    EXPECT_EQ(Messages(), (std::vector<std::string>{" * Object: A", "  - Group: g1", "  - Group: g2", " * Object: B"}));

    // With surface per group off, the groups add no surface and no message.
    global.Reset();
    QorImportWaveOBJ flat(World(), nullptr);
    // A's two surfaces then become one, and of the four messages above only the two object lines
    // remain.
    flat.surfacePerGroup = 0;
    ASSERT_TRUE(flat.Import(QorString(Case("obj-objects-and-groups.obj").c_str())));
    EXPECT_EQ(HeldObject(Node("A"))->GetSurfaceCount(), 1);
    EXPECT_EQ(flat.GetMessageCount(), 2);
}

// The group line takes effect before there is any face, so the first surface carries the group's
// name and no default "Surface" is put in front of it.
TEST_F(QorImportWaveOBJTest, AGroupBeforeAnyFaceMakesTheObjectNode) {
    ASSERT_TRUE(Import(Case("obj-group-before-faces.obj")));
    EXPECT_EQ(SurfaceName(Node("Object"), 0), "first");
}

// A bare "g" line names an empty group; it used to swallow the first word of the next line.
TEST_F(QorImportWaveOBJTest, BareGroupLineKeepsTheNextFace) {
    ASSERT_TRUE(Import(Case("obj-bare-group-line.obj")));
    QorWorldNode* node = Node("Object");
    ASSERT_EQ(HeldObject(node)->GetSurfaceCount(), 2);
    // The unnamed group keeps its empty name instead of falling back on "Surface".
    EXPECT_EQ(SurfaceName(node, 0), "");
    EXPECT_EQ(Surface(node, 1)->GetTriangleCount(), 1);
    // If the bare line took the "f" of the line after it, that face would be lost and the count
    // would be 1.
    EXPECT_EQ(reader.faces, 2);
}

// OBJ indices start at 1, and negative ones count back from the latest element: with three
// positions read, -3 is the first and -1 the third. Index 0 and indices past the end still give a
// corner, so the face is kept.
TEST_F(QorImportWaveOBJTest, ZeroNegativeAndOutsideIndices) {
    ASSERT_TRUE(Import(Case("obj-zero-negative-and-outside-indices.obj")));
    ASSERT_EQ(reader.GetFaceCount(), 0); // emptied by the surface
    QorWorldNode* node = Node("Object");
    QorSurfacePolygonal* surface = Surface(node);
    ASSERT_NE(surface, nullptr);
    // f -3 -2 -1, reversed: (c2, c1, c0) over positions 2, 1, 0 → vertices 0, 1, 2 as first met.
    EXPECT_EQ(Triangle(node, 0), (std::vector<int32_t>{2, 1, 0}));
    // Vertices are numbered in the order the file names the corners, although the triangle stores
    // them reversed: vertex 0 is corner -3 and vertex 2 is corner -1.
    EXPECT_DOUBLE_EQ(Position(node, 0).x, 1.0);
    EXPECT_DOUBLE_EQ(Position(node, 2).z, 1.0);
    // f 0 1 2: the first corner lies at the origin.
    const std::vector<int32_t> second = Triangle(node, 1);
    // Reversal puts the face's first corner last, so the corner written as 0 is found in slot 2.
    const QorVector origin = Position(node, second[2]);
    EXPECT_EQ(origin.x + origin.y + origin.z, 0.0);
    // The fallback is a point with w 1, not a zero vector, so a translation still moves it.
    EXPECT_EQ(origin.w, 1.0);
    // 7/9/9 lies outside every array: origin, zero normal, zero texture coordinate.
    const QorPolyVertex& outside = surface->GetVertices()[static_cast<size_t>(Triangle(node, 2)[0])];
    // Slot 0 is the face's last corner, again because of the reversal.
    EXPECT_EQ(outside.position.x + outside.position.y + outside.position.z, 0.0);
    EXPECT_EQ(outside.uvw[0].u, 0.0f);
}

// Triangle numbers follow the file: 0 is the triangle, 1 and 2 the quad, 3 to 5 the pentagon's
// fan. Face numbers run apart from them: 0, then 1 for the whole quad, then 2 to 4 for the fan.
TEST_F(QorImportWaveOBJTest, WindingOfTrianglesQuadsAndFans) {
    reader.createMainGroup = 0;
    ASSERT_TRUE(Import(Case("obj-triangle-quad-pentagon-two-corners.obj")));
    QorWorldNode* node = Node("Object");
    QorSurfacePolygonal* surface = Surface(node);
    // 1 + 2 + 3 triangles; faces: 1 triangle, 1 quad, 3 fan triangles; the two-corner face none.
    ASSERT_EQ(surface->GetTriangleCount(), 6);
    ASSERT_EQ(surface->GetFaceCount(), 5);
    EXPECT_EQ(Triangle(node, 0), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(Triangle(node, 1), (std::vector<int32_t>{2, 1, 0}));
    // The quad 0 1 2 3 is split into (0, 1, 2) and (2, 3, 0); reversed, these are stored as (2, 1,
    // 0) and (0, 3, 2).
    EXPECT_EQ(Triangle(node, 2), (std::vector<int32_t>{0, 3, 2}));
    EXPECT_TRUE(surface->GetFaces()[1].IsQuad());
    EXPECT_EQ(Face(node, 1), (std::vector<int32_t>{3, 2, 1, 0}));
    // A quad face refers to both of its triangles, here 1 and 2, which is why the face count is
    // one less than the triangle count.
    EXPECT_EQ(surface->GetFaces()[1].triangles[1], 2);
    EXPECT_EQ(Triangle(node, 3), (std::vector<int32_t>{2, 1, 0}));
    // The fan turns about the pentagon's first corner: its last triangle is (0, 3, 4), stored
    // reversed as (4, 3, 0).
    EXPECT_EQ(Triangle(node, 5), (std::vector<int32_t>{4, 3, 0}));
    EXPECT_EQ(surface->GetFaces()[4].triangles[0], 5);

    // Flags that differ keep the file's order.
    global.Reset();
    QorImportWaveOBJ kept(World(), nullptr);
    // Exchanging two axes mirrors the model, which by itself turns the winding round. The corners
    // are therefore left in file order when only this flag is set.
    kept.flipYZ = 1;
    kept.scale = 2.0;
    ASSERT_TRUE(kept.Import(QorString(Case("obj-triangle-quad-pentagon-two-corners.obj").c_str())));
    node = Node("Object");
    EXPECT_EQ(Triangle(node, 0), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Triangle(node, 2), (std::vector<int32_t>{2, 3, 0}));
    EXPECT_EQ(Face(node, 1), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Triangle(node, 5), (std::vector<int32_t>{0, 3, 4}));
    // v 1 1 0 → (2, 0, 2) after scaling and the swap.
    EXPECT_DOUBLE_EQ(Position(node, 2).y, 0.0);
    EXPECT_DOUBLE_EQ(Position(node, 2).z, 2.0);

    global.Reset();
    QorImportWaveOBJ both(World(), nullptr);
    // With both flags on they agree again, so the corners are reversed just as with the defaults.
    both.flipYZ = 1;
    both.flipNormals = 1;
    ASSERT_TRUE(both.Import(QorString(Case("obj-triangle-quad-pentagon-two-corners.obj").c_str())));
    EXPECT_EQ(Triangle(Node("Object"), 0), (std::vector<int32_t>{2, 1, 0}));
}

TEST_F(QorImportWaveOBJTest, MissingComponentsTakeTheirDefaults) {
    reader.scale = 2.0;
    ASSERT_TRUE(Import(Case("obj-missing-components.obj")));
    EXPECT_EQ(reader.GetTexCoordCount(), 1);
    const QorVector uvw = reader.GetTexCoord(0);
    // The third texture component is 0.5 here and again in the surface's uvw[2].w below: the scale
    // of 2 acts on positions only, where 0.5 becomes 1.0.
    EXPECT_EQ(uvw.z, 0.5);
    EXPECT_EQ(uvw.w, 0.0);
    const QorVector outside = reader.GetVertex(5);
    EXPECT_EQ(outside.w, 1.0);
    QorWorldNode* node = Node("Object");
    const QorPolyVertex& v = Surface(node)->GetVertices()[0];
    EXPECT_DOUBLE_EQ(v.position.x, 2.0);
    EXPECT_DOUBLE_EQ(v.position.y, 4.0);
    EXPECT_DOUBLE_EQ(v.position.z, 1.0); // 0.5 × 2
    EXPECT_FLOAT_EQ(v.uvw[2].v, 0.75f);
    EXPECT_FLOAT_EQ(v.uvw[2].w, 0.5f);
    // Every corner gave its normal: kept, normalised (vn 0 0 2 → 0 0 1).
    EXPECT_DOUBLE_EQ(v.normal.z, 1.0);
}

// Two sources of normals: those in the file are kept and brought to unit length, so -4 becomes -1;
// a file without any has them computed from its faces.
TEST_F(QorImportWaveOBJTest, GivenNormalsStayAndMissingOnesAreComputed) {
    ASSERT_TRUE(Import(Case("obj-normals-given.obj")));
    QorSurfacePolygonal* surface = Surface(Node("Object"));
    EXPECT_DOUBLE_EQ(surface->GetVertices()[1].normal.z, -1.0); // vn 0 0 -4, normalised
    global.Reset();
    QorImportWaveOBJ computed(World(), nullptr);
    ASSERT_TRUE(computed.Import(QorString(Case("obj-faces-only.obj").c_str())));
    // The sign depends on the winding, so only the length along z is checked, with a small
    // tolerance because the value is calculated.
    EXPECT_NEAR(std::abs(Surface(Node("Object"))->GetVertices()[0].normal.z), 1.0, 1e-12);
}

// A vertex is shared only when position and texture coordinate both match. Of the six corners, 3/3
// and 2/2 are met again and reused, while 1/4 becomes a new vertex linked to the one made for 1/1.
TEST_F(QorImportWaveOBJTest, OnePositionWithTwoTextureCoordinatesMakesOneRing) {
    ASSERT_TRUE(Import(Case("obj-texture-seam.obj")));
    QorSurfacePolygonal* surface = Surface(Node("Object"));
    // Corners 1/1 2/2 3/3 then 1/4 3/3 2/2: four vertices, 0 and 3 both at position 1.
    ASSERT_EQ(surface->GetVertexCount(), 4);
    EXPECT_TRUE(surface->AreVerticesLinked(0, 3));
    // The count includes the vertex itself, so 2 means one partner and 1 means that it stands
    // alone.
    EXPECT_EQ(surface->GetLinkedVertexCount(0), 2);
    EXPECT_EQ(surface->GetLinkedVertexCount(1), 1);
    EXPECT_FLOAT_EQ(surface->GetVertices()[3].uvw[0].u, 0.5f);
}

// Vertices of one position ring up in vertex order, the last back to the first, whether the
// surface uses most of the file's positions or few of many (the rings are then found another way).
TEST_F(QorImportWaveOBJTest, RingsAreTheSameForFewOrManyUnusedPositions) {
    // Nine corners give eight vertices, as 3/3 occurs twice: 1/1, 2/2, 3/3 are 0 to 2, 1/4 is 3,
    // 4/5 is 4, and 3/6, 4/7, 1/8 are 5 to 7.
    const std::string faces = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                              "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 0.5\nvt 0 1\nvt 0.5 1\nvt 0.5 0\nvt 0.5 0.5\n"
                              "f 1/1 2/2 3/3\nf 1/4 3/3 4/5\nf 3/6 4/7 1/8\n";
    std::string unused;
    // Leaves 4 of 6004 positions in use. They follow the faces, so the positive indices above them
    // keep their meaning.
    for (int i = 0; i < 6000; ++i)
        unused += "v 2 2 2\n";
    const struct {
        const char* name;
        std::string text;
    } files[] = {{"rings-few.obj", faces}, {"rings-many-unused.obj", faces + unused}};
    // Vertices 0 3 7 share position 1, 2 and 5 position 3, 4 and 6 position 4; 1 is alone.
    const std::vector<int32_t> next = {3, -1, 5, 7, 6, 2, 4, 0};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        // Both files make a node called "Object"; without the reset the lookup could return the
        // one from the first pass.
        global.Reset();
        QorImportWaveOBJ importer(World(), nullptr);
        ASSERT_TRUE(importer.Import(QorString(interchange_test::WriteText(file.name, file.text).c_str())));
        const std::vector<QorPolyVertex>& vertices = Surface(Node("Object"))->GetVertices();
        ASSERT_EQ(vertices.size(), next.size());
        for (size_t v = 0; v < vertices.size(); ++v) {
            EXPECT_EQ(vertices[v].next, next[v]) << v;
            // The flag and the index must agree: a vertex alone at its position has next -1 and no
            // linked flag.
            EXPECT_EQ((vertices[v].flags & QorPolyVertex::kFlagLinked) != 0, next[v] >= 0) << v;
        }
    }
}

TEST_F(QorImportWaveOBJTest, CarriageReturnLineEndsReadAsLineFeeds) {
    // Opened in binary mode so that no line end is converted on reading; the loop below alone
    // decides where a carriage return is added.
    std::ifstream in(Case("obj-objects-and-groups.obj"), std::ios::binary);
    std::stringstream lf;
    lf << in.rdbuf();
    std::string crlf;
    for (char c : lf.str())
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_TRUE(Import(interchange_test::WriteText("crlf.obj", crlf)));
    const std::vector<std::string> withCrLf = Messages();
    // Taken as a number before the reset, since the node it comes from does not outlive the world.
    const auto surfaces = HeldObject(Node("A"))->GetSurfaceCount();
    // The world is new after a reset: so is the importer.
    global.Reset();
    QorImportWaveOBJ plain(World(), nullptr);
    ASSERT_TRUE(plain.Import(QorString(Case("obj-objects-and-groups.obj").c_str())));
    std::vector<std::string> withLf;
    for (int i = 0; i < plain.GetMessageCount(); ++i)
        withLf.push_back(plain.GetMessage(i).ToStdString());
    // Object and group names are part of these lines, so a carriage return left on the end of a
    // name would show up as a difference.
    EXPECT_EQ(withLf, withCrLf);
    EXPECT_EQ(HeldObject(Node("A"))->GetSurfaceCount(), surfaces);
    EXPECT_EQ(SurfaceName(Node("A"), 1), "g1");
}

TEST_F(QorImportWaveOBJTest, LongNamesAreCut) {
    const std::string name(5000, 'n');
    ASSERT_TRUE(
        Import(interchange_test::WriteText("long.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\no " + name + "\nf 1 2 3\n")));
    // The 5000 characters are cut to 4095. The remainder must not be read as a statement of its
    // own, and the face on the next line still has to arrive, as checked below.
    QorWorldNode* node = Node(std::string(4095, 'n'));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetName().GetLength(), 4095);
    EXPECT_EQ(Surface(node)->GetTriangleCount(), 1);
}

// An object without faces stays an object node with an empty stack; its Object goes with the
// run (the sanitizers would report it otherwise), and the scene saves and opens with it.
TEST_F(QorImportWaveOBJTest, AnEmptyObjectKeepsAnEmptyStack) {
    // Taken before the import, so the later comparison covers only what this file adds and does
    // not depend on what the fixture already holds.
    const int32_t resources = ResourceCount();
    ASSERT_TRUE(Import(Case("obj-empty-object.obj")));
    QorWorldNode* empty = Node("Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetStack().GetCount(), 0);
    EXPECT_EQ(empty->GetCameraResource(), nullptr);
    EXPECT_EQ(empty->GetLightResource(), nullptr);
    EXPECT_EQ(Surface(Node("Full"))->GetTriangleCount(), 1);
    // Full's Object and its evaluated copy; nothing of Empty's.
    EXPECT_EQ(ResourceCount(), resources + 2);

    const std::string path = vantor_test::MakeTempDir("scene") + "/empty-object.yvf";
    ASSERT_EQ(QorSceneFileIO::Save(global, QorString(path.c_str())), QorSceneFileIO::SaveResult::kOk);
    // Clears the imported nodes, so what is found after Open can only have come from the saved
    // scene.
    global.Reset();
    ASSERT_EQ(QorSceneFileIO::Open(global, QorString(path.c_str())), QorSceneFileIO::OpenResult::kOk);
    ASSERT_NE(Node("Empty"), nullptr);
    EXPECT_EQ(Node("Empty")->GetStack().GetCount(), 0);
    EXPECT_EQ(Surface(Node("Full"))->GetTriangleCount(), 1);
}

// Runs of blanks and tabs separate the items of every statement, in the file and its library:
// no face, name or material is lost to them.
TEST_F(QorImportWaveOBJTest, BlanksAndTabsSeparateItemsEverywhere) {
    // Supplies the material commands; without them the library's material would be reported but
    // not created, and the lookup by name below would find nothing.
    InstallMaterials(true);
    ASSERT_TRUE(Import(Case("obj-blanks-and-tabs-between-items.obj")));
    QorWorldNode* node = Node("Spaced");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(Surface(node), nullptr);
    EXPECT_EQ(SurfaceName(node, 0), "front");
    // Three faces give four triangles: one of them has four corners and is split in two.
    EXPECT_EQ(Surface(node)->GetTriangleCount(), 4);
    EXPECT_EQ(reader.faces, 3);
    EXPECT_EQ(reader.vertices, 4);
    EXPECT_EQ(reader.GetNormalCount(), 1);
    EXPECT_EQ(reader.GetTexCoordCount(), 1);
    // The counters only count upwards, so a sum of 0 means that nothing was passed over in any of
    // the three ways.
    EXPECT_EQ(reader.skippedLines + reader.skippedFaces + reader.skippedIndices, 0);
    EXPECT_DOUBLE_EQ(reader.boundsMaximum.x, 1.0);
    EXPECT_DOUBLE_EQ(reader.boundsMaximum.y, 1.0);
    const QorResource* material = global.GetResourceManager().FindByName("Tabbed", false);
    ASSERT_NE(material, nullptr);
    // A surface does not hold its material directly: it names a surface info by id, and the node's
    // record of that id holds the material's id.
    EXPECT_EQ(node->GetSurfaceInfos().FindById(Surface(node)->GetSurfaceInfoId())->GetMaterialId(), material->GetId());
    EXPECT_EQ(Messages(), (std::vector<std::string>{" * Material: Tabbed", " * Object: Spaced", "  - Group: front"}));
}

// A corner that does not read loses its line, not the rest of the file; what was passed over is
// counted.
TEST_F(QorImportWaveOBJTest, BrokenCornerSkipsItsLineOnly) {
    // Four faces, four outcomes: "1/x" loses its line and its face, "1 2" has too few corners and
    // loses only the face, "1 2 3" is whole, and "1 2 9" is built with its third index counted as
    // skipped. That leaves 2 triangles, 1 line, 2 faces and 1 index.
    const std::string path =
        interchange_test::WriteText("broken.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1/x 2 3\nf 1 2\nf 1 2 3\nf 1 2 9\n");
    ASSERT_TRUE(Import(path));
    EXPECT_EQ(Surface(Node("Object"))->GetTriangleCount(), 2);
    EXPECT_EQ(reader.skippedLines, 1);
    EXPECT_EQ(reader.skippedFaces, 2);
    EXPECT_EQ(reader.skippedIndices, 1);
}

TEST_F(QorImportWaveOBJTest, FarModelsMeasureFromTheirFirstPoint) {
    // The centre has to be known before any vertex is stored, so a scan gathers the bounds first
    // and a second pass over the same file builds with them.
    reader.mode = QorImportSettings::kModeScan;
    reader.autoCentre = 1;
    ASSERT_TRUE(Import(Case("obj-far-from-origin.obj")));
    // Must come after the scan and before the import, as it turns the bounds just gathered into
    // the centre.
    reader.CentreFromBounds();
    EXPECT_DOUBLE_EQ(reader.centre.x, 200005.0);
    EXPECT_DOUBLE_EQ(reader.centre.y, 300010.0);
    EXPECT_DOUBLE_EQ(reader.centre.z, -399985.0);
    reader.mode = QorImportSettings::kModeImport;
    // Drops the scan's counts so the import does not add to them; the centre survives, as the
    // positions below show.
    reader.ResetStatistics();
    ASSERT_TRUE(Import(Case("obj-far-from-origin.obj")));
    const QorVector p = Position(Node("Object"), 0);
    // The vertex is stored as a small offset from the centre instead of a coordinate in the
    // hundreds of thousands.
    EXPECT_DOUBLE_EQ(p.x, -5.0);
    EXPECT_DOUBLE_EQ(p.y, -10.0);
    EXPECT_DOUBLE_EQ(p.z, -15.0);
}

// Two files go through one reader to show that counters and messages add up: 2 faces and 1, 3
// vertices and 3. Nodes, resources and script history must stay as they were.
TEST_F(QorImportWaveOBJTest, ScanBuildsNothingAndCountsAddUp) {
    const int32_t nodes = World()->GetNodeCount(true);
    const int32_t resources = ResourceCount();
    const int mark = global.GetScriptManager().GetHistoryCount();
    reader.mode = QorImportSettings::kModeScan;
    ASSERT_TRUE(Import(Case("obj-materials.obj")));
    ASSERT_TRUE(Import(Case("obj-faces-only.obj")));
    EXPECT_EQ(World()->GetNodeCount(true), nodes);
    EXPECT_EQ(ResourceCount(), resources);
    EXPECT_TRUE(CommandsSince(mark).empty());
    EXPECT_EQ(reader.faces, 3);
    EXPECT_EQ(reader.vertices, 6);
    EXPECT_EQ(reader.meshObjects, 0);
    EXPECT_EQ(reader.GetFaceCount(), 1); // the last file's faces stay gathered
    // A scan reports the materials it reads although it creates none.
    EXPECT_EQ(Messages(), (std::vector<std::string>{" * Material: Plain", " * Material: Shiny", "  - Group: second"}));
    // Two notifications for each of the two files: a scan sends them as well.
    EXPECT_EQ(recorder.IdsFrom(QorImportWaveOBJ::kSenderName).size(), 4u);
    reader.ResetStatistics();
    EXPECT_EQ(reader.faces, 0);
    EXPECT_EQ(reader.GetMessageCount(), 0);
}

// What a scan counts for the plan is what the import then holds: a surface only for a group or
// object that gets a face (the last one counted by the plan itself), the corners past the third of
// each face, the texture coordinates and normals kept, and the message line of each group.
TEST_F(QorImportWaveOBJTest, TheScanPlansWhatTheImportBuilds) {
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // Each row gives the text, the surface-per-group setting and the expected surfaces, corners,
    // attributes and messages. In the fan row the quad has 1 corner past its third, the
    // seven-corner face 4 and the two-corner face none, making 5. In the last row two texture
    // coordinates and one normal make 3 attributes.
    const struct {
        const char* name;
        std::string text;
        bool surfacePerGroup;
        int32_t surfaces;
        int64_t corners;
        int64_t attributes;
        int64_t messages;
    } rows[] = {
        {"empty groups before a face", "g a\ng b\ng c\n" + triangle + "f 1 2 3\n", true, 1, 0, 0, 3},
        {"empty groups after a face", triangle + "g a\nf 1 2 3\ng b\ng c\n", true, 1, 0, 0, 3},
        {"groups not split", "g a\n" + triangle + "f 1 2 3\ng b\nf 1 2 3\n", false, 1, 0, 0, 0},
        {"objects with and without faces", triangle + "o A\ng a\nf 1 2 3\no B\ng b\no C\nf 1 2 3\ng c\nf 3 2 1\ng d\n",
         true, 3, 0, 0, 4},
        {"a broken face makes a surface", "g a\nf\ng b\n" + triangle + "f 1 2 3\n", true, 2, 0, 0, 2},
        {"a quad and a fan", triangle + "f 1 2 3 1\nf 1 2 3 1 2 3 1\nf 1 2\n", true, 1, 5, 0, 0},
        {"texture coordinates and normals", "vt 0 0\nvt 1 0\nvn 0 0 1\n" + triangle + "f 1/1 2/2 3/1\n", true, 1, 0, 3,
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = interchange_test::WriteText("plan.obj", row.text);
        // Separate importers, because shared counters would add the scan's numbers to the
        // import's. The world is not reset between rows, which does no harm as only the importers'
        // own fields are compared.
        QorImportWaveOBJ scan(World(), nullptr);
        scan.mode = QorImportSettings::kModeScan;
        scan.surfacePerGroup = row.surfacePerGroup ? 1 : 0;
        ASSERT_TRUE(scan.Import(QorString(path.c_str())));
        QorImportWaveOBJ import(World(), nullptr);
        import.surfacePerGroup = scan.surfacePerGroup;
        ASSERT_TRUE(import.Import(QorString(path.c_str())));
        EXPECT_EQ(import.meshObjects, row.surfaces);
        // The scan may leave its last surface uncounted, so a row that builds 3 accepts a plan of
        // 2 or 3.
        EXPECT_GE(scan.plannedSurfaces, row.surfaces - 1);
        EXPECT_LE(scan.plannedSurfaces, row.surfaces);
        // Scan and import go through the same checks, as these three totals have to come out alike
        // in both modes.
        for (const QorImportSettings* settings : std::vector<const QorImportSettings*>{&scan, &import}) {
            EXPECT_EQ(settings->plannedCorners, row.corners);
            EXPECT_EQ(settings->plannedAttributes, row.attributes);
            EXPECT_EQ(settings->plannedMessages, row.messages);
        }
    }
}

TEST_F(QorImportWaveOBJTest, RefusedPathsAndMissingFiles) {
    // Refused for its extension before any open is tried, hence a different message from the
    // missing file on the next line.
    EXPECT_FALSE(Import("a.ob"));
    EXPECT_FALSE(Import(Case("no-such-file.obj")));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"No file selected.", "Failed to open input file."}));
    EXPECT_EQ(Group(), nullptr);
    // A refused import sends no update, and no main group is made for it.
    EXPECT_TRUE(recorder.IdsFrom(QorImportWaveOBJ::kSenderName).empty());
    // The library reader can be called by itself and applies its own check to the name, with its
    // own message.
    EXPECT_FALSE(reader.ReadMaterialLibrary("x.mt"));
    EXPECT_EQ(Messages().back(), "Invalid material file.");
}

TEST_F(QorImportWaveOBJTest, MaterialLinesInOrderAndSurfacesTakeTheirMaterial) {
    InstallMaterials(true);
    const int mark = global.GetScriptManager().GetHistoryCount();
    ASSERT_TRUE(Import(Case("obj-materials.obj")));
    // The first material finds the shader not yet loaded, so it is set, loaded and set again.
    // Numbers are written with four decimals, and the order matters because the lists are compared
    // whole.
    const std::vector<std::string> plain = {
        "Materials.create \"Plain\"",
        "Materials.setmode surface",
        "Materials.previewtype color",
        "Materials.previewcolor (0.8000, 0.8000, 0.8000)",
        "Materials.ior 1.45",
        "Materials.setshader \"SurfaceGI OBJSimple\"",
        "Shaders.load \"Shaders/SurfaceGI_OBJSimple.yvs\"",
        "Materials.setshader \"SurfaceGI OBJSimple\"",
        "Materials.setvalue \"cAmbientColor\" (0.2000, 0.2000, 0.2000)",
        "Materials.setvalue \"cDiffuseColor\" (0.8000, 0.8000, 0.8000)",
        "Materials.setvalue \"cSpecularColor\" (1.0000, 1.0000, 1.0000)",
        "Materials.setvalue \"fSpecularLevel\" 1.0000",
        "Materials.setvalue \"fSpecularPower\" 0.0000",
        "Materials.setvalue \"fSelfIllumination\" 0.0000",
        "Materials.setvalue \"fKRefract\" 0.0000",
        "Materials.setvalue \"fKReflect\" 0.0000",
        "Materials.previewupdate",
    };
    const std::vector<std::string> shiny = {
        "Materials.create \"Shiny\"",
        "Materials.setmode surface",
        "Materials.previewtype color",
        "Materials.previewcolor (0.4000, 0.5000, 0.6000)",
        "Materials.ior 1.45",
        // The shader is loaded now: no second load.
        "Materials.setshader \"SurfaceGI OBJSimple\"",
        "Materials.setvalue \"cAmbientColor\" (0.1000, 0.2000, 0.3000)",
        "Materials.setvalue \"cDiffuseColor\" (0.4000, 0.5000, 0.6000)",
        "Materials.setvalue \"cSpecularColor\" (0.7000, 0.8000, 0.9000)",
        "Materials.setvalue \"fSpecularLevel\" 1.0000",
        "Materials.setvalue \"fSpecularPower\" 32.0000",
        "Materials.setvalue \"fSelfIllumination\" 0.0000",
        "Materials.setvalue \"fKRefract\" 0.2000",
        "Materials.setvalue \"fKReflect\" 0.0000",
        "Materials.previewupdate",
    };
    std::vector<std::string> expected = plain;
    expected.insert(expected.end(), shiny.begin(), shiny.end());
    EXPECT_EQ(CommandsSince(mark), expected);

    // The material current when a surface closes is the one it takes.
    QorWorldNode* node = Node("Object");
    // Looked up by name after the import, as the ids are only given out when the commands run.
    const int32_t plainId = global.GetResourceManager().FindByName("Plain", false)->GetId();
    const int32_t shinyId = global.GetResourceManager().FindByName("Shiny", false)->GetId();
    EXPECT_EQ(node->GetSurfaceInfos().FindById(Surface(node, 0)->GetSurfaceInfoId())->GetMaterialId(), plainId);
    EXPECT_EQ(node->GetSurfaceInfos().FindById(Surface(node, 1)->GetSurfaceInfoId())->GetMaterialId(), shinyId);

    // A second import finds the names taken and creates nothing.
    const int again = global.GetScriptManager().GetHistoryCount();
    // Without this the first message would still be the one from the first import.
    reader.ClearMessages();
    ASSERT_TRUE(Import(Case("obj-materials.obj")));
    EXPECT_TRUE(CommandsSince(again).empty());
    EXPECT_EQ(Messages()[0], "Material with that name already found - Plain");
}

// Without the material words each line fails on the status bar and the import goes on.
TEST_F(QorImportWaveOBJTest, MaterialsWithoutTheMaterialWordsStillImport) {
    // InstallMaterials is left out on purpose here: the messages and both surfaces must come
    // through even though no material command can run.
    ASSERT_TRUE(Import(Case("obj-materials.obj")));
    EXPECT_EQ(Surface(Node("Object"), 1)->GetTriangleCount(), 1);
    EXPECT_EQ(Messages()[0], " * Material: Plain");
    global.Reset();
    // The script manager is passed in again, so an empty history can only be the work of
    // createMaterials being off.
    QorImportWaveOBJ without(World(), &global.GetScriptManager());
    without.createMaterials = 0;
    const int mark = global.GetScriptManager().GetHistoryCount();
    ASSERT_TRUE(without.Import(QorString(Case("obj-materials.obj").c_str())));
    EXPECT_TRUE(CommandsSince(mark).empty());
    // The material lines disappear from the messages too; only the group's line is left.
    ASSERT_EQ(without.GetMessageCount(), 1);
    EXPECT_EQ(without.GetMessage(0).ToStdString(), "  - Group: second");
}

// A quote in a material name is replaced where it is read, so the command line stays whole and
// "usemtl" finds the material it made.
TEST_F(QorImportWaveOBJTest, QuoteInMaterialNameCannotBreakTheLine) {
    InstallMaterials(true);
    const int mark = global.GetScriptManager().GetHistoryCount();
    ASSERT_TRUE(Import(Case("obj-quote-in-material.obj")));
    // Read with at(), which throws on an empty list, so the test fails cleanly if no command was
    // sent.
    EXPECT_EQ(CommandsSince(mark).at(0), "Materials.create \"a'b\"");
    QorWorldNode* node = Node("Object");
    const QorResource* material = global.GetResourceManager().FindByName("a'b", false);
    ASSERT_NE(material, nullptr);
    // Ties the two sides together: the name given by "usemtl" must have had the same replacement
    // as the name in the library, or the surface would not carry this id.
    EXPECT_EQ(node->GetSurfaceInfos().FindById(Surface(node)->GetSurfaceInfoId())->GetMaterialId(), material->GetId());
}

TEST_F(QorImportWaveOBJTest, LibrariesAreFoundBesideTheFileWithEitherSlash) {
    // A library that cannot be opened is reported but does not fail the import, and the one found
    // in the subfolder before it is still read.
    ASSERT_TRUE(Import(Case("obj-library-with-backslash.obj")));
    EXPECT_EQ(Messages(), (std::vector<std::string>{" * Material: FromSubfolder", "Failed to open material file."}));
}

} // namespace
