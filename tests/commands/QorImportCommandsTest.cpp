/*
 * Drives the importobj and importraw command words against small OBJ files written on the spot.
 * Each test sends a whole command line through the fixture, then reads the shared world to see
 * which nodes were made, or that none were. Failing lines are held to their exact texts, and a
 * parse-only run must succeed without changing the node count.
 */
#include "commands/CommandsTestSupport.h"
#include "commands/QorImportCommands.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using commands_test::CommandsFixture;

class QorImportCommandsTest : public CommandsFixture {
protected:
    std::string Model(const std::string& name, const std::string& text) {
        const std::string path = Path(name);
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before a command opens it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    QorWorldNode* Node(const char* name) const { return global.GetWorld()->FindNodeByName(name, false); }
    std::string Triangle() const { return "v 1 2 3\nv 2 2 3\nv 1 3 3\nf 1 2 3\n"; }
};

TEST_F(QorImportCommandsTest, FailureTexts) {
    struct Row {
        std::string line;
        std::string text;
    };
    // The face names vertices 2 and 3 while the file holds only vertex 1, so a file that can be
    // opened still fails to parse.
    const std::string bad = Model("bad.obj", "v 0 0 0\nf 1 2 3\n");
    // A flag followed by another flag counts as having no value: -scale before -file gives the
    // missing scale text, not a complaint about a number.
    const Row rows[] = {
        {"importraw", "Filename missing."},
        {"importraw -file", "Filename missing."},
        {"importraw -bogus", "Unknown parameter."},
        {"importraw -file \"" + bad + "\"", "Failed to parse Raw OBJ Object File."},
        {"importobj -scale", "Scale missing."},
        {"importobj -scale -file \"x.obj\"", "Scale missing."},
        {"importobj -nogroup -wrong", "Unknown parameter."},
        {"importobj -file \"" + Path("missing.obj") + "\"", "Failed to parse Wavefront OBJ Object File."},
    };
    const int32_t nodes = global.GetWorld()->GetNodeCount(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const commands_test::Outcome outcome = Run(row.line);
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.text, row.text);
    }
    EXPECT_EQ(global.GetWorld()->GetNodeCount(true), nodes);
}

TEST_F(QorImportCommandsTest, TestRunsParseOnly) {
    const int32_t nodes = global.GetWorld()->GetNodeCount(true);
    // No test here creates x.obj, so the line can succeed only if a parse-only run does not need
    // the file.
    EXPECT_TRUE(Test("importobj -file \"x.obj\" -scale 2 -flipyz -flipnormals -recomputenormals -noweld "
                     "-autocenter -nogroup -dialog")
                    .done);
    EXPECT_TRUE(Test("importraw -file \"x.obj\"").done);
    EXPECT_EQ(global.GetWorld()->GetNodeCount(true), nodes);
}

TEST_F(QorImportCommandsTest, ImportObjAppliesItsOptions) {
    const std::string path = Model("tri.obj", Triangle());
    ASSERT_TRUE(Run("importobj -file \"" + path + "\" -scale 2 -flipyz -nogroup").done);
    QorWorldNode* node = Node("Object");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParent(), global.GetWorld()->GetRoot());
    EXPECT_EQ(Node(QorImportWaveOBJ::kGroupName), nullptr);
    auto* object = dynamic_cast<QorObject*>(node->GetStack().GetConstructorResource());
    ASSERT_NE(object, nullptr);
    const QorPolyVertex& v = dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(0))->GetVertices()[0];
    // v 1 2 3 scaled by 2, Y and Z swapped.
    EXPECT_DOUBLE_EQ(v.position.x, 2.0);
    EXPECT_DOUBLE_EQ(v.position.y, 6.0);
    EXPECT_DOUBLE_EQ(v.position.z, 4.0);

    // Without -nogroup the same file gains a group node, which shows that its absence above came
    // from the option.
    ASSERT_TRUE(Run("importobj -file \"" + path + "\"").done);
    EXPECT_NE(Node(QorImportWaveOBJ::kGroupName), nullptr);
}

TEST_F(QorImportCommandsTest, ImportRawBuildsItsNode) {
    ASSERT_TRUE(Run("importraw -file \"" + Model("raw.obj", Triangle()) + "\"").done);
    QorWorldNode* node = Node("OBJ Import Object");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetStack().GetCount(), 1);
}

} // namespace
