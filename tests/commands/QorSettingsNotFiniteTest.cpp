// The number words of the render settings, their photon maps and final gather, and of the
// environment: a number too long for a double (1e309 reads as infinity) is refused as a malformed
// one, the scene keeps what it held and still saves. A scene file holding such a value is refused
// whole, as one holding it in the environment is.

#include "commands/CommandsTestSupport.h"
#include "commands/QorSceneFileIO.h"
#include "render/QorPhotonMaps.h"
#include "render/QorRenderSettings.h"
#include "scene/QorStructEnviorment.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace settings_not_finite_test {

using commands_test::CommandsFixture;
using commands_test::Outcome;

class QorSettingsNotFiniteTest : public CommandsFixture {
protected:
    // The line with its "%v" replaced by the value.
    static std::string With(std::string line, const std::string& value) {
        return line.replace(line.find("%v"), 2, value);
    }
};

// Every number a settings word takes, "%v" where the number goes.
const char* const kNumberWords[] = {
    "rendersetup.startframe %v",
    "rendersetup.endframe %v",
    "rendersetup.byframe %v",
    "rendersetup.resolution %v 240",
    "rendersetup.resolution 320 %v",
    "rendersetup.region true %v 0 10 10",
    "rendersetup.region true 0 0 10 %v",
    "rendersetup.aacontrast %v",
    "rendersetup.aaminsamples %v",
    "rendersetup.aamaxsamples %v",
    "rendersetup.aamaxlevel %v",
    "rendersetup.aablur %v",
    "rendersetup.gamma %v",
    "rendersetup.maxrays %v",
    "rendersetup.glowsize %v",
    "rendersetup.glowintensity %v",
    "rendersetup.glowsourcecolor %v",
    "rendersetup.gi_global.searchcount %v",
    "rendersetup.gi_global.searchradius %v",
    "rendersetup.gi_global.searchdensity %v",
    "rendersetup.gi_global.lightiterations %v",
    "rendersetup.gi_global.cooef %v",
    "rendersetup.gi_caustics.searchradius %v",
    "rendersetup.gi_caustics.searchdensity %v",
    "rendersetup.gi_caustics.cooef %v",
    "rendersetup.gi_media.searchradius %v",
    "rendersetup.gi_media.mediasteps %v",
    "rendersetup.gi_media.cooef %v",
    "rendersetup.gi_finalgather.allowedweight %v",
    "rendersetup.gi_finalgather.requiredweight %v",
    "rendersetup.gi_finalgather.samples %v",
    "rendersetup.gi_finalgather.mindistance %v",
    "rendersetup.gi_finalgather.maxangle %v",
    "rendersetup.gi_finalgather.maxradius %v",
    "enviorment.ior %v",
    "enviorment.foghalf %v",
    "enviorment.fogtrans %v",
    "enviorment.fogfilter %v",
    "enviorment.foggroundthr %v",
    "enviorment.foggroundfade %v",
    "enviorment.background <%v, 0, 0>",
    "enviorment.fogcolor <0, 0, %v, 1>",
};

TEST_F(QorSettingsNotFiniteTest, NumberWordsRefuseWhatIsNotFiniteAndTheSceneStillSaves) {
    for (const char* word : kNumberWords) {
        // A colour's components are floats: 1e39 is past their range.
        std::vector<std::string> values = {"1e309", "-1e309", "1" + std::string(400, '0') + ".0"};
        if (std::string(word).find('<') != std::string::npos)
            values.push_back("1e39");
        for (const std::string& value : values) {
            const std::string line = With(word, value);
            SCOPED_TRACE(line);
            const std::vector<uint8_t> before = Scene();
            const Outcome malformed = Run(With(word, "x"));
            ASSERT_FALSE(malformed.done);
            const Outcome refused = Run(line);
            EXPECT_FALSE(refused.done);
            EXPECT_EQ(refused.text, malformed.text);
            EXPECT_EQ(Scene(), before);
            EXPECT_FALSE(Test(line).done);
        }
        // The word itself takes a finite number.
        EXPECT_TRUE(Run(With(word, "3")).done) << word;
    }
    const std::string path = Path("settings.yvf");
    const Outcome saved = Run("saveas -file \"" + path + "\"");
    ASSERT_TRUE(saved.done) << saved.text;
    const std::vector<uint8_t> scene = Scene();
    ASSERT_TRUE(Run("new").done);
    const Outcome opened = Run("open -file \"" + path + "\"");
    ASSERT_TRUE(opened.done) << opened.text;
    EXPECT_EQ(Scene(), scene);
}

struct Plant {
    const char* what;
    std::function<void(QorGlobal&)> plant;
};

// Written by a build that let the value in: the file is refused and the open scene stays.
TEST_F(QorSettingsNotFiniteTest, ASceneHoldingANumberThatIsNotFiniteInItsSettingsIsRefused) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const std::vector<Plant> plants = {
        {"gamma", [kInf](QorGlobal& g) { g.GetRenderSettings()->SetGamma(kInf); }},
        {"grid size ratio", [kInf](QorGlobal& g) { g.GetRenderSettings()->SetGridSizeRatio(-kInf); }},
        {"caustics intensity", [kInf](QorGlobal& g) { g.GetPhotonMap(QorPhotonMap::kCaustics)->cooef = kInf; }},
        {"final-gather angle",
         [](QorGlobal& g) {
             dynamic_cast<QorGlobalMap*>(g.GetPhotonMap(QorPhotonMap::kGlobal))->maxangle =
                 std::numeric_limits<double>::quiet_NaN();
         }},
    };
    for (const Plant& row : plants) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(Run("new").done);
        row.plant(global);
        const std::vector<uint8_t> chunk = QorSceneFileIO::SaveChunk(global);
        ASSERT_TRUE(Run("new").done);
        ASSERT_TRUE(Run("enviorment.foghalf 25").done);
        const std::vector<uint8_t> open = Scene();
        EXPECT_FALSE(QorSceneFileIO::LoadChunk(global, chunk));
        EXPECT_EQ(Scene(), open);
    }
}

} // namespace settings_not_finite_test
