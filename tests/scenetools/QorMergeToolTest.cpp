// The merge tool: one new node holding the surfaces of every listed Object, baked to world space or
// left in each node's own frame, kept as one undo step that undo and redo keep in its group.

#include "SceneToolsTestSupport.h"

#include "core/QorController.h"
#include "core/QorControllerKey.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scenetools/QorToolMerge.h"

namespace {

using namespace scenetools_test;

class MergeToolTest : public SceneToolsFixture {
protected:
    const QorObject* Result(const QorWorldNode* node) {
        return dynamic_cast<const QorObject*>(
            global.GetResourceManager().Find(node->GetStack().GetFinalResultId(), false));
    }
    // The box of the node's result in world space.
    QorBoundingBox WorldBox(const QorWorldNode* node) { return node->GetTreeBoundingBox(MatrixIdentity()); }
};

TEST_F(MergeToolTest, ListsTheSelectedObjectsOnce) {
    Select({box, line, far, group});
    QorToolMerge tool(Context());
    EXPECT_TRUE(tool.CanRun());
    ASSERT_EQ(tool.GetSourceCount(), 2);
    EXPECT_EQ(tool.GetSource(0), box);
    EXPECT_EQ(tool.GetSource(1), far);
    tool.AddSource(box);
    EXPECT_EQ(tool.GetSourceCount(), 2);
    tool.RemoveSource(box);
    EXPECT_FALSE(tool.Contains(box));
    EXPECT_EQ(tool.GetSourceCount(), 1);
    // One node: nothing happens.
    EXPECT_EQ(tool.Execute(), nullptr);
    EXPECT_EQ(History().GetUndoCount(), 0);
    EXPECT_EQ(tool.name.ToStdString(), "Merged Object");
}

TEST_F(MergeToolTest, BakedAndNotBaked) {
    const QorBoundingBox boxBox = WorldBox(box);
    const QorBoundingBox farBox = WorldBox(far);
    for (bool bake : {true, false}) {
        SCOPED_TRACE(bake ? "baked" : "not baked");
        History().Clear();
        Select({box, far});
        QorToolMerge tool(Context());
        tool.transformSources = bake;
        QorWorldNode* merged = tool.Execute();
        ASSERT_NE(merged, nullptr);
        EXPECT_EQ(merged->GetName().ToStdString(), "Merged Object");
        EXPECT_EQ(merged->GetParent(), World().GetRoot());
        EXPECT_EQ(World().GetRoot()->FindChildById(merged->GetId()), merged);
        const QorObject* object = Result(merged);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetSurfaceCount(), Result(box)->GetSurfaceCount() + Result(far)->GetSurfaceCount());
        // Each merged surface has a record of its own in the new node's list.
        EXPECT_EQ(merged->GetSurfaceInfos().GetCount(),
                  box->GetSurfaceInfos().GetCount() + far->GetSurfaceInfos().GetCount());
        const QorBoundingBox all = WorldBox(merged);
        EXPECT_NEAR(all.GetMinimum().x, boxBox.GetMinimum().x, 1e-9);
        // Not baked, the second box's surfaces sit on the first, in its frame.
        EXPECT_NEAR(all.GetMaximum().x, bake ? farBox.GetMaximum().x : boxBox.GetMaximum().x, 1e-9);
        if (bake)
            EXPECT_VEC_NEAR(Translation(merged), 0.0, 0.0, 0.0, 0.0);
        EXPECT_EQ(global.GetSelection().GetCount(), 1);
        EXPECT_EQ(global.GetSelection().GetAt(0), merged->GetId());
        EXPECT_NE(World().FindNodeByName("Box", false), nullptr);
        EXPECT_NE(World().FindNodeByName("Far", false), nullptr);
        EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool Merge Objects"});
        History().Undo();
        EXPECT_EQ(World().FindNode(merged->GetId(), false), nullptr);
        History().Redo();
        EXPECT_EQ(World().GetRoot()->FindChildById(merged->GetId()), merged);
        History().Undo();
    }
}

// Fault: a baked merge of a keyed node kept the copied placement keys, so the next time applied
// laid the first node's move over geometry that already held it. The visible track keeps its keys.
TEST_F(MergeToolTest, ABakedMergeOfAKeyedNodeDropsItsPlacementKeys) {
    QorNodeXForm& keyed = box->GetTransform();
    keyed.Find("Translate X")->InsertKey(QorControllerKey(0.0f, 2.0));
    keyed.Find("Translate X")->InsertKey(QorControllerKey(10.0f, 4.0));
    keyed.Find("Visible")->InsertKey(QorControllerKey(0.0f, 1.0));
    World().ApplyAtTime(0.0);
    box->UpdateTransform();
    const QorBoundingBox boxBox = WorldBox(box);
    for (bool bake : {true, false}) {
        SCOPED_TRACE(bake ? "baked" : "not baked");
        History().Clear();
        Select({box, far});
        QorToolMerge tool(Context());
        tool.transformSources = bake;
        QorWorldNode* merged = tool.Execute();
        ASSERT_NE(merged, nullptr);
        const QorNodeXForm& transform = merged->GetTransform();
        EXPECT_EQ(transform.Find("Translate X")->GetKeyCount(), bake ? 0 : 2);
        EXPECT_EQ(transform.Find("Visible")->GetKeyCount(), 1);
        World().ApplyAtTime(0.0);
        World().GetRoot()->UpdateTransform();
        EXPECT_NEAR(WorldBox(merged).GetMinimum().x, boxBox.GetMinimum().x, 1e-9) << "the time applied moves it";
        EXPECT_VEC_NEAR(Translation(merged), bake ? 0.0 : 2.0, 0.0, 0.0, 1e-9);
        // The source keeps its keys.
        EXPECT_EQ(keyed.Find("Translate X")->GetKeyCount(), 2);
        History().Undo();
    }
}

TEST_F(MergeToolTest, InsideAGroupUndoAndRedoKeepTheGroup) {
    Select({inner, far});
    QorToolMerge tool(Context());
    QorWorldNode* merged = tool.Execute();
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->GetParent(), group);
    EXPECT_EQ(ChildNames(group), (std::vector<std::string>{"Inner", "Merged Object"}));
    // Baked with an identity transform: the group's move applies on top of world coordinates.
    EXPECT_VEC_NEAR(Translation(merged), 0.0, 0.0, 0.0, 0.0);
    History().Undo();
    EXPECT_EQ(ChildNames(group), std::vector<std::string>{"Inner"});
    History().Redo();
    EXPECT_EQ(ChildNames(group), (std::vector<std::string>{"Inner", "Merged Object"}));
    EXPECT_EQ(merged->GetParent(), group);
}

TEST_F(MergeToolTest, ANodeWithoutAnObjectResultIsSkipped) {
    QorWorldNode* bare = AddNode("Bare", QorWorldNode::kKindObject, QorNodeProperties::kTagObject);
    Select({box, bare});
    QorToolMerge tool(Context());
    ASSERT_EQ(tool.GetSourceCount(), 2);
    QorWorldNode* merged = tool.Execute();
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(Result(merged)->GetSurfaceCount(), Result(box)->GetSurfaceCount());
}

TEST_F(MergeToolTest, AFirstNodeThatCannotCollapseChangesNothing) {
    QorWorldNode* bare = AddNode("Bare", QorWorldNode::kKindObject, QorNodeProperties::kTagObject);
    Select({bare, box});
    const std::vector<std::string> before = ChildNames(World().GetRoot());
    QorToolMerge tool(Context());
    EXPECT_EQ(tool.Execute(), nullptr);
    EXPECT_EQ(ChildNames(World().GetRoot()), before);
    EXPECT_EQ(History().GetUndoCount(), 0);
}

// A first node whose plane has too many segments to be built would merge into an empty object: the
// merge is refused, nothing is added or recorded, and the status line says the collapse failed.
TEST_F(MergeToolTest, AFirstNodeWhoseConstructorCannotBuildChangesNothing) {
    Run("create polyplane \"Big\"");
    Run("trsetvalue widthsegments 2300");
    Run("trsetvalue depthsegments 2300");
    QorWorldNode* big = Find("Big");
    ASSERT_NE(big, nullptr);
    History().Clear();
    Select({big, box});
    const std::vector<std::string> before = ChildNames(World().GetRoot());
    QorToolMerge tool(Context());
    ASSERT_EQ(tool.GetSourceCount(), 2);
    EXPECT_EQ(tool.Execute(), nullptr);
    EXPECT_EQ(ChildNames(World().GetRoot()), before);
    EXPECT_EQ(History().GetUndoCount(), 0);
    EXPECT_NE(big->GetStack().GetConstructorClassId(), QorModifierStack::kClassEditableResource);
}

} // namespace
