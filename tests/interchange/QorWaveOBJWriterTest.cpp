/*
 * Exports small scenes as Wave OBJ files into a temporary folder and checks the bytes written, the
 * return value and the messages raised. The fixture builds one node with two surfaces, whose
 * coordinates reach the odd cases of the number format; the text, failure and round trip tests
 * export that node. Message boxes go to scripted prompts, which keep them in a list the tests
 * compare. The round trip feeds the written file back through Import and compares triangle corners
 * by position, so it does not depend on vertex numbering.
 */
#include "interchange/import/QorImportWaveOBJ.h"

#include "InterchangeTestSupport.h"
#include "interchange/export/QorTextWriter.h"
#include "interchange/import/QorImportScene.h"
#include "platform/QorFile.h"
#include "platform/QorPrompts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using interchange_test::ImportFixture;

// Declaration order matters: prompts stands before scope_, so it exists when its address is handed
// over and outlives the scope at teardown. gtest builds a new fixture for each test, so messages
// do not carry over.
class QorWaveOBJWriterTest : public ImportFixture {
protected:
    QorWaveOBJWriterTest() : scope_(&prompts) {}

    // A node "My Box" with a surface "Top Cap" of four vertices and two triangles and a surface
    // "Side" of three vertices and one triangle.
    QorWorldNode* TwoSurfaceNode() {
        const QorImportScene scene(World(), nullptr);
        QorWorldNode* node = scene.CreateObjectNode(nullptr, "My Box");
        QorObject* object = scene.CreateObject(node);
        QorSurfacePolygonal* top = QorImportScene::AddSurface(node, object, "Top Cap", -1);
        // Room for four vertices, two triangles and two faces; the indices filled in below must
        // stay within these counts.
        top->AllocateMesh(4, 2, 2, 0, 0);
        // The last two points do not fit plain six digit decimals: 123456789 is written as
        // 1.23457e+08 and 1e-7 as 1e-07.
        const double points[4][3] = {{0, 0, 0}, {0.5, 0, 2}, {123456789, 0, 0}, {1e-7, -3.25, 1}};
        for (int i = 0; i < 4; ++i)
            top->GetVertices()[static_cast<size_t>(i)].Set(QorVector(points[i][0], points[i][1], points[i][2], 1),
                                                           QorVector(0, 1, 0, 0), 0.25f, 0.75f, 0.5f);
        top->GetTriangles()[0].Set(0, 1, 2);
        top->GetTriangles()[1].Set(0, 2, 3);
        // The last argument is the index of the face's triangle, so face and triangle tables must
        // list the same corners.
        top->GetFaces()[0].SetTriangle(0, 1, 2, 0);
        top->GetFaces()[1].SetTriangle(0, 2, 3, 1);
        QorSurfacePolygonal* side = QorImportScene::AddSurface(node, object, "Side", -1);
        side->AllocateMesh(3, 1, 1, 0, 0);
        for (int i = 0; i < 3; ++i)
            side->GetVertices()[static_cast<size_t>(i)].Set(QorVector(i, 1, 1, 1), QorVector(0, 0, -1, 0), 1.0f, 0.0f,
                                                            0.5f);
        side->GetTriangles()[0].Set(0, 1, 2);
        side->GetFaces()[0].SetTriangle(0, 1, 2, 0);
        scene.CompleteObjectNode(node, object, "test");
        // Drops the helper's own reference, after the last call that is passed the object; from
        // here on the surfaces are reached through the node.
        object->Release();
        return node;
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    QorScriptedPrompts prompts;

private:
    QorPromptsScope scope_;
    std::string folder_ = vantor_test::MakeTempDir("objw");
};

TEST_F(QorWaveOBJWriterTest, ExactText) {
    QorWorldNode* node = TwoSurfaceNode();
    const QorImportWaveOBJ writer(World(), nullptr);
    ASSERT_TRUE(writer.ExportObject(QorString(Path("box.obj").c_str()), node));
    const std::string text = interchange_test::ReadAll(Path("box.obj"));
    // Indices start at 1 and run on across groups, and each triangle's corners come out backwards.
    // Top Cap's 0, 1, 2 becomes 3 2 1; Side follows four vertices, so its 0, 1, 2 becomes 7 6 5.
    // The three indices of a corner are equal because each vertex writes one v, one vn and one vt.
    const std::string body = "o My_Box\n"
                             "g Top_Cap\n"
                             "v 0 0 0\nvn 0 1 0\nvt 0.25 0.75 0.5\n"
                             "v 0.5 0 2\nvn 0 1 0\nvt 0.25 0.75 0.5\n"
                             "v 1.23457e+08 0 0\nvn 0 1 0\nvt 0.25 0.75 0.5\n"
                             "v 1e-07 -3.25 1\nvn 0 1 0\nvt 0.25 0.75 0.5\n"
                             "f 3/3/3 2/2/2 1/1/1\n"
                             "f 4/4/4 3/3/3 1/1/1\n"
                             "g Side\n"
                             "v 0 1 1\nvn 0 0 -1\nvt 1 0 0.5\n"
                             "v 1 1 1\nvn 0 0 -1\nvt 1 0 0.5\n"
                             "v 2 1 1\nvn 0 0 -1\nvt 1 0 0.5\n"
                             "f 7/7/7 6/6/6 5/5/5\n"
                             "####\n# End\n####\n";
    // Must stop the test here: with a shorter text the unsigned subtraction below would wrap and
    // substr would throw.
    ASSERT_GE(text.size(), body.size());
    EXPECT_EQ(text.substr(text.size() - body.size()), body);
    // Header: "####", two comment lines, "####", an empty line.
    const std::string head = text.substr(0, text.size() - body.size());
    EXPECT_EQ(head.substr(0, 5), "####\n");
    EXPECT_EQ(head.substr(head.size() - 6), "####\n\n");
    EXPECT_EQ(std::count(head.begin(), head.end(), '\n'), 5);
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(QorWaveOBJWriterTest, NamesAndNumbers) {
    // Each space turns into its own underscore, so two in a row give two, while a tab is kept.
    EXPECT_EQ(QorImportWaveOBJ::MakeObjName("My Box  2\tx").ToStdString(), "My_Box__2\tx");
    // Six significant digits without trailing zeros. The exponent form starts at 1e6 and below
    // 1e-4, so 123456 and 0.0001 stay plain while 1234567 and 0.00001 do not; negative zero keeps
    // its sign.
    const struct {
        double value;
        const char* text;
    } rows[] = {{0.5, "0.5"},       {2.0, "2"},         {-0.0, "-0"},         {1234567.0, "1.23457e+06"},
                {0.0001, "0.0001"}, {0.00001, "1e-05"}, {123456.0, "123456"}, {1.0 / 3.0, "0.333333"}};
    for (const auto& row : rows)
        EXPECT_EQ(QorTextWriter::General(row.value), row.text) << row.value;
}

TEST_F(QorWaveOBJWriterTest, RefusalsWriteNoFile) {
    // Not an object node: its message box and no file.
    QorWorldNode* group = QorImportScene(World(), nullptr).CreateGroupNode("Group");
    const QorImportWaveOBJ writer(World(), nullptr);
    EXPECT_FALSE(writer.ExportObject(QorString(Path("g.obj").c_str()), group));
    // Compares the whole list, so a second message would fail too.
    EXPECT_EQ(prompts.MessageTexts(), (std::vector<std::string>{"The selected item is not an object!"}));
    // An object node whose stack gives no Object.
    QorWorldNode* empty = QorImportScene(World(), nullptr).CreateObjectNode(nullptr, "Empty");
    EXPECT_FALSE(writer.ExportObject(QorString(Path("e.obj").c_str()), empty));
    EXPECT_FALSE(std::filesystem::exists(Path("g.obj")));
    EXPECT_FALSE(std::filesystem::exists(Path("e.obj")));

    QorWorldNode* node = TwoSurfaceNode();
    EXPECT_FALSE(writer.ExportObject(QorString(Path("no/folder.obj").c_str()), node));
    // Earlier refusals are still in the list, hence only the last message is looked at.
    EXPECT_EQ(prompts.MessageTexts().back(), "Failed to open the output file!");
    // A write that fails part way leaves the old file.
    std::ofstream(Path("old.obj")) << "old";
    // The hook is static state shared by all file writes, so it is cleared right after the export,
    // before anything else writes.
    QorFileTestHooks::FailWritesAfter(10);
    EXPECT_FALSE(writer.ExportObject(QorString(Path("old.obj").c_str()), node));
    QorFileTestHooks::ClearWriteFailure();
    EXPECT_EQ(interchange_test::ReadAll(Path("old.obj")), "old");
}

// Read back with both flips clear: the same positions within six digits, the same triangles.
TEST_F(QorWaveOBJWriterTest, RoundTripThroughTheReader) {
    QorWorldNode* node = TwoSurfaceNode();
    const QorImportWaveOBJ writer(World(), nullptr);
    ASSERT_TRUE(writer.ExportObject(QorString(Path("rt.obj").c_str()), node));
    QorImportWaveOBJ reader(World(), nullptr);
    reader.weld = 0;
    ASSERT_TRUE(reader.Import(QorString(Path("rt.obj").c_str())));
    // The reader knows the node by the name in the file, with the underscore.
    QorWorldNode* back = Node("My_Box");
    ASSERT_NE(back, nullptr);
    for (int s = 0; s < 2; ++s) {
        QorSurfacePolygonal* original = Surface(node, s);
        QorSurfacePolygonal* read = Surface(back, s);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetTriangleCount(), original->GetTriangleCount());
        for (int t = 0; t < original->GetTriangleCount(); ++t) {
            // Corner k is compared with corner k, so the reader has to turn the backwards order of
            // the file round again.
            for (int k = 0; k < 3; ++k) {
                const QorVector& a = original
                                         ->GetVertices()[static_cast<size_t>(
                                             original->GetTriangles()[static_cast<size_t>(t)].vertices[k])]
                                         .position;
                const QorVector& b =
                    read->GetVertices()[static_cast<size_t>(read->GetTriangles()[static_cast<size_t>(t)].vertices[k])]
                        .position;
                // The tolerance grows with the coordinates: 123456789 reads back as 123457000, off
                // by 211, where about 1235 is allowed.
                for (double d : {a.x - b.x, a.y - b.y, a.z - b.z})
                    EXPECT_LE(std::abs(d), 1e-5 * std::max(1.0, std::abs(a.x) + std::abs(a.y) + std::abs(a.z)));
            }
        }
    }
}

} // namespace
