/*
 * Runs QorImportOBJ on small raw vertex and face files and checks what each run leaves behind: the
 * node and its surface, the reader's counters and messages, and the notifications sent. Each test
 * makes a reader on the fixture's world, sets any options on its public fields before Read, and
 * then finds the result in the scene by the reader's fixed node name. Because that name is the
 * same for every import, tests that import more than once reset the global state in between.
 * Failed reads and scans are checked the other way round, by node and resource counts that must
 * not move.
 */
#include "interchange/import/QorImportOBJ.h"

#include "InterchangeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using interchange_test::Case;
using interchange_test::ImportFixture;

class QorImportOBJTest : public ImportFixture {
protected:
    // A run of a fresh importer; the messages it kept are returned through the reader.
    bool Read(QorImportOBJ& reader, const std::string& path) { return reader.Read(QorString(path.c_str())); }
    // Copies the kept messages in order into plain strings, so a test can compare the whole list
    // or just its last line.
    std::vector<std::string> Messages(const QorImportOBJ& reader) const {
        std::vector<std::string> lines;
        for (int i = 0; i < reader.GetMessageCount(); ++i)
            lines.push_back(reader.GetMessage(i).ToStdString());
        return lines;
    }
    QorWorldNode* Imported() const { return Node(QorImportOBJ::kNodeName); }
    // Needs a successful import first, since neither the node nor its surface is checked here; the
    // corners come back zero-based and in stored order.
    std::vector<int32_t> Triangle(int index) const {
        const QorPolyTriangle& t = Surface(Imported())->GetTriangles()[static_cast<size_t>(index)];
        return {t.vertices[0], t.vertices[1], t.vertices[2]};
    }
};

TEST_F(QorImportOBJTest, OneTriangleBuildsOneNodeWithOneSurface) {
    QorImportOBJ reader(World());
    const std::string path = Case("raw-triangle.obj");
    ASSERT_TRUE(Read(reader, path));
    // The list is compared whole, so an extra message or a changed order fails; the path must
    // appear exactly as it was passed to Read.
    EXPECT_EQ(Messages(reader), (std::vector<std::string>{"Parsing: " + path, "Parsing completed."}));
    EXPECT_EQ(reader.vertices, 3);
    EXPECT_EQ(reader.faces, 1);

    QorWorldNode* node = Imported();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParent(), Root());
    EXPECT_EQ(node->GetKind(), QorWorldNode::kKindObject);
    EXPECT_EQ(node->GetRole(), QorWorldNode::kRoleLeaf);
    EXPECT_EQ(node->GetTypeCode(), 3);
    ASSERT_EQ(node->GetStack().GetCount(), 1);
    EXPECT_EQ(node->GetStack().GetConstructorClassId(), QorModifierCtrCollapsed::kClassId);
    auto* constructor = dynamic_cast<QorModifierCtrCollapsed*>(node->GetStack().GetEntry(0)->modifier);
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(constructor->GetCollapsedName(0).ToStdString(), path);
    // Filed before the stack was evaluated: the evaluation produced a result from it.
    EXPECT_GE(constructor->GetResourceId(), 1);
    EXPECT_NE(node->GetStack().GetConstructorResource(), nullptr);

    EXPECT_EQ(SurfaceName(node, 0), "OBJ Surface");
    QorSurfacePolygonal* surface = Surface(node);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetVertexCount(), 3);
    EXPECT_EQ(Triangle(0), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(surface->GetFaces()[0].vertices[2], 2);
    // No normal lines: computed from the triangle, (0, 0, 1) for this winding or its opposite.
    EXPECT_NEAR(std::abs(surface->GetVertices()[0].normal.z), 1.0, 1e-12);
    EXPECT_FLOAT_EQ(surface->GetVertices()[1].uvw[3].w, 0.5f);
    // Order counts here: the tree update must come before the view update, and each is sent once.
    EXPECT_EQ(recorder.IdsFrom(QorImportOBJ::kSenderName),
              (std::vector<int32_t>{QOR_MESSAGE_UI_WORLD_TREE_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE}));
}

// Files that give "Invalid data." build nothing and send nothing.
TEST_F(QorImportOBJTest, InvalidDataBuildsNothing) {
    const char* cases[] = {"raw-index-past-vertices.obj", "raw-index-beyond-32-bits.obj",
                           "raw-negative-index-wrapping-32-bits.obj"};
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        // Both counts are taken anew for each file, so the loop needs no reset between cases.
        const int32_t nodes = World()->GetNodeCount(true);
        const int32_t resources = ResourceCount();
        // Without this, a notification recorded during one case would also fail the cases after
        // it.
        recorder.messages.clear();
        QorImportOBJ reader(World());
        EXPECT_FALSE(Read(reader, Case(name)));
        EXPECT_EQ(Messages(reader).back(), "Invalid data.");
        EXPECT_EQ(World()->GetNodeCount(true), nodes);
        EXPECT_EQ(ResourceCount(), resources);
        EXPECT_TRUE(recorder.IdsFrom(QorImportOBJ::kSenderName).empty());
    }
    // A file that cannot be opened also makes Read return false, but its last message differs from
    // the one for bad data.
    QorImportOBJ reader(World());
    EXPECT_FALSE(Read(reader, Case("no-such-file.obj")));
    EXPECT_EQ(Messages(reader).back(), "Failed to open input file.");
}

// What ends the reading, and what of the file is then kept.
TEST_F(QorImportOBJTest, ReadingEndsAtWhatDoesNotParse) {
    struct Row {
        const char* file;
        int vertices;
        int triangles;
    };
    const Row rows[] = {
        {"raw-vn-ends-reading.obj", 3, 1},
        {"raw-slashed-corner-ends-reading.obj", 4, 1},
        {"raw-quad-keeps-first-three.obj", 4, 1},
        // The face cut short by the end is dropped, never stored half read.
        {"raw-partial-face-at-end.obj", 3, 1},
        // Runs of blanks and tabs separate the numbers like one blank.
        {"raw-blanks-and-tabs.obj", 3, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        engine.GetGlobal().Reset();
        QorImportOBJ reader(World());
        // Stopping early is not a failure: Read still succeeds with what came before the stop,
        // unlike the files with invalid indices.
        ASSERT_TRUE(Read(reader, Case(row.file)));
        QorSurfacePolygonal* surface = Surface(Imported());
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->GetVertexCount(), row.vertices);
        EXPECT_EQ(surface->GetTriangleCount(), row.triangles);
        EXPECT_EQ(Triangle(0), (std::vector<int32_t>{0, 1, 2}));
    }
}

TEST_F(QorImportOBJTest, NormalLinesAreFlippedScaledAndKept) {
    QorImportOBJ reader(World());
    reader.flipNormals = 1;
    reader.flipYZ = 1;
    reader.scale = 2.0;
    reader.weld = 0;
    ASSERT_TRUE(Read(reader, Case("raw-normal-per-vertex.obj")));
    const QorPolyVertex& v = Surface(Imported())->GetVertices()[1];
    // "n 0 0 1" flipped to (0, 0, -1), then Y and Z swapped.
    EXPECT_DOUBLE_EQ(v.normal.y, -1.0);
    // Without the swap the -1 would still be in z; without the flip y would be +1.
    EXPECT_DOUBLE_EQ(v.normal.z, 0.0);
    // "v 1 0 0" scaled by 2.
    EXPECT_DOUBLE_EQ(v.position.x, 2.0);

    // Force normals recomputes them from the triangle instead.
    engine.GetGlobal().Reset();
    // A fresh reader carries over none of the flip, swap or scale settings above, so the normal is
    // expected along z again.
    QorImportOBJ forced(World());
    forced.forceNormals = 1;
    ASSERT_TRUE(Read(forced, Case("raw-normal-per-vertex.obj")));
    EXPECT_NEAR(std::abs(Surface(Imported())->GetVertices()[1].normal.z), 1.0, 1e-12);
}

// A scan succeeds, fills the counters and bounds and sends the same two notifications as an
// import, yet adds no node or resource.
TEST_F(QorImportOBJTest, ScanBuildsNothingButMeasuresAndNotifies) {
    const int32_t nodes = World()->GetNodeCount(true);
    const int32_t resources = ResourceCount();
    QorImportOBJ reader(World());
    reader.mode = QorImportSettings::kModeScan;
    ASSERT_TRUE(Read(reader, Case("raw-triangle.obj")));
    EXPECT_EQ(World()->GetNodeCount(true), nodes);
    EXPECT_EQ(ResourceCount(), resources);
    EXPECT_EQ(reader.vertices, 3);
    EXPECT_EQ(reader.faces, 1);
    EXPECT_DOUBLE_EQ(reader.boundsMaximum.x, 1.0);
    EXPECT_DOUBLE_EQ(reader.boundsMinimum.y, 0.0);
    EXPECT_EQ(recorder.IdsFrom(QorImportOBJ::kSenderName),
              (std::vector<int32_t>{QOR_MESSAGE_UI_WORLD_TREE_UPDATE, QOR_MESSAGE_UI_VIEW_UPDATE}));
}

// More than the arrays' first room of 1024 entries.
TEST_F(QorImportOBJTest, LargeFilesGrowTheArraysWithoutLoss) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "v " + std::to_string(i) + " 0 0\n";
    // Each face takes three neighbouring vertices, so i runs from 1 to 2998 and gives 2998 faces.
    // All points lie on the x axis, so the triangles have no area and must still be kept.
    for (int i = 1; i + 2 <= 3000; ++i)
        text += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    QorImportOBJ reader(World());
    ASSERT_TRUE(Read(reader, interchange_test::WriteText("large.obj", text)));
    QorSurfacePolygonal* surface = Surface(Imported());
    EXPECT_EQ(surface->GetVertexCount(), 3000);
    EXPECT_EQ(surface->GetTriangleCount(), 2998);
    EXPECT_DOUBLE_EQ(surface->GetVertices()[2999].position.x, 2999.0);
    // The last line written is "f 2998 2999 3000"; file indices start at 1, so triangle 2997 holds
    // 2997, 2998 and 2999.
    EXPECT_EQ(Triangle(2997), (std::vector<int32_t>{2997, 2998, 2999}));
}

} // namespace
