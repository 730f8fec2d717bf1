/*
 * Exercises the import dialog's model without a window. A model is made for one import word and
 * set up through flags, scale and scene choice; Load then scans a file for counters and bounds,
 * and Import builds its nodes in the shared world, either merged or after a recorded new. Messages
 * gather in the model until TakeMessages empties them, so several tests drain the scan's lines
 * before judging an import's. Much of the checking is that a failed import leaves scene and undo
 * history as they were, and that results do not carry over from earlier runs.
 */
#include "commands/CommandsTestSupport.h"
#include "commands/QorImportCommands.h"
#include "commands/QorImportDialogModel.h"
#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "interchange/import/QorImportSettings.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using Layout = QorImportDialogLayout;

constexpr const char* kRawNode = "OBJ Import Object";

class QorImportDialogModelTest : public CommandsFixture {
protected:
    std::string Model(const std::string& name, const std::string& text) {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    int32_t Nodes() const { return global.GetWorld()->GetNodeCount(true); }
    // Turns the messages into standard strings, which can be compared with literals and printed on
    // a mismatch.
    static std::vector<std::string> Lines(std::vector<QorString> lines) {
        std::vector<std::string> out;
        for (const QorString& line : lines)
            out.push_back(line.ToStdString());
        return out;
    }
};

// Each dialog's title, check boxes in flag order, the boxes checked at first, the scale and the
// counters it lists.
TEST_F(QorImportDialogModelTest, LayoutsAndDefaults) {
    // Expected shape of one dialog. The position in boxes is the flag number that SetFlag and
    // GetFlag take, and checked runs parallel to it, so inserting a box shifts the flags after it.
    struct Row {
        int32_t word;
        int32_t id;
        std::string title;
        std::vector<std::string> boxes;
        std::vector<bool> checked;
        double scale;
        uint32_t counters;
    };
    // The three counters common to all six dialogs; the rest are added per format.
    const uint32_t sizes = Layout::kFaces | Layout::kVertices | Layout::kSize;
    // Texts are compared exactly, down to the space at the end of "Create New Main Group ".
    const Row rows[] = {
        {QorImportCommands::kImport3ds,
         366,
         "3DS Importer",
         {"Import Mesh Objects", "Import Light Objects", "Import Camera Objects", "Create Materials",
          "Create New Main Group ", "Flip Y-Z Axis", "Reset Mesh Objects XForms", "Auto-Center Scene"},
         {true, true, true, true, true, true, false, false},
         0.1,
         Layout::kMeshes | Layout::kLights | Layout::kCameras | Layout::kMaterials | sizes},
        {QorImportCommands::kImportAse,
         368,
         "ASE Importer",
         {"Import Mesh Objects", "Import Light Objects", "Import Camera Objects", "Create Materials",
          "Create New Main Group ", "Flip Y-Z Axis", "Reset Mesh Objects XForms", "Force Recomputing Normals",
          "Duplicate Non-Unique Vertices", "Auto-Center Scene"},
         {true, true, true, true, true, true, false, false, true, false},
         0.1,
         Layout::kMeshes | Layout::kLights | Layout::kCameras | Layout::kHelpers | Layout::kMaterials | sizes},
        {QorImportCommands::kImportObj,
         369,
         "Wavefront OBJ Importer",
         {"Create New Main Group ", "Create New Surface per Group", "Create Materials", "Flip Y-Z Axis", "Flip Normals",
          "Force Recomputing Normals", "Weld Vertices", "Auto-Center Scene"},
         {true, true, true, false, false, false, true, false},
         1.0,
         Layout::kMeshes | sizes},
        {QorImportCommands::kImportRaw,
         370,
         "Raw \"Simple\" OBJ Importer",
         {"Flip Y-Z Axis", "Flip Normals", "Force Recomputing Normals", "Weld Vertices", "Auto-Center Scene"},
         {false, false, false, true, false},
         1.0,
         sizes},
        {QorImportCommands::kImportStl,
         452,
         "STL Importer",
         {"Flip Y-Z Axis", "Flip Normals", "Force Recomputing Normals", "Weld Vertices", "Auto-Center Scene"},
         {false, false, true, true, false},
         1.0,
         sizes},
        {QorImportCommands::kImportX,
         367,
         "DirectX \".X\" Importer",
         {"Create New Main Group ", "Flip Y-Z Axis", "Reset Mesh Objects XForms", "Force Recomputing Normals",
          "Use Welding Information", "Create Materials", "Auto-Center Scene"},
         {true, false, false, false, true, true, false},
         0.1,
         Layout::kMeshes | sizes},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        QorImportDialogModel model(global, row.word);
        ASSERT_TRUE(model.IsValid());
        const Layout& layout = model.GetLayout();
        EXPECT_EQ(layout.dialogId, row.id);
        EXPECT_EQ(layout.title, row.title);
        EXPECT_EQ(std::vector<std::string>(layout.checkBoxes.begin(), layout.checkBoxes.end()), row.boxes);
        EXPECT_EQ(layout.counters, row.counters);
        EXPECT_EQ(layout.progressBar, row.word == QorImportCommands::kImportAse);
        for (size_t i = 0; i < row.checked.size(); ++i)
            EXPECT_EQ(model.GetFlag(static_cast<int>(i)), row.checked[i]) << row.boxes[i];
        EXPECT_DOUBLE_EQ(model.GetScale(), row.scale);
        EXPECT_EQ(model.GetSceneChoice(), QorImportDialogModel::kResetScene);
        EXPECT_TRUE(model.GetFileName().IsEmpty());
        // The last box is the dialog's own auto-centre flag.
        model.SetFlag(static_cast<int>(row.boxes.size()) - 1, true);
        // The box sits at a different index from dialog to dialog, 7 for 3DS and 9 for ASE, so the
        // test writes by flag number and reads the named setting back.
        EXPECT_EQ(model.GetSettings().autoCentre, 1);
    }
    // A number without a dialog finds no layout, and a model made with such a number can be
    // constructed but reports itself invalid.
    EXPECT_EQ(Layout::Find(QorImportCommands::kImport3ds - 1), nullptr);
    EXPECT_FALSE(QorImportDialogModel(global, 75).IsValid());
}

TEST_F(QorImportDialogModelTest, ScaleRule) {
    // The sign is dropped and the size held between 0.0001 and 10: -3 becomes 3, 50 becomes 10 and
    // minus infinity becomes 10. NaN has no place in that order and is expected at the lower
    // limit.
    const struct {
        double typed;
        double kept;
    } clamps[] = {{-3.0, 3.0},
                  {50.0, 10.0},
                  {0.0, 0.0001},
                  {-0.00001, 0.0001},
                  {2.5, 2.5},
                  {std::numeric_limits<double>::quiet_NaN(), 0.0001},
                  {-std::numeric_limits<double>::infinity(), 10.0}};
    QorImportDialogModel model(global, QorImportCommands::kImportRaw);
    for (const auto& clamp : clamps) {
        SCOPED_TRACE(clamp.typed);
        model.SetScale(clamp.typed);
        model.ApplyOptions();
        EXPECT_DOUBLE_EQ(model.GetScale(), clamp.kept);
    }
    // Steps go by a factor of 10 and stop at the limits: 10 stays at 10 going up and falls to 1
    // going down.
    model.SetScale(10.0);
    model.ScaleUp();
    EXPECT_DOUBLE_EQ(model.GetScale(), 10.0);
    model.ScaleDown();
    EXPECT_DOUBLE_EQ(model.GetScale(), 1.0);
    model.SetScale(0.0001);
    model.ScaleDown();
    EXPECT_DOUBLE_EQ(model.GetScale(), 0.0001);
    model.ScaleUp();
    // 0.0001 times 10 need not be exactly 0.001 in binary, so a small tolerance is allowed.
    EXPECT_NEAR(model.GetScale(), 0.001, 1e-15);
    // A step that overshoots is held by the rule: 5 × 10 stops at 10.
    model.SetScale(5.0);
    model.ScaleUp();
    EXPECT_DOUBLE_EQ(model.GetScale(), 10.0);
}

TEST_F(QorImportDialogModelTest, LoadScansAndMeasures) {
    const int32_t nodes = Nodes();
    QorImportDialogModel model(global, QorImportCommands::kImportRaw);
    // The bounds run from (0, 0, 0) to (3, 4, 0), and the size is their diagonal: the root of 9 +
    // 16, which is 5.
    const std::string path = Model("span.obj", "v 0 0 0\nv 3 0 0\nv 3 4 0\nf 1 2 3\n");
    model.Load(QorString(path.c_str()));
    EXPECT_EQ(model.GetFileName().ToStdString(), path);
    EXPECT_EQ(model.GetSettings().mode, QorImportSettings::kModeScan);
    EXPECT_DOUBLE_EQ(model.GetSize(), 5.0);
    EXPECT_EQ(model.GetCounter(Layout::kVertices), 3);
    EXPECT_EQ(model.GetCounter(Layout::kFaces), 1);
    // A scan counts and measures but adds no node.
    EXPECT_EQ(Nodes(), nodes);
    EXPECT_EQ(Lines(model.TakeMessages()), (std::vector<std::string>{"Parsing: " + path, "Parsing completed."}));
    EXPECT_TRUE(model.TakeMessages().empty());

    // Fewer than three vertices measure nothing; a second load replaces the name and statistics.
    const std::string two = Model("two.obj", "v 0 0 0\nv 30 40 0\n");
    // The two points lie 50 apart, so a size of 0 comes from the rule on three vertices and not
    // from the data. It also shows that the earlier 5 does not linger.
    model.Load(QorString(two.c_str()));
    EXPECT_EQ(model.GetFileName().ToStdString(), two);
    EXPECT_EQ(model.GetCounter(Layout::kVertices), 2);
    EXPECT_EQ(model.GetCounter(Layout::kFaces), 0);
    EXPECT_DOUBLE_EQ(model.GetSize(), 0.0);
}

TEST_F(QorImportDialogModelTest, FailedRunsAddTheirLines) {
    const std::string missing = Path("missing.file");
    // The closing line differs by format: 3D Studio gives the same parser error for both buttons,
    // and DirectX ends in a full stop where the other four use an exclamation mark.
    const struct {
        int32_t word;
        std::string load;
        std::string import;
    } rows[] = {
        {QorImportCommands::kImport3ds, "Parser error: Failed to open the input file.",
         "Parser error: Failed to open the input file."},
        {QorImportCommands::kImportAse, "Loading failed!", "Import failed!"},
        {QorImportCommands::kImportObj, "Loading failed!", "Import failed!"},
        {QorImportCommands::kImportRaw, "Loading failed!", "Import failed!"},
        {QorImportCommands::kImportStl, "Loading failed!", "Import failed!"},
        {QorImportCommands::kImportX, "Loading failed.", "Import failed."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        QorImportDialogModel model(global, row.word);
        // Merging keeps the failure texts apart from the handling of a reset, which has its own
        // test below.
        model.SetSceneChoice(QorImportDialogModel::kMergeWithScene);
        // "Import!" before any "Load..." runs on the empty name.
        model.Import();
        std::vector<std::string> lines = Lines(model.TakeMessages());
        ASSERT_FALSE(lines.empty());
        // A reader may put lines of its own first, so only the last one is compared.
        EXPECT_EQ(lines.back(), row.import);
        // The same model goes on after its failed import, so a failure must not leave it unusable.
        model.Load(QorString(missing.c_str()));
        lines = Lines(model.TakeMessages());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), row.load);
        EXPECT_DOUBLE_EQ(model.GetSize(), 0.0);
    }
}

// "Reset Scene" runs "new" as a recorded line; auto-centre takes the middle of the scanned bounds.
TEST_F(QorImportDialogModelTest, ImportResetsAndCentres) {
    // Counted before anything is imported, so fresh + 1 later means that the import's node is
    // there and the one from other.obj is gone.
    const int32_t fresh = Nodes();
    ASSERT_TRUE(Run("importraw -file \"" + Model("other.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n") + "\"").done);
    ASSERT_EQ(Nodes(), fresh + 1);

    QorImportDialogModel model(global, QorImportCommands::kImportRaw);
    // The points span 10, 20 and 30, which gives the middle (5, 10, 15) and a diagonal of the root
    // of 1400, about 37.4166, reported as 37.417. The vertex at the origin then lands at (-5, -10,
    // -15).
    const std::string path = Model("box.obj", "v 0 0 0\nv 10 0 0\nv 10 20 30\nf 1 2 3\n");
    model.Load(QorString(path.c_str()));
    // Flag 4 is the last of this dialog's five boxes, Auto-Center Scene; it is set after the load
    // and still has to count for the import.
    model.SetFlag(4, true);
    model.Import();
    EXPECT_EQ(NewLinesRun(), 1);
    EXPECT_EQ(Nodes(), fresh + 1);
    const QorImportSettings& settings = model.GetSettings();
    EXPECT_EQ(settings.mode, QorImportSettings::kModeImport);
    EXPECT_DOUBLE_EQ(settings.centre.x, 5.0);
    EXPECT_DOUBLE_EQ(settings.centre.y, 10.0);
    EXPECT_DOUBLE_EQ(settings.centre.z, 15.0);
    EXPECT_DOUBLE_EQ(model.GetSize(), 37.417);
    QorWorldNode* node = global.GetWorld()->FindNodeByName(kRawNode, false);
    ASSERT_NE(node, nullptr);
    auto* object = dynamic_cast<QorObject*>(node->GetStack().GetConstructorResource());
    ASSERT_NE(object, nullptr);
    const QorPolyVertex& first = dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(0))->GetVertices()[0];
    EXPECT_DOUBLE_EQ(first.position.x, -5.0);
    EXPECT_DOUBLE_EQ(first.position.y, -10.0);
    EXPECT_DOUBLE_EQ(first.position.z, -15.0);

    // The world "new" made is the one the next reset import builds into and replaces again.
    model.Import();
    // Two resets have run and the node count is unchanged: the second import replaced the first
    // one's node and did not add to it.
    EXPECT_EQ(NewLinesRun(), 2);
    EXPECT_EQ(Nodes(), fresh + 1);
    // Without auto-centre the centre is zero.
    model.SetFlag(4, false);
    // No new load happens, so zero must come from the cleared flag, and the former (5, 10, 15)
    // must not carry over.
    model.Import();
    EXPECT_DOUBLE_EQ(model.GetSettings().centre.x, 0.0);
    EXPECT_DOUBLE_EQ(model.GetSettings().centre.z, 0.0);
}

// "Import!" with "Reset Scene" on a file that cannot be imported: the scene, its undo history
// and the failure's lines stay, and no "new" ran. Every format, every way of failing.
TEST_F(QorImportDialogModelTest, FailedResetImportKeepsTheScene) {
    ASSERT_TRUE(Run("create polyCube Keep").done);
    ASSERT_TRUE(Run("create polyCube Also").done);
    // Taken once for the whole table. The rows run on one world without rebuilding it, so damage
    // done by one row can also fail those after it.
    const int32_t nodes = Nodes();
    const int32_t undos = global.GetHistory().GetUndoCount();
    ASSERT_GT(undos, 0);
    const QorHistoryRecord* newest = global.GetHistory().GetUndoAt(undos - 1);
    const std::vector<uint8_t> scene = Scene();

    const std::string stlHeader(80, ' ');
    // A binary header that promises 1000 facets and holds none, read as text that is no STL.
    const std::string stlDamaged = stlHeader + std::string("\xE8\x03\0\0", 4);
    // A 3D Studio main chunk whose length, 6, is just its own header: a file with nothing in it.
    // The explicit string lengths keep the zero bytes, at which a string made from the plain
    // literal would end.
    const std::string mainChunkOnly("\x4D\x4D\x06\0\0\0", 6);
    // The ways to fail: Import with no Load at all, Load of a path that is not there, a file
    // deleted between Load and Import, and a file whose contents are bad or hold nothing to
    // import.
    enum How { kNoFile, kMissing, kLoadedThenRemoved, kContents };
    const struct {
        int32_t word;
        const char* name;
        How how;
        std::string contents;
    } rows[] = {
        {QorImportCommands::kImportRaw, "raw, no file", kNoFile, ""},
        {QorImportCommands::kImportRaw, "raw, missing", kMissing, ""},
        {QorImportCommands::kImportRaw, "raw, gone since Load", kLoadedThenRemoved, ""},
        {QorImportCommands::kImportRaw, "raw, damaged", kContents, std::string("\x01\x02\xFF\0garbage\n", 12)},
        {QorImportCommands::kImportRaw, "raw, nothing to import", kContents, "# only a comment\nv 0 0 0\n"},
        {QorImportCommands::kImportObj, "obj, no file", kNoFile, ""},
        {QorImportCommands::kImportObj, "obj, missing", kMissing, ""},
        {QorImportCommands::kImportObj, "obj, gone since Load", kLoadedThenRemoved, ""},
        {QorImportCommands::kImportObj, "obj, nothing to import", kContents, "# nothing\ng group\n"},
        {QorImportCommands::kImportStl, "stl, no file", kNoFile, ""},
        {QorImportCommands::kImportStl, "stl, missing", kMissing, ""},
        {QorImportCommands::kImportStl, "stl, damaged", kContents, stlDamaged},
        {QorImportCommands::kImportStl, "stl, nothing to import", kContents, "solid empty\nendsolid empty\n"},
        {QorImportCommands::kImport3ds, "3ds, no file", kNoFile, ""},
        {QorImportCommands::kImport3ds, "3ds, missing", kMissing, ""},
        {QorImportCommands::kImport3ds, "3ds, damaged", kContents, "this is no 3DS file at all"},
        {QorImportCommands::kImport3ds, "3ds, nothing to import", kContents, mainChunkOnly},
        {QorImportCommands::kImportAse, "ase, no file", kNoFile, ""},
        {QorImportCommands::kImportAse, "ase, missing", kMissing, ""},
        {QorImportCommands::kImportAse, "ase, nothing to import", kContents, "*3DSMAX_ASCIIEXPORT 200\n"},
        {QorImportCommands::kImportX, "x, no file", kNoFile, ""},
        {QorImportCommands::kImportX, "x, missing", kMissing, ""},
        {QorImportCommands::kImportX, "x, damaged", kContents, "xof 0302txt 0032\nMesh { 3; oops"},
        {QorImportCommands::kImportX, "x, nothing to import", kContents, "xof 0302txt 0032\n"},
    };
    // Serves the raw and the Wavefront words, the two that have a row for a file removed after its
    // load.
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QorImportDialogModel model(global, row.word);
        ASSERT_EQ(model.GetSceneChoice(), QorImportDialogModel::kResetScene);
        const std::string path = Path(std::string("case.") + model.GetLayout().extension);
        // Rows of one format share a file name, so what an earlier row wrote is removed first;
        // removing a file that is not there is no error.
        std::filesystem::remove(path);
        if (row.how == kMissing)
            model.Load(QorString(path.c_str()));
        if (row.how == kLoadedThenRemoved) {
            model.Load(QorString(Model(std::string("case.") + model.GetLayout().extension, triangle).c_str()));
            // Proves that the load worked, so the failure that follows belongs to the removed file
            // alone.
            ASSERT_GT(model.GetCounter(Layout::kFaces), 0);
            std::filesystem::remove(path);
        }
        if (row.how == kContents)
            model.Load(QorString(Model(std::string("case.") + model.GetLayout().extension, row.contents).c_str()));
        model.TakeMessages();
        model.Import();
        EXPECT_FALSE(model.TakeMessages().empty());
        // No row may run a new, so the total stays at 0 across the table.
        EXPECT_EQ(NewLinesRun(), 0);
        EXPECT_EQ(Nodes(), nodes);
        EXPECT_EQ(global.GetHistory().GetUndoCount(), undos);
        EXPECT_EQ(global.GetHistory().GetUndoAt(undos - 1), newest);
        EXPECT_TRUE(Scene() == scene);
        EXPECT_NE(global.GetWorld()->FindNodeByName("Keep", false), nullptr);
    }
}

// A readable file whose every object kind is switched off in the dialog has nothing to import.
TEST_F(QorImportDialogModelTest, ResetImportWithEveryKindOffKeepsTheScene) {
    ASSERT_TRUE(Run("create polyCube Keep").done);
    const int32_t undos = global.GetHistory().GetUndoCount();
    const std::vector<uint8_t> scene = Scene();
    QorImportDialogModel model(global, QorImportCommands::kImportAse);
    const std::string path = (std::filesystem::path(vantor_test::BuildPath("cases")).parent_path().parent_path() /
                              "interchange/cases/ase-cube-corner-normals.ase")
                                 .string();
    model.Load(QorString(path.c_str()));
    // The scan still counts faces, so the file is readable and the refusal comes from the switches
    // set next.
    ASSERT_GT(model.GetCounter(Layout::kFaces), 0);
    // Flags 0, 1 and 2 are the mesh, light and camera boxes of the ASE dialog.
    for (int flag : {0, 1, 2})
        model.SetFlag(flag, false);
    model.Import();
    EXPECT_EQ(NewLinesRun(), 0);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), undos);
    EXPECT_TRUE(Scene() == scene);
    EXPECT_EQ(Lines(model.TakeMessages()).back(), QorImportSettings::kNoGeometry);
}

// A readable file with "Reset Scene": the scene is replaced by the file's, as before.
TEST_F(QorImportDialogModelTest, ResetImportOfAReadableFileReplacesTheScene) {
    ASSERT_TRUE(Run("create polyCube Keep").done);
    // Keep is the one node added, so taking it off gives the count of a fresh scene.
    const int32_t fresh = Nodes() - 1;
    QorImportDialogModel model(global, QorImportCommands::kImportStl);
    model.Load(QorString(Model("ok.stl", "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 "
                                         "0\nvertex 0 1 0\nendloop\nendfacet\nendsolid t\n")
                             .c_str()));
    model.TakeMessages();
    model.Import();
    EXPECT_EQ(NewLinesRun(), 1);
    EXPECT_EQ(global.GetWorld()->FindNodeByName("Keep", false), nullptr);
    EXPECT_EQ(Nodes(), fresh + 1);
    // The lines are those of the import run alone.
    const std::vector<std::string> lines = Lines(model.TakeMessages());
    // The scan's line was drained above, so a second one here would mean that Import read the file
    // twice and showed both.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("Parsing completed.")), 1);
}

// Auto-centre takes the middle of the scanned bounds in either scene choice, also for a reader whose
// bounds are of points already moved by the centre (STL): the import before the scene is touched
// does not move it again.
TEST_F(QorImportDialogModelTest, AutoCentreIsTheSameInBothSceneChoices) {
    // Each coordinate spans 10 to 12, so the middle is (11, 11, 11) and the centred values run
    // from -1 to 1. Moved by the centre a second time they would run from -12 to -10.
    const std::string path = Model("far.stl", "solid t\nfacet normal 0 0 1\nouter loop\nvertex 10 10 10\nvertex 12 10 "
                                              "10\nvertex 10 12 12\nendloop\nendfacet\nendsolid t\n");
    for (int32_t choice : {QorImportDialogModel::kResetScene, QorImportDialogModel::kMergeWithScene}) {
        SCOPED_TRACE(choice);
        // Clears the object of the pass before, which could otherwise be found under the same
        // name.
        ASSERT_TRUE(Run("new").done);
        QorImportDialogModel model(global, QorImportCommands::kImportStl);
        model.SetSceneChoice(choice);
        model.SetFlag(4, true);
        model.Load(QorString(path.c_str()));
        model.Import();
        QorWorldNode* node = global.GetWorld()->FindNodeByName("STL Object", false);
        ASSERT_NE(node, nullptr);
        auto* object = dynamic_cast<QorObject*>(node->GetStack().GetConstructorResource());
        ASSERT_NE(object, nullptr);
        auto* surface = dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(0));
        ASSERT_NE(surface, nullptr);
        // Start values outside the data, so the first coordinate replaces both.
        double low = 1e9;
        double high = -1e9;
        for (const QorPolyVertex& v : surface->GetVertices())
            for (double c : {v.position.x, v.position.y, v.position.z}) {
                low = std::min(low, c);
                high = std::max(high, c);
            }
        EXPECT_DOUBLE_EQ(low, -1.0);
        EXPECT_DOUBLE_EQ(high, 1.0);
    }
}

TEST_F(QorImportDialogModelTest, MergeTwiceImportsTwice) {
    const int32_t fresh = Nodes();
    QorImportDialogModel model(global, QorImportCommands::kImportRaw);
    model.Load(QorString(Model("tri.obj", "v 0 0 0\nv 3 0 0\nv 3 4 0\nf 1 2 3\n").c_str()));
    model.SetSceneChoice(QorImportDialogModel::kMergeWithScene);
    // Import can be repeated on one load, and each run adds a node of its own; the vertex counter
    // reads 3 after both, not 6.
    model.Import();
    model.Import();
    EXPECT_EQ(Nodes(), fresh + 2);
    EXPECT_EQ(NewLinesRun(), 0);
    EXPECT_DOUBLE_EQ(model.GetSize(), 5.0);
    // Statistics are those of the last run only.
    EXPECT_EQ(model.GetCounter(Layout::kVertices), 3);
}

// The ASE import run reuses the tokens of the scan and reports its progress.
TEST_F(QorImportDialogModelTest, AseImportAfterScan) {
    std::vector<double> progress;
    // The callback holds a reference to progress, which is declared first so that it outlives the
    // model.
    QorImportDialogModel model(global, QorImportCommands::kImportAse, [&](double f) { progress.push_back(f); });
    const std::string path = (std::filesystem::path(vantor_test::BuildPath("cases")).parent_path().parent_path() /
                              "interchange/cases/ase-cube-corner-normals.ase")
                                 .string();
    model.Load(QorString(path.c_str()));
    EXPECT_GT(model.GetCounter(Layout::kVertices), 0);
    EXPECT_GT(model.GetSize(), 0.0);
    const int32_t nodes = Nodes();
    model.SetSceneChoice(QorImportDialogModel::kMergeWithScene);
    model.Import();
    EXPECT_GT(Nodes(), nodes);
    EXPECT_FALSE(progress.empty());
    // Progress is a fraction, so each reported value has to lie from 0 to 1; the order of the
    // values is left unchecked.
    for (double f : progress) {
        EXPECT_GE(f, 0.0);
        EXPECT_LE(f, 1.0);
    }
}

} // namespace
