// Extreme values through every reader and through the words that set sizes and transforms. Each row
// ends one of three ways: refused with the scene kept; taken, then saved and opened again whole; or
// taken, and its save refused (naming what holds the value) with the scene kept and no file
// written. After every row, each scene file in the folder is one the program opens.

#include "commands/CommandsTestSupport.h"
#include "commands/QorImportCommands.h"
#include "commands/QorImportDialogModel.h"
#include "commands/QorSceneFileIO.h"
#include "interchange/Chunk3DS.h"
#include "support/TestFiles.h"
#include "support/XBinaryTokens.h"
#include "support/XCompressed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace extreme_values_test {

using commands_test::CommandsFixture;
using commands_test::Outcome;
using C = interchange_test::Chunk3DS;

// Two triangles whose corners are as given: a row's extreme values.
std::string ObjQuad(const std::string& a, const std::string& b) {
    return "v " + a + " " + a + " " + a + "\nv " + b + " " + a + " " + a + "\nv " + b + " " + b + " " + a + "\nv " + a +
           " " + b + " " + b + "\nf 1 2 3\nf 1 3 4\n";
}

std::string AsciiStl(const std::string& far) {
    return "solid a\nfacet normal 0 0 1\nouter loop\nvertex " + far + " " + far + " 0\nvertex -" + far + " " + far +
           " 0\nvertex -" + far + " -" + far + " 0\nendloop\nendfacet\nendsolid a\n";
}

std::string BinaryStl(float far) {
    const float floats[12] = {0, 0, 1, far, far, 0, -far, far, 0, -far, -far, 0};
    std::string out(80, '\0');
    out += C::Dword(1);
    for (float f : floats)
        out += C::Float(f);
    return out + C::Word(0);
}

// A text .x frame of the given matrix around a quad of the given corner value.
std::string TextX(const std::string& matrix, const std::string& corner) {
    return "xof 0302txt 0032\nFrame F {\n FrameTransformMatrix {\n " + matrix + ";;\n }\n Mesh Box {\n 4;\n " + corner +
           ";0;0;,\n 1;" + corner + ";0;,\n 1;1;0;,\n 0;1;" + corner + ";;\n 2;\n 3;0,1,2;,\n 3;0,2,3;;\n }\n}\n";
}

std::string BinaryXBody(float scale, float corner) {
    XBinaryTokens b;
    b.Name("Frame").Name("F").Open();
    b.Name("FrameTransformMatrix").Open().Floats({scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1}).Close();
    b.Name("Mesh").Name("Box").Open().Integers({4}).Floats({corner, 0, 0, 0, corner, 0, 1, 1, 0, 0, 0, corner});
    b.Integers({2, 3, 0, 1, 2, 3, 0, 2, 3}).Close().Close();
    return b.bytes;
}

// A 3D Studio box of two triangles, its corners and its local axes as given.
std::string ThreeDS(float corner, float axis) {
    std::string vertices = C::Word(4);
    for (float v : {corner, 0.0f, 0.0f, 0.0f, corner, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, corner})
        vertices += C::Float(v);
    const std::string faces = C::Word(2) + C::Words({0, 1, 2, 0, 0, 2, 3, 0});
    std::string axes;
    for (float v : {axis, 0.0f, 0.0f, 0.0f, axis, 0.0f, 0.0f, 0.0f, axis, 0.0f, 0.0f, 0.0f})
        axes += C::Float(v);
    const C mesh(0x4100, {}, {C(0x4110, vertices), C(0x4120, faces), C(0x4160, axes)});
    return C(0x4D4D, {}, {C(0x0002, C::Dword(3)), C(0x3D3D, {}, {C(0x4000, C::String("Box"), {mesh})})}).Bytes();
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The ASE cube of the interchange cases with every "10.0000" of the given records replaced.
std::string AseCube(const std::string& record, const std::string& number) {
    std::string bytes = ReadWhole((std::filesystem::path(vantor_test::BuildPath("cases")).parent_path().parent_path() /
                                   "interchange/cases/ase-cube-corner-normals.ase")
                                      .string());
    for (size_t at = bytes.find(record); at != std::string::npos; at = bytes.find(record, at + 1)) {
        const size_t end = bytes.find('\n', at);
        for (size_t field = bytes.find("10.0000", at); field != std::string::npos && field < end;
             field = bytes.find("10.0000", field))
            bytes.replace(field, 7, number);
    }
    return bytes;
}

struct Row {
    // Named after the values; the model file (when there is one) takes the name.
    std::string name;
    std::string bytes;
    // The lines, "%f" standing for the model file.
    std::vector<std::string> lines;
};

class QorExtremeValuesTest : public CommandsFixture {
protected:
    // Every scene file in the folder is one that opening takes whole (checked without opening it).
    ::testing::AssertionResult EveryFileOpens() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".yvf")
                continue;
            std::vector<uint8_t> chunk;
            const auto result = QorSceneFileIO::ReadChunk(QorString(entry.path().string().c_str()), chunk);
            if (result != QorSceneFileIO::OpenResult::kOk ||
                !QorGlobal::CanLoad(QorLoadBuffer(chunk.data(), static_cast<int32_t>(chunk.size())), 0))
                return ::testing::AssertionFailure() << entry.path() << " is refused";
        }
        return ::testing::AssertionSuccess();
    }

    static std::string WithFile(std::string line, const std::string& path) {
        const size_t at = line.find("%f");
        return at == std::string::npos ? line : line.replace(at, 2, "\"" + path + "\"");
    }

    // Runs the row on a scene holding a cube of our own, then saves it. Answers whether the save
    // was refused.
    bool Check(const Row& row) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(Run("new").done);
        EXPECT_TRUE(Run("create polycube \"Keep\"").done);
        const std::string model = Path(row.name);
        if (!row.bytes.empty())
            std::ofstream(model, std::ios::binary) << row.bytes;
        for (const std::string& line : row.lines) {
            const Outcome outcome = Run(WithFile(line, model));
            // A refused line keeps what the scene held.
            if (!outcome.done) {
                EXPECT_NE(global.GetWorld()->FindNodeByName("Keep", false), nullptr) << line << ": " << outcome.text;
            }
        }
        const std::string scene = Path(row.name + ".yvf");
        global.GetEditingState()->SetScenePath(QorString(scene.c_str()));
        const std::vector<uint8_t> before = Scene();
        const Outcome saved = Run("save");
        if (saved.done) {
            EXPECT_TRUE(std::filesystem::exists(scene));
            EXPECT_TRUE(Run("new").done);
            const Outcome opened = Run("open -file \"" + scene + "\"");
            EXPECT_TRUE(opened.done) << opened.text;
            EXPECT_EQ(Scene(), before);
        } else {
            EXPECT_FALSE(std::filesystem::exists(scene));
            EXPECT_NE(saved.text.find("holds a value that is not finite"), std::string::npos) << saved.text;
            EXPECT_EQ(Scene(), before);
        }
        EXPECT_TRUE(EveryFileOpens());
        return !saved.done;
    }
};

TEST_F(QorExtremeValuesTest, ModelFilesAreRefusedOrSavedWhole) {
    const std::string m300 = "1e300,0,0,0, 0,1e300,0,0, 0,0,1e300,0, 0,0,0,1";
    const std::string unit = "1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1";
    const std::vector<Row> rows = {
        {"obj-corners-at-1e308.obj", ObjQuad("1e308", "-1e308"), {"importobj -file %f"}},
        {"obj-corners-at-1e308-flipped.obj", ObjQuad("1e308", "-1e308"), {"importobj -flipyz -file %f"}},
        {"obj-corners-at-1e300-autocentred.obj", ObjQuad("1e300", "-1e300"), {"importobj -autocenter -file %f"}},
        {"obj-scaled-past-the-range.obj", ObjQuad("1e10", "-1e10"), {"importobj -scale 1e300 -file %f"}},
        {"obj-corners-at-1e150.obj", ObjQuad("1e150", "-1e150"), {"importobj -file %f"}},
        {"raw-corners-at-1e308.obj", ObjQuad("1e308", "-1e308"), {"importraw -file %f"}},
        {"raw-corners-at-1e200.obj", ObjQuad("1e200", "-1e200"), {"importraw -file %f"}},
        {"stl-ascii-at-1e308.stl", AsciiStl("1e308"), {"importstl -file %f"}},
        {"stl-ascii-at-1e38.stl", AsciiStl("1e38"), {"importstl -file %f"}},
        {"stl-binary-at-3e38.stl", BinaryStl(3e38f), {"importstl -file %f"}},
        {"stl-binary-at-1e20.stl", BinaryStl(1e20f), {"importstl -file %f"}},
        {"x-corners-at-1e308.x", TextX(unit, "1e308"), {"importx -file %f"}},
        {"x-matrix-of-1e300.x", TextX(m300, "1"), {"importx -file %f"}},
        {"x-matrix-and-corners-whose-product-overflows.x", TextX(m300, "1e10"), {"importx -file %f"}},
        {"x-binary-floats-at-3e38.x", "xof 0303bin 0032" + BinaryXBody(3e38f, 3e38f), {"importx -file %f"}},
        {"x-compressed-binary-floats-at-3e38.x",
         "xof 0303bzip0032" + XCompressed(BinaryXBody(3e38f, 3e38f), 1),
         {"importx -file %f"}},
        {"x-compressed-text-matrix-of-1e300.x",
         "xof 0303tzip0032" + XCompressed(TextX(m300, "1e10").substr(16), 1),
         {"importx -file %f"}},
        {"3ds-corners-at-3e38.3ds", ThreeDS(3e38f, 1.0f), {"import3ds -file %f"}},
        {"3ds-axes-of-3e38.3ds", ThreeDS(1.0f, 3e38f), {"import3ds -file %f"}},
        {"3ds-axes-of-1e-38.3ds", ThreeDS(3e38f, 1e-38f), {"import3ds -file %f"}},
        {"ase-vertices-at-3e38.ase",
         AseCube("*MESH_VERTEX ", "3" + std::string(38, '0') + ".0"),
         {"importase -file %f"}},
        {"ase-matrix-of-3e38.ase", AseCube("*TM_ROW", "3" + std::string(38, '0') + ".0"), {"importase -file %f"}},
    };
    for (const Row& row : rows)
        Check(row);
}

TEST_F(QorExtremeValuesTest, WordsThatSetSizesAndTransforms) {
    const std::vector<Row> rows = {
        {"width", "", {"trsetvalue width 1e308"}},
        {"width-then-collapse", "", {"trsetvalue width 1e308", "trcollapse"}},
        {"every-side-then-collapse",
         "",
         {"trsetvalue width 1e308", "trsetvalue height 1e308", "trsetvalue depth 1e308", "trcollapse"}},
        {"width-of-1e200-then-collapse", "", {"trsetvalue width 1e200", "trcollapse"}},
        {"moved-far-twice", "", {"move <1e308, 1e308, 1e308>", "move <1e308, 1e308, 1e308>"}},
        {"scaled-far", "", {"scale <1e308, 1e308, 1e308>"}},
        {"scaled-far-then-collapse", "", {"scale <1e308, 1e308, 1e308>", "trcollapse"}},
        {"rotated-far", "", {"rotate <1e308, 1e308, 1e308>"}},
    };
    for (const Row& row : rows)
        Check(row);
}

// The import dialogs run the same trial: a file whose values overflow gets the dialog's failure
// line, and the scene (with "Reset Scene" too) stays as it was.
TEST_F(QorExtremeValuesTest, TheImportDialogsRefuseWhatTheWordsRefuse) {
    const struct {
        int32_t word;
        const char* name;
        std::string bytes;
        const char* line;
    } rows[] = {
        {QorImportCommands::kImportObj, "dialog-obj-at-1e308.obj", ObjQuad("1e308", "-1e308"), "Import failed!"},
        {QorImportCommands::kImportRaw, "dialog-raw-at-1e308.obj", ObjQuad("1e308", "-1e308"), "Import failed!"},
        {QorImportCommands::kImportStl, "dialog-stl-at-1e308.stl", AsciiStl("1e308"), "Import failed!"},
        {QorImportCommands::kImportX, "dialog-x-matrix-of-1e300.x",
         TextX("1e300,0,0,0, 0,1e300,0,0, 0,0,1e300,0, 0,0,0,1", "1"), "Import failed."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = Path(row.name);
        std::ofstream(path, std::ios::binary) << row.bytes;
        for (int32_t choice : {QorImportDialogModel::kResetScene, QorImportDialogModel::kMergeWithScene}) {
            ASSERT_TRUE(Run("new").done);
            ASSERT_TRUE(Run("create polycube \"Keep\"").done);
            const std::vector<uint8_t> scene = Scene();
            QorImportDialogModel model(global, row.word);
            model.SetSceneChoice(choice);
            model.Load(QorString(path.c_str()));
            model.TakeMessages();
            model.Import();
            bool said = false;
            for (const QorString& line : model.TakeMessages())
                said = said || line.ToStdString() == row.line;
            EXPECT_TRUE(said);
            EXPECT_EQ(Scene(), scene);
        }
    }
}

// The case of the report, word by word: the save is refused, names the cube and leaves it open;
// undoing the collapse and a sound width mend it, and the scene then saves and opens again.
TEST_F(QorExtremeValuesTest, ACollapsedHugeCubeIsRefusedByTheSaveAndMendedByUndo) {
    ASSERT_TRUE(Run("create polycube \"Keep\"").done);
    ASSERT_TRUE(Run("trsetvalue width 1e308").done);
    ASSERT_TRUE(Run("trcollapse").done);
    const std::string path = Path("keep.yvf");
    const Outcome refused = Run("saveas -file \"" + path + "\"");
    EXPECT_FALSE(refused.done);
    EXPECT_EQ(refused.text,
              "The file could not be saved: the node \"Keep\" holds a value that is not finite (its geometry).");
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_NE(global.GetWorld()->FindNodeByName("Keep", false), nullptr);

    ASSERT_TRUE(Run("undo").done);
    ASSERT_TRUE(Run("trsetvalue width 2").done);
    // The refused Save As left the scene unnamed, so the mended scene is saved under the name again.
    EXPECT_EQ(Run("save").text, "The file has not been saved yet.");
    const Outcome saved = Run("saveas -file \"" + path + "\"");
    ASSERT_TRUE(saved.done) << saved.text;
    ASSERT_TRUE(Run("new").done);
    const Outcome opened = Run("open -file \"" + path + "\"");
    EXPECT_TRUE(opened.done) << opened.text;
    EXPECT_NE(global.GetWorld()->FindNodeByName("Keep", false), nullptr);
}

} // namespace extreme_values_test
