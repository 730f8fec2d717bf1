#include "interchange/import/QorImport3DS.h"

#include "Chunk3DS.h"
#include "InterchangeTestSupport.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorCamera.h"
#include "scene/QorLight.h"
#include "scene/QorNodeXForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using interchange_test::Case;
using interchange_test::Chunk3DS;
using interchange_test::ImportFixture;
using interchange_test::WriteText;
using C = Chunk3DS;

// The main chunk around an editor and, when given, a keyframer.
std::string File(std::vector<C> editor, std::vector<C> keyframer = {}) {
    std::vector<C> top = {C(0x0002, C::Dword(3)), C(0x3D3D, {}, std::move(editor))};
    if (!keyframer.empty())
        top.emplace_back(0xB000, std::string(), std::move(keyframer));
    return C(0x4D4D, {}, std::move(top)).Bytes();
}

C Mesh(const std::string& name, std::vector<C> chunks) {
    return C(0x4000, C::String(name), {C(0x4100, {}, std::move(chunks))});
}

C Triangle() {
    return C(0x4110, C::Word(3) + C::Floats({10, 20, 30, 0, 0, 0, 10, 0, 0}));
}

C Faces(std::initializer_list<uint16_t> records, std::vector<C> inside = {}) {
    return C(0x4120, C::Word(static_cast<uint16_t>(records.size() / 4)) + C::Words(records), std::move(inside));
}

C Material(const std::string& name, std::vector<C> chunks) {
    chunks.insert(chunks.begin(), C(0xA000, C::String(name)));
    return C(0xAFFF, {}, std::move(chunks));
}

class QorImport3DSTest : public ImportFixture {
protected:
    QorImport3DSTest() { InstallMaterials(true); }
    bool Import(QorImport3DS& reader, const std::string& bytes, QorString* error = nullptr) {
        path = WriteText("model.3ds", bytes);
        return reader.Read(QorString(path.c_str()), error);
    }
    std::string path;
    int32_t FindMaterial(const char* name) const { return QorImportScene(World(), nullptr).FindMaterialId(name); }
    std::vector<std::string> Messages(const QorImport3DS& reader) const {
        std::vector<std::string> lines;
        for (int i = 0; i < reader.settings.GetMessageCount(); ++i)
            lines.push_back(reader.settings.GetMessage(i).ToStdString());
        return lines;
    }
};

TEST_F(QorImport3DSTest, MeshWithTheDefaults) {
    QorImport3DS reader(World(), &global.GetScriptManager());
    QorString error;
    ASSERT_TRUE(Import(reader, File({Mesh("Box", {Triangle(), Faces({0, 1, 2, 7})})}), &error));
    EXPECT_EQ(error.ToStdString(), "None");
    QorWorldNode* group = Node(QorImport3DS::kGroupName);
    QorWorldNode* node = Node("Box");
    ASSERT_NE(group, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParent(), group);
    EXPECT_EQ(group->GetParent(), Root());
    EXPECT_EQ(SurfaceName(node, 0), QorImport3DS::kSurfaceName);
    const QorSurfacePolygonal* surface = Surface(node);
    ASSERT_NE(surface, nullptr);
    // (10, 20, 30) × 0.1 with y and z exchanged.
    const QorVector& p = surface->GetVertices()[0].position;
    EXPECT_NEAR(p.x, 1.0, 1e-6);
    EXPECT_NEAR(p.y, 3.0, 1e-6);
    EXPECT_NEAR(p.z, 2.0, 1e-6);
    const QorPolyTriangle& t = surface->GetTriangles()[0];
    EXPECT_EQ(std::vector<int32_t>(t.vertices, t.vertices + 3), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(reader.settings.meshObjects, 1);
    EXPECT_EQ(reader.settings.vertices, 3);
    EXPECT_EQ(reader.settings.faces, 1);
    EXPECT_EQ(Messages(reader),
              (std::vector<std::string>{"Parsing file \"" + path + "\":", " * Object: Box (Vertices: 3 Faces: 1)",
                                        "Completed parsing."}));
    // The bounds take the raw points.
    EXPECT_DOUBLE_EQ(reader.settings.boundsMaximum.z, 30.0);
    EXPECT_EQ(recorder.IdsFrom(QorImport3DS::kSenderName),
              (std::vector<int32_t>{QOR_MESSAGE_UI_WORLD_TREE_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE}));
}

TEST_F(QorImport3DSTest, FlipOffReversesFacesAndNoGroup) {
    QorImport3DS reader(World(), nullptr);
    reader.settings.flipYZ = 0;
    reader.settings.scale = 1.0;
    reader.createMainGroup = 0;
    ASSERT_TRUE(Import(reader, File({Mesh("Box", {Triangle(), Faces({0, 1, 2, 0})})})));
    QorWorldNode* node = Node("Box");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParent(), Root());
    EXPECT_EQ(Node(QorImport3DS::kGroupName), nullptr);
    const QorPolyTriangle& t = Surface(node)->GetTriangles()[0];
    EXPECT_EQ(std::vector<int32_t>(t.vertices, t.vertices + 3), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_NEAR(Surface(node)->GetVertices()[0].position.z, 30.0, 1e-9);
}

TEST_F(QorImport3DSTest, MaterialsAndTheirGroups) {
    const C byteColor(0x0011, std::string("\xff\x80\x00", 3));
    const std::string bytes =
        File({Material("A", {C(0xA020, {}, {byteColor}), C(0xA040, {}, {C(0x0030, C::Word(25))}),
                             C(0xA220, {}, {C(0x0031, C::Float(0.5f))}), C(0xA050, {}, {C(0x0031, C::Float(50))})}),
              Material("B", {}),
              Mesh("Two", {C(0x4110, C::Word(4) + C::Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0})),
                           Faces({0, 1, 2, 0, 1, 3, 2, 0}, {C(0x4130, C::String("A") + C::Words({1, 0})),
                                                            C(0x4130, C::String("B") + C::Words({1, 1}))})})});
    QorImport3DS reader(World(), &global.GetScriptManager());
    const int mark = global.GetScriptManager().GetHistoryCount();
    ASSERT_TRUE(Import(reader, bytes));
    const std::vector<std::string> lines = CommandsSince(mark);
    // A: 17 lines, the shader loaded after the first assignment; B: 15.
    ASSERT_EQ(lines.size(), 17u + 15u);
    EXPECT_EQ(lines[0], "Materials.create \"A\"");
    EXPECT_EQ(lines[3], "Materials.previewcolor (0.9998, 0.5018, 0.0000)");
    EXPECT_EQ(lines[5], QorImport3DS::kSetShader);
    EXPECT_EQ(lines[6], QorImport3DS::kLoadShader);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.begin() + 15),
              (std::vector<std::string>{
                  "Materials.setvalue \"cAmbientColor\" (0.0000, 0.0000, 0.0000)",
                  "Materials.setvalue \"cDiffuseColor\" (0.9998, 0.5018, 0.0000)",
                  "Materials.setvalue \"cSpecularColor\" (1.0000, 1.0000, 1.0000)",
                  "Materials.setvalue \"fSpecularLevel\" 0.0000", "Materials.setvalue \"fSpecularPower\" 10.0000",
                  "Materials.setvalue \"fSelfIllumination\" 0.0000", "Materials.setvalue \"fKRefract\" 0.5000"}));
    EXPECT_EQ(lines[15], "Materials.setvalue \"fKReflect\" 0.5000");
    EXPECT_EQ(lines[16], "Materials.previewupdate");
    // B has no chunk but its name: power 16; the shader is loaded by now.
    EXPECT_EQ(lines[17 + 5], QorImport3DS::kSetShader);
    EXPECT_EQ(lines[17 + 6 + 4], "Materials.setvalue \"fSpecularPower\" 16.0000");
    EXPECT_EQ(reader.settings.materials, 2);

    QorWorldNode* node = Node("Two");
    QorSurfacePolygonal* surface = Surface(node);
    ASSERT_NE(surface, nullptr);
    const QorSurfaceInfo* record = node->GetSurfaceInfos().FindById(surface->GetSurfaceInfoId());
    EXPECT_EQ(record->GetMaterialId(), FindMaterial("A"));
    EXPECT_EQ(surface->GetGroup(1)->materialId, FindMaterial("B"));
    EXPECT_EQ(surface->GetFaces()[0].group, 0);
    EXPECT_EQ(surface->GetFaces()[1].group, 1);
}

TEST_F(QorImport3DSTest, LightsAndCameras) {
    const std::string bytes = File({
        C(0x4000, C::String("Spot"),
          {C(0x4600, C::Floats({10, 0, 0}),
             {C(0x0010, C::Floats({1, 0.5f, 0.25f})), C(0x4610, C::Floats({0, 0, 10, 30, 45})), C(0x4620),
              C(0x4656, C::Float(5)), C(0x465B, C::Float(2))})}),
        C(0x4000, C::String("Bulb"), {C(0x4600, C::Floats({0, 0, 0}))}),
        C(0x4000, C::String("Cam"), {C(0x4700, C::Floats({0, 10, 0, 0, 0, 0, 15, 35}))}),
    });
    QorImport3DS reader(World(), nullptr);
    reader.createMainGroup = 0;
    ASSERT_TRUE(Import(reader, bytes));
    EXPECT_EQ(reader.settings.lights, 2);
    EXPECT_EQ(reader.settings.cameras, 1);

    QorWorldNode* spot = Node("Spot");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->GetParent(), Root());
    QorLight* light = QorImportScene::GetLight(spot);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetType(), 3);
    EXPECT_DOUBLE_EQ(light->GetConeAngle(), 30.0);
    EXPECT_DOUBLE_EQ(light->GetPenumbraAngle(), 45.0);
    EXPECT_DOUBLE_EQ(light->GetProjectionRoll(), 5.0);
    EXPECT_DOUBLE_EQ(light->GetIntensity(), 2.0);
    EXPECT_FALSE(light->IsEnabled());
    EXPECT_FLOAT_EQ(light->GetColor().g, 0.5f);
    QorWorldNode* target = spot->GetChild(0);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetName().ToStdString(), "Target");
    // (0, 0, 10) × 0.1, y and z exchanged.
    EXPECT_NEAR(target->GetTransform().GetTranslate().y, 1.0, 1e-9);
    EXPECT_NEAR(spot->GetTransform().GetTranslate().x, 1.0, 1e-9);

    QorWorldNode* bulb = Node("Bulb");
    EXPECT_EQ(QorImportScene::GetLight(bulb)->GetType(), 2);
    EXPECT_DOUBLE_EQ(bulb->GetChild(0)->GetTransform().GetTranslate().y, -1.0);

    QorWorldNode* camera = Node("Cam");
    ASSERT_NE(camera, nullptr);
    EXPECT_DOUBLE_EQ(QorImportScene::GetCamera(camera)->GetRoll(), 15.0);
    EXPECT_NEAR(camera->GetTransform().GetTranslate().z, 1.0, 1e-9);
}

// Scan counts what import with the flag off neither builds, counts nor reports.
TEST_F(QorImport3DSTest, FlagsAgainstTheMode) {
    const std::string bytes = File({C(0x4000, C::String("L"), {C(0x4600, C::Floats({0, 0, 0}))}),
                                    Mesh("M", {Triangle(), Faces({0, 1, 2, 0})}), Material("X", {})});
    const int32_t nodes = World()->GetNodeCount(true);
    QorImport3DS scan(World(), &global.GetScriptManager());
    scan.settings.mode = QorImportSettings::kModeScan;
    scan.importLights = 0;
    scan.importMeshes = 0;
    scan.createMaterials = 0;
    ASSERT_TRUE(Import(scan, bytes));
    EXPECT_EQ(scan.settings.lights, 1);
    EXPECT_EQ(scan.settings.meshObjects, 1);
    EXPECT_EQ(scan.settings.materials, 1);
    EXPECT_EQ(World()->GetNodeCount(true), nodes);

    QorImport3DS off(World(), &global.GetScriptManager());
    off.importLights = 0;
    off.importMeshes = 0;
    off.createMaterials = 0;
    // With nothing left to import the run fails as for a file without geometry.
    QorString error;
    EXPECT_FALSE(Import(off, bytes, &error));
    EXPECT_EQ(error.ToStdString(), QorImportSettings::kNoGeometry);
    EXPECT_EQ(off.settings.lights + off.settings.meshObjects + off.settings.materials, 0);
    EXPECT_EQ(Node("L"), nullptr);
    EXPECT_EQ(Node("M"), nullptr);
    EXPECT_EQ(FindMaterial("X"), -1);
}

TEST_F(QorImport3DSTest, KeyframerPivotMovesTheObject) {
    const std::string bytes = File(
        {Mesh("Box", {Triangle(), Faces({0, 1, 2, 0})})},
        {C(0xB002, {}, {C(0xB010, C::String("Box") + C::Words({0, 0, 0xFFFF})), C(0xB013, C::Floats({10, 0, 0}))}),
         C(0xB002, {}, {C(0xB010, C::String("Nobody") + C::Words({0, 0, 0})), C(0xB013, C::Floats({99, 99, 99}))})});
    QorImport3DS reader(World(), nullptr);
    ASSERT_TRUE(Import(reader, bytes));
    QorWorldNode* node = Node("Box");
    ASSERT_NE(node, nullptr);
    EXPECT_NEAR(node->GetTransform().GetPivot().x, 1.0, 1e-9);
    // Vertex 1 (0, 0, 0) moved by -(1, 0, 0).
    EXPECT_NEAR(Surface(node)->GetVertices()[1].position.x, -1.0, 1e-9);
}

TEST_F(QorImport3DSTest, ReadingCases) {
    // Not a 3DS file: its text, the messages and the bus still come.
    QorImport3DS reader(World(), nullptr);
    QorString error;
    EXPECT_FALSE(Import(reader, C(0x1234).Bytes(), &error));
    EXPECT_EQ(error.ToStdString(), "File is not a 3DS file.");
    EXPECT_EQ(Messages(reader).back(), "Completed parsing.");
    EXPECT_EQ(recorder.IdsFrom(QorImport3DS::kSenderName).size(), 2u);

    QorImport3DS missing(World(), nullptr);
    EXPECT_FALSE(missing.Read(QorString(Case("no-such.3ds").c_str()), &error));
    EXPECT_EQ(error.ToStdString(), "Failed to open the input file.");
    EXPECT_EQ(missing.settings.GetMessageCount(), 0);

    // The main chunk's own length is not trusted; names lose bytes outside 0x20 to 0x7F.
    C main(0x4D4D, {}, {C(0x3D3D, {}, {Mesh("B\xe9o\rx", {Triangle(), Faces({0, 1, 2, 0})})})});
    main.lengthOverride = 6;
    QorImport3DS shortMain(World(), nullptr);
    ASSERT_TRUE(Import(shortMain, main.Bytes()));
    EXPECT_NE(Node("Box"), nullptr);
}

TEST_F(QorImport3DSTest, HostileFixtures) {
    const struct {
        const char* file;
        int32_t meshes;
        int32_t triangles;
    } rows[] = {
        {"3ds-face-index-past-vertices.3ds", 1, 1},
        // The vertex flags' count word says four, its chunk holds five: the reading goes on at
        // the chunk's end and finds the faces.
        {"3ds-flags-count-short-of-length.3ds", 1, 2},
        // 60000 vertices announced, four held: the count is held to the chunk.
        {"3ds-vertex-count-beyond-chunk.3ds", 1, 2},
        // No face at all: nothing to import.
        {"3ds-smoothing-before-faces.3ds", 1, 0},
        {"3ds-mesh-without-faces.3ds", 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        global.Reset();
        const int32_t nodes = World()->GetNodeCount(true);
        QorImport3DS reader(World(), nullptr);
        reader.createMainGroup = 0;
        QorString error;
        EXPECT_EQ(reader.Read(QorString(Case(row.file).c_str()), &error), row.triangles > 0);
        EXPECT_EQ(reader.settings.meshObjects, row.meshes);
        QorWorldNode* node = Node("M");
        if (row.triangles == 0) {
            EXPECT_EQ(error.ToStdString(), QorImportSettings::kNoGeometry);
            EXPECT_EQ(node, nullptr);
            EXPECT_EQ(World()->GetNodeCount(true), nodes);
            continue;
        }
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Surface(node)->GetTriangleCount(), row.triangles);
        if (row.triangles == 2) {
            EXPECT_EQ(Surface(node)->GetVertexCount(), 4);
        }
    }
}

// A chunk that says it goes on past the end of the file was cut short, whether its parent's length
// holds it or not: the file is refused with a line saying where it ends, and nothing is built.
TEST_F(QorImport3DSTest, ChunkRunningPastTheEndOfTheFileRefusesIt) {
    const struct {
        const char* file;
        const char* line;
    } rows[] = {
        {"3ds-nested-length-past-parent.3ds",
         "The file ends at byte 96, inside the chunk 0x4100 that begins at byte 20 and should end at byte 2147483667."},
        {"3ds-huge-main-length.3ds",
         "The file ends at byte 86, inside the chunk 0x4D4D that begins at byte 0 and should end at byte 4294967295."},
        {"3ds-truncated-in-vertex-list.3ds",
         "The file ends at byte 46, inside the chunk 0x4110 that begins at byte 26 and should end at byte 12034."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        global.Reset();
        const int32_t nodes = World()->GetNodeCount(true);
        QorImport3DS reader(World(), nullptr);
        QorString error;
        EXPECT_FALSE(reader.Read(QorString(Case(row.file).c_str()), &error));
        EXPECT_EQ(error.ToStdString(), QorImport3DS::kDamaged);
        EXPECT_FALSE(reader.settings.noGeometry);
        const int32_t count = reader.settings.GetMessageCount();
        ASSERT_GE(count, 2);
        EXPECT_EQ(reader.settings.GetMessage(count - 2).ToStdString(), row.line);
        EXPECT_EQ(reader.settings.GetMessage(count - 1).ToStdString(), "Completed parsing.");
        EXPECT_EQ(World()->GetNodeCount(true), nodes);
    }
}

// Every chunk, known or not, ends where its header says: a known chunk with fewer or more bytes
// than its fields take never makes the reader take data for chunks.
TEST_F(QorImport3DSTest, ReadingGoesOnAtEveryChunksDeclaredEnd) {
    C longer = C(0x4110, C::Word(3) + C::Floats({10, 20, 30, 0, 0, 0, 10, 0, 0}) + std::string(7, '\x41'));
    C shorter = C(0x4165, std::string());
    QorImport3DS reader(World(), nullptr);
    reader.createMainGroup = 0;
    ASSERT_TRUE(Import(reader, File({Mesh("Box", {longer, shorter, Faces({0, 1, 2, 0})})})));
    ASSERT_NE(Node("Box"), nullptr);
    EXPECT_EQ(Surface(Node("Box"))->GetTriangleCount(), 1);
    EXPECT_EQ(Surface(Node("Box"))->GetVertexCount(), 3);
}

// What the keyframer decides of one node: its pivot and world matrix, the vertices of the Object
// it holds with each surface's bounding volume, and how often its stack was evaluated.
struct NodeState {
    std::string name;
    std::vector<double> values;
    int64_t evaluations = 0;
};

class QorImport3DSKeyframerTest : public QorImport3DSTest {
protected:
    // The scene's nodes in the order they were made.
    std::vector<NodeState> Describe() const {
        std::vector<NodeState> states;
        for (QorWorldNode* node : World()->GetNodes(2, true)) {
            NodeState state;
            state.name = node->GetName().ToStdString();
            const QorVector pivot = node->GetTransform().GetPivot();
            state.values = {pivot.x, pivot.y, pivot.z, pivot.w};
            for (const auto& row : node->GetWorldMatrix().m)
                state.values.insert(state.values.end(), std::begin(row), std::end(row));
            for (int s = 0; Surface(node, s) != nullptr; ++s) {
                const QorSurfacePolygonal* mesh = Surface(node, s);
                for (const QorPolyVertex& vertex : mesh->GetVertices())
                    state.values.insert(state.values.end(), {vertex.position.x, vertex.position.y, vertex.position.z});
                if (const QorBoundingVolume* volume = mesh->GetBoundingVolume())
                    for (const QorVector& corner : {volume->GetMinimum(), volume->GetMaximum()})
                        state.values.insert(state.values.end(), {corner.x, corner.y, corner.z});
            }
            state.evaluations = node->GetStack().GetEvaluationCount();
            states.push_back(state);
        }
        return states;
    }
    // The fixture imported into a fresh scene, reading it the plain way or the quick one.
    std::vector<NodeState> ImportCase(const std::string& file, bool plain, bool& result, std::string& error) {
        global.Reset();
        QorImport3DS reader(World(), &global.GetScriptManager());
        reader.SetPlainReadingForTests(plain);
        QorString text;
        result = reader.Read(QorString(Case(file).c_str()), &text);
        error = text.ToStdString();
        return Describe();
    }
};

// Every 3DS fixture imports the same through the name index and the gathered pivots as through a
// walk of the node list for each name and each pivot applied as it is read: the same nodes, the
// same transforms, the same Objects (up to rounding, the pivots being summed first). Only the
// evaluations the gathering saves differ: one per pivot record past a node's first.
TEST_F(QorImport3DSKeyframerTest, TheNameIndexAndGatheredPivotsImportWhatThePlainReadingDoes) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(Case("")))
        if (entry.path().extension() == ".3ds")
            files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        bool plainResult = false;
        bool quickResult = false;
        std::string plainError;
        std::string quickError;
        const std::vector<NodeState> plain = ImportCase(file, true, plainResult, plainError);
        const std::vector<NodeState> quick = ImportCase(file, false, quickResult, quickError);
        EXPECT_EQ(quickResult, plainResult);
        EXPECT_EQ(quickError, plainError);
        ASSERT_EQ(quick.size(), plain.size());
        for (size_t n = 0; n < plain.size(); ++n) {
            SCOPED_TRACE(plain[n].name);
            EXPECT_EQ(quick[n].name, plain[n].name);
            ASSERT_EQ(quick[n].values.size(), plain[n].values.size());
            for (size_t v = 0; v < plain[n].values.size(); ++v)
                EXPECT_NEAR(quick[n].values[v], plain[n].values[v], 1e-9 * (1.0 + std::fabs(plain[n].values[v])))
                    << "value " << v;
            EXPECT_LE(quick[n].evaluations, plain[n].evaluations);
        }
    }
}

// Three pivot records on one object, in two node chunks with a track between them: the pivot is
// the last record's point and the Object is moved once by the sum of all three, its volume set
// again and its stack evaluated once for them.
TEST_F(QorImport3DSKeyframerTest, SeveralPivotsOnOneObjectMoveItOnceByTheirSum) {
    bool result = false;
    std::string error;
    const std::vector<NodeState> plain = ImportCase("3ds-several-pivots-on-one-object.3ds", true, result, error);
    ASSERT_TRUE(result) << error;
    const std::vector<NodeState> quick = ImportCase("3ds-several-pivots-on-one-object.3ds", false, result, error);
    ASSERT_TRUE(result) << error;
    QorWorldNode* box = Node("Box");
    ASSERT_NE(box, nullptr);
    // Scale 0.1 and y, z exchanged: the last record (0.1, 0.2, 33.3).
    const QorVector pivot = box->GetTransform().GetPivot();
    EXPECT_NEAR(pivot.x, 0.01, 1e-7);
    EXPECT_NEAR(pivot.y, 3.33, 1e-6);
    EXPECT_NEAR(pivot.z, 0.02, 1e-7);
    // Vertex (10, 20, 30) is (1, 3, 2), (0.5, 2.5, 1.5) in the frame of its axes' origin (5, 5, 5),
    // then moved by -(1.04, 3.22, 2.09), the records' sum (10.4, 20.9, 32.2) brought in the same way.
    const QorPolyVertex& first = Surface(box)->GetVertices()[0];
    EXPECT_NEAR(first.position.x, 0.5 - 1.04, 1e-6);
    EXPECT_NEAR(first.position.y, 2.5 - 3.22, 1e-6);
    EXPECT_NEAR(first.position.z, 1.5 - 2.09, 1e-6);
    // The volume is the moved box's: vertex 1 (0, 0, 0) gives its minimum.
    const QorBoundingVolume* volume = Surface(box)->GetBoundingVolume();
    ASSERT_NE(volume, nullptr);
    EXPECT_NEAR(volume->GetMinimum().x, -0.5 - 1.04, 1e-6);
    EXPECT_NEAR(volume->GetMaximum().y, 2.5 - 3.22, 1e-6);
    const auto state = [](const std::vector<NodeState>& states, const std::string& name) {
        return *std::find_if(states.begin(), states.end(), [&](const NodeState& s) { return s.name == name; });
    };
    // Two evaluations fewer than the records one by one take; a light has no Object to evaluate.
    EXPECT_EQ(state(quick, "Box").evaluations, state(plain, "Box").evaluations - 2);
    EXPECT_EQ(state(quick, "Lamp").evaluations, state(plain, "Lamp").evaluations);
    EXPECT_NEAR(Node("Lamp")->GetTransform().GetPivot().x, 0.2, 1e-7);
}

// A name ends with its chunk: one that holds no zero byte does not run on into the chunks after it.
TEST_F(QorImport3DSTest, ANameEndsWithItsChunk) {
    const std::string bytes =
        File({C(0xAFFF, {}, {C(0xA000, "Red"), C(0xA020, {}, {C(0x0011, "\x10\x20\x30")})}),
              Mesh("Box", {Triangle(), Faces({0, 1, 2, 0}, {C(0x4130, C::String("Red") + C::Words({1, 0}))})})});
    QorImport3DS reader(World(), &global.GetScriptManager());
    ASSERT_TRUE(Import(reader, bytes));
    EXPECT_NE(FindMaterial("Red"), -1);
    EXPECT_EQ(FindMaterial("Red "), -1);
}

} // namespace
