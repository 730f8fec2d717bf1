// A value that is not finite planted in the scene: "save" refuses, names what holds it, writes
// nothing (the file saved before stays as it was) and leaves the scene as it was; the crash copy
// of the same scene is written all the same, in values the scene reader takes.

#include "commands/CommandsTestSupport.h"
#include "commands/QorSceneFileIO.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "core/QorCrashFiles.h"
#include "core/QorStructAnimation.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace save_non_finite_test {

using commands_test::CommandsFixture;
using commands_test::Outcome;

// Each case builds its scene with command words and makes one number in it infinite or NaN. The
// first test writes the number straight into the live objects; the second gives a word a number
// too large for a double. In the first, a good save must come before the planting, because it sets
// the path that a bare "save" uses and the bytes the refusal is checked against. Opening the crash
// copy comes last, since it replaces the planted scene.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class QorSaveNonFiniteTest : public CommandsFixture {
protected:
    QorWorldNode* Node(const char* name) const { return global.GetWorld()->FindNodeByName(QorString(name), false); }

    // The first vertex of the collapsed cube's held object.
    QorPolyVertex* FirstVertex(const char* name) const {
        // Every step down to the mesh can come up empty, and each then yields null, so a changed
        // scene shows up as a failed assertion in BuildScene instead of a crash.
        QorWorldNode* node = Node(name);
        if (node == nullptr || node->GetStack().GetCount() == 0)
            return nullptr;
        auto* collapsed = dynamic_cast<QorModifierCtrCollapsed*>(node->GetStack().GetEntry(0)->modifier);
        auto* object = collapsed != nullptr ? dynamic_cast<QorObject*>(collapsed->GetResource()) : nullptr;
        auto* surface = object != nullptr && object->GetSurfaceCount() > 0
                            ? dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(0))
                            : nullptr;
        // The pointer leads into the mesh's own vertex list, so it must be fetched again after
        // "new" or "open" replaces the scene.
        return surface != nullptr && !surface->GetVertices().empty() ? &surface->GetVertices()[0] : nullptr;
    }

    // The order counts: "trcollapse" names no node and is meant for the cube just created, so it
    // has to run before the lamp is made.
    void BuildScene() {
        ASSERT_TRUE(Run("create polycube \"Keep\"").done);
        ASSERT_TRUE(Run("trcollapse").done);
        ASSERT_TRUE(Run("create lightpoint \"Lamp\"").done);
        ASSERT_NE(FirstVertex("Keep"), nullptr);
    }
};

struct Plant {
    // Besides labelling failures, this text picks the check on the reopened value near the end of
    // the test; a row renamed here but not there would skip that check.
    const char* what;
    // Called only once the row's scene is built, so the node is looked up then and not when the
    // table is filled.
    std::function<void()> plant;
    std::string message;
};

TEST_F(QorSaveNonFiniteTest, TheSaveRefusesAndNamesWhatHoldsTheValueAndTheCrashCopyIsReadable) {
    const std::vector<Plant> plants = {
        {"NaN in a vertex", [this] { FirstVertex("Keep")->position.x = kNaN; },
         "The file could not be saved: the node \"Keep\" holds a value that is not finite (its geometry)."},
        {"infinity in a normal", [this] { FirstVertex("Keep")->normal.y = -kInf; },
         "The file could not be saved: the node \"Keep\" holds a value that is not finite (its geometry)."},
        {"infinity in a translation", [this] { Node("Keep")->GetTransform().SetTranslate(kInf, 0, 0, 1); },
         "The file could not be saved: the node \"Keep\" holds a value that is not finite (its transformation)."},
        {"NaN in the animation's start", [this] { global.GetAnimation()->SetStart(kNaN); },
         "The file could not be saved: the scene settings hold a value that is not finite."},
    };
    for (const Plant& row : plants) {
        SCOPED_TRACE(row.what);
        // Clears away the previous row's reopened copy, so that "Keep" can only be the cube built
        // for this row.
        ASSERT_TRUE(Run("new").done);
        BuildScene();
        const std::string path = Path("scene.yvf");
        ASSERT_TRUE(Run("saveas -file \"" + path + "\"").done);
        const std::vector<uint8_t> old = vantor_test::ReadBytes(path);
        ASSERT_FALSE(old.empty());
        std::filesystem::remove(Path("other.yvf"));

        row.plant();
        // Taken after the planting, so a save that quietly mended the scene in place would show.
        // The comparison is of bytes, which works for NaN too, although NaN never equals itself as
        // a double.
        const std::vector<uint8_t> planted = Scene();
        const Outcome refused = Run("save");
        EXPECT_FALSE(refused.done);
        EXPECT_EQ(refused.text, row.message);
        EXPECT_EQ(vantor_test::ReadBytes(path), old);
        EXPECT_EQ(Scene(), planted);
        EXPECT_EQ(ScenePath(), path);
        // The same through the file layer.
        QorString failure;
        EXPECT_EQ(QorSceneFileIO::Save(global, QorString(Path("other.yvf").c_str()), &failure),
                  QorSceneFileIO::SaveResult::kNotFinite);
        EXPECT_EQ(failure.ToStdString(), row.message);
        EXPECT_FALSE(std::filesystem::exists(Path("other.yvf")));

        // The crash copy is written, and opens.
        const std::string copy = Path(QorCrashFiles::kSceneName);
        ASSERT_TRUE(QorCrashFiles::WriteEmergencyScene(copy));
        EXPECT_EQ(Scene(), planted);
        // Emptied first, so the nodes found below must have come from the copy.
        ASSERT_TRUE(Run("new").done);
        const Outcome opened = Run("open -file \"" + copy + "\"");
        ASSERT_TRUE(opened.done) << opened.text;
        ASSERT_NE(Node("Keep"), nullptr);
        ASSERT_NE(Node("Lamp"), nullptr);
        const QorPolyVertex* vertex = FirstVertex("Keep");
        ASSERT_NE(vertex, nullptr);
        const std::string what = row.what;
        // In the copy NaN becomes 0, and an infinity becomes the largest double with its sign
        // kept, so -kInf in the normal reads back as -max. The animation row has no branch here:
        // it only has to open and save again.
        if (what == "NaN in a vertex") {
            EXPECT_EQ(vertex->position.x, 0.0);
        } else if (what == "infinity in a normal") {
            EXPECT_EQ(vertex->normal.y, -std::numeric_limits<double>::max());
        } else if (what == "infinity in a translation") {
            EXPECT_EQ(Node("Keep")->GetTransform().GetTranslate().x, std::numeric_limits<double>::max());
        }
        // What opened saves again.
        ASSERT_TRUE(Run("saveas -file \"" + Path("mended.yvf") + "\"").done);
    }
}

// A light's or camera's resource holds its values (the light effects' too): the refusal names the
// node the user finds it as, not the resource's class name, and the right one of several.
TEST_F(QorSaveNonFiniteTest, ALightOrCameraThatHoldsTheValueIsNamedByItsNode) {
    struct Row {
        std::vector<std::string> lines;
        std::string message;
    };
    // 1e309 lies beyond the largest double, about 1.8e308, so no finite double can hold it.
    // "trsetvalue" follows the node it is meant for: in the second row L1 gets the value before L2
    // exists, so a refusal that just named the newest light would fail.
    const std::vector<Row> rows = {
        {{"create lightpoint \"L1\"", "create lightpoint \"L2\"", "trsetvalue intensity 1e309"},
         "The file could not be saved: the light \"L2\" holds a value that is not finite."},
        {{"create lightpoint \"L1\"", "trsetvalue intensity 1e309", "create lightpoint \"L2\""},
         "The file could not be saved: the light \"L1\" holds a value that is not finite."},
        {{"create lightspot \"L1\"", "create lightspot \"L2\"", "trsetvalue lightfx.glowintensity 1e309"},
         "The file could not be saved: the light \"L2\" holds a value that is not finite."},
        {{"create camera \"Near\"", "create camera \"Far\"", "trsetvalue farplane 1e309"},
         "The file could not be saved: the camera \"Far\" holds a value that is not finite."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        ASSERT_TRUE(Run("new").done);
        for (const std::string& line : row.lines)
            ASSERT_TRUE(Run(line).done) << line;
        const Outcome refused = Run("saveas -file \"" + Path("lights.yvf") + "\"");
        EXPECT_FALSE(refused.done);
        EXPECT_EQ(refused.text, row.message);
        // No row may create this file, which is why all of them can share one name without
        // removing it in between.
        EXPECT_FALSE(std::filesystem::exists(Path("lights.yvf")));
    }
}

} // namespace save_non_finite_test
