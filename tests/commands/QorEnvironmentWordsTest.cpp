// The "enviorment." class words through the command manager: each reaches the scene's environment
// record, also after a new scene and an open, and a test run changes nothing.
#include "commands/CommandsTestSupport.h"
#include "core/QorController.h"
#include "scene/QorStructEnviorment.h"
#include "shading/QorMaterial.h"
#include "textures/QorTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using commands_test::Outcome;

// The answer when no command takes the line. It is expected both for an unknown word after the
// class prefix and for a prefix spelled differently from "enviorment".
constexpr const char* kEnvironmentNotProcessed = "Command has not been processed.";

class EnvironmentWordsTest : public commands_test::CommandsFixture {
protected:
    // Fetched through the global state on each call and not kept, so a test that has switched
    // scenes reads the record in use then.
    QorStructEnviorment& Environment() { return *global.GetEnvironment(); }

    // Names the resource before adding it and returns its id, since the environment refers to its
    // texture and material by id.
    int32_t AddResource(QorResource* resource, const char* name) {
        resource->SetName(name);
        global.GetResourceManager().Add(resource);
        return resource->GetId();
    }

    // The names of the environment's tracks that hold a key.
    std::set<std::string> KeyedTracks() {
        // A set makes the comparison independent of track order. Tracks without keys are left out,
        // so an empty set means that nothing has been keyed.
        std::set<std::string> names;
        for (int i = 0; i < Environment().GetCount(); ++i)
            if (Environment().GetAt(i)->GetKeyCount() > 0)
                names.insert(Environment().GetAt(i)->GetName().ToStdString());
        return names;
    }
};

// Script numbers are read as single-precision values.
bool EnvironmentNear(double value, double expected) {
    // A decimal such as 1.33 has no exact single-precision form and comes back as about
    // 1.33000004. The error of some 4e-8 lies well inside the tolerance of 1e-6.
    return std::abs(value - expected) < 1e-6;
}

// A script line with a predicate that tells whether its value has arrived. The predicate has to be
// false on a freshly reset record, so the value in the line must differ from the field's default.
struct EnvironmentFieldCase {
    const char* line;
    std::function<bool(const QorStructEnviorment&)> set;
};

TEST_F(EnvironmentWordsTest, EachWordSetsItsFieldAndATestRunNothing) {
    const int32_t material = AddResource(new QorMaterial(), "Smoke");
    const int32_t texture = AddResource(new QorTexture(), "Sky");
    // Names are given both bare and quoted, and the line with mixed upper and lower case must work
    // like the others. The axis is stored as an index, so Z is expected as 2.
    const std::vector<EnvironmentFieldCase> cases = {
        {"enviorment.background <0.25, 0.5, 0.75>",
         [](const QorStructEnviorment& e) {
             // Exact comparison works here because 0.25, 0.5 and 0.75 are representable in single
             // precision. Values like 0.4 go through EnvironmentNear instead.
             return e.GetBackgroundColor().r == 0.25f && e.GetBackgroundColor().g == 0.5f &&
                    e.GetBackgroundColor().b == 0.75f;
         }},
        {"enviorment.texture Sky",
         [texture](const QorStructEnviorment& e) { return e.GetBackgroundTextureId() == texture; }},
        {"enviorment.media \"Smoke\"",
         [material](const QorStructEnviorment& e) { return e.GetMediaMaterialId() == material; }},
        {"enviorment.ior 1.33", [](const QorStructEnviorment& e) { return EnvironmentNear(e.GetMediaIor(), 1.33); }},
        {"enviorment.foghalf 25",
         [](const QorStructEnviorment& e) { return EnvironmentNear(e.GetFogHalfDistance(), 25.0); }},
        {"enviorment.fogtrans 0.4",
         [](const QorStructEnviorment& e) { return EnvironmentNear(e.GetFogTranslucency(), 0.4); }},
        {"enviorment.fogfilter 0.6",
         [](const QorStructEnviorment& e) { return EnvironmentNear(e.GetFogFilter(), 0.6); }},
        {"enviorment.fogcolor <1,0,0>",
         [](const QorStructEnviorment& e) {
             return e.GetFogColor().r == 1.0f && e.GetFogColor().g == 0.0f && e.GetFogColor().b == 0.0f;
         }},
        {"ENVIORMENT.FogGroundAxis Z", [](const QorStructEnviorment& e) { return e.GetFogGroundAxis() == 2; }},
        {"enviorment.foggroundthr 3.5",
         [](const QorStructEnviorment& e) { return EnvironmentNear(e.GetFogAxisFadeThreshold(), 3.5); }},
        {"enviorment.foggroundfade 0.125",
         [](const QorStructEnviorment& e) { return EnvironmentNear(e.GetFogAxisFadeRatio(), 0.125); }},
    };
    for (const EnvironmentFieldCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Starts each case from defaults, so a value stored by an earlier line cannot satisfy or
        // spoil this one.
        Environment().Reset();
        const Outcome tested = Test(c.line);
        EXPECT_TRUE(tested.done) << tested.text;
        // Has to come before the real run: afterwards the predicate would hold anyway and could no
        // longer show whether the test run had stored something.
        EXPECT_FALSE(c.set(Environment())) << "a test run stored the value";
        const Outcome run = Run(c.line);
        EXPECT_TRUE(run.done) << run.text;
        EXPECT_TRUE(c.set(Environment()));
    }
}

struct EnvironmentKeyCase {
    const char* word;
    // The complete set of track names the word must key; a missing track and an extra one both
    // fail the comparison.
    std::set<std::string> keyed;
};

TEST_F(EnvironmentWordsTest, KeyWordsKeyTheirTracksAndAnnounceIt) {
    const std::vector<EnvironmentKeyCase> cases = {
        {"backgroundkey", {"Background Color.Red", "Background Color.Green", "Background Color.Blue"}},
        {"atmkey", {"Media IOR"}},
        {"fogkey",
         {"Fog Half Distance", "Fog Translucency", "Fog Filter", "Fog Color.Red", "Fog Color.Green", "Fog Color.Blue",
          "Fog Axis Fade Threshold", "Fog Axis Fade Ratio"}},
    };
    for (const EnvironmentKeyCase& c : cases) {
        SCOPED_TRACE(c.word);
        // Keys left by the previous word would show up in the exact comparison, so the record is
        // reset for each one.
        Environment().Reset();
        const std::string line = std::string("enviorment.") + c.word;
        EXPECT_TRUE(Test(line).done);
        EXPECT_TRUE(KeyedTracks().empty());
        // Cleared after the test run, so that the count below covers the messages of the real run
        // only.
        listener->messages.clear();
        EXPECT_TRUE(Run(line).done);
        EXPECT_EQ(KeyedTracks(), c.keyed);
        int updates = 0;
        for (const auto& message : listener->messages)
            updates += message.id == QOR_MESSAGE_ANIMATION_UPDATE ? 1 : 0;
        // One announcement per word, not per track: "fogkey" keys eight tracks and still sends a
        // single update.
        EXPECT_EQ(updates, 1);
    }
}

TEST_F(EnvironmentWordsTest, UnknownWordsAndBadNamesAnswerAsSpecified) {
    // Gives the media word a name that exists but belongs to a texture, which must be told apart
    // from a name that is not found at all.
    AddResource(new QorTexture(), "Sky");
    struct Case {
        const char* line;
        bool done;
        const char* text;
    };
    const Case cases[] = {
        {"enviorment.frobnicate 1", false, kEnvironmentNotProcessed},
        {"environment.foghalf 1", false, kEnvironmentNotProcessed},
        {"enviorment.media", false, "Media material name expected."},
        {"enviorment.media \"Nothing\"", false, "No material with that name has been found."},
        {"enviorment.media Sky", false, "The found element does not appear to be a material."},
        {"enviorment.foghalf", false, "Float value expected."},
        {"enviorment.foggroundaxis w", false, "[X, Y, Z] value expected."},
    };
    // Taken after the texture has been added, so the texture is in both snapshots and any
    // difference would come from a rejected line.
    const std::vector<uint8_t> before = Scene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome outcome = Run(c.line);
        EXPECT_EQ(outcome.done, c.done);
        EXPECT_EQ(outcome.text, c.text);
    }
    EXPECT_EQ(Scene(), before);
}

// The words follow the record of the scene in use: a new scene resets it, an open loads over it.
TEST_F(EnvironmentWordsTest, WordsReachTheEnvironmentOfANewAndOfAnOpenedScene) {
    ASSERT_TRUE(Run("enviorment.foghalf 40").done);
    const std::string path = Path("fog.yvf");
    ASSERT_TRUE(Run("saveas -file \"" + path + "\"").done);
    ASSERT_TRUE(Run("new").done);
    // The 40 set before is gone and the default is back. Whole numbers like these are exact in
    // single precision, so plain equality is enough.
    EXPECT_EQ(Environment().GetFogHalfDistance(), 10.0);
    // Moves the field away from both the default and the saved value, so the 40 expected after the
    // open can only come from the file.
    ASSERT_TRUE(Run("enviorment.foghalf 12").done);
    EXPECT_EQ(Environment().GetFogHalfDistance(), 12.0);
    ASSERT_TRUE(Run("open -file \"" + path + "\"").done);
    EXPECT_EQ(Environment().GetFogHalfDistance(), 40.0);
    // Shows that the word still writes to the record in use after the open; if it wrote elsewhere,
    // the field would stay at 40.
    ASSERT_TRUE(Run("enviorment.foghalf 7").done);
    EXPECT_EQ(Environment().GetFogHalfDistance(), 7.0);
}

} // namespace
