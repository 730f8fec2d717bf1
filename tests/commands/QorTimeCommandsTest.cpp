// The time, Delete-key and exit words: every answer in one table, then the stored values, the
// Delete key in both editing levels and the exit question.

#include "commands/WordTableTestSupport.h"
#include "core/QorResourceManager.h"
#include "core/QorResourceParameters.h"
#include "core/QorStructAnimation.h"
#include "scene/QorStructEnviorment.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "textures/QorTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

using namespace commands_test;

// Runs the time, "deletekey" and exit words and checks their replies, announcements and stored
// effects. The time words write to the global animation settings, and "time" also brings nodes,
// materials, textures and the environment to their values at that moment. Exit only raises a flag
// and announces it, so the tests can read both. Those settings and the flag are shared by the
// tests' lines, so Restore resets them on top of what the base fixture does.
class TimeCommandsTest : public WordTableFixture {
protected:
    void Restore() override {
        WordTableFixture::Restore();
        global.GetAnimation()->Reset();
        global.ExitRequested().store(0);
    }
    QorStructAnimation& Animation() const { return *global.GetAnimation(); }
};

TEST_F(TimeCommandsTest, EveryAnswer) {
    // Clears the selection explicitly, because the "deletekey" row depends on nothing being
    // selected.
    const std::vector<std::string> none = {"select -none"};
    // A 1 followed by 400 zeros is far beyond the largest double, about 1.8e308. It must be
    // refused like a missing number and not stored as infinity.
    const std::string huge = "1" + std::string(400, '0') + ".0";
    // A quoted number such as "10" is a string and is refused. An extra word after "exit -confirm"
    // is refused as well, so a mistyped line does not end the program.
    Check({
        {none, "time", false, "Time value expected.", false, {}},
        {none, "time now", false, "Time value expected.", false, {}},
        {none, "time " + huge, false, "Time value expected.", false, {}},
        {none, "timestart", false, "Time value expected.", false, {}},
        {none, "timeend", false, "Time value expected.", false, {}},
        {none, "timeplaybackstart", false, "Time value expected.", false, {}},
        {none, "timeplaybackend \"10\"", false, "Time value expected.", false, {}},
        {none, "exit -now", false, "Unknown parameter.", false, {}},
        {none, "exit -confirm 5", false, "Unknown parameter.", false, {}},

        // A stored time is announced, so the tool bar's fields show it.
        {none, "time 12.5", true, "Success", true, {ANIM}},
        {none, "timestart 50", true, "Success", true, {ANIM}},
        {none, "timeend 10", true, "Success", true, {ANIM}},
        {none, "timeplaybackstart 20", true, "Success", true, {ANIM}},
        {none, "timeplaybackend 30.5", true, "Success", true, {ANIM}},
        // Nothing selected: the nested "delete" fails on its own line, the key succeeds.
        {none, "deletekey", true, "Success", false, {}},
        {{"select Box"}, "deletekey", true, "Success", true, {TREE, SIDE, VIEW, ANIM}},
        {none, "exit", true, "Success", false, {QOR_MESSAGE_QUIT}},
        {none, "EXIT -CONFIRM", true, "Success", false, {QOR_MESSAGE_QUIT}},
    });
}

TEST_F(TimeCommandsTest, ValuesAreStoredAsGiven) {
    // The values contradict each other on purpose: the start lies after the end, the playback
    // range is reversed, and 500 is outside both. Each must be kept, with no swapping and no
    // limiting.
    RunAll({"timestart 50", "timeend 10", "timeplaybackstart 90", "timeplaybackend -5", "time 500"});
    EXPECT_EQ(Animation().GetStart(), 50.0);
    EXPECT_EQ(Animation().GetEnd(), 10.0);
    EXPECT_EQ(Animation().GetPlaybackStart(), 90.0);
    EXPECT_EQ(Animation().GetPlaybackEnd(), -5.0);
    EXPECT_EQ(Animation().GetCurrentTime(), 500.0);
    // No word of these tells the bus the new time.
    for (const Listener::Message& m : listener->messages)
        EXPECT_NE(m.id, QOR_MESSAGE_ANIMATION_SETTIME);
}

TEST_F(TimeCommandsTest, TimeWorksOutTheTreeAtTheNewTime) {
    // Box is keyed at x = 0 for time 0 and at x = 10 for time 10. The last "time 0" takes it back,
    // so the first check already depends on the time word.
    RunAll({"select Box", "time 0", "move <0, 0, 0>", "key", "time 10", "move <10, 0, 0>", "key", "time 0"});
    // Row 0, column 3 of the matrix holds the x position. It is read directly, with nothing else
    // run in between, so "time" itself must have updated it.
    EXPECT_NEAR(Node("Box")->GetWorldMatrix().m[0][3], 0.0, 1e-9);
    RunAll({"time 10"});
    EXPECT_NEAR(Node("Box")->GetWorldMatrix().m[0][3], 10.0, 1e-9);
}

// Fault: the word wrote only the tree, so a keyed material, texture or fog read a stale value until
// some other notice had the whole scene worked out again.
TEST_F(TimeCommandsTest, TimeWritesTheKeyedValuesOfMaterialsTexturesAndTheEnvironment) {
    // Gives three separate kinds of owner two keys each, at times 0 and 10. Afterwards the current
    // time is 10 and the values are those of the second keys.
    RunAll({"materials.create Gold", "textures.create Wood", "time 0", "materials.ior 1.25", "materials.key",
            "textures.filtersize 0.125", "textures.key", "enviorment.foghalf 20", "enviorment.fogkey", "time 10",
            "materials.ior 1.75", "materials.key", "textures.filtersize 0.375", "textures.key", "enviorment.foghalf 50",
            "enviorment.fogkey"});
    const auto read = [](const QorAnimatable& table, const char* track) {
        // None of the expected values is -1, so a read that delivers nothing cannot pass by
        // accident.
        double value = -1.0;
        table.Find(QorString(track))->ReadVariable(value);
        return value;
    };
    auto* gold = dynamic_cast<QorMaterial*>(global.GetResourceManager().FindByName(QorString("Gold"), false));
    auto* wood = dynamic_cast<QorTexture*>(global.GetResourceManager().FindByName(QorString("Wood"), false));
    ASSERT_NE(gold, nullptr);
    ASSERT_NE(wood, nullptr);
    // Time 0 comes first because the set-up ended at 10, so both steps have to change the values.
    // All the numbers are exact in binary, which lets them be compared without a wider tolerance.
    for (const auto& [time, ior, size, fog] :
         {std::tuple{"0", 1.25, 0.125, 20.0}, std::tuple{"10", 1.75, 0.375, 50.0}}) {
        SCOPED_TRACE(time);
        RunAll({std::string("time ") + time});
        EXPECT_DOUBLE_EQ(read(gold->GetData()->GetParameterTable(), "IOR"), ior);
        EXPECT_DOUBLE_EQ(read(wood->GetParameters()->GetParameterTable(), "Filter Size"), size);
        EXPECT_DOUBLE_EQ(read(*global.GetEnvironment(), "Fog Half Distance"), fog);
    }
}

TEST_F(TimeCommandsTest, TestRunsChangeNothing) {
    RunAll({"select Box"});
    const std::vector<uint8_t> before = Scene();
    listener->messages.clear();
    // Includes both exit forms and a delete with Box selected, whose real runs would have lasting
    // effects.
    for (const char* line : {"time 5", "timestart 5", "timeend 5", "timeplaybackstart 5", "timeplaybackend 5",
                             "deletekey", "exit", "exit -confirm"}) {
        const Outcome outcome = Test(line);
        EXPECT_TRUE(outcome.done) << line;
    }
    EXPECT_EQ(engine_test::FirstDifference(Scene(), before), -1);
    EXPECT_EQ(Watch(), std::vector<int32_t>{});
    // A tested "exit -confirm" must not put its question to the user.
    EXPECT_TRUE(prompts.Messages().empty());
    // A test run still checks the parameters and gives the same refusal as a real one.
    EXPECT_EQ(Test("time").text, "Time value expected.");
}

TEST_F(TimeCommandsTest, DeleteKeyInTheSurfaceEditor) {
    RunAll({"select Box"});
    // At this editing level the key is meant for parts of the surface. The word then only
    // announces the request, and the selected node must survive.
    global.GetEditingState()->editingLevel = 1;
    listener->messages.clear();
    EXPECT_TRUE(Run("deletekey").done);
    EXPECT_NE(Node("Box"), nullptr);
    ASSERT_EQ(Watch(), std::vector<int32_t>{QOR_MESSAGE_UI_DELETE_ELEMENT});
}

TEST_F(TimeCommandsTest, ExitAsksWithConfirm) {
    // The answer has to be queued before the line runs, since the question is asked and answered
    // within Run.
    prompts.QueueAnswer(QorPromptAnswer::kNo);
    EXPECT_TRUE(Run("exit -confirm").done);
    EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{"Are your sure you want to exit \"Vantor?\""});
    EXPECT_EQ(prompts.Messages()[0].buttons, QorPromptButtons::kYesNo);
    EXPECT_EQ(prompts.Messages()[0].icon, QorPromptIcon::kExclamation);
    // Answering no still counts as success for the word, but the exit flag stays down and nothing
    // is announced.
    EXPECT_EQ(global.ExitRequested().load(), 0);
    EXPECT_EQ(Watch(), std::vector<int32_t>{});

    prompts.QueueAnswer(QorPromptAnswer::kYes);
    EXPECT_TRUE(Run("exit -confirm").done);
    // Only a yes raises the flag, and the quit message goes out with it.
    EXPECT_EQ(global.ExitRequested().load(), 1);
    EXPECT_EQ(Watch(), std::vector<int32_t>{QOR_MESSAGE_QUIT});
}

} // namespace
