#include "interchange/import/QorImportX.h"

#include "InterchangeTestSupport.h"
#include "interchange/import/QorXFile.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorWorld.h"
#include "support/XAttackFiles.h"
#include "support/XBinaryTokens.h"
#include "support/XCompressed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using interchange_test::Case;
using interchange_test::ImportFixture;
using interchange_test::WriteText;

// A frame "Box" moved to (10, 20, 30) holding a quad mesh with normals and a referenced material.
const char* kTextBody =
    "template Vector {\n <3D82AB5E-62DA-11cf-AB39-0020AF71E433>\n FLOAT x;\n FLOAT y;\n"
    " FLOAT z;\n}\n"
    "// a comment\n"
    "Material Red {\n 1.0;0.0;0.0;1.0;;\n 20.0;\n 1.0;1.0;1.0;;\n 0.0;0.0;0.0;;\n}\n"
    "Frame Box {\n FrameTransformMatrix {\n  1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,30,1;;\n }\n"
    " Mesh BoxMesh {\n  4;\n  10;20;30;,\n  0;0;0;,\n  10;0;0;,\n  0;10;0;;\n  1;\n  4;0,1,2,3;;\n"
    "  MeshNormals {\n   4;\n   0;0;2;,\n   0;0;1;,\n   0;0;1;,\n   0;0;1;;\n   1;\n   4;0,1,2,3;;\n  }\n"
    "  MeshMaterialList {\n   1;\n   2;\n   0,0;;\n   {Red}\n  }\n }\n}\n";

// The binary tokens of the same model, without the template.
using Binary = XBinaryTokens;

std::string BinaryBody() {
    Binary b;
    b.Name("Material").Name("Red").Open().Floats({1, 0, 0, 1, 20, 1, 1, 1, 0, 0, 0}).Close();
    b.Name("Frame").Name("Box").Open();
    b.Name("FrameTransformMatrix").Open().Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}).Close();
    b.Name("Mesh").Name("BoxMesh").Open().Integers({4}).Floats({10, 20, 30, 0, 0, 0, 10, 0, 0, 0, 10, 0});
    b.Integers({1, 4, 0, 1, 2, 3});
    b.Name("MeshNormals").Open().Integers({4}).Floats({0, 0, 2, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    b.Integers({1, 4, 0, 1, 2, 3}).Close();
    b.Name("MeshMaterialList").Open().Integers({1, 2, 0, 0}).Open().Name("Red").Close().Close();
    b.Close().Close();
    return b.bytes;
}

class QorImportXTest : public ImportFixture {
protected:
    QorImportXTest() { InstallMaterials(true); }
    bool Import(QorImportX& reader, const std::string& bytes) {
        return reader.Import(QorString(WriteText("model.x", bytes).c_str()));
    }
    std::vector<std::string> Messages(const QorImportX& reader) const {
        std::vector<std::string> lines;
        for (int i = 0; i < reader.settings.GetMessageCount(); ++i)
            lines.push_back(reader.settings.GetMessage(i).ToStdString());
        return lines;
    }
};

// The same model read from each of its forms builds the same scene.
TEST_F(QorImportXTest, OneModelInEveryForm) {
    const std::pair<std::string, std::string> files[] = {
        {"text", std::string("xof 0302txt 0032") + kTextBody},
        {"binary", "xof 0303bin 0032" + BinaryBody()},
        {"compressed text", "xof 0303tzip0032" + XCompressed(kTextBody)},
        {"compressed binary", "xof 0303bzip0032" + XCompressed(BinaryBody())},
    };
    for (const auto& [form, bytes] : files) {
        SCOPED_TRACE(form);
        global.Reset();
        QorImportX reader(World(), &global.GetScriptManager());
        const int mark = global.GetScriptManager().GetHistoryCount();
        ASSERT_TRUE(Import(reader, bytes)) << Messages(reader).back();
        QorWorldNode* box = Node("Box");
        ASSERT_NE(box, nullptr);
        // A frame holding only a mesh is the mesh's object node.
        EXPECT_EQ(box->GetKind(), QorWorldNode::kKindObject);
        EXPECT_EQ(box->GetParent(), Node(QorImportX::kGroupName));
        EXPECT_NEAR(box->GetTransform().GetTranslate().x, 1.0, 1e-6);
        EXPECT_NEAR(box->GetTransform().GetTranslate().z, 3.0, 1e-6);
        QorSurfacePolygonal* surface = Surface(box);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(SurfaceName(box, 0), QorImportX::kSurfaceName);
        ASSERT_EQ(surface->GetVertexCount(), 4);
        // (10, 20, 30) at scale 0.1; the quad's fan reversed without the axis exchange.
        EXPECT_NEAR(surface->GetVertices()[0].position.y, 2.0, 1e-6);
        ASSERT_EQ(surface->GetTriangleCount(), 2);
        const QorPolyTriangle& t = surface->GetTriangles()[1];
        EXPECT_EQ((std::array<int32_t, 3>{t.vertices[0], t.vertices[1], t.vertices[2]}),
                  (std::array<int32_t, 3>{3, 2, 0}));
        // The file's normals, normalised.
        EXPECT_NEAR(surface->GetVertices()[0].normal.z, 1.0, 1e-9);
        // The referenced material is made as the mesh's material 0 and carried by the surface.
        const std::vector<std::string> lines = CommandsSince(mark);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "Materials.create \"BoxMesh_0\"");
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Materials.setvalue \"fSpecularPower\" 20.0000"), lines.end());
        const QorSurfaceInfo* record = box->GetSurfaceInfos().FindById(surface->GetSurfaceInfoId());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetMaterialId(), QorImportScene(World(), nullptr).FindMaterialId("BoxMesh_0"));
        EXPECT_EQ(reader.settings.meshObjects, 1);
        EXPECT_EQ(reader.settings.faces, 2);
        EXPECT_EQ(Messages(reader).back(), "Parsing completed.");
        EXPECT_EQ(recorder.IdsFrom(QorImportX::kSenderName),
                  (std::vector<int32_t>{QOR_MESSAGE_UI_WORLD_TREE_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE}));
        recorder.messages.clear();
    }
}

TEST_F(QorImportXTest, FramesMeshesAndFlip) {
    const std::string text = "xof 0302txt 0064\n"
                             "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n"
                             "Frame Outer {\n Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,1,2,3;;\n"
                             "  VertexDuplicationIndices { 4; 3; 0, 1, 2, 0; }\n }\n"
                             " Frame Inner { }\n}\n";
    QorImportX reader(World(), &global.GetScriptManager());
    reader.settings.flipYZ = 1;
    ASSERT_TRUE(Import(reader, text));
    QorWorldNode* outer = Node("Outer");
    ASSERT_NE(outer, nullptr);
    // A frame with a child frame stays a group beside its own "XMesh".
    EXPECT_EQ(outer->GetKind(), QorWorldNode::kKindGroup);
    ASSERT_EQ(outer->GetChildCount(), 2);
    EXPECT_EQ(outer->GetChild(0)->GetName().ToStdString(), "Inner");
    QorWorldNode* inside = outer->GetChild(1);
    EXPECT_EQ(inside->GetName().ToStdString(), QorImportX::kMeshNodeName);
    QorSurfacePolygonal* quad = Surface(inside);
    ASSERT_NE(quad, nullptr);
    const QorPolyTriangle& t = quad->GetTriangles()[1];
    EXPECT_EQ((std::array<int32_t, 3>{t.vertices[0], t.vertices[1], t.vertices[2]}), (std::array<int32_t, 3>{0, 2, 3}));
    // Vertices 0 and 3 name the same original: one ring.
    EXPECT_TRUE(quad->AreVerticesLinked(0, 3));
    EXPECT_FALSE(quad->AreVerticesLinked(0, 1));
    // The unnamed top-level mesh goes into "XMesh" under the main group; flipped y and z.
    QorWorldNode* top = Node(QorImportX::kGroupName)->GetChild(1);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetName().ToStdString(), QorImportX::kMeshNodeName);
    EXPECT_NEAR(Surface(top)->GetVertices()[2].position.z, 0.1, 1e-9);
    EXPECT_EQ(Messages(reader)[0], " * Mesh: Undefined");
}

TEST_F(QorImportXTest, AnalyseOnlyBuildsNothing) {
    QorImportX reader(World(), &global.GetScriptManager());
    reader.settings.mode = QorImportSettings::kModeScan;
    const int32_t resources = ResourceCount();
    ASSERT_TRUE(Import(reader, std::string("xof 0302txt 0032") + kTextBody));
    EXPECT_EQ(Node("Box"), nullptr);
    EXPECT_EQ(Node(QorImportX::kGroupName), nullptr);
    EXPECT_EQ(ResourceCount(), resources);
    EXPECT_EQ(reader.settings.vertices, 4);
    EXPECT_EQ(reader.settings.faces, 2);
    EXPECT_EQ(Messages(reader),
              (std::vector<std::string>{" * Mesh: BoxMesh", " * Material: BoxMesh_0", "Parsing completed."}));
    EXPECT_EQ(recorder.IdsFrom(QorImportX::kSenderName).size(), 2u);
}

// The main group comes only with a frame or a mesh: a file of neither leaves no node behind, and
// has nothing to import.
TEST_F(QorImportXTest, FileWithoutFrameOrMeshMakesNoGroup) {
    QorImportX reader(World(), &global.GetScriptManager());
    const int32_t nextId = World()->GetNextId();
    const int32_t children = Root()->GetChildCount();
    EXPECT_FALSE(Import(reader, "xof 0302txt 0032\nHeader { 1; 0; 1; }\n"));
    EXPECT_TRUE(reader.settings.noGeometry);
    EXPECT_EQ(Messages(reader).back(), QorImportSettings::kNoGeometry);
    EXPECT_EQ(World()->GetNextId(), nextId);
    EXPECT_EQ(Root()->GetChildCount(), children);
    EXPECT_EQ(Node(QorImportX::kGroupName), nullptr);

    ASSERT_TRUE(Import(reader, std::string("xof 0302txt 0032") + kTextBody));
    EXPECT_NE(Node(QorImportX::kGroupName), nullptr);
}

// Broken files: each fails with "Parsing failed." and the file and builds nothing, or imports what is
// sound.
TEST_F(QorImportXTest, HostileFiles) {
    struct Row {
        const char* name;
        std::string bytes;
        bool ok;
    };
    const Row rows[] = {
        {"not a .x file", "solid x", false},
        {"unknown format", "xof 0302zzz 0032 Mesh {}", false},
        {"unclosed object", "xof 0302txt 0032 Mesh { 1; 0;0;0;;", false},
        {"binary list longer than the file",
         "xof 0302bin 0032" + Binary().Name("Mesh").Open().Word(6).Dword(0x7FFFFFFF).bytes, false},
        {"compressed size beyond the bound", "xof 0302tzip0032" + Binary().Dword(0xFFFFFFFF).bytes, false},
        {"compressed block damaged", "xof 0302tzip0032" + Binary().Dword(10).Word(10).Word(6).bytes + "CKxxxx", false},
        {"frames nested too deep",
         "xof 0302txt 0032" +
             [] {
                 std::string s;
                 for (int i = 0; i < 100; ++i)
                     s += "Frame {";
                 return s + std::string(100, '}');
             }(),
         false},
        // Counts far beyond the numbers present refuse the file before anything is allocated.
        {"counts beyond the record",
         "xof 0302txt 0032 Mesh Big { 4000000000; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,9,2;; "
         "MeshNormals { 99999; 0;0;1;; } MeshVertexColors { 7; 5; 1;1;1;1;; } }",
         false},
        {"corner past the vertices",
         "xof 0302txt 0032 Frame Corner { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,9,2;; } }", false},
        // Colour and duplication indices outside the mesh are passed over.
        {"colour and duplicate past the vertices",
         "xof 0302txt 0032 Frame Corner { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; "
         "MeshVertexColors { 1; 5; 1;1;1;1;; } VertexDuplicationIndices { 3; 3; 0, 7, -1; } } }",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QorImportX reader(World(), &global.GetScriptManager());
        reader.createMainGroup = 0;
        const std::string path = WriteText("model.x", row.bytes);
        EXPECT_EQ(reader.Import(QorString(path.c_str())), row.ok);
        if (!row.ok) {
            EXPECT_EQ(Messages(reader).back().rfind(std::string("Parsing failed. ") + path, 0), 0u);
            EXPECT_EQ(Node("Big"), nullptr);
        }
    }
    QorSurfacePolygonal* corner = Surface(Node("Corner"));
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->GetTriangleCount(), 1);
    QorImportX missing(World(), nullptr);
    EXPECT_FALSE(missing.Import(QorString("/nonexistent/model.x")));
    EXPECT_EQ(Messages(missing), std::vector<std::string>{"Failed to open input file."});
}

// A number that is no finite value anywhere in the file refuses it with the file and the line, and
// builds nothing: read as a word, it would shift every number after it into the wrong field and
// leave a mesh of no faces.
TEST_F(QorImportXTest, NonFiniteNumbersRefuseTheFile) {
    // The second vertex's x on line 3 (text) or a float of the binary form.
    const auto text = [](const std::string& x) {
        return "xof 0302txt 0032\nFrame F {\n Mesh M { 3; 0;0;0;, " + x + ";0;0;, 0;1;0;; 1; 3;0,1,2;; }\n}\n";
    };
    const auto binary = [](bool doubles, double value) {
        Binary b;
        b.Name("Frame").Name("F").Open().Name("Mesh").Name("M").Open().Integers({3});
        if (doubles) {
            b.Word(7).Dword(9);
            for (double v : {0.0, 0.0, 0.0, value, 0.0, 0.0, 0.0, 1.0, 0.0}) {
                uint64_t raw = 0;
                std::memcpy(&raw, &v, sizeof(raw));
                b.Dword(static_cast<uint32_t>(raw)).Dword(static_cast<uint32_t>(raw >> 32));
            }
        } else {
            b.Floats({0, 0, 0, static_cast<float>(value), 0, 0, 0, 1, 0});
        }
        b.Integers({1, 3, 0, 1, 2}).Close().Close();
        return std::string(doubles ? "xof 0303bin 0064" : "xof 0303bin 0032") + b.bytes;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct Row {
        const char* name;
        std::string bytes;
        // The line given after the file; 0: none.
        size_t line;
    } rows[] = {
        {"nan", text("nan"), 3},
        {"NaN", text("NaN"), 3},
        {"-nan", text("-nan"), 3},
        {"inf", text("inf"), 3},
        {"-inf", text("-inf"), 3},
        {"+INF", text("+INF"), 3},
        {"Infinity", text("Infinity"), 3},
        {"1.#QNAN", text("1.#QNAN"), 3},
        {"-1.#IND", text("-1.#IND"), 3},
        {"on a later line", "xof 0302txt 0032\nMesh M {\n 3;\n 0;0;0;,\n\n 1;0;0;,\n 0;\"quoted\nline\";inf;;\n}\n", 8},
        {"compressed text", "xof 0303tzip0032" + XCompressed(text("nan").substr(16)), 3},
        {"binary float", binary(false, nan), 0},
        {"binary double", binary(true, -inf), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int32_t nextId = World()->GetNextId();
        const int32_t children = Root()->GetChildCount();
        const int32_t resources = ResourceCount();
        QorImportX reader(World(), &global.GetScriptManager());
        const std::string path = WriteText("model.x", row.bytes);
        EXPECT_FALSE(reader.Import(QorString(path.c_str())));
        const std::string where = row.line > 0 ? ", line " + std::to_string(row.line) : std::string();
        EXPECT_EQ(Messages(reader),
                  std::vector<std::string>{"Parsing failed. " + path + where + ": Not a finite number."});
        EXPECT_EQ(World()->GetNextId(), nextId);
        EXPECT_EQ(Root()->GetChildCount(), children);
        EXPECT_EQ(ResourceCount(), resources);
    }
    // Objects may carry those names: only a number's place is refused.
    QorImportX named(World(), &global.GetScriptManager());
    ASSERT_TRUE(
        Import(named, "xof 0302txt 0032\nFrame nan {\n Mesh inf { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n}\n"));
    ASSERT_NE(Node("nan"), nullptr);
    EXPECT_EQ(Surface(Node("nan"))->GetTriangleCount(), 1);
}

// A UTF-8 byte-order mark before the header is passed over: the file reads as without it.
TEST_F(QorImportXTest, ByteOrderMarkIsPassedOver) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::pair<std::string, std::string> files[] = {
        {"text", std::string("xof 0302txt 0032") + kTextBody},
        {"binary", "xof 0303bin 0032" + BinaryBody()},
    };
    for (const auto& [form, bytes] : files) {
        SCOPED_TRACE(form);
        global.Reset();
        QorImportX reader(World(), &global.GetScriptManager());
        ASSERT_TRUE(Import(reader, mark + bytes)) << Messages(reader).back();
        ASSERT_NE(Node("Box"), nullptr);
        EXPECT_EQ(Surface(Node("Box"))->GetTriangleCount(), 2);
        EXPECT_EQ(reader.settings.vertices, 4);
    }
    // Only at the start: a mark inside the body is no .x text.
    QorImportX inside(World(), &global.GetScriptManager());
    EXPECT_FALSE(Import(inside, std::string("xof 0302txt 0032") + mark + kTextBody));
}

// A cube of 8 vertices and 12 triangles in a frame, its counts, one corner and the end of its
// block as a row gives them; the mesh opens on line 3.
struct CubeText {
    std::string vertexCount = "8";
    std::string faceCount = "12";
    std::string firstCorner = "0";
    std::string separator = ";";
    std::string afterFaces;
    std::string records;

    std::string Text() const {
        static const char* corners[8] = {"0;0;0", "2;0;0", "2;2;0", "0;2;0", "0;0;2", "2;0;2", "2;2;2", "0;2;2"};
        static const char* faces[12] = {"0,2,1", "0,3,2", "4,5,6", "4,6,7", "0,1,5", "0,5,4",
                                        "1,2,6", "1,6,5", "2,3,7", "2,7,6", "3,0,4", "3,4,7"};
        std::string text = "xof 0302txt 0032\nFrame CubeFrame {\n Mesh Cube {\n  " + vertexCount + ";\n";
        for (int v = 0; v < 8; ++v)
            text += std::string("  ") + corners[v] + ";" + (v < 7 ? "," : ";") + "\n";
        text += "  " + faceCount + ";\n";
        for (int f = 0; f < 12; ++f) {
            std::string face = faces[f];
            if (f == 0)
                face = firstCorner + face.substr(1);
            text += "  3;" + face + ";" + (f < 11 ? "," : ";") + "\n";
        }
        text += afterFaces + records + " }\n}\n";
        // The separators as a row writes them.
        std::string out;
        for (char c : text)
            out += c == ';' ? separator : std::string(1, c);
        return out;
    }
};

std::string Cube(const std::function<void(CubeText&)>& change = {}) {
    CubeText cube;
    if (change)
        change(cube);
    return cube.Text();
}

// A block whose numbers do not fit its template's layout refuses the whole file, with the line the
// object opens on and what is wrong; nothing is built.
TEST_F(QorImportXTest, BlocksThatDoNotFitTheirTemplateAreRefused) {
    const std::string missing = "its counts call for more numbers than it holds.";
    const std::string leftOver = "it holds numbers past those its counts call for.";
    const std::string badCount = "a count is negative or not a whole number.";
    const std::string outside = "a face names a vertex outside the mesh.";
    const std::string cube = "Mesh \"Cube\" does not fit its template: ";
    const struct Row {
        const char* name;
        std::string bytes;
        size_t line;
        // The whole reason; empty: only that the cube does not fit.
        std::string reason;
    } rows[] = {
        {"vertex count one more", Cube([](CubeText& c) { c.vertexCount = "9"; }), 3, ""},
        {"vertex count one less", Cube([](CubeText& c) { c.vertexCount = "7"; }), 3, ""},
        {"face count one less", Cube([](CubeText& c) { c.faceCount = "11"; }), 3, cube + leftOver},
        {"face count one more", Cube([](CubeText& c) { c.faceCount = "13"; }), 3, cube + missing},
        {"fractional face count", Cube([](CubeText& c) { c.faceCount = "1.5"; }), 3, cube + badCount},
        {"fractional vertex count", Cube([](CubeText& c) { c.vertexCount = "8.5"; }), 3, cube + badCount},
        {"negative vertex count", Cube([](CubeText& c) { c.vertexCount = "-8"; }), 3, cube + badCount},
        {"face index past the vertices", Cube([](CubeText& c) { c.firstCorner = "8"; }), 3, cube + outside},
        {"negative face index", Cube([](CubeText& c) { c.firstCorner = "-1"; }), 3, cube + outside},
        {"fractional face index", Cube([](CubeText& c) { c.firstCorner = "0.5"; }), 3, cube + outside},
        {"number left after the faces", Cube([](CubeText& c) { c.afterFaces = "  7;\n"; }), 3, cube + leftOver},
        {"huge count before a good mesh",
         "xof 0302txt 0032\nMesh Stray { 100000000000000000000; 0;0;0;, 1;0;0;, 0;1;0;; 0;; }\n" + Cube().substr(17), 2,
         "Mesh \"Stray\" does not fit its template: " + missing},
        {"matrix of fifteen numbers",
         Cube([](CubeText& c) { c.records = "  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0; }\n"; }), 26,
         "FrameTransformMatrix (unnamed) does not fit its template: " + missing},
        {"material of twelve numbers", Cube([](CubeText& c) {
             c.records = "  MeshMaterialList { 1; 1; 0;;\n   Material Red { 1;0;0;1;; 9; 0;0;0;; 0;0;0;; 5; }\n  }\n";
         }),
         27, "Material \"Red\" does not fit its template: " + leftOver},
        {"normals short of their count", Cube([](CubeText& c) { c.records = "  MeshNormals { 2; 0;0;1;; 0; }\n"; }), 26,
         "MeshNormals (unnamed) does not fit its template: " + missing},
        {"numbers in a frame", "xof 0302txt 0032\nFrame F {\n 1;\n" + Cube().substr(17) + "}\n", 2,
         "Frame \"F\" does not fit its template: " + leftOver},
        {"compressed text", "xof 0303tzip0032" + XCompressed(Cube([](CubeText& c) { c.faceCount = "11"; }).substr(16)),
         3, cube + leftOver},
        {"binary",
         [] {
             Binary b;
             b.Name("Mesh").Name("Cube").Open().Integers({4}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
             b.Integers({1, 3, 0, 1, 2}).Close();
             return "xof 0303bin 0032" + b.bytes;
         }(),
         0, cube + missing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int32_t nextId = World()->GetNextId();
        const int32_t resources = ResourceCount();
        QorImportX reader(World(), &global.GetScriptManager());
        const std::string path = WriteText("model.x", row.bytes);
        EXPECT_FALSE(reader.Import(QorString(path.c_str())));
        const std::string where = row.line > 0 ? ", line " + std::to_string(row.line) : std::string();
        const std::string start = "Parsing failed. " + path + where + ": ";
        ASSERT_FALSE(Messages(reader).empty());
        const std::string line = Messages(reader).back();
        if (row.reason.empty())
            EXPECT_EQ(line.rfind(start + cube, 0), 0u) << line;
        else
            EXPECT_EQ(line, start + row.reason);
        EXPECT_EQ(World()->GetNextId(), nextId);
        EXPECT_EQ(ResourceCount(), resources);
    }
}

// What real writers put in their files, and what the reader leaves unused, still imports: the
// cube's twelve triangles every time.
TEST_F(QorImportXTest, TheFormsWritersUseStillImport) {
    const std::string material = "   Material Red { 1;0;0;1;; 9; 0;0;0;; 0;0;0;; }\n";
    const struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"separators doubled", Cube([](CubeText& c) { c.separator = ";;"; })},
        {"separators missing", Cube([](CubeText& c) { c.separator = " "; })},
        {"separators trailing", Cube([](CubeText& c) { c.afterFaces = "  ;,;\n"; })},
        {"floats where counts stand", Cube([](CubeText& c) {
             c.vertexCount = "8.0";
             c.faceCount = "1.2e1";
         })},
        {"faces of fewer than three corners", Cube([](CubeText& c) {
             c.faceCount = "15";
             c.afterFaces = "  2;0,1;, 1;0;, 0;;\n";
             c.separator = ";";
         })},
        {"one material index for the whole mesh",
         Cube([&](CubeText& c) { c.records = "  MeshMaterialList { 1; 1; 0;;\n" + material + "  }\n"; })},
        {"material index outside the slots", Cube([&](CubeText& c) {
             c.records = "  MeshMaterialList { 1; 12; 70,0,0,0,0,0,0,0,0,0,0,99;;\n" + material + "  }\n";
         })},
        {"normals of another count", Cube([](CubeText& c) { c.records = "  MeshNormals { 1; 0;0;1;; 0; }\n"; })},
        {"texture coordinates of another count",
         Cube([](CubeText& c) { c.records = "  MeshTextureCoords { 2; 0;0;, 1;1;; }\n"; })},
        {"duplication indices of another count",
         Cube([](CubeText& c) { c.records = "  VertexDuplicationIndices { 2; 8; 0, 0; }\n"; })},
        {"templates the importer does not use",
         "xof 0302txt 0032\nHeader { 1; 0; 1; }\nAnimationSet { Animation { {CubeFrame} AnimationKey { 0; 1; 0; "
         "4; 0,0,0,1;;; } } }\n" +
             Cube().substr(17) + "SkinWeights { \"bone\"; 2; 0, 1; 0.5; 0.5; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        global.Reset();
        QorImportX reader(World(), &global.GetScriptManager());
        ASSERT_TRUE(Import(reader, row.bytes)) << Messages(reader).back();
        QorSurfacePolygonal* surface = Surface(Node("CubeFrame"));
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->GetVertexCount(), 8);
        EXPECT_EQ(surface->GetTriangleCount(), 12);
        for (const QorPolyFace& face : surface->GetFaces())
            EXPECT_EQ(face.group, 0);
        EXPECT_EQ(Messages(reader).back(), "Parsing completed.");
    }
}

// Files made to attack the walk of references: each ends at once, refused with its cause or
// imported whole, what the parse holds stays a small multiple of the file, and a walk costs and
// builds what its plan counted.
TEST_F(QorImportXTest, AttacksThroughReferencesEndAtOnce) {
    const std::string deep = "its frames nest, through their references, deeper than";
    const std::string costly = QorImportX::kNoMemoryCause;
    const struct Row {
        const char* name;
        std::string bytes;
        bool imports;
        // After the file: the refusal's cause, or the parse's reason.
        std::string cause;
    } rows[] = {
        {"chain of 45,000 references", x_attack::ReferenceChain(45002), false, deep},
        {"chain one level past the scene", x_attack::ReferenceChain(QorWorld::kMaxDepth + 1), false, deep},
        {"doubling fan-out of 200 KB", x_attack::FanOut(39, 100000), false, costly},
        {"100,000 references to a missing name", x_attack::MissingReferences(100000), true, ""},
        // What is held does not grow with the flood (the benchmark and the 17 MB files of the
        // attack show the same at full size).
        {"2 MB of dots", x_attack::PunctuationFlood(2 << 20), false, "Data object expected."},
        {"2 MB of dots inside an object", x_attack::PunctuationInsideObject(2 << 20), true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        global.Reset();
        QorImportX reader(World(), &global.GetScriptManager());
        const std::string path = WriteText("attack.x", row.bytes);
        EXPECT_EQ(reader.Import(QorString(path.c_str())), row.imports);
        QorXFile parsed;
        const bool read = parsed.Parse(row.bytes);
        EXPECT_LE(parsed.GetHeldBytes(), 8 * row.bytes.size());
        if (row.imports) {
            EXPECT_EQ(Messages(reader).back(), "Parsing completed.");
            EXPECT_EQ(reader.GetWalkedCost(), reader.GetPlannedCost());
            EXPECT_EQ(reader.GetPlanCounts().faces, static_cast<uint64_t>(reader.settings.faces));
            EXPECT_EQ(reader.GetPlanCounts().vertices, static_cast<uint64_t>(reader.settings.vertices));
            EXPECT_EQ(reader.GetPlanCounts().surfaces, static_cast<uint64_t>(reader.settings.meshObjects));
            EXPECT_FALSE(reader.RefusedForMemory());
            continue;
        }
        const std::string line = Messages(reader).back();
        if (read)
            EXPECT_EQ(line.rfind(std::string(QorImportX::kRefused) + " " + path + ": " + row.cause, 0), 0u) << line;
        else
            EXPECT_EQ(line, std::string(QorImportX::kParsingFailed) + " " + path + ", line 2: " + row.cause);
        EXPECT_EQ(Node(QorImportX::kGroupName), nullptr);
    }
}

// A grid of quads in the text form as writers lay it out: six decimals, one vertex or face a line.
std::string TextGrid(int n) {
    const int side = n + 1;
    std::string text = "Frame Grid {\n Mesh GridMesh {\n  " + std::to_string(side * side) + ";\n";
    char line[96];
    for (int v = 0; v < side * side; ++v) {
        std::snprintf(line, sizeof(line), "  %f;%f;%f;%s\n", (v % side) * 0.37, 0.0, (v / side) * 0.41,
                      v + 1 < side * side ? "," : ";");
        text += line;
    }
    text += "  " + std::to_string(n * n) + ";\n";
    for (int cell = 0; cell < n * n; ++cell) {
        const int a = cell / n * side + cell % n;
        std::snprintf(line, sizeof(line), "  4;%d,%d,%d,%d;%s\n", a, a + 1, a + side + 1, a + side,
                      cell + 1 < n * n ? "," : ";");
        text += line;
    }
    return text + " }\n}\n";
}

// A compressed file inflates to no more than its size allows: a real mesh of many blocks imports
// as its text does, while a body packed past that bound (numbers repeated, which deflate packs to a
// six-hundredth) is refused from the size its header gives, before anything is inflated or read.
TEST_F(QorImportXTest, CompressedFilesInflateWithinTheirSize) {
    const std::string grid = TextGrid(50);
    const std::string packed = XCompressed(grid);
    ASSERT_GT(grid.size(), 3 * 32768u);
    QorImportX reader(World(), &global.GetScriptManager());
    ASSERT_TRUE(Import(reader, "xof 0303tzip0032" + packed)) << Messages(reader).back();
    QorSurfacePolygonal* surface = Surface(Node("Grid"));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetVertexCount(), 51 * 51);
    EXPECT_EQ(surface->GetTriangleCount(), 2 * 50 * 50);

    // Just past the floor.
    const std::string body = x_attack::PackedNumbers(QorXFile::kInflatedFloor + (1 << 20));
    const std::string bomb = "xof 0303tzip0032" + XCompressed(body, Z_BEST_SPEED);
    ASSERT_GT(body.size(), QorXFile::InflatedBound(bomb.size()));
    // The same blocks under a header that states less than they give.
    std::string understated = bomb;
    understated.replace(16, 4, std::string("\xe8\x03\0\0", 4));
    const struct Row {
        const char* name;
        std::string bytes;
        std::string reason;
    } rows[] = {
        {"bomb past the floor", bomb,
         "Compressed data that inflates to " + std::to_string(body.size()) + " bytes, past the " +
             std::to_string(QorXFile::kInflatedFloor) + " a compressed file of " + std::to_string(bomb.size()) +
             " bytes may hold."},
        {"size stated short of the blocks", understated, "Damaged compressed data."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QorImportX refused(World(), &global.GetScriptManager());
        const std::string path = WriteText("bomb.x", row.bytes);
        const int32_t nextId = World()->GetNextId();
        EXPECT_FALSE(refused.Import(QorString(path.c_str())));
        EXPECT_EQ(Messages(refused).back(), std::string(QorImportX::kParsingFailed) + " " + path + ": " + row.reason);
        EXPECT_EQ(World()->GetNextId(), nextId);
    }
}

// A binary grid of 100,000 triangles, declared where the importer passes it over, and `frames`
// frames each naming it.
std::string InstancedGrid(int frames) {
    constexpr uint32_t n = 224;
    constexpr uint32_t side = n + 1;
    Binary b;
    b.Name("Library").Open().Name("Mesh").Name("Grid").Open();
    b.Word(6).Dword(1).Dword(side * side);
    b.Word(7).Dword(3 * side * side);
    for (uint32_t v = 0; v < side * side; ++v)
        for (float c : {static_cast<float>(v % side), 0.0f, static_cast<float>(v / side)}) {
            uint32_t raw = 0;
            std::memcpy(&raw, &c, 4);
            b.Dword(raw);
        }
    const uint32_t faces = 2 * n * n;
    b.Word(6).Dword(1 + 4 * faces).Dword(faces);
    for (uint32_t cell = 0; cell < n * n; ++cell) {
        const uint32_t a = cell / n * side + cell % n;
        b.Dword(3).Dword(a).Dword(a + 1).Dword(a + side + 1);
        b.Dword(3).Dword(a).Dword(a + side + 1).Dword(a + side);
    }
    b.Close().Close();
    for (int i = 0; i < frames; ++i)
        b.Name("Frame").Name("F" + std::to_string(i)).Open().Open().Name("Grid").Close().Close();
    return "xof 0303bin 0032" + b.bytes;
}

// Honest instancing stays: a mesh referenced by many frames is built once for each, and the plan
// counts each copy: a mesh of 100,000 triangles referenced by 300 frames plans three times what
// 100 frames do, and is imported or refused by what the process can get.
TEST_F(QorImportXTest, InstancedMeshesBuildOncePerReference) {
    std::string shared = "xof 0302txt 0032\nLibrary { Mesh Shared { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }\n";
    for (int i = 0; i < 100; ++i)
        shared += "Frame F" + std::to_string(i) + " { { Shared } }\n";
    QorImportX reader(World(), &global.GetScriptManager());
    ASSERT_TRUE(Import(reader, shared));
    for (int i = 0; i < 100; ++i) {
        QorSurfacePolygonal* surface = Surface(Node(("F" + std::to_string(i)).c_str()));
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->GetTriangleCount(), 1);
    }

    for (const int frames : {100, 300}) {
        SCOPED_TRACE(frames);
        QorImportX scan(World(), nullptr);
        scan.settings.mode = QorImportSettings::kModeScan;
        const std::string bytes = InstancedGrid(frames);
        const bool imported = Import(scan, bytes);
        EXPECT_NE(imported, scan.RefusedForMemory());
        EXPECT_EQ(scan.GetPlanCounts().faces, uint64_t{100352} * frames);
        EXPECT_EQ(scan.GetPlanCounts().surfaces, static_cast<uint64_t>(frames));
        // The frames, the main group.
        EXPECT_EQ(scan.GetPlanCounts().nodes, static_cast<uint64_t>(frames) + 1);
        EXPECT_EQ(scan.settings.faces, imported ? 100352 * frames : 0);
        // Numbers read per byte of the file.
        EXPECT_GT(scan.GetPlannedCost(), 20 * frames / 100 * bytes.size());
    }
}

// Damaged copies of the text, binary and compressed model: no crash, no hang, indices inside.
TEST_F(ImportFixture, SeededFuzzOfXReader) {
    InstallMaterials(true);
    std::mt19937 random(9041);
    const std::string seeds[] = {std::string("xof 0302txt 0032") + kTextBody, "xof 0303bin 0032" + BinaryBody(),
                                 "xof 0303bzip0032" + XCompressed(BinaryBody())};
    const std::string path = vantor_test::MakeTempDir("fuzz") + "/fuzz.x";
    for (int round = 0; round < 300; ++round) {
        std::string bytes = seeds[round % 3];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                bytes.erase(at, random() % 16);
                break;
            default:
                bytes.insert(at, bytes.substr(at, random() % 64));
            }
        }
        std::ofstream(path, std::ios::binary) << bytes;
        QorImportX reader(World(), &global.GetScriptManager());
        reader.settings.flipYZ = static_cast<uint8_t>(random() & 1);
        reader.Import(QorString(path.c_str()));
        for (QorWorldNode* node : World()->GetNodes(2, true)) {
            const QorSurfacePolygonal* surface = Surface(node);
            if (surface == nullptr)
                continue;
            for (const QorPolyTriangle& t : surface->GetTriangles())
                for (int32_t v : t.vertices)
                    ASSERT_TRUE(v >= 0 && v < surface->GetVertexCount());
            for (const QorPolyFace& f : surface->GetFaces())
                ASSERT_TRUE(f.group >= 0 && f.group < QorPolyFace::kGroupCount);
        }
        if (round % 50 == 49)
            global.Reset();
    }
}

} // namespace
