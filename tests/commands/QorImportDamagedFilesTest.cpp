// Damaged model files, one table per format, each file read three ways: the import dialog with
// "Reset Scene", the dialog with "Merge with Scene" and the import word. Every way gives the row's
// verdict; a refusal leaves the scene and its undo history as they were and names what is wrong,
// and whatever is imported holds only finite vertices.

#include "commands/CommandsTestSupport.h"
#include "commands/QorImportCommands.h"
#include "commands/QorImportDialogModel.h"
#include "commands/QorImportTrial.h"
#include "core/QorHistoryManager.h"
#include "interchange/Chunk3DS.h"
#include "interchange/import/QorImport3DS.h"
#include "interchange/import/QorImportSettings.h"
#include "interchange/import/QorImportX.h"
#include "interchange/import/QorXFile.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/TestFiles.h"
#include "support/XAttackFiles.h"
#include "support/XCompressed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using commands_test::Outcome;
using C = interchange_test::Chunk3DS;

// Spoilt values come as NaN and as both infinities, since a range check can catch one and let
// another through: a comparison of NaN with < or > is false.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A cube's corners and its twelve triangles.
const float kCorners[8][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}};
const int kTriangles[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                               {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};

// The floats of the good 3D Studio model, so that a row can spoil one of them.
struct Model3DS {
    // Three floats for each of the 8 corners, 24 in all, so vertices[i * 3 + k] is coordinate k of
    // vertex i. Bytes() writes the count 8 as a literal, so a row may change values but must keep
    // the sizes.
    std::vector<float> vertices;
    std::vector<float> mapping;
    // Three unit axes, then an origin of zeros at indices 9 to 11.
    std::vector<float> axes{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::vector<float> light{5, 5, 5};
    std::vector<float> camera{10, 10, 10, 0, 0, 0, 0, 50};
    std::vector<float> pivot{1, 1, 1};
    // A material with its diffuse colour, only when a row asks for one.
    std::vector<float> material;

    // Mapping is taken from x and y halved, so the corner (2, 2, 0) gets (1, 1) and the whole cube
    // stays within 0 to 1.
    Model3DS() {
        for (const auto& corner : kCorners) {
            vertices.insert(vertices.end(), std::begin(corner), std::end(corner));
            mapping.insert(mapping.end(), {corner[0] / 2, corner[1] / 2});
        }
    }

    static std::string Floats(const std::vector<float>& values) {
        std::string out;
        for (float v : values)
            out += C::Float(v);
        return out;
    }

    // Builds the file from the inside out, because a chunk's bytes include those of its children.
    // The order matters to the rows that cut the file: the keyframer comes last and ends with the
    // pivot, so a missing last byte falls in chunk 0xB013.
    std::string Bytes() const {
        std::string faces = C::Word(12);
        for (const auto& t : kTriangles)
            faces +=
                C::Words({static_cast<uint16_t>(t[0]), static_cast<uint16_t>(t[1]), static_cast<uint16_t>(t[2]), 0});
        const C mesh(0x4100, {},
                     {C(0x4110, C::Word(8) + Floats(vertices)), C(0x4120, faces),
                      C(0x4140, C::Word(8) + Floats(mapping)), C(0x4160, Floats(axes))});
        std::vector<C> editor = {C(0x4000, C::String("Box"), {mesh}),
                                 C(0x4000, C::String("Omni"), {C(0x4600, Floats(light))}),
                                 C(0x4000, C::String("Cam"), {C(0x4700, Floats(camera))})};
        if (!material.empty())
            editor.insert(editor.begin(),
                          C(0xAFFF, {}, {C(0xA000, C::String("Red")), C(0xA020, {}, {C(0x0010, Floats(material))})}));
        const C keyframer(
            0xB000, {},
            {C(0xB002, {}, {C(0xB010, C::String("Box") + C::Words({0, 0, 0xFFFF})), C(0xB013, Floats(pivot))})});
        return C(0x4D4D, {}, {C(0x0002, C::Dword(3)), C(0x3D3D, {}, editor), keyframer}).Bytes();
    }
};

// The cube as a binary STL file, a facet's normal and corners spoilt as a row asks.
std::string BinarySTL(const std::function<void(std::vector<float>&)>& spoil = {}) {
    // Twelve floats to a facet: normal at 0 to 2, corners at 3 to 11. Facet i, counted from 0,
    // starts at i * 12, so floats[3 * 12 + 4] is the y of the first corner of what the messages,
    // which count from 1, call facet 4.
    std::vector<float> floats;
    for (const auto& t : kTriangles) {
        floats.insert(floats.end(), {0, 0, 1});
        for (int k = 0; k < 3; ++k)
            floats.insert(floats.end(), std::begin(kCorners[t[k]]), std::end(kCorners[t[k]]));
    }
    // An empty function tests false, so a call without an argument gives the good cube. The change
    // is made before the floats are written, and must keep 144 of them for the loop below to read.
    if (spoil)
        spoil(floats);
    std::string out(80, '\0');
    // Overwrites the first 5 bytes and keeps the header at 80. The word is the one a text STL
    // opens with, so the reader has to tell the two kinds apart by something else.
    out.replace(0, 5, "solid");
    out += C::Dword(12);
    for (size_t f = 0; f < 12; ++f) {
        for (size_t k = 0; k < 12; ++k)
            out += C::Float(floats[f * 12 + k]);
        // The attribute word closes the facet at 50 bytes, so the whole file is 80 + 4 + 12 * 50 =
        // 684 bytes.
        out += C::Word(0);
    }
    return out;
}

// A text .x mesh of two triangles with the counts given as the file writes them.
std::string TextX(const std::string& vertexCount, const std::string& faceCount) {
    return "xof 0302txt 0032\nMesh Box {\n " + vertexCount + ";\n 0;0;0;,\n 1;0;0;,\n 1;1;0;,\n 0;1;0;;\n " +
           faceCount + ";\n 3;0,1,2;,\n 3;0,2,3;;\n}\n";
}

std::string Cut(const std::string& bytes, size_t eighths) {
    // Multiplies before dividing, so that the fraction is not lost: 684 bytes at 3 eighths is 2052
    // / 8 = 256.
    return bytes.substr(0, bytes.size() * eighths / 8);
}

std::string ReadWhole(const std::string& path) {
    // A file that cannot be opened gives an empty string and no error, so the caller has to test
    // for it.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One damaged or good file and its verdict. The line and wordText are read only for a refusal, so
// rows that import leave them empty.
struct Row {
    // Named after the fault; the file takes the name.
    std::string name;
    std::string bytes;
    bool imports;
    // A line the dialog shows on a refusal (its start), and the word's failure text.
    std::string line;
    std::string wordText;
};

class QorImportDamagedFilesTest : public CommandsFixture {
protected:
    // The scene every row starts from: a cube of our own with one undo step.
    void FreshScene() {
        // Starting over wipes what an earlier run imported. The cube named Keep then serves as the
        // marker: it is gone after a reset and still there after a merge.
        ASSERT_TRUE(Run("new").done);
        ASSERT_TRUE(Run("create polyCube Keep").done);
        ASSERT_GT(global.GetHistory().GetUndoCount(), 0);
    }

    // Every vertex position and normal of every Object in the scene is finite.
    ::testing::AssertionResult AllVerticesFinite() const {
        for (QorWorldNode* node : global.GetWorld()->GetNodes(0, true)) {
            // A node built by something other than an Object gives null here and is skipped by the
            // loop's condition. Success therefore also covers a scene with no Object, so callers
            // have to check the node count as well.
            auto* object = dynamic_cast<QorObject*>(node->GetStack().GetConstructorResource());
            for (int32_t s = 0; object != nullptr && s < object->GetSurfaceCount(); ++s) {
                auto* surface = dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(s));
                if (surface == nullptr)
                    continue;
                for (const QorPolyVertex& v : surface->GetVertices())
                    for (double c : {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z})
                        if (!std::isfinite(c))
                            return ::testing::AssertionFailure()
                                   << node->GetName().ToStdString() << " has a " << c << " vertex";
            }
        }
        return ::testing::AssertionSuccess();
    }

    static bool HasLine(const std::vector<QorString>& lines, const std::string& start) {
        // rfind from position 0 can match only at the very start, so it is a prefix test that does
        // not search the whole line. An empty start would match the first line of any list.
        for (const QorString& line : lines)
            if (line.ToStdString().rfind(start, 0) == 0)
                return true;
        return false;
    }

    // The row through the dialog in either scene choice and through the word.
    void Check(int32_t dialogWord, const char* word, const Row& row) {
        SCOPED_TRACE(row.name);
        const std::string path = Path(row.name);
        // Written once and shared by the three runs; the unnamed stream is closed, and its bytes
        // flushed, when the statement ends.
        std::ofstream(path, std::ios::binary) << row.bytes;
        for (int32_t choice : {QorImportDialogModel::kResetScene, QorImportDialogModel::kMergeWithScene}) {
            SCOPED_TRACE(choice == QorImportDialogModel::kResetScene ? "Reset Scene" : "Merge with Scene");
            FreshScene();
            const int32_t nodes = global.GetWorld()->GetNodeCount(true);
            const int32_t undos = global.GetHistory().GetUndoCount();
            const QorHistoryRecord* newest = global.GetHistory().GetUndoAt(undos - 1);
            // Counted after FreshScene, which runs a new of its own; only a further one can mean
            // that the import reset the scene.
            const int32_t news = NewLinesRun();
            const std::vector<uint8_t> scene = Scene();
            QorImportDialogModel model(global, dialogWord);
            model.SetSceneChoice(choice);
            model.Load(QorString(path.c_str()));
            // Drops the lines of the scan, so that the expected line has to come from Import
            // itself.
            model.TakeMessages();
            model.Import();
            const std::vector<QorString> lines = model.TakeMessages();
            const bool reset = NewLinesRun() > news;
            if (row.imports) {
                EXPECT_EQ(reset, choice == QorImportDialogModel::kResetScene);
                EXPECT_EQ(global.GetWorld()->FindNodeByName("Keep", false) != nullptr,
                          choice == QorImportDialogModel::kMergeWithScene);
                // After a reset the earlier count, which includes Keep, is no measure, so the
                // import has to leave more than 1 node; after a merge it has to add to what was
                // there.
                EXPECT_GT(global.GetWorld()->GetNodeCount(true), reset ? 1 : nodes);
                EXPECT_TRUE(AllVerticesFinite());
            } else {
                EXPECT_FALSE(reset);
                EXPECT_EQ(global.GetWorld()->GetNodeCount(true), nodes);
                EXPECT_EQ(global.GetHistory().GetUndoCount(), undos);
                EXPECT_EQ(global.GetHistory().GetUndoAt(undos - 1), newest);
                EXPECT_TRUE(Scene() == scene);
                EXPECT_TRUE(HasLine(lines, row.line)) << "no line beginning \"" << row.line << "\"";
            }
        }

        // The dialog's merge may have left imported nodes and undo steps, so the word gets a fresh
        // scene and fresh counts. It is given no scene choice: a success has to add to the scene,
        // as the merge does.
        FreshScene();
        const int32_t nodes = global.GetWorld()->GetNodeCount(true);
        const int32_t undos = global.GetHistory().GetUndoCount();
        const std::vector<uint8_t> scene = Scene();
        const Outcome outcome = Run(std::string(word) + " -file \"" + path + "\"");
        EXPECT_EQ(outcome.done, row.imports) << outcome.text;
        if (row.imports) {
            EXPECT_GT(global.GetWorld()->GetNodeCount(true), nodes);
            EXPECT_TRUE(AllVerticesFinite());
        } else {
            EXPECT_EQ(outcome.text, row.wordText);
            EXPECT_EQ(global.GetWorld()->GetNodeCount(true), nodes);
            EXPECT_EQ(global.GetHistory().GetUndoCount(), undos);
            EXPECT_TRUE(Scene() == scene);
        }
    }
};

TEST_F(QorImportDamagedFilesTest, ThreeDStudio) {
    const std::string damaged = QorImport3DS::kDamaged;
    const std::string parser = "Parser error: ";
    // Takes a good model, lets the row change it and serialises the result, so each file differs
    // from the good one only by what its row changes.
    auto spoilt = [](const std::function<void(Model3DS&)>& spoil) {
        Model3DS model;
        spoil(model);
        return model.Bytes();
    };
    auto finite = [](const std::string& element) { return element + " holds a number that is not finite."; };
    // Flat indices stand for elements: 5 * 3 + 1 = 16 is the y of vertex 5, 23 = 7 * 3 + 2 is the
    // z of vertex 7, and mapping[4] begins pair 2. The messages count these from 0, unlike the
    // facets of an STL file.
    std::vector<Row> rows = {
        {"3ds-good-cube.3ds", Model3DS().Bytes(), true, "", ""},
        {"3ds-vertex-nan.3ds", spoilt([](Model3DS& m) { m.vertices[5 * 3 + 1] = kNaN; }), false,
         finite("Vertex 5 of object \"Box\""), damaged},
        {"3ds-vertex-infinite.3ds", spoilt([](Model3DS& m) { m.vertices[0] = kInf; }), false,
         finite("Vertex 0 of object \"Box\""), damaged},
        {"3ds-vertex-minus-infinite.3ds", spoilt([](Model3DS& m) { m.vertices[23] = -kInf; }), false,
         finite("Vertex 7 of object \"Box\""), damaged},
        {"3ds-mapping-nan.3ds", spoilt([](Model3DS& m) { m.mapping[4] = kNaN; }), false,
         finite("Mapping coordinate 2 of object \"Box\""), damaged},
        // Finite numbers far out, or axes that make no matrix, still give finite vertices.
        {"3ds-local-axes-zero.3ds", spoilt([](Model3DS& m) { m.axes = std::vector<float>(12, 0.0f); }), true, "", ""},
        {"3ds-local-axes-huge.3ds",
         spoilt([](Model3DS& m) { m.axes = {3e38f, 0, 0, 0, 3e38f, 0, 0, 0, 3e38f, 3e38f, 3e38f, 3e38f}; }), true, "",
         ""},
        {"3ds-vertex-huge.3ds", spoilt([](Model3DS& m) {
             // Each value fits a float, whose limit is about 3.403e38, but the span between vertex
             // 0 and vertex 1 is 6.8e38 and does not. A size worked out in single precision would
             // overflow.
             m.vertices[0] = 3.4e38f;
             m.vertices[3] = -3.4e38f;
         }),
         true, "", ""},
        {"3ds-local-axes-infinite.3ds", spoilt([](Model3DS& m) { m.axes[10] = kInf; }), false,
         finite("The local axes of object \"Box\""), damaged},
        {"3ds-light-position-nan.3ds", spoilt([](Model3DS& m) { m.light[1] = kNaN; }), false,
         finite("The position of light \"Omni\""), damaged},
        {"3ds-camera-target-infinite.3ds", spoilt([](Model3DS& m) { m.camera[4] = -kInf; }), false,
         finite("The position, target or roll of camera \"Cam\""), damaged},
        {"3ds-pivot-nan.3ds", spoilt([](Model3DS& m) { m.pivot[2] = kNaN; }), false,
         finite("The pivot of object \"Box\""), damaged},
        {"3ds-material-colour-nan.3ds", spoilt([](Model3DS& m) {
             m.material = {1, kNaN, 0};
         }),
         false, finite("A colour or amount of material \"Red\""), damaged},
    };
    const std::string good = Model3DS().Bytes();
    // The outermost chunk spans the whole file, so a cut at any of these places ends inside some
    // chunk; the rows leave its id open and check only the byte.
    for (size_t eighths = 3; eighths <= 7; ++eighths) {
        const std::string bytes = Cut(good, eighths);
        rows.push_back({"3ds-cut-at-" + std::to_string(eighths) + "-eighths.3ds", bytes, false,
                        "The file ends at byte " + std::to_string(bytes.size()) + ", inside the chunk ", damaged});
    }
    rows.push_back({"3ds-cut-one-byte-short.3ds", good.substr(0, good.size() - 1), false,
                    "The file ends at byte " + std::to_string(good.size() - 1) + ", inside the chunk 0xB013 ",
                    damaged});
    for (const Row& row : rows)
        Check(QorImportCommands::kImport3ds, "import3ds", row);

    // The dialog's own line follows the reader's.
    Row last = rows[1];
    // Relies on the loop above: Check has already written the file of rows[1], the NaN vertex, so
    // it only has to be loaded again.
    QorImportDialogModel model(global, QorImportCommands::kImport3ds);
    const std::string path = Path(last.name);
    model.Load(QorString(path.c_str()));
    const std::vector<QorString> lines = model.TakeMessages();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().ToStdString(), parser + damaged);
}

TEST_F(QorImportDamagedFilesTest, BinarySTL) {
    const std::string failed = "Failed to parse STL File.";
    std::vector<Row> rows = {
        {"stl-binary-good-cube.stl", BinarySTL(), true, "", ""},
        {"stl-binary-vertex-nan.stl", BinarySTL([](std::vector<float>& f) { f[3 * 12 + 4] = kNaN; }), false,
         "Facet 4 of 12 holds a number that is not finite.", failed},
        {"stl-binary-vertex-infinite.stl", BinarySTL([](std::vector<float>& f) { f[11] = kInf; }), false,
         "Facet 1 of 12 holds a number that is not finite.", failed},
        {"stl-binary-normal-minus-infinite.stl", BinarySTL([](std::vector<float>& f) { f[11 * 12 + 2] = -kInf; }),
         false, "Facet 12 of 12 holds a number that is not finite.", failed},
    };
    const std::string good = BinarySTL();
    for (size_t eighths = 3; eighths <= 7; ++eighths) {
        const std::string bytes = Cut(good, eighths);
        rows.push_back({"stl-binary-cut-at-" + std::to_string(eighths) + "-eighths.stl", bytes, false,
                        "The file ends at byte " + std::to_string(bytes.size()) + ", ", failed});
    }
    // One byte less than 684 still leaves facet 12 begun, since it runs from byte 634 to byte 683,
    // counted from 0.
    rows.push_back({"stl-binary-cut-one-byte-short.stl", good.substr(0, good.size() - 1), false,
                    "The file ends at byte 683, inside facet 12 of the 12 it announces.", failed});
    for (const Row& row : rows)
        Check(QorImportCommands::kImportStl, "importstl", row);

    // A binary file cut short is named binary, not ASCII.
    QorImportDialogModel model(global, QorImportCommands::kImportStl);
    model.Load(QorString(Path("stl-binary-cut-one-byte-short.stl").c_str()));
    std::vector<std::string> lines;
    for (const QorString& line : model.TakeMessages())
        lines.push_back(line.ToStdString());
    EXPECT_EQ(lines, (std::vector<std::string>{"Parsing: " + Path("stl-binary-cut-one-byte-short.stl"),
                                               "The file ends at byte 683, inside facet 12 of the 12 it announces.",
                                               "Failed parsing Binary STL File.", "Loading failed!"}));
}

TEST_F(QorImportDamagedFilesTest, ASE) {
    const std::string failed = "Failed to parse 3DS Max ASE File.";
    const std::string cube =
        ReadWhole((std::filesystem::path(vantor_test::BuildPath("cases")).parent_path().parent_path() /
                   "interchange/cases/ase-cube-corner-normals.ase")
                      .string());
    ASSERT_FALSE(cube.empty());
    std::vector<Row> rows = {{"ase-good-cube.ase", cube, true, "", ""}};
    for (size_t eighths = 3; eighths <= 7; ++eighths)
        rows.push_back({"ase-cut-at-" + std::to_string(eighths) + "-eighths.ase", Cut(cube, eighths), false,
                        "The file ends in line ", failed});
    // The last byte that matters is the closing brace; the line end after it is no loss.
    const std::string closed = cube.substr(0, cube.find_last_not_of("\r\n") + 1);
    // The two rows that follow differ by this one character: without the brace the file is
    // refused, with it the file imports even though no line end comes after.
    ASSERT_EQ(closed.back(), '}');
    rows.push_back(
        {"ase-cut-one-byte-short.ase", closed.substr(0, closed.size() - 1), false, "The file ends in line ", failed});
    rows.push_back({"ase-without-final-line-end.ase", closed, true, "", ""});
    // A number with a point adds up in single precision: 39 digits or more before it can pass the
    // largest float. Those that do are refused; the largest that do not still import.
    const auto withNumber = [&cube](const std::string& line, const std::string& number) {
        std::string bytes = cube;
        // Replaces the first 10.0000 after the start of the named vertex line, which must
        // therefore hold one. A line that is not found gives an empty text, and the loop below
        // stops on it.
        const size_t at = bytes.find(line);
        const size_t field = bytes.find("10.0000", at);
        return at == std::string::npos ? std::string() : bytes.replace(field, 7, number);
    };
    // 1 followed by 39 zeros is 1e39, past the float limit of about 3.4e38; the row with 3 and 38
    // zeros, 3e38, stays below it.
    const std::string past = "1" + std::string(39, '0') + ".0";
    rows.push_back({"ase-vertex-number-past-float.ase", withNumber("*MESH_VERTEX     1\t", past), false,
                    "Line 11 holds a number that is not finite.", failed});
    rows.push_back({"ase-vertex-number-past-float-negative.ase",
                    withNumber("*MESH_VERTEX     6\t", "-" + std::string(45, '9') + "."), false,
                    "Line 16 holds a number that is not finite.", failed});
    rows.push_back({"ase-vertex-number-below-float-limit.ase",
                    withNumber("*MESH_VERTEX     1\t", "3" + std::string(38, '0') + ".0"), true, "", ""});
    // The same 1e39 written without a point is accepted, and the vertices still have to come out
    // finite.
    rows.push_back({"ase-vertex-integer-of-forty-digits.ase",
                    withNumber("*MESH_VERTEX     1\t", "1" + std::string(39, '0')), true, "", ""});
    for (const Row& row : rows) {
        ASSERT_FALSE(row.bytes.empty()) << row.name;
        Check(QorImportCommands::kImportAse, "importase", row);
    }
}

// A count that does not fit the numbers of its block refuses the file, with the block's line, in
// every mode; so does a file whose references would nest deeper than a scene or build more than its
// size allows, or a compressed one that would inflate past what its size allows.
TEST_F(QorImportDamagedFilesTest, DirectXCounts) {
    const std::string failed = QorImportCommands::kXFailed;
    auto path = [this](const std::string& name) { return Path(name); };
    const std::string misfit = ", line 2: Mesh \"Box\" does not fit its template: ";
    std::vector<Row> rows = {{"x-good-square.x", TextX("4", "2"), true, "", ""}};
    // Besides near misses such as 3 and 5, the counts try zero, a negative, a fraction, the
    // largest signed 32-bit integer, 2 to the 32nd, which becomes 0 when cut to 32 bits, and one
    // too large for 64 bits.
    for (const char* count : {"0", "-1", "3", "5", "1.5", "2147483647", "4294967296", "100000000000000000000"}) {
        const std::string vertices = std::string("x-vertex-count-") + count + ".x";
        const std::string faces = std::string("x-face-count-") + count + ".x";
        rows.push_back(
            {vertices, TextX(count, "2"), false, QorImportX::kParsingFailed + (" " + path(vertices)) + misfit, failed});
        rows.push_back(
            {faces, TextX("4", count), false, QorImportX::kParsingFailed + (" " + path(faces)) + misfit, failed});
    }
    const std::string refused = std::string(QorImportX::kRefused) + " ";
    // One level past the depth a scene allows, so the limit itself is what refuses the file.
    rows.push_back({"x-reference-chain-past-the-scene.x", x_attack::ReferenceChain(QorWorld::kMaxDepth + 1), false,
                    refused + path("x-reference-chain-past-the-scene.x") + ": its frames nest", failed});
    // The one row whose word reports lack of memory rather than the format's own failure text.
    rows.push_back({"x-doubling-references.x", x_attack::FanOut(39), false,
                    refused + path("x-doubling-references.x") + ": " + QorImportX::kNoMemoryCause,
                    QorImportTrial::kNoMemory});
    const std::string bomb = "xof 0303tzip0032" + XCompressed(x_attack::PackedNumbers(QorXFile::kInflatedFloor), 1);
    rows.push_back({"x-compressed-past-its-size.x", bomb, false,
                    QorImportX::kParsingFailed + (" " + path("x-compressed-past-its-size.x")) +
                        ": Compressed data that inflates to",
                    failed});
    for (const Row& row : rows)
        Check(QorImportCommands::kImportX, "importx", row);
}

} // namespace
