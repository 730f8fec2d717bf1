// A file from which nothing can be imported fails with one message and leaves the scene, the
// resources and the undo history as they were, whichever reader and import word reads it.

#include "commands/QorCommandHandlers.h"
#include "interchange/import/QorImportSettings.h"

#include "InterchangeTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using interchange_test::Case;
using interchange_test::ImportFixture;
using interchange_test::WriteText;

class QorImportNoGeometryTest : public ImportFixture {
protected:
    QorImportNoGeometryTest() { InstallMaterials(true); }
    QorCommandHandlers handlers{global};
};

TEST_F(QorImportNoGeometryTest, FailsWithTheMessageAndChangesNothing) {
    struct Row {
        const char* word;
        std::string file;
    };
    const Row rows[] = {
        {"importobj", Case("obj-points-only.obj")},        {"importobj", Case("obj-lines-only.obj")},
        {"importobj", Case("obj-empty-file.obj")},         {"importraw", Case("raw-points-only.obj")},
        {"importraw", Case("obj-empty-file.obj")},         {"importstl", Case("stl-ascii-empty-solid.stl")},
        {"importstl", Case("stl-binary-no-facet.stl")},    {"importstl", Case("stl-empty-file.stl")},
        {"import3ds", Case("3ds-mesh-without-faces.3ds")}, {"import3ds", WriteText("empty.3ds", "")},
        {"importase", Case("ase-empty-scene.ase")},        {"importase", WriteText("empty.ase", "")},
        // Files whose materials are read before it shows that nothing else comes.
        {"importobj", Case("obj-no-geometry-keeps-no-materials.obj")},
        {"import3ds", Case("3ds-no-geometry-keeps-no-materials.3ds")},
        {"importase", Case("ase-no-geometry-keeps-no-materials.ase")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.word) + " " + row.file);
        const int32_t nodes = World()->GetNodeCount(true);
        const int32_t children = Root()->GetChildCount();
        const int32_t resources = ResourceCount();
        const int32_t undo = global.GetHistory().GetUndoCount();
        QorString result("Success");
        const std::string line = std::string(row.word) + " -file \"" + row.file + "\"";
        EXPECT_FALSE(global.GetScriptManager().ExecuteWithResult(QorString(line.c_str()), result));
        EXPECT_EQ(result.ToStdString(), QorImportSettings::kNoGeometry);
        EXPECT_EQ(World()->GetNodeCount(true), nodes);
        EXPECT_EQ(Root()->GetChildCount(), children);
        EXPECT_EQ(ResourceCount(), resources);
        EXPECT_EQ(global.GetHistory().GetUndoCount(), undo);
        for (const char* material : {"Brass", "Slate", "Slate Edge"})
            EXPECT_EQ(global.GetResourceManager().FindByName(QorString(material), false), nullptr) << material;
    }
}

// The main group comes with the first object: a run that meets none makes no node at all, not
// even one taken out again (each would cost a node id and a node's making).
TEST_F(QorImportNoGeometryTest, RunWithoutAnObjectMakesNoNode) {
    struct Row {
        const char* word;
        std::string file;
    };
    const Row rows[] = {
        {"importobj", Case("obj-points-only.obj")}, {"importobj", Case("obj-empty-file.obj")},
        {"importase", Case("ase-empty-scene.ase")}, {"importase", WriteText("empty.ase", "")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.word) + " " + row.file);
        const int32_t nextId = World()->GetNextId();
        QorString result("Success");
        const std::string line = std::string(row.word) + " -file \"" + row.file + "\"";
        EXPECT_FALSE(global.GetScriptManager().ExecuteWithResult(QorString(line.c_str()), result));
        EXPECT_EQ(World()->GetNextId(), nextId);
    }
}

// The materials of a failed run go, the ones that were there before it stay; a later run that
// imports keeps its own.
TEST_F(QorImportNoGeometryTest, FailedRunTakesOutOnlyTheMaterialsItMade) {
    QorResourceManager& resources = global.GetResourceManager();
    resources.Add(new QorResource(QorResource::kMaterial, QorString("Slate"), nullptr, -1, nullptr));
    QorString result("Success");
    EXPECT_FALSE(global.GetScriptManager().ExecuteWithResult(
        QorString(("importobj -file \"" + Case("obj-no-geometry-keeps-no-materials.obj") + "\"").c_str()), result));
    EXPECT_EQ(result.ToStdString(), QorImportSettings::kNoGeometry);
    EXPECT_EQ(resources.FindByName(QorString("Brass"), false), nullptr);
    EXPECT_NE(resources.FindByName(QorString("Slate"), false), nullptr);

    EXPECT_TRUE(global.GetScriptManager().ExecuteWithResult(
        QorString(("importobj -file \"" + Case("obj-materials.obj") + "\"").c_str()), result))
        << result.ToStdString();
    EXPECT_NE(resources.FindByName(QorString("Plain"), false), nullptr);
    EXPECT_NE(resources.FindByName(QorString("Shiny"), false), nullptr);
}

} // namespace
