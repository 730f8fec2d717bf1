#include "interchange/import/QorImportX.h"

#include "InterchangeTestSupport.h"
#include "interchange/import/QorXFile.h"
#include "scene/QorNodeXForm.h"
#include "support/XBinaryTokens.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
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

// The body in the compressed layout: its size, then one block ("CK" and raw deflate data).
std::string Compress(const std::string& body) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string packed(compressBound(static_cast<uLong>(body.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    Binary out;
    out.Dword(static_cast<uint32_t>(body.size()));
    out.Word(static_cast<uint16_t>(body.size()));
    out.Word(static_cast<uint16_t>(packed.size() + 2));
    return out.bytes + "CK" + packed;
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
        {"compressed text", "xof 0303tzip0032" + Compress(kTextBody)},
        {"compressed binary", "xof 0303bzip0032" + Compress(BinaryBody())},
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
        // Counts far beyond the numbers present are bounded by them: no allocation follows them,
        // and the vertex list takes the faces' numbers, so no triangle is left to import.
        {"counts beyond the record",
         "xof 0302txt 0032 Mesh Big { 4000000000; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,9,2;; "
         "MeshNormals { 99999; 0;0;1;; } MeshVertexColors { 7; 5; 1;1;1;1;; } }",
         false},
        // A corner past the vertices: that face is dropped, the other kept.
        {"corner past the vertices",
         "xof 0302txt 0032 Frame Corner { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,9,2;; "
         "MeshVertexColors { 1; 5; 1;1;1;1;; } VertexDuplicationIndices { 3; 3; 0, 7, -1; } } }",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QorImportX reader(World(), &global.GetScriptManager());
        reader.createMainGroup = 0;
        const std::string path = WriteText("model.x", row.bytes);
        EXPECT_EQ(reader.Import(QorString(path.c_str())), row.ok);
        if (std::string(row.name) == "counts beyond the record") {
            EXPECT_EQ(Messages(reader).back(), QorImportSettings::kNoGeometry);
            // Eighteen numbers follow the count: at most six vertices.
            EXPECT_LE(reader.settings.vertices, 6);
            EXPECT_EQ(Node("Big"), nullptr);
            EXPECT_EQ(Node(QorImportX::kMeshNodeName), nullptr);
        } else if (!row.ok) {
            EXPECT_EQ(Messages(reader).back().rfind(std::string("Parsing failed. ") + path, 0), 0u);
        }
    }
    // Forty frames each naming the one before twice would be 2^40 reads: the reads stop at a
    // bound of the file's own size.
    std::string chain = "xof 0302txt 0032 Frame F0 { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }";
    for (int i = 1; i <= 40; ++i)
        chain +=
            " Frame F" + std::to_string(i) + " { {F" + std::to_string(i - 1) + "} {F" + std::to_string(i - 1) + "} }";
    QorImportX doubling(World(), &global.GetScriptManager());
    EXPECT_TRUE(Import(doubling, chain));
    EXPECT_LT(doubling.settings.meshObjects, 10000);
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
        {"compressed text", "xof 0303tzip0032" + Compress(text("nan").substr(16)), 3},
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

// Damaged copies of the text, binary and compressed model: no crash, no hang, indices inside.
TEST_F(ImportFixture, SeededFuzzOfXReader) {
    InstallMaterials(true);
    std::mt19937 random(9041);
    const std::string seeds[] = {std::string("xof 0302txt 0032") + kTextBody, "xof 0303bin 0032" + BinaryBody(),
                                 "xof 0303bzip0032" + Compress(BinaryBody())};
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
