/*
 * Tests the engine object as a whole: the order in which its parts are built and destroyed, how
 * they are wired together, and what menus, reset, default scene and configuration file do to them.
 * Most tests run on a fixture that starts a new engine each time. Where messages matter, a
 * listener joins the bus after the preparations, so that it hears only the step under test.
 * Several services are static and outlive a single test, so whatever a test installs there has to
 * be removed before it ends.
 */
#include "core/EngineTestSupport.h"

#include "command/QorCommandTable.h"
#include "command/QorDefaultMenus.h"
#include "command/QorMenuItem.h"
#include "core/QorChunkTags.h"
#include "core/QorConfigRecords.h"
#include "core/QorRandom.h"
#include "core/QorStartupTrace.h"
#include "scene/QorStructGlobal.h"
#include "render/QorRenderSettings.h"
#include "scene/QorViewState.h"
#include "support/TestFiles.h"
#include "textures/QorImageIO.h"
#include "textures/QorTextureDefinition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using engine_test::BusListener;
using engine_test::Heard;
using engine_test::SaveScene;

// Where the trace hook writes. The hook is a plain function and can't carry the test's vector
// along, so it finds it here; null means nothing is recorded.
std::vector<std::string>* traceLog = nullptr;

// Writes one entry for each event: "+QorMath" when the object is built, "-QorMath" when it is
// destroyed.
void RecordTrace(const char* object, bool constructed) {
    if (traceLog != nullptr)
        traceLog->push_back(std::string(constructed ? "+" : "-") + object);
}

// Overrides nothing; it only gives the engine's factory something to make.
class FakeApplication : public QorEngineApplication {};

TEST(QorEngineStartupTest, StaticObjectsAndMembersAreBuiltInOrderAndDestroyedInReverse) {
    std::vector<std::string> trace;
    traceLog = &trace;
    // The hook has to be in place before the engine is constructed, or the first entries would be
    // missing.
    QorStartupTrace::SetHook(&RecordTrace);
    {
        // The inner block ends the engine while the hook is still set, so that the destruction is
        // traced too.
        QorEngine engine([] { return std::make_unique<FakeApplication>(); });
        EXPECT_NE(engine.GetApplication(), nullptr);
    }
    // Hook and pointer are cleared before the local vector goes, or an engine in a later test
    // would write through a dangling pointer.
    QorStartupTrace::SetHook(nullptr);
    traceLog = nullptr;

    // The order is part of the check: building or moving a traced member elsewhere changes this
    // list.
    const std::vector<std::string> built = {"QorShaderUndoRedoAgent",
                                            "CCorvaneApp",
                                            "QorGlobal",
                                            "QorKeyboardManager",
                                            "QorMessageManager",
                                            "QorScriptManager",
                                            "QorResourceManager",
                                            "QorSelectionManager",
                                            "QorEventManager",
                                            "QorHistoryManager",
                                            "QorKeyState",
                                            "QorModifierRegistry",
                                            "QorConstrainDescriptorList",
                                            "QorTextureRegistry",
                                            "QorCurveConstructorDescriptorList",
                                            "QorSurfaceToolDescriptorList",
                                            "QorHistoryAgent",
                                            "QorProfiler",
                                            "QorScriptProcessor",
                                            "QorMath",
                                            "QorCommandTable"};
    std::vector<std::string> expected;
    for (const std::string& name : built)
        expected.push_back("+" + name);
    // Destruction must mirror construction. The 21 names give 42 entries, the first
    // "+QorShaderUndoRedoAgent" and the last "-QorShaderUndoRedoAgent".
    for (auto it = built.rbegin(); it != built.rend(); ++it)
        expected.push_back("-" + *it);
    EXPECT_EQ(trace, expected);
}

class QorGlobalTest : public ::testing::Test {
protected:
    // Must stay declared before the reference below, which is initialized from it; members are
    // built in the order of their declaration.
    QorEngine engine;
    QorGlobal& global = engine.GetGlobal();
};

// Checks the state right after construction, before any scene exists: the static getters lead to
// this engine's objects, and resource manager and world point at each other.
TEST_F(QorGlobalTest, ConstructionWiresTheEngine) {
    EXPECT_EQ(QorGlobal::Get(), &global);
    EXPECT_EQ(QorMessageManager::Global(), &global.GetBus());
    EXPECT_EQ(global.GetBus().GetEventLog(), &global.GetEventLog());
    // History manager, history agent, interpreter.
    EXPECT_EQ(global.GetBus().GetClientCount(), 3);
    // These counts are exact on purpose. Adding or removing a modifier, constraint, texture, tool
    // or command means changing the number here as well.
    EXPECT_EQ(global.GetModifierRegistry().GetCount(), 52);
    EXPECT_EQ(global.GetConstrainDescriptors().GetCount(), 6);
    EXPECT_EQ(global.GetTextureRegistry().GetCount(), 17);
    EXPECT_EQ(&QorTextureRegistry::Get(), &global.GetTextureRegistry());
    EXPECT_EQ(global.GetCurveConstructorDescriptors().GetCount(), 5);
    EXPECT_EQ(global.GetSurfaceToolDescriptors().GetCount(), 8);
    EXPECT_EQ(&QorGetCommandTable(), &engine.GetCommandTable());
    EXPECT_EQ(engine.GetCommandTable().GetCount(), 248);
    EXPECT_EQ(QorStructGlobal::Global(), global.GetEditingState());
    EXPECT_EQ(global.GetResourceManager().GetWorld(), global.GetWorld());
    EXPECT_EQ(global.GetWorld()->GetResourceManager(), &global.GetResourceManager());
    EXPECT_EQ(global.GetBusyState(), 0);
    EXPECT_EQ(global.ExitRequested().load(), 0);
    EXPECT_EQ(global.RenderStopRequested().load(), 0);
    EXPECT_TRUE(global.IsDirect3DAvailable());
    EXPECT_TRUE(global.IsDirect3DOn());
    EXPECT_EQ(global.GetAnimationGrid()->uniform, 0);
    EXPECT_EQ(global.GetViewGrid()->uniform, 1);
    const char* menus[] = {"Main Menu", "Animation Menu", "View Context Menu", "View Secondary Menu",
                           "Outliner (Nodes) Menu"};
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(global.GetMenu(i), nullptr);
        EXPECT_EQ(global.GetMenu(i)->GetName().ToStdString(), menus[i]);
    }
    // The menus have the indices 0 to 4; one past the last answers null.
    EXPECT_EQ(global.GetMenu(5), nullptr);
    const QorProfilerSection* test = global.GetProfiler().GetSection(1);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->GetRuns(), 1000000);
}

// Each tree goes back to its default by itself; the others keep their edits.
TEST_F(QorGlobalTest, RestoringAMenuReplacesThatTreeOnly) {
    const char* menus[] = {"Main Menu", "Animation Menu", "View Context Menu", "View Secondary Menu",
                           "Outliner (Nodes) Menu"};
    for (int i = 0; i < QorGlobal::kMenuCount; ++i) {
        SCOPED_TRACE(menus[i]);
        // Every round renames all the menus again, the one restored in the round before included,
        // so each round starts with no default name left.
        for (int j = 0; j < QorGlobal::kMenuCount; ++j)
            global.GetMenu(j)->SetName(QorString("Edited"));
        // The expected count comes from a newly built default menu, so that this test needs no
        // change when the menu gets another entry.
        const int children = QorDefaultMenus::BuildMainMenu()->GetChildCount();
        // Gives the main menu one child more than its default. A restore that merely put the name
        // back would then fail on the child count.
        if (i == 0)
            global.GetMenu(0)->AddSeparator();
        QorMenuItem* restored = global.RestoreDefaultMenu(i);
        ASSERT_NE(restored, nullptr);
        // The returned menu must be the one now in the slot, not a detached copy.
        EXPECT_EQ(global.GetMenu(i), restored);
        EXPECT_EQ(restored->GetName().ToStdString(), menus[i]);
        if (i == 0) {
            EXPECT_EQ(restored->GetChildCount(), children);
        }
        for (int j = 0; j < QorGlobal::kMenuCount; ++j) {
            if (j != i) {
                EXPECT_EQ(global.GetMenu(j)->GetName().ToStdString(), "Edited") << j;
            }
        }
    }
    // Indices just outside the range on both sides are refused with null.
    EXPECT_EQ(global.RestoreDefaultMenu(-1), nullptr);
    EXPECT_EQ(global.RestoreDefaultMenu(QorGlobal::kMenuCount), nullptr);
}

TEST_F(QorGlobalTest, ANodeLeavingTheTreeLeavesTheSelection) {
    QorWorldNode* root = global.GetWorld()->GetRoot();
    QorWorldNode* node =
        engine_test::AddNode(global, root, "Box", QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3);
    global.GetSelection().Add(node->GetId());
    // Nothing here touches the selection directly: taking the node out of the tree has to be
    // enough to drop its id.
    root->RemoveChildById(node->GetId(), false);
    EXPECT_EQ(global.GetSelection().GetCount(), 0);
}

TEST_F(QorGlobalTest, ResetLeavesAnEmptySceneWithTheIdsRestarted) {
    // Noted before anything is built, because the reset must bring the id counter back to exactly
    // this value and not go on counting.
    const int32_t freshNodeId = global.GetWorld()->GetNextId();
    // From here to the listener the scene, selection, a view and the render camera are changed, so
    // that the reset has something to put back in each of them.
    engine_test::BuildScene(global);
    global.CreateDefaultScene();
    global.GetSelection().Add(2);
    global.GetViewState(0)->viewType = QorViewState::kTypeOrbit;
    global.GetRenderSettings()->SetCamera(7);
    // Joins only now, so the messages of building the scene are not heard and the first one
    // recorded belongs to the reset.
    BusListener listener(global);

    global.Reset();

    EXPECT_EQ(global.GetWorld()->GetRoot()->GetChildCount(), 0);
    // Only the root is left, with its children already checked to be gone above.
    EXPECT_EQ(global.GetWorld()->GetNodeCount(true), 1);
    EXPECT_EQ(global.GetWorld()->GetNextId(), freshNodeId);
    EXPECT_EQ(global.GetResourceManager().GetNextId(), 1);
    EXPECT_EQ(global.GetSelection().GetCount(), 0);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
    const int32_t types[] = {1, 3, 2, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(global.GetViewState(i)->viewType, types[i]);
    EXPECT_EQ(global.GetViewState(3)->cameraNodeId, -1);
    EXPECT_EQ(global.GetRenderSettings()->GetCamera(), -1);
    // Of its own the reset says only that the scene goes, before the first node is freed, and that
    // the empty scene is in place, as the last word of the reset.
    std::vector<Heard> own;
    // Other objects also speak on the bus during a reset, so the engine object's own messages are
    // picked out by their sender before they are compared.
    for (const Heard& h : listener.heard)
        if (h.sender == "QorGlobal")
            own.push_back(h);
    const std::vector<Heard> announced = {
        {"QorGlobal", QOR_MESSAGE_RESET, 255, QorGlobal::kResetStarting},
        {"QorGlobal", QOR_MESSAGE_RESET, 255, QorGlobal::kResetDone},
    };
    EXPECT_EQ(own, announced);
    ASSERT_FALSE(listener.heard.empty());
    EXPECT_EQ(listener.heard.front(), announced.front());
    EXPECT_EQ(listener.heard.back(), announced.back());
    // With the start message first and the done message last, a deleted node heard at all must
    // have been announced between the two.
    EXPECT_NE(std::find_if(listener.heard.begin(), listener.heard.end(),
                           [](const Heard& h) { return h.id == QOR_MESSAGE_WORLD_NODE_DELETED; }),
              listener.heard.end());
}

TEST_F(QorGlobalTest, DefaultSceneHoldsTheCameraAndItsTarget) {
    BusListener listener(global);
    global.CreateDefaultScene();

    QorWorldNode* root = global.GetWorld()->GetRoot();
    // The root gets a single child: the target hangs below the camera and not beside it.
    ASSERT_EQ(root->GetChildCount(), 1);
    QorWorldNode* camera = root->GetChild(0);
    EXPECT_EQ(camera->GetName().ToStdString(), "Default Camera");
    EXPECT_EQ(camera->GetKind(), QorWorldNode::kKindCamera);
    EXPECT_EQ(camera->GetRole(), QorWorldNode::kRoleLeaf);
    EXPECT_EQ(camera->GetTypeCode(), 1);
    EXPECT_EQ(camera->GetTargetMode(), QorWorldNode::kTargetComplex);
    EXPECT_EQ(camera->GetParent(), root);
    // The position is a computed world position, (0, 4, -4), hence the small tolerance.
    EXPECT_NEAR(camera->GetWorldPosition().x, 0.0, 1e-12);
    EXPECT_NEAR(camera->GetWorldPosition().y, 4.0, 1e-12);
    EXPECT_NEAR(camera->GetWorldPosition().z, -4.0, 1e-12);
    EXPECT_NEAR(camera->GetWorldPivot().y, 4.0, 1e-12);
    ASSERT_EQ(camera->GetChildCount(), 1);
    QorWorldNode* target = camera->GetChild(0);
    EXPECT_EQ(target->GetName().ToStdString(), "Default Camera.Target");
    EXPECT_EQ(target->GetTypeCode(), 9);
    EXPECT_EQ(target->GetTargetMode(), QorWorldNode::kTargetTarget);

    // Only view 3 is checked to look through the new camera; the render settings must name that
    // same node.
    const QorViewState* view = global.GetViewState(3);
    EXPECT_EQ(view->viewType, QorViewState::kTypeCamera);
    EXPECT_EQ(view->cameraNodeId, camera->GetId());
    EXPECT_EQ(view->shadingMode, 2);
    EXPECT_EQ(global.GetRenderSettings()->GetCamera(), camera->GetId());

    std::vector<Heard> fromGlobal;
    // Exactly two messages may come from the engine object, the tree update before the view
    // update. The view update must also be the last message of all, so that nothing changes after
    // the views are told.
    for (const Heard& h : listener.heard) {
        if (h.sender == "QorGlobal")
            fromGlobal.push_back(h);
    }
    const std::vector<Heard> expected = {{"QorGlobal", QOR_MESSAGE_UI_WORLD_TREE_UPDATE, 255, 0},
                                         {"QorGlobal", QOR_MESSAGE_UI_VIEW_UPDATE, 255, 0}};
    EXPECT_EQ(fromGlobal, expected);
    ASSERT_FALSE(listener.heard.empty());
    EXPECT_EQ(listener.heard.back(), expected.back());
}

// Set by the step in the test below, whose lambda captures nothing, and compared after the scene
// is made.
QorWorldNode* stepCamera = nullptr;

TEST_F(QorGlobalTest, TheCameraConstructorStepRunsBeforeTheCameraJoinsTheRoot) {
    QorGlobal::SetCameraConstructorStep([](QorWorldNode* camera) {
        stepCamera = camera;
        // At this point the camera already knows its parent, while the parent does not list it
        // yet: GetParent() works and the child count is still 0.
        EXPECT_EQ(camera->GetParent()->GetChildCount(), 0);
    });
    global.CreateDefaultScene();
    // The step is set through a static call and would outlive this test's engine, so it is removed
    // for the tests that follow.
    QorGlobal::SetCameraConstructorStep(nullptr);
    EXPECT_EQ(stepCamera, global.GetWorld()->GetRoot()->GetChild(0));
}

TEST_F(QorGlobalTest, TheConfigurationFileIsCreatedAndReadBack) {
    const std::string dir = vantor_test::MakeTempDir("global_config");
    const std::string path = dir + "/Vantor.config";
    global.GetPreferences()->undoDepth = 13;
    global.GetPreferences()->jpegQuality = 37;
    // The directory has no such file yet. Loading writes one from the current preferences and then
    // reads it, so the answer is kRead and the values 13 and 37 survive.
    EXPECT_EQ(global.LoadConfig(path), QorConfigLoadResult::kRead);
    EXPECT_FALSE(vantor_test::ReadBytes(path).empty());
    // Loading also hands the values on to their users: the history takes the undo depth and the
    // image writer the JPEG quality.
    EXPECT_EQ(global.GetHistory().GetDepth(), 13);
    EXPECT_EQ(QorImageIO::GetJpegQuality(), 37);

    global.GetPreferences()->undoDepth = 20;
    global.GetPreferences()->jpegQuality = 90;
    EXPECT_TRUE(global.SaveConfig(path));
    // Changed after the save, so that the 20 found below can only have come from the file.
    global.GetPreferences()->undoDepth = 5;
    EXPECT_EQ(global.LoadConfig(path), QorConfigLoadResult::kRead);
    EXPECT_EQ(global.GetPreferences()->undoDepth, 20);
    EXPECT_EQ(global.GetHistory().GetDepth(), 20);
    EXPECT_EQ(QorImageIO::GetJpegQuality(), 90);

    std::vector<uint8_t> wrong = vantor_test::ReadBytes(path);
    // Damages the first byte only. The file must be refused by its type before any value is taken
    // over, so the undo depth keeps the 6 set here and does not return to 20.
    wrong[0] = 'X';
    vantor_test::WriteBytes(path, wrong);
    global.GetPreferences()->undoDepth = 6;
    EXPECT_EQ(global.LoadConfig(path), QorConfigLoadResult::kWrongType);
    EXPECT_EQ(global.GetPreferences()->undoDepth, 6);
}

TEST_F(QorGlobalTest, TeardownWithASelectionAndAnUndoRecordLeavesNoBusBehind) {
    // Sanitizer builds catch a send into a destroyed event log or bus here.
    global.CreateDefaultScene();
    // The selection is left filled on purpose. What is tested happens after the body, when the
    // fixture destroys the engine with the node still selected.
    global.GetSelection().Add(global.GetWorld()->GetRoot()->GetChild(0)->GetId());
    EXPECT_EQ(global.GetSelection().GetCount(), 1);
}

TEST(QorGlobalLifetimeTest, TheGlobalBusIsClearedAtExit) {
    {
        QorEngine engine;
        engine.GetGlobal().CreateDefaultScene();
        engine.GetGlobal().GetSelection().Add(2);
    }
    // Once the engine's block has ended, the static getters must answer null and not point into
    // the destroyed object.
    EXPECT_EQ(QorMessageManager::Global(), nullptr);
    EXPECT_EQ(QorGlobal::Get(), nullptr);
    EXPECT_EQ(QorStructGlobal::Global(), nullptr);
    EXPECT_NE(&QorTextureRegistry::Get(), nullptr);
    // The command table can still be asked without an engine and holds the same 248 entries as
    // with one.
    EXPECT_EQ(QorGetCommandTable().GetCount(), 248);
}

} // namespace
