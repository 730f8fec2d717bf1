// An object node's display settings set by their word, and put back and again by Undo and Redo of
// the change: each way leaves the views' caches what the Object Properties window leaves them,
// the displayed surfaces marked when a display switch or the display type changed, the stack
// built again when the NURBS quality changed.

#include "commands/WordTableTestSupport.h"
#include "core/QorResourceManager.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceNURBS.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace commands_test;

class NodeDisplayWaysTest : public WordTableFixture {
protected:
    NodeDisplayWaysTest() {
        RunAll({"create nurbsCube Nurbs", "select -none"});
        global.GetHistory().Clear();
    }
    QorObject* Shown(const char* name) const {
        const int32_t id = Node(name)->GetStack().GetDisplayedResultId();
        return dynamic_cast<QorObject*>(global.GetResourceManager().Find(id, false));
    }
    void ClearMarks(const char* name) const {
        QorObject* object = Shown(name);
        ASSERT_NE(object, nullptr);
        for (int i = 0; i < object->GetSurfaceCount(); ++i) {
            object->GetSurface(i)->SetGeometryChanged(false);
            object->GetSurface(i)->SetSecondChanged(false);
        }
    }
    // Whether every displayed surface is marked (both marks); false when none is.
    bool Marked(const char* name) const {
        QorObject* object = Shown(name);
        int marked = 0;
        for (int i = 0; object != nullptr && i < object->GetSurfaceCount(); ++i)
            marked += object->GetSurface(i)->IsGeometryChanged() && object->GetSurface(i)->IsSecondChanged() ? 1 : 0;
        EXPECT_TRUE(object != nullptr && (marked == 0 || marked == object->GetSurfaceCount())) << marked;
        return marked > 0;
    }
    int64_t Evaluations(const char* name) const { return Node(name)->GetStack().GetEvaluationCount(); }
    std::unique_ptr<QorNodeProperties> Record(const char* name) const {
        return std::unique_ptr<QorNodeProperties>(Node(name)->GetProperties()->Clone());
    }
    static bool Same(const QorNodeProperties& a, const QorNodeProperties& b) {
        std::vector<uint8_t> first(static_cast<size_t>(a.GetSaveSize(0)));
        std::vector<uint8_t> second(static_cast<size_t>(b.GetSaveSize(0)));
        a.Save(first.data(), 0);
        b.Save(second.data(), 0);
        return first == second;
    }
};

struct DisplayCase {
    const char* node;
    const char* line;
    bool marks;
    bool evaluates;
};

const DisplayCase kDisplayCases[] = {
    {"Box", "properties.displaynormals true", true, false},
    {"Box", "properties.displaytriangles true", true, false},
    {"Box", "properties.displayvertices true", true, false},
    {"Box", "properties.displaynodecolor true", true, false},
    {"Box", "properties.displaytype surface", true, false},
    {"Box", "properties.displaytype hide", true, false},
    {"Nurbs", "properties.displayisoparms false", true, false},
    {"Nurbs", "properties.displaywireframe true", true, false},
    {"Nurbs", "properties.displaynurbs high", false, true},
    {"Nurbs", "properties.displaynurbs low", false, true},
    // Nothing the views draw: neither.
    {"Box", "properties.renderable false", false, false},
    {"Box", "properties.castshadows false", false, false},
    // The value it already has: neither.
    {"Box", "properties.displaynormals false", false, false},
    {"Nurbs", "properties.displaynurbs normal", false, false},
};

TEST_F(NodeDisplayWaysTest, TheWordUndoAndRedoEachMarkOrBuildAsTheWindowDoes) {
    for (const DisplayCase& c : kDisplayCases) {
        SCOPED_TRACE(c.line);
        int64_t evaluations = 0;
        const auto start = [&] {
            ClearMarks(c.node);
            evaluations = Evaluations(c.node);
        };
        // A rebuilt stack brings surfaces of its own: only its count tells.
        const auto expectShown = [&](const char* way) {
            if (!c.evaluates) {
                EXPECT_EQ(Marked(c.node), c.marks) << way;
            }
            EXPECT_EQ(Evaluations(c.node), evaluations + (c.evaluates ? 1 : 0)) << way;
        };
        RunAll({std::string("select ") + c.node});
        const std::unique_ptr<QorNodeProperties> before = Record(c.node);
        start();
        // The word as the change of the window's step.
        RunInPropertiesStep(c.node, {c.line});
        const std::unique_ptr<QorNodeProperties> after = Record(c.node);
        expectShown("word");

        start();
        global.GetHistory().Undo();
        EXPECT_TRUE(Same(*Node(c.node)->GetProperties(), *before));
        expectShown("undo");

        start();
        global.GetHistory().Redo();
        EXPECT_TRUE(Same(*Node(c.node)->GetProperties(), *after));
        expectShown("redo");
        Restore();
    }
}

// The NURBS quality reaches the built surfaces whichever way it is set.
TEST_F(NodeDisplayWaysTest, TheQualityWordRebuildsAtTheNewSteps) {
    RunAll({"select Nurbs"});
    // The sampling level of the first patch of the first displayed surface.
    const auto level = [this] {
        QorObject* object = Shown("Nurbs");
        auto* surface = object != nullptr ? dynamic_cast<QorSurfaceNURBS*>(object->GetSurface(0)) : nullptr;
        return surface != nullptr && surface->GetPatchCount() > 0 ? surface->GetPatch(0)->GetLevel() : -1;
    };
    const int32_t normal = level();
    EXPECT_EQ(normal, 4);
    RunInPropertiesStep("Nurbs", {"properties.displaynurbs high"});
    const int32_t high = level();
    EXPECT_EQ(high, 8);
    global.GetHistory().Undo();
    EXPECT_EQ(level(), normal);
    global.GetHistory().Redo();
    EXPECT_EQ(level(), high);
}

TEST_F(NodeDisplayWaysTest, ATestRunMarksNothing) {
    RunAll({"select Box"});
    ClearMarks("Box");
    EXPECT_TRUE(Test("properties.displaynormals true").done);
    EXPECT_FALSE(Marked("Box"));
    EXPECT_EQ(static_cast<const QorNodePropertiesObject*>(Node("Box")->GetProperties())->displayNormals, 0);
}

} // namespace
