// The trial's check of what an import built writes it one resource and one node at a time into one
// buffer: a value that is not finite is found wherever the save would write it, in a surface
// smaller or larger than the one written before it and in a node nested below others.
#include "commands/CommandsTestSupport.h"
#include "commands/QorImportTrial.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "interchange/import/QorImportWaveOBJ.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodeXForm.h"
#include "scene/QorObject.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;

class QorImportTrialFiniteTest : public CommandsFixture {};

// Two objects: "Small" of one triangle and "Large" of a strip of many, each an object of its own.
std::string TwoGroupsOBJ() {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\no Small\nf 1 2 3\no Large\n";
    const int columns = 200;
    for (int i = 0; i <= columns; ++i)
        text += "v " + std::to_string(i) + " 5 0\nv " + std::to_string(i) + " 6 0\n";
    for (int i = 0; i < columns; ++i) {
        const int a = 4 + 2 * i;
        text += "f " + std::to_string(a) + " " + std::to_string(a + 2) + " " + std::to_string(a + 1) + "\n";
        text += "f " + std::to_string(a + 1) + " " + std::to_string(a + 2) + " " + std::to_string(a + 3) + "\n";
    }
    return text;
}

struct Built {
    QorWorldNode* node;
    QorSurfacePolygonal* surface;
};

// The imported objects, the smallest surface first.
std::vector<Built> Objects(QorWorld& world) {
    std::vector<Built> built;
    for (QorWorldNode* node : world.GetNodes(0, true)) {
        // The object the node holds, as the save writes it (not the stack's result, which it does not).
        const auto* entry = node->GetStack().GetCount() > 0 ? node->GetStack().GetEntry(0) : nullptr;
        auto* collapsed = entry != nullptr ? dynamic_cast<QorModifierCtrCollapsed*>(entry->modifier) : nullptr;
        auto* object = collapsed != nullptr ? dynamic_cast<QorObject*>(collapsed->GetResource()) : nullptr;
        auto* surface = object != nullptr && object->GetSurfaceCount() > 0
                            ? dynamic_cast<QorSurfacePolygonal*>(object->GetSurface(0))
                            : nullptr;
        if (surface != nullptr && !surface->GetVertices().empty())
            built.push_back({node, surface});
    }
    std::sort(built.begin(), built.end(), [](const Built& a, const Built& b) {
        return a.surface->GetVertices().size() < b.surface->GetVertices().size();
    });
    return built;
}

struct Plant {
    const char* where;
    std::function<void(const std::vector<Built>&)> plant;
    bool refused;
};

TEST_F(QorImportTrialFiniteTest, AValueThatIsNotFiniteIsFoundInEveryPieceTheSaveWrites) {
    const std::string path = vantor_test::MakeTempDir("trial") + "/two.obj";
    std::ofstream(path) << TwoGroupsOBJ();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const std::vector<Plant> plants = {
        {"nothing", [](const std::vector<Built>&) {}, false},
        {"the last vertex of the smaller surface",
         [&](const std::vector<Built>& built) { built.front().surface->GetVertices().back().position.y = kNaN; }, true},
        {"the last vertex of the larger surface",
         [&](const std::vector<Built>& built) { built.back().surface->GetVertices().back().normal.z = -kInf; }, true},
        {"the translation of a node below the main group",
         [&](const std::vector<Built>& built) {
             ASSERT_NE(built.front().node->GetParent(), nullptr);
             ASSERT_NE(built.front().node->GetParent()->GetParent(), nullptr) << "nested below the main group";
             built.front().node->GetTransform().SetTranslate(0, kInf, 0, 1);
         },
         true},
    };
    for (const Plant& row : plants) {
        SCOPED_TRACE(row.where);
        QorImportTrial trial;
        QorImportWaveOBJ reader(nullptr, nullptr);
        reader.SetWorld(trial.GetWorld());
        const bool imported = trial.Run([&] {
            if (!reader.Import(QorString(path.c_str())))
                return false;
            const std::vector<Built> built = Objects(*trial.GetWorld());
            EXPECT_EQ(built.size(), 2u);
            if (built.size() == 2)
                row.plant(built);
            return true;
        });
        reader.SetWorld(nullptr);
        EXPECT_EQ(imported, !row.refused);
        EXPECT_EQ(trial.BuiltNonFinite(), row.refused);
        EXPECT_FALSE(trial.RanOutOfMemory());
    }
}

} // namespace
