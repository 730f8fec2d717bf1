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
    }
}

} // namespace
