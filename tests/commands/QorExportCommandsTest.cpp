/*
 * Runs the import and export commands as script lines and judges them by their answer text, the
 * files on disk and the nodes in the scene. Several tests first import a small two-triangle
 * square, which becomes the node "STL Object". The STL and OBJ exports work on a single selected
 * object, so the selection has to be set before them, while the ASE export takes the whole scene.
 * Expected sizes of binary files are worked out from the triangle count.
 */
#include "commands/CommandsTestSupport.h"
#include "commands/QorExportCommands.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSelectionManager.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using commands_test::CommandsFixture;

// Binary mode keeps line ends untranslated, so the length of the string is the file size in bytes.
// A file that cannot be opened reads as an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class QorExportCommandsTest : public CommandsFixture {
protected:
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before a command opens it by the returned path.
    std::string Model(const std::string& name, const std::string& text) {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    QorWorldNode* Node(const char* name) const { return global.GetWorld()->FindNodeByName(name, false); }
    // Looks up the stack's final result by id. The answer is null when that result is not a
    // QorObject, but the node itself must not be null. The caller does not own the object.
    QorObject* Result(QorWorldNode* node) const {
        return dynamic_cast<QorObject*>(global.GetResourceManager().Find(node->GetStack().GetFinalResultId(), false));
    }
    // A unit square in the z = 0 plane, split along the diagonal from (1,0) to (0,1). Its two
    // triangles are the 2 in the file sizes expected below.
    std::string Square() const {
        return "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
               "facet normal 0 0 1\nouter loop\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\n"
               "endsolid s\n";
    }
    // Replaces the whole selection. The node is used without a check, so the square must have been
    // imported first.
    void SelectStl() { global.GetSelection().SelectOnly(Node("STL Object")->GetId()); }
};

TEST_F(QorExportCommandsTest, FailureTexts) {
    ASSERT_TRUE(Run("importstl -file \"" + Model("sq.stl", Square()) + "\"").done);
    // Provides the second node that the rows with selectBoth need.
    ASSERT_TRUE(Run("create polyCube").done);
    const std::string out = Path("out.stl");
    struct Row {
        std::string line;
        std::string text;
        // False runs the line with nothing selected. Such a row also fixes the order of checks: an
        // STL export without a mode complains about the mode, not about the empty selection.
        bool selectBoth;
    };
    // The malformed inputs each break in their own way: text in place of a 3DS file, a number with
    // two points, and a mesh block that ends right after its brace. The -dialog row has no path
    // queued for the prompt, so the file name stays missing.
    const Row rows[] = {
        {"importstl", "Filename missing.", false},
        {"importstl -file \"" + Path("missing.stl") + "\"", "Failed to parse STL File.", false},
        {"importstl -ascii", "Unknown parameter.", false},
        {"import3ds -file \"" + Path("missing.3ds") + "\"", "Failed to open the input file.", false},
        {"import3ds -file \"" + Model("not.3ds", "solid") + "\"", "File is not a 3DS file.", false},
        {"importase -file \"" + Path("missing.ase") + "\"", "Failed to parse 3DS Max ASE File.", false},
        {"importase -file \"" + Model("bad.ase", "*GEOMOBJECT {\r\n  1.2.3\r\n}\r\n") + "\"",
         "Failed to parse 3DS Max ASE File.", false},
        {"importase -ascii", "Unknown parameter.", false},
        {"importx", "Filename missing.", false},
        {"importx -file \"" + Path("missing.x") + "\"", "X File Parser Failed", false},
        {"importx -file \"" + Model("bad.x", "xof 0302txt 0032\nMesh {") + "\"", "X File Parser Failed", false},
        {"exportstl -binary", "Filename missing.", false},
        {"exportstl -dialog -binary", "Filename missing.", false},
        {"exportstl -file \"" + out + "\"", "Either binary or ascii mode must be specified.", false},
        {"exportstl -file \"" + out + "\" -ascii", "A single object was expected.", true},
        {"exportstl -file \"" + out + "\" -wrong", "Unknown parameter.", false},
        {"exportase", "Filename missing.", false},
        {"exportase -file \"" + Path("no/such/dir/s.ase") + "\"", "Failed to write 3D Studio MAX ASE File.", false},
        {"exportase -ascii", "Unknown parameter.", false},
        {"exportobj", "Filename missing.", false},
        {"exportobj -file \"" + Path("o.obj") + "\"", "A single object was expected.", true},
        {"exportobj -file \"" + Path("o.obj") + "\" -binary", "Unknown parameter.", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // The imports above and the previous row may leave nodes selected, so each row sets up its
        // own selection.
        global.GetSelection().Clear();
        if (row.selectBoth) {
            global.GetSelection().Add(Node("STL Object")->GetId());
            global.GetSelection().Add(Node("Poly Cube 1")->GetId());
        }
        const commands_test::Outcome outcome = Run(row.line);
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.text, row.text);
    }
    // Not one of the refused exports may leave a file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(Path("o.obj")));

    // No selection at all; a selected id whose node is gone.
    global.GetSelection().Clear();
    EXPECT_EQ(Run("exportobj -file \"" + Path("o.obj") + "\"").text, "A single object was expected.");
    // One id is selected, so the count is right, but no node answers to it. This gives a different
    // text from an empty or double selection.
    global.GetSelection().Add(987654);
    EXPECT_EQ(Run("exportstl -file \"" + out + "\" -binary").text, "No single object has been selected.");
    // An object node without an Object result: the writer's failure, no file.
    global.GetSelection().SelectOnly(Node("Default Camera")->GetId());
    EXPECT_EQ(Run("exportobj -file \"" + Path("o.obj") + "\"").text, "Failed to write Wavefront OBJ Object File.");
    EXPECT_EQ(Run("exportstl -file \"" + out + "\" -ascii").text, "Failed to write  Stereolithography STL File.");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(Path("o.obj")));
}

TEST_F(QorExportCommandsTest, TestRunsParseOnly) {
    // The lines name a file that does not exist, give both STL modes at once and export with
    // nothing selected. They pass because a test run checks the syntax and carries nothing out.
    for (const char* line :
         {"exportstl -file \"x.stl\" -binary -ascii -dialog", "exportobj -dialog -file \"y\"",
          "importstl -dialog -file \"z.stl\"", "exportase -file \"w.ase\"", "importase -file \"v.ase\""})
        EXPECT_TRUE(Test(line).done) << line;
    EXPECT_FALSE(std::filesystem::exists("x.stl"));
}

// The whole scene goes out and comes back in, a tenth the size.
TEST_F(QorExportCommandsTest, ExportAseWritesTheScene) {
    ASSERT_TRUE(Run("importstl -file \"" + Model("sq.stl", Square()) + "\"").done);
    ASSERT_TRUE(Run("exportase -file \"" + Path("scene.ase") + "\"").done);
    // Answers done without any file name, unlike "exportstl -dialog", which reports a missing one
    // when the prompt yields no path.
    EXPECT_TRUE(Run("exportase -dialog").done);
    const std::string text = ReadText(Path("scene.ase"));
    // Searching backwards from position 0 can match only at the very start, so this requires the
    // header to be the first line.
    EXPECT_EQ(text.rfind("*3DSMAX_ASCIIEXPORT 200\n", 0), 0u);
    EXPECT_NE(text.find("*NODE_NAME \"STL Object\""), std::string::npos);
    ASSERT_TRUE(Run("importase -file \"" + Path("scene.ase") + "\"").done);
    EXPECT_NE(global.GetWorld()->FindNodeByName("ASE Import", false), nullptr);
}

TEST_F(QorExportCommandsTest, BothModesWriteBinary) {
    ASSERT_TRUE(Run("importstl -file \"" + Model("sq.stl", Square()) + "\"").done);
    SelectStl();
    ASSERT_TRUE(Run("exportstl -ascii -binary -file \"" + Path("both.stl") + "\"").done);
    // With both modes given, binary wins. A binary STL file has an 80-byte header, a 4-byte
    // triangle count and 50 bytes per triangle, so the two triangles make 184 bytes.
    EXPECT_EQ(ReadText(Path("both.stl")).size(), 84u + 2 * 50);
    ASSERT_TRUE(Run("exportstl -ascii -file \"" + Path("a.stl") + "\"").done);
    // The first line is 22 characters long, counting its line end.
    EXPECT_EQ(ReadText(Path("a.stl")).substr(0, 22), "solid VantorSTLExport\n");
}

TEST_F(QorExportCommandsTest, DialogAsksInTheModelsFolder) {
    ASSERT_TRUE(Run("importstl -file \"" + Model("sq.stl", Square()) + "\"").done);
    SelectStl();
    // Queued beforehand as the reply to the file prompt. The path chosen there takes precedence
    // over the one given with -file.
    prompts.QueuePath(Path("chosen.obj"));
    ASSERT_TRUE(Run("exportobj -dialog -file \"" + Path("ignored.obj") + "\"").done);
    EXPECT_TRUE(std::filesystem::exists(Path("chosen.obj")));
    EXPECT_FALSE(std::filesystem::exists(Path("ignored.obj")));
    ASSERT_EQ(prompts.FileRequests().size(), 1u);
    EXPECT_EQ(prompts.FileRequests()[0].defaultExtension, "obj");
    EXPECT_EQ(prompts.FileRequests()[0].filter, QorExportCommands::kObjFilter);
    // The prompt opens in the default models folder, not in the folder of the -file argument.
    EXPECT_EQ(prompts.FileRequests()[0].folder,
              global.GetEditingState()->GetDefaultFolder(QorStructGlobal::kFolderModels).ToStdString());
}

// A polygonal and a NURBS surface in one result: one solid with the triangles of both; OBJ keeps
// the polygonal one only.
TEST_F(QorExportCommandsTest, PolygonalAndNURBSInOneResult) {
    ASSERT_TRUE(Run("create nurbsPlane").done);
    // Creating the plane leaves it selected, so its node is found through the selection and its
    // generated name is not needed.
    QorObject* nurbsResult = Result(global.GetWorld()->FindNode(global.GetSelection().GetAt(0), false));
    ASSERT_NE(nurbsResult, nullptr);
    const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(nurbsResult->GetSurface(0));
    ASSERT_NE(nurbs, nullptr);
    // The subdivision of 4 by 4 has to match what the STL export uses for NURBS surfaces, since
    // the expected file size is computed from this mesh. The returned mesh belongs to the caller,
    // hence the unique_ptr.
    std::unique_ptr<QorSurfacePolygonal> expected(nurbs->ToPolygonal(4, 4));

    ASSERT_TRUE(Run("importstl -file \"" + Model("sq.stl", Square()) + "\"").done);
    SelectStl();
    QorObject* result = Result(Node("STL Object"));
    ASSERT_NE(result, nullptr);
    // A clone is added, so the plane's result and the imported object do not share one surface.
    result->AddSurface(nurbs->Clone());
    ASSERT_TRUE(Run("exportstl -binary -file \"" + Path("mixed.stl") + "\"").done);
    // Both surfaces go into a single triangle list under one header. If the plane gave 32
    // triangles, the file would have 84 + 50 * 34 = 1784 bytes.
    EXPECT_EQ(ReadText(Path("mixed.stl")).size(), 84u + 50u * (2 + expected->GetTriangleCount()));
    ASSERT_TRUE(Run("exportstl -binary -file \"" + Path("mixed2.stl") + "\"").done);
    // A second export must give the same bytes, so writing may neither change the object nor put
    // anything variable into the file.
    EXPECT_EQ(ReadText(Path("mixed.stl")), ReadText(Path("mixed2.stl")));

    ASSERT_TRUE(Run("exportobj -file \"" + Path("mixed.obj") + "\"").done);
    const std::string text = ReadText(Path("mixed.obj"));
    // The first and the last group line are the same one, so there is at most one group. The next
    // check proves that it exists and belongs to the polygonal surface.
    EXPECT_EQ(text.find("\ng "), text.rfind("\ng "));
    // Spaces in names are written as underscores, so "STL Object" becomes STL_Object.
    EXPECT_NE(text.find("\no STL_Object\ng STL_Surface\n"), std::string::npos);
}

} // namespace
