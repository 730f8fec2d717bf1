// A finite vector can still make a transformation that is not finite: a rotation of 1e308 degrees
// (its radians overflow), a scale or a move that runs past the range of a double. "move", "rotate",
// "scale" and "pivot" used to take it and answer Success, and every later save was refused; they
// refuse it now, in every mode, and change nothing.

#include "commands/CommandsTestSupport.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;
using commands_test::Outcome;

constexpr const char* kRefused = "The transformation would hold a value that is not finite.";

struct TransformRow {
    std::vector<std::string> setup; // run after the cube is made
    std::string line;
    bool done;
};

class QorTransformResultNotFiniteTest : public CommandsFixture {
protected:
    QorWorldNode* Cube() const { return global.GetWorld()->FindNodeByName(QorString("C"), false); }
    // The placement as the user sees it: translate, rotate, scale and pivot.
    std::vector<double> Placement() const {
        const QorNodeXForm& xform = Cube()->GetTransform();
        std::vector<double> values;
        for (const QorVector* v : {&xform.GetTranslate(), &xform.GetRotate(), &xform.GetScale(), &xform.GetPivot()})
            values.insert(values.end(), {v->x, v->y, v->z, v->w});
        return values;
    }
};

TEST_F(QorTransformResultNotFiniteTest, TheWordsRefuseAResultThatIsNotFiniteAndChangeNothing) {
    const std::vector<TransformRow> rows = {
        {{}, "rotate <1e308, 0, 0>", false},
        {{}, "rotate <0, 1e308, 0> world", false},
        {{}, "rotate <0, 0, 1e308> local", false},
        {{"scale <1e200, 1, 1>"}, "scale <1e200, 1, 1> world", false},
        {{"scale <1, 1e200, 1>"}, "scale <1, 1e200, 1> local", false},
        {{"move <1e308, 0, 0>"}, "move <1e308, 0, 0> world", false},
        {{"rotate <0, 0, 90>", "move <0, 1e308, 0>"}, "move <1e308, 0, 0> local", false},
        {{"pivot <0, 0, 1e308>"}, "pivot <0, 0, 1e308> world", false},
        {{"pivot <1e308, 0, 0>"}, "pivot <1e308, 0, 0> local", false},
        // Large results that stay finite are still taken.
        {{}, "rotate <1e300, 0, 0>", true},
        {{"scale <1e200, 1, 1>"}, "scale <1e100, 1, 1> world", true},
        {{}, "move <1e308, 0, 0>", true},
        {{"move <1e307, 0, 0>"}, "move <1e307, 0, 0> world", true},
    };
    for (const TransformRow& row : rows) {
        SCOPED_TRACE(row.line);
        ASSERT_TRUE(Run("new").done);
        ASSERT_TRUE(Run("create polycube \"C\"").done);
        for (const std::string& line : row.setup)
            ASSERT_TRUE(Run(line).done) << line;
        const std::vector<uint8_t> before = Scene();
        const std::vector<double> placement = Placement();
        const int32_t records = global.GetHistory().GetUndoCount();
        listener->messages.clear();

        const Outcome outcome = Run(row.line);
        EXPECT_EQ(outcome.done, row.done) << outcome.text;
        EXPECT_EQ(global.GetHistory().GetUndoCount(), records);
        if (!row.done) {
            EXPECT_EQ(outcome.text, kRefused);
            EXPECT_EQ(Placement(), placement);
            EXPECT_TRUE(Scene() == before) << "the refused word changed the scene";
            for (const commands_test::Listener::Message& m : listener->messages)
                EXPECT_NE(m.id, QOR_MESSAGE_UI_XFORM_UPDATE) << "a refused word announced a change";
        }
        // Either way the scene saves.
        const Outcome saved = Run("saveas -file \"" + Path("placed.yvf") + "\"");
        EXPECT_TRUE(saved.done) << saved.text;
    }
}

} // namespace
