// A light's type set by "trsetvalue type", and put back and again by Undo and Redo of the change:
// the target is listed in the scene tree only under the types that aim (directional, spot, sky),
// and the tree is told, as when the Transformations page changes the type.

#include "commands/WordTableTestSupport.h"
#include "constructors/QorModifierCtrLight.h"
#include "scene/QorLight.h"
#include "scene/QorModifierStack.h"

#include <gtest/gtest.h>

namespace {

using namespace commands_test;

class LightTypeWordTest : public WordTableFixture {
protected:
    LightTypeWordTest() {
        RunAll({"create lightSpot", "select \"Spot Light 1\"", "trselectindex 0"});
        global.GetHistory().Clear();
        listener->messages.clear();
    }
    QorWorldNode* Lamp() const { return Node("Spot Light 1"); }
    QorWorldNode* Target() const { return Lamp()->GetChild(0); }
    QorModifierCtrLight* Constructor() const {
        return dynamic_cast<QorModifierCtrLight*>(Lamp()->GetStack().GetEntry(0)->modifier);
    }
    int TreeUpdates() {
        int count = 0;
        for (int32_t id : Watch())
            count += id == TREE ? 1 : 0;
        return count;
    }
};

TEST_F(LightTypeWordTest, TheWordListsOrHidesTheTargetAndTellsTheTree) {
    struct Case {
        const char* type;
        int32_t code;
        bool listed;
    };
    // Spot to point to ambient and back through every type.
    const Case cases[] = {
        {"point", QorModifierCtrLight::kPoint, false},    {"ambient", QorModifierCtrLight::kAmbient, false},
        {"spot", QorModifierCtrLight::kSpot, true},       {"object", QorModifierCtrLight::kObject, false},
        {"dir", QorModifierCtrLight::kDirectional, true}, {"sky", QorModifierCtrLight::kSky, true},
    };
    ASSERT_NE(Constructor(), nullptr);
    ASSERT_FALSE(Target()->IsNotListed());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const bool wasListed = !Target()->IsNotListed();
        const int32_t wasType = Constructor()->GetLight()->GetType();
        // As the page's change: the constructor's record first.
        Constructor()->RecordUndo();
        ASSERT_TRUE(Run(std::string("trsetvalue type ") + c.type).done);
        EXPECT_EQ(Constructor()->GetLight()->GetType(), c.code);
        EXPECT_EQ(!Target()->IsNotListed(), c.listed) << "word";
        EXPECT_EQ(TreeUpdates(), 1) << "word";

        global.GetHistory().Undo();
        EXPECT_EQ(Constructor()->GetLight()->GetType(), wasType);
        EXPECT_EQ(!Target()->IsNotListed(), wasListed) << "undo";
        EXPECT_GE(TreeUpdates(), 1) << "undo";
        global.GetHistory().Redo();
        EXPECT_EQ(Constructor()->GetLight()->GetType(), c.code);
        EXPECT_EQ(!Target()->IsNotListed(), c.listed) << "redo";
        EXPECT_GE(TreeUpdates(), 1) << "redo";
    }
}

// Full intensity for an ambient light is the page's own step when the user picks the type there.
TEST_F(LightTypeWordTest, TheWordLeavesTheIntensityAlone) {
    ASSERT_TRUE(Run("trsetvalue intensity 5").done);
    ASSERT_TRUE(Run("trsetvalue type ambient").done);
    EXPECT_EQ(Constructor()->GetLight()->GetType(), QorModifierCtrLight::kAmbient);
    EXPECT_EQ(Constructor()->GetLight()->GetIntensity(), 5.0);
}

TEST_F(LightTypeWordTest, ATestRunOrAnUnknownTypeChangesNothing) {
    EXPECT_TRUE(Test("trsetvalue type point").done);
    EXPECT_EQ(Run("trsetvalue type lamp").text, "Light type unknown.");
    EXPECT_EQ(Constructor()->GetLight()->GetType(), QorModifierCtrLight::kSpot);
    EXPECT_FALSE(Target()->IsNotListed());
    EXPECT_EQ(TreeUpdates(), 0);
}

} // namespace
