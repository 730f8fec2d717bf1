// Undo of a collapse gives the scene back whole: the surface records the collapsed result has no
// surface for (a sphere's empty caps) come back with their materials and mappings, byte for byte.
#include "commands/CommandsTestSupport.h"
#include "core/QorResourceManager.h"
#include "scene/QorMappingChannel.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "shading/QorMaterial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class UndoOfACollapseLosesSurfaces : public commands_test::CommandsFixture {
protected:
    // Looked up on every call and not kept, because new and open replace the scene between uses.
    QorWorldNode* Ball() const { return global.GetWorld()->FindNodeByName(QorString("Ball"), false); }

    // Reads the records of the node and not the built geometry, so a cap without any triangles is
    // still listed.
    std::vector<std::string> SurfaceNames() const {
        std::vector<std::string> names;
        const QorSurfaceInfoList& infos = Ball()->GetSurfaceInfos();
        for (int i = 0; i < infos.GetCount(); ++i)
            names.push_back(infos.GetAt(i)->GetName().ToStdString());
        return names;
    }

    // A material and a mapping of its own on every surface of the ball.
    void DressEverySurface() {
        // Handed over to the resource manager and not deleted here; the surface records refer to
        // it by id.
        auto* material = new QorMaterial();
        material->SetName("Paint");
        global.GetResourceManager().Add(material);
        QorSurfaceInfoList& infos = Ball()->GetSurfaceInfos();
        for (int i = 0; i < infos.GetCount(); ++i) {
            QorSurfaceInfo* info = infos.GetAt(i);
            info->SetMaterialId(material->GetId());
            // Each record gets values of its own, offsets 0.25, 0.5 and 0.75 and names Decal 0 to
            // Decal 2 for the three surfaces. Records that came back swapped or with default
            // values would change the saved bytes.
            info->GetMapping().GetChannel(0)->SetOffset(QorMappingChannel::kU, 0.25 * (i + 1));
            info->GetMapping().GetChannel(1)->SetName(QorString(("Decal " + std::to_string(i)).c_str()));
        }
    }
};

// One shape of the sphere with one collapse word, and the surface records expected after the
// collapse.
struct CollapseUndoCase {
    const char* name;
    std::vector<std::string> sphere; // words run with the sphere's constructor current
    const char* collapse;
    std::vector<std::string> kept; // the surfaces the collapsed result still has
};

TEST_F(UndoOfACollapseLosesSurfaces, UndoGivesBackTheSavedSceneByteForByteAndRedoTheCollapse) {
    const std::vector<std::string> all = {"Sphere Body", "Sphere Start Cap", "Sphere End Cap"};
    // A full sphere has empty caps, so the collapsed result keeps the body alone. Swept to 180
    // degrees the caps have geometry and all three survive, which covers the case where the undo
    // has no record to bring back.
    const std::vector<CollapseUndoCase> cases = {
        {"empty caps, to the taper", {}, "trcollapse", {"Sphere Body"}},
        {"empty caps, all", {}, "trcollapseall", {"Sphere Body"}},
        {"swept caps, to the taper", {"trsetvalue sweep true", "trsetvalue sweepend 180"}, "trcollapse", all},
        {"swept caps, all", {"trsetvalue sweep true", "trsetvalue sweepend 180"}, "trcollapseall", all},
    };
    for (const CollapseUndoCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Run("new").done);
        ASSERT_TRUE(Run("create polySphere Ball").done);
        ASSERT_TRUE(Run("select Ball").done);
        // Makes the sphere's constructor the current entry, so that the row's trsetvalue words
        // reach it and not a modifier.
        ASSERT_TRUE(Run("trselectindex 0").done);
        for (const std::string& word : c.sphere)
            ASSERT_TRUE(Run(word).done) << word;
        // Builds the stack as sphere 0, twist 1 and taper 2, then makes the taper current. Both
        // collapse words therefore take in the whole stack.
        for (const char* word : {"tradd twist", "trsetvalue endangle 45", "tradd taper", "trsetvalue ratio 0.5",
                                 "trselectindex 2", "trupdate"})
            ASSERT_TRUE(Run(word).done) << word;
        // The caps must have records before the collapse even where they are empty, or their loss
        // and return would not be tested.
        ASSERT_EQ(SurfaceNames(), all);
        DressEverySurface();
        // The records were changed directly, so the stack is updated once more and the baseline
        // holds a settled scene.
        ASSERT_TRUE(Run("trupdate").done);
        const std::vector<uint8_t> before = Scene();

        ASSERT_TRUE(Run(c.collapse).done);
        EXPECT_EQ(SurfaceNames(), c.kept);
        // Kept to compare with the redo, which must give the same bytes as the first collapse.
        const std::vector<uint8_t> collapsed = Scene();

        ASSERT_TRUE(Run("undo").done);
        EXPECT_EQ(SurfaceNames(), all);
        EXPECT_TRUE(Scene() == before) << "the scene after the undo differs from the one before the collapse";
        // The restored cap must be found by name, and an update after that must neither drop nor
        // rewrite the records.
        EXPECT_TRUE(Run("srselectname \"Sphere Start Cap\"").done);
        ASSERT_TRUE(Run("trupdate").done);
        EXPECT_TRUE(Scene() == before);

        ASSERT_TRUE(Run("redo").done);
        EXPECT_EQ(SurfaceNames(), c.kept);
        EXPECT_TRUE(Scene() == collapsed) << "the redo gives another scene than the collapse did";
        // A second undo shows that the history record still holds the lost surfaces after it has
        // been undone and redone once.
        ASSERT_TRUE(Run("undo").done);
        EXPECT_TRUE(Scene() == before);

        // Saved and opened again, the restored records are the scene's own.
        const std::string path = Path("ball.yvf");
        // The scene is in its undone state here, so the file must hold all three records.
        ASSERT_TRUE(Run("saveas -file \"" + path + "\"").done);
        ASSERT_TRUE(Run("open -file \"" + path + "\"").done);
        EXPECT_EQ(SurfaceNames(), all);
    }
}

} // namespace
