// The "create" word: names and counters, the nodes of each kind it makes now, selection, undo,
// messages, and the words whose constructors are not part of the program yet.

#include "commands/CommandsTestSupport.h"
#include "constructors/QorModifierCtrCollapsed.h"
#include "constructors/QorModifierCtrCurves.h"
#include "constructors/QorModifierCtrLight.h"
#include "constructors/QorModifierCtrSourceList.h"
#include "constructors/QorModifierCtrSourced.h"
#include "core/QorChunk.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorLight.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <gtest/gtest.h>

namespace {

using commands_test::CommandsFixture;

// The resource (0x1100) and world (0x1200) chunks of a saved scene.
std::vector<uint8_t> ResourcesAndWorld(const std::vector<uint8_t>& scene) {
    // Reads the header that follows the scene's own, then the one that starts where the first
    // chunk ends. The result is empty if either header cannot be read.
    const QorLoadBuffer buffer(scene.data(), static_cast<int32_t>(scene.size()));
    QorChunkHeader resources, world;
    if (QorChunk::ReadHeader(buffer, QorChunk::kHeaderSize, resources) == QOR_LOAD_FAILED ||
        QorChunk::ReadHeader(buffer, resources.end, world) == QOR_LOAD_FAILED)
        return {};
    // The two chunks lie back to back, so one range from the start of the first to the end of the
    // second covers both and leaves out the rest of the scene.
    return std::vector<uint8_t>(scene.begin() + resources.start, scene.begin() + world.end);
}

// Leaves out the fourth component and gives a type that the test macros can compare and print.
std::vector<double> Xyz(const QorVector& v) {
    return {v.x, v.y, v.z};
}

class CreateCommandTest : public CommandsFixture {
protected:
    QorWorldNode* Node(const char* name) const { return global.GetWorld()->FindNodeByName(name, false); }
    int32_t Counter(int32_t index) const { return global.GetEditingState()->nameCounters[index]; }
    // New nodes are appended to the root, so its last child is the newest one.
    QorWorldNode* LastRootChild() const {
        QorWorldNode* root = global.GetWorld()->GetRoot();
        return root->GetChild(root->GetChildCount() - 1);
    }
};

// Follows one create through all its effects: the node and its stack, the selection, the history
// record, the messages, and then the undo and redo of a second plane.
TEST_F(CreateCommandTest, APlaneIsNamedSelectedAttachedAndRecorded) {
    listener->messages.clear();
    ASSERT_TRUE(Run("create polyPlane").done);
    QorWorldNode* plane = Node("Poly Plane 1");
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(LastRootChild(), plane);
    EXPECT_EQ(plane->GetKind(), QorWorldNode::kKindObject);
    EXPECT_EQ(plane->GetRole(), QorWorldNode::kRoleLeaf);
    EXPECT_EQ(plane->GetTypeCode(), 3);
    EXPECT_EQ(plane->GetTargetMode(), QorWorldNode::kTargetAlone);
    EXPECT_EQ(plane->GetStack().GetCount(), 1);
    EXPECT_EQ(plane->GetStack().GetConstructorClassId(), 0x100);
    EXPECT_NE(plane->GetStack().GetConstructorResource(), nullptr);
    EXPECT_EQ(global.GetSelection().GetCount(), 1);
    EXPECT_EQ(global.GetSelection().GetAt(0), plane->GetId());
    ASSERT_GE(global.GetHistory().GetUndoCount(), 1);
    // Index 0 is the newest record.
    const QorHistoryRecord* record = global.GetHistory().GetUndoAt(0);
    EXPECT_EQ(record->GetKind(), 5);
    EXPECT_EQ(record->GetDescription().ToStdString(), "Create Poly Plane 1");
    // The record refers to the node itself, which is how the redo at the end can put back the same
    // object and not a copy.
    EXPECT_EQ(record->GetNode(0), plane);

    // After the selection: tree, side bar, view; no page switch for a plane.
    std::vector<int32_t> ids;
    // Messages sent before the new selection are passed over; the order is checked from that point
    // on.
    bool selected = false;
    for (const commands_test::Listener::Message& m : listener->messages) {
        selected = selected || m.id == QOR_MESSAGE_SELECT_NEW;
        if (selected && (m.id == QOR_MESSAGE_UI_WORLD_TREE_UPDATE || m.id == QOR_MESSAGE_UI_SIDE_BAR_UPDATE ||
                         m.id == QOR_MESSAGE_UI_SIDE_BAR_SWITCH || m.id == QOR_MESSAGE_UI_VIEW_UPDATE)) {
            ids.push_back(m.id);
            EXPECT_EQ(m.param, 255);
        }
    }
    // The page switch is among the ids gathered above, so an unwanted one would show up as an
    // extra entry. The comparison also fixes the order of the three updates.
    EXPECT_EQ(ids, (std::vector<int32_t>{QOR_MESSAGE_UI_WORLD_TREE_UPDATE, QOR_MESSAGE_UI_SIDE_BAR_UPDATE,
                                         QOR_MESSAGE_UI_VIEW_UPDATE}));

    // Spelled in lower case this time: the word is found without regard to case, and the counter
    // gives the next number.
    ASSERT_TRUE(Run("create polyplane").done);
    EXPECT_NE(Node("Poly Plane 2"), nullptr);

    // Undo detaches the newest, redo puts it back.
    QorWorldNode* second = Node("Poly Plane 2");
    ASSERT_NE(second, nullptr);
    // Called on the history directly and not through the undo word, so the test covers the record
    // alone.
    global.GetHistory().Undo();
    EXPECT_EQ(LastRootChild(), plane);
    // A node that was undone still exists in its record, but a search by name must not find it.
    EXPECT_EQ(Node("Poly Plane 2"), nullptr);
    global.GetHistory().Redo();
    // Compares pointers: redo attaches the node that undo took off, so ids and pointers to it
    // hold.
    EXPECT_EQ(LastRootChild(), second);
    EXPECT_EQ(Node("Poly Plane 2"), second);
}

TEST_F(CreateCommandTest, DefaultNamesSkipTakenNamesAndAGivenNameStillAdvancesTheCounter) {
    // Counter 1 belongs to the cube. Starting at 3, the first create builds the default name Poly
    // Cube 3 and moves the counter to 4, although the same name is also given by hand. The next
    // create gets Poly Cube 4 and leaves 5, and Ball leaves 6 without using its number.
    global.GetEditingState()->nameCounters[1] = 3;
    ASSERT_TRUE(Run("create polyCube \"Poly Cube 3\"").done);
    EXPECT_EQ(Counter(1), 4);
    ASSERT_TRUE(Run("create polycube").done);
    EXPECT_NE(Node("Poly Cube 4"), nullptr);
    EXPECT_EQ(Counter(1), 5);
    ASSERT_TRUE(Run("create POLYCUBE Ball").done);
    EXPECT_NE(Node("Ball"), nullptr);
    EXPECT_EQ(Counter(1), 6);
    // The record is described with the name the node finally got, not with the default one made
    // before it.
    EXPECT_EQ(global.GetHistory().GetUndoAt(0)->GetDescription().ToStdString(), "Create Ball");
}

// Creates each light and the camera and checks the node, its single target child and where both
// are placed.
TEST_F(CreateCommandTest, LightsAndCamerasComeWithTheirTargets) {
    // What one word should make. The two positions are the translations of the node and of its
    // target; the type is the one the light's constructor reports.
    struct Case {
        const char* word;
        const char* name;
        int32_t type; // -1 camera
        bool targetListed;
        QorVector lightAt, targetAt;
    };
    const QorVector origin(0, 0, 0, 0);
    // The target is listed for the directional, spot and sky lights and for the camera. The other
    // three have one too, but it is marked as not listed.
    const Case cases[] = {
        {"lightAmbient", "Ambient Light 1", 0, false, origin, origin},
        {"lightDirectional", "Directional Light 1", 1, true, origin, QorVector(0, 0, 1, 0)},
        {"lightPoint", "Point Light 1", 2, false, origin, origin},
        {"lightSpot", "Spot Light 1", 3, true, QorVector(0, 2, 0, 0), origin},
        {"lightObject", "Object Light 1", 4, false, origin, origin},
        {"lightSky", "Sky Light 1", 5, true, origin, QorVector(0, 1, 0, 0)},
        {"camera", "Camera 1", -1, true, QorVector(0, 2, -2, 0), origin},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(std::string("create ") + c.word).done) << c.word;
        QorWorldNode* node = Node(c.name);
        ASSERT_NE(node, nullptr) << c.word;
        const bool camera = c.type < 0;
        EXPECT_EQ(node->GetKind(), camera ? QorWorldNode::kKindCamera : QorWorldNode::kKindLight);
        EXPECT_EQ(node->GetTypeCode(), camera ? 1 : 2);
        EXPECT_EQ(node->GetTargetMode(), QorWorldNode::kTargetComplex);
        EXPECT_EQ(Xyz(node->GetTransform().GetTranslate()), Xyz(c.lightAt)) << c.word;
        // The pivot must sit at the same point as the translation; moving the one without the
        // other would fail here.
        EXPECT_EQ(Xyz(node->GetTransform().GetPivot()), Xyz(c.lightAt)) << c.word;
        EXPECT_EQ(node->GetStack().GetConstructorClassId(), camera ? 0x1B0 : 0x1A0);
        // Holds for every row, also for lights whose target is not listed, so code that goes
        // through these nodes can expect the child.
        ASSERT_EQ(node->GetChildCount(), 1);
        QorWorldNode* target = node->GetChild(0);
        EXPECT_EQ(target->GetName().ToStdString(), std::string(c.name) + ".Target");
        EXPECT_EQ(target->GetKind(), node->GetKind());
        EXPECT_EQ(target->GetTypeCode(), 9);
        // The owner and its target are told apart by their target modes, as both have the same
        // kind.
        EXPECT_EQ(target->GetTargetMode(), QorWorldNode::kTargetTarget);
        EXPECT_EQ(target->IsNotListed(), !c.targetListed) << c.word;
        EXPECT_EQ(Xyz(target->GetTransform().GetTranslate()), Xyz(c.targetAt)) << c.word;
        if (!camera) {
            auto* light = dynamic_cast<QorModifierCtrLight*>(node->GetStack().GetEntry(0)->modifier);
            ASSERT_NE(light, nullptr);
            EXPECT_EQ(light->GetLight()->GetType(), c.type) << c.word;
        }
        EXPECT_EQ(global.GetSelection().GetAt(0), node->GetId());
    }
    // The target's name is made before the optional name is read.
    ASSERT_TRUE(Run("create camera Cam").done);
    ASSERT_NE(Node("Cam"), nullptr);
    // The loop above already made Camera 1, so the default name here is Camera 2. The target keeps
    // that name even though the node itself is called Cam.
    EXPECT_EQ(Node("Cam")->GetChild(0)->GetName().ToStdString(), "Camera 2.Target");
}

// Checks that these words also send a page switch for the side bar, then looks at the data that
// each constructor starts with.
TEST_F(CreateCommandTest, QuickEditMeshesAndCurvesSwitchTheSideBar) {
    // A row without a surface name is the curves row, which is checked by its own branch and has
    // no mesh counts.
    struct Case {
        const char* word;
        const char* name;
        int vertices, triangles;
        const char* surface;
        int32_t page;
    };
    // The counts are those of closed or flat shapes with shared corners: the cube has 8 vertices,
    // and its 6 faces of 2 triangles each make 12.
    const Case cases[] = {
        {"rawPlane", "Quick Edit Plane 1", 4, 2, "Quick Edit Plane", 5},
        {"rawTetra", "Quick Edit Tetrahedron 1", 4, 4, "Quick Edit Tetrahedron", 5},
        {"rawCube", "Quick Edit Cube 1", 8, 12, "Quick Edit Cube", 5},
        {"curves", "NURBS Curve 1", 0, 0, nullptr, 6},
    };
    for (const Case& c : cases) {
        listener->messages.clear();
        ASSERT_TRUE(Run(std::string("create ") + c.word).done) << c.word;
        QorWorldNode* node = Node(c.name);
        ASSERT_NE(node, nullptr) << c.word;
        std::vector<intptr_t> pages;
        for (const commands_test::Listener::Message& m : listener->messages) {
            if (m.id == QOR_MESSAGE_UI_SIDE_BAR_SWITCH)
                pages.push_back(m.data);
        }
        // Compares the whole list, so a second switch or none at all fails as well. The meshes go
        // to page 5 and the curves to page 6.
        EXPECT_EQ(pages, std::vector<intptr_t>{c.page}) << c.word;
        if (c.surface == nullptr) {
            EXPECT_EQ(node->GetKind(), QorWorldNode::kKindCurves);
            EXPECT_EQ(node->GetTypeCode(), 18);
            auto* ctor = dynamic_cast<QorModifierCtrCurves*>(node->GetStack().GetEntry(0)->modifier);
            ASSERT_NE(ctor, nullptr);
            EXPECT_NE(ctor->GetResource(), nullptr);
            continue;
        }
        // These meshes have no constructor of their own. They start as a collapsed result that
        // holds the finished object.
        auto* ctor = dynamic_cast<QorModifierCtrCollapsed*>(node->GetStack().GetEntry(0)->modifier);
        ASSERT_NE(ctor, nullptr) << c.word;
        auto* object = dynamic_cast<QorObject*>(ctor->GetResource());
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->GetSurfaceCount(), 1);
        EXPECT_EQ(object->GetVertexCount(), c.vertices) << c.word;
        EXPECT_EQ(object->GetTriangleCount(), c.triangles) << c.word;
        // The surface gets the plain name without a number, while the node has the numbered one,
        // such as Quick Edit Plane 1.
        EXPECT_EQ(object->GetSurface(0)->GetSurfaceInfo()->GetName().ToStdString(), c.surface);
    }
}

// The primitive constructors: each word makes its default-named node with its constructor's geometry.
TEST_F(CreateCommandTest, PrimitiveWordsBuildTheirConstructors) {
    struct Case {
        const char* line;
        const char* name;
        int32_t classId;
    };
    const Case cases[] = {
        {"create polyCone", "Poly Cone 1", 0x102},           {"create polyCylinder", "Poly Cylinder 1", 0x103},
        {"create polySphere", "Poly Sphere 1", 0x104},       {"create polyTorus", "Poly Torus 1", 0x105},
        {"create polyTeapot", "Poly Teapot 1", 0x106},       {"create nurbsPlane", "NURBS Plane 1", 0x140},
        {"create nurbsCube", "NURBS Cube 1", 0x141},         {"create nurbsCone", "NURBS Cone 1", 0x142},
        {"create nurbsCylinder", "NURBS Cylinder 1", 0x143}, {"create nurbsSphere", "NURBS Sphere 1", 0x144},
        {"create nurbsTorus", "NURBS Torus 1", 0x145},       {"create nurbsTeapot", "NURBS Teapot 1", 0x146},
    };
    for (const Case& c : cases) {
        // The test run comes first on purpose. Each expected name ends in 1, so the test run must
        // not have made a node or moved the counter.
        EXPECT_TRUE(Test(c.line).done) << c.line;
        ASSERT_TRUE(Run(c.line).done) << c.line;
        QorWorldNode* node = Node(c.name);
        ASSERT_NE(node, nullptr) << c.line;
        EXPECT_EQ(node->GetStack().GetConstructorClassId(), c.classId) << c.line;
        const auto* object = dynamic_cast<const QorObject*>(node->GetStack().GetConstructorResource());
        ASSERT_NE(object, nullptr) << c.line;
        // An object without surfaces would mean that the constructor was attached but built
        // nothing.
        EXPECT_GT(object->GetSurfaceCount(), 0) << c.line;
        EXPECT_EQ(global.GetSelection().GetAt(0), node->GetId()) << c.line;
    }
}

// Runs lines that must fail and compares the scene, history, selection and counters with their
// state just before.
TEST_F(CreateCommandTest, FailuresLeaveNothingBehind) {
    struct Case {
        const char* line;
        const char* error;
        bool testRunPasses;
    };
    // A missing or unknown type is already caught by the test run. A wrong name is found only when
    // the word really runs, so those rows pass the test run and fail afterwards.
    const Case cases[] = {
        {"create", "Object type missing.", false},
        {"create 5", "Object type missing.", false},
        {"create box", "Unknown object type.", false},
        {"create polyplane 5", "Object name was expected", true},
        {"create rawPlane 5", "Object name was expected", true},
        {"create curves 2.5", "Object name was expected", true},
        {"create lightSpot 1", "Object name was expected", true},
    };
    // Gives the failing lines something to disturb: a node in the tree, a record in the history
    // and a selection of one.
    ASSERT_TRUE(Run("create polyCube").done);
    for (const Case& c : cases) {
        EXPECT_EQ(Test(c.line).done, c.testRunPasses) << c.line;
        // All baselines are taken after the test run, so the checks below concern the real run
        // alone.
        const std::vector<uint8_t> before = Scene();
        const auto counters = global.GetEditingState()->nameCounters;
        const int32_t undo = global.GetHistory().GetUndoCount();
        const int32_t selected = global.GetSelection().GetAt(0);
        listener->messages.clear();

        const commands_test::Outcome outcome = Run(c.line);
        EXPECT_FALSE(outcome.done) << c.line;
        EXPECT_EQ(outcome.text, c.error) << c.line;
        // Limited to the resources and the world because a bad name does change something else,
        // the name counter, which is checked by itself below.
        EXPECT_EQ(engine_test::FirstDifference(ResourcesAndWorld(Scene()), ResourcesAndWorld(before)), -1) << c.line;
        EXPECT_EQ(global.GetHistory().GetUndoCount(), undo);
        EXPECT_EQ(global.GetSelection().GetCount(), 1);
        EXPECT_EQ(global.GetSelection().GetAt(0), selected);
        // Status texts may go out on a failure, but no message that reports a new selection or an
        // updated tree, side bar or view.
        for (const commands_test::Listener::Message& m : listener->messages)
            EXPECT_TRUE(m.id == QOR_MESSAGE_STATUS_INFO || m.id == QOR_MESSAGE_STATUS_STATUS) << c.line;
        // Only a bad name made the default name, and so moved its counter.
        const auto after = global.GetEditingState()->nameCounters;
        int moved = 0;
        for (size_t i = 0; i < after.size(); ++i) {
            if (after[i] != counters[i]) {
                // A counter that moved may have moved by one step only.
                EXPECT_EQ(after[i], counters[i] + 1) << c.line;
                ++moved;
            }
        }
        // The rows that pass the test run are exactly those with a bad name, so the same flag
        // tells whether a counter should have moved. There the default name is made before the
        // name is read, and its number is not given back.
        EXPECT_EQ(moved, c.testRunPasses ? 1 : 0) << c.line;
    }
}

// Takes away one condition after another from a selection that qualifies. Each time the source
// must become -1 and not fall back to another node.
TEST_F(CreateCommandTest, TheSourceIsTheOneSelectedVisibleLeaf) {
    QorCreateCommand& create = handlers.GetCreateCommand();
    global.GetSelection().Clear();
    EXPECT_EQ(create.GetSourceId(), -1);
    ASSERT_TRUE(Run("create curves").done);
    const int32_t curves = Node("NURBS Curve 1")->GetId();
    EXPECT_EQ(create.GetSourceId(), curves);
    // The create selects the plane, so adding the curves node next makes two.
    ASSERT_TRUE(Run("create polyPlane").done);
    global.GetSelection().Add(curves);
    EXPECT_EQ(create.GetSourceId(), -1); // two selected
    // Added to the world directly, as a group node is all that is needed and no selection has to
    // be prepared for a group word.
    QorWorldNode* group = engine_test::AddNode(global, global.GetWorld()->GetRoot(), "Group", QorWorldNode::kKindGroup,
                                               QorWorldNode::kRoleGroup, 4);
    global.GetSelection().SelectOnly(group->GetId());
    EXPECT_EQ(create.GetSourceId(), -1); // not a leaf
    // Selects the same curves node that was accepted above, so the hidden flag is the only
    // difference.
    Node("NURBS Curve 1")->SetHidden(true);
    global.GetSelection().SelectOnly(curves);
    EXPECT_EQ(create.GetSourceId(), -1); // hidden
}

// Creates every sweep with a given selection and follows the source into the constructor, its
// stored reference and the node's dependencies.
TEST_F(CreateCommandTest, TheCurveSweepsTakeTheOneSelectedCurvesNodeAsTheirSource) {
    ASSERT_TRUE(Run("create curves").done);
    QorWorldNode* curves = Node("NURBS Curve 1");
    ASSERT_TRUE(Run("create polyPlane").done);
    QorWorldNode* plane = Node("Poly Plane 1");
    // The last three rows are the refusals: curves together with a plane, a plane alone, and
    // nothing selected. With two nodes the first is not taken even though it is a curves node.
    const struct {
        const char* word;
        std::vector<int32_t> selection;
        int32_t expected;
    } cases[] = {
        {"polyLathe", {curves->GetId()}, curves->GetId()},
        {"nurbsLathe", {curves->GetId()}, curves->GetId()},
        {"polyExtrude", {curves->GetId()}, curves->GetId()},
        {"nurbsExtrude", {curves->GetId()}, curves->GetId()},
        {"polyPlanar", {curves->GetId()}, curves->GetId()},
        {"polyCookie", {curves->GetId()}, curves->GetId()},
        {"polyBevel", {curves->GetId()}, curves->GetId()},
        {"nurbsBevel", {curves->GetId()}, curves->GetId()},
        {"polyLathe", {curves->GetId(), plane->GetId()}, -1},
        {"polyLathe", {plane->GetId()}, -1},
        {"polyPlanar", {}, -1},
    };
    for (const auto& c : cases) {
        // The create before left its own new node selected, so the selection is built anew for
        // each row.
        global.GetSelection().Clear();
        for (int32_t id : c.selection)
            global.GetSelection().Add(id);
        ASSERT_TRUE(Run(std::string("create ") + c.word).done) << c.word;
        // A create selects what it made, so the node is found through the selection without
        // knowing its default name.
        QorWorldNode* made = global.GetWorld()->FindNode(global.GetSelection().GetAt(0), false);
        ASSERT_NE(made, nullptr);
        // The cast to the shared base lets one loop check all the words, whatever their exact
        // constructor.
        auto* ctor = dynamic_cast<QorModifierCtrSourced*>(made->GetStack().GetEntry(0)->modifier);
        ASSERT_NE(ctor, nullptr) << c.word;
        EXPECT_EQ(ctor->GetSourceNodeId(QorModifierCtrSourced::kFirst), c.expected) << c.word;
        // The resolved id and the stored one must agree; a source that was stored but not linked
        // would differ in one of them.
        EXPECT_EQ(ctor->GetSource(QorModifierCtrSourced::kFirst)->GetStoredNodeId(), c.expected) << c.word;
        // Some of these words take a second source. It stays unset, since the selection fills just
        // the first.
        if (ctor->GetSourceCount() > 1) {
            EXPECT_EQ(ctor->GetSourceNodeId(QorModifierCtrSourced::kSecond), -1) << "the path is not set";
        }
        // A source that was taken adds one outgoing dependency to the new node, and without a
        // source there must be none.
        EXPECT_EQ(made->GetDependencies().GetOutgoingCount(), c.expected >= 0 ? 1 : 0) << c.word;
    }
}

// The constructors here keep a list of sources, so a source that is not taken shows as an empty
// list and not as an unset slot.
TEST_F(CreateCommandTest, TheLoftsTakeTheSelectedCurvesAsSectionZeroTheBirailsAndMorphsNothing) {
    ASSERT_TRUE(Run("create curves").done);
    QorWorldNode* curves = Node("NURBS Curve 1");
    ASSERT_TRUE(Run("create polyPlane").done);
    QorWorldNode* plane = Node("Poly Plane 1");
    // The birail and morph rows get a selection of a fitting kind and must still ignore it. The
    // loft rows with -1 have a plane or nothing selected.
    const struct {
        const char* word;
        std::vector<int32_t> selection;
        int32_t expected;
    } cases[] = {
        {"polyLoft", {curves->GetId()}, curves->GetId()},
        {"nurbsLoft", {curves->GetId()}, curves->GetId()},
        {"polyLoft", {plane->GetId()}, -1},
        {"nurbsLoft", {}, -1},
        {"polyBirail", {curves->GetId()}, -1},
        {"nurbsBirail", {curves->GetId()}, -1},
        {"morphCurves", {curves->GetId()}, -1},
        {"morphObjects", {plane->GetId()}, -1},
    };
    for (const auto& c : cases) {
        global.GetSelection().Clear();
        for (int32_t id : c.selection)
            global.GetSelection().Add(id);
        ASSERT_TRUE(Run(std::string("create ") + c.word).done) << c.word;
        QorWorldNode* made = global.GetWorld()->FindNode(global.GetSelection().GetAt(0), false);
        ASSERT_NE(made, nullptr);
        auto* ctor = dynamic_cast<QorModifierCtrSourceList*>(made->GetStack().GetEntry(0)->modifier);
        ASSERT_NE(ctor, nullptr) << c.word;
        // One section was added and is also the selected one in the list, hence index 0.
        if (c.expected >= 0) {
            ASSERT_EQ(ctor->GetSourceCount(), 1) << c.word;
            EXPECT_EQ(ctor->GetSourceNodeId(*ctor->GetSource(0)), c.expected) << c.word;
            EXPECT_EQ(ctor->selectedIndex, 0) << c.word;
        } else {
            // With an empty list the selected index must be -1, as 0 would point at a section that
            // does not exist.
            EXPECT_EQ(ctor->GetSourceCount(), 0) << c.word;
            EXPECT_EQ(ctor->selectedIndex, -1) << c.word;
        }
        EXPECT_EQ(made->GetDependencies().GetOutgoingCount(), c.expected >= 0 ? 1 : 0) << c.word;
    }
}

} // namespace
