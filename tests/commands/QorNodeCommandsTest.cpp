// What the node words do: the selection options, renaming, colours, moving, grouping, copying,
// deleting, swapping and dissolving nodes, with their records and interface messages.

#include "command/QorScript.h"
#include "commands/NodeCommandsTestSupport.h"
#include "core/QorController.h"
#include "core/QorHistoryKinds.h"
#include "core/QorResourceManager.h"
#include "core/QorStructAnimation.h"
#include "engine/QorEngine.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using commands_test::ANIM;
using commands_test::NodeSceneFixture;
using commands_test::SIDE;
using commands_test::TREE;
using commands_test::VIEW;
using Names = std::vector<std::string>;

// Turns a colour into a vector so that one EXPECT_EQ compares the four components and prints them
// on failure. The comparison is exact, so expected values should be ones a float holds exactly,
// such as 0.25 or 0.5.
std::vector<float> Rgba(const QorColor& c) {
    return {c.r, c.g, c.b, c.a};
}

// The tests rely on this starting tree: World holds Default Camera, Box, Ball, G and Pair in that
// order; the camera holds Default Camera.Target, G holds Inner and Sub, and Pair holds A and B.
// That makes 11 nodes with the root. Many expected child lists and counts below follow from it, so
// a change to the shared scene must be carried into them.
class NodeCommandsTest : public NodeSceneFixture {};

TEST_F(NodeCommandsTest, SelectOptionsAddSetRemoveAndInvert) {
    RunAll({"select Box"});
    EXPECT_EQ(SelectedNames(), Names{"Box"});
    // UiMessages() returns the ids gathered so far and empties the list, so a bare call to it, as
    // in later tests, drops the messages of the setup steps.
    EXPECT_EQ(UiMessages(), (std::vector<int32_t>{SIDE, VIEW}));
    // "-add" twice keeps one entry; the newest comes first.
    RunAll({"select -add Ball", "select -add Ball", "select -add Box"});
    // Adding Box again neither doubles it nor moves it to the front, so Ball, the last one really
    // added, stays first. The order matters, because commands that act on one node take the first
    // entry.
    EXPECT_EQ(SelectedNames(), (Names{"Ball", "Box"}));
    RunAll({"select -remove Box"});
    EXPECT_EQ(SelectedNames(), Names{"Ball"});
    // "-set" replaces the selection, just as a bare name does in the next step.
    RunAll({"select -set Inner"});
    EXPECT_EQ(SelectedNames(), Names{"Inner"});
    RunAll({"select Ball"});
    EXPECT_EQ(SelectedNames(), Names{"Ball"});
    // "-all" adds to what is selected.
    RunAll({"select -all"});
    // The one taken off stands for the root, which "-all" does not select. Ball was already
    // selected and must not be counted twice.
    const int32_t visible = global.GetWorld()->GetNodeCount(false) - 1;
    EXPECT_EQ(global.GetSelection().GetCount(), visible);
    RunAll({"select -none"});
    EXPECT_EQ(global.GetSelection().GetCount(), 0);
    // Inverting swaps the one selected node for the rest, which leaves one less than the full
    // count.
    RunAll({"select Box", "select -invert"});
    EXPECT_EQ(global.GetSelection().GetCount(), visible - 1);
    EXPECT_FALSE(global.GetSelection().IsSelected(Node("Box")->GetId()));
}

TEST_F(NodeCommandsTest, SelectAllByKind) {
    struct Case {
        const char* line;
        Names names;
    };
    // The light's target is named after the default light name and not after "Lamp", hence "Point
    // Light 1.Target" in the table below.
    RunAll({"create lightPoint Lamp", "create curves Path"});
    // The names are written in sorted order because the selection is sorted before comparing. A
    // target counts with the kind of node it belongs to, and the groups G, Sub and Pair appear in
    // none of the lists.
    const Case cases[] = {
        {"select -allobjects", {"A", "B", "Ball", "Box", "Inner"}},
        {"select -allcameras", {"Default Camera", "Default Camera.Target"}},
        {"select -alllights", {"Lamp", "Point Light 1.Target"}},
        {"select -allcurves", {"Path"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The kind options add to the selection, so it has to be emptied first or the names from
        // the case before would remain.
        RunAll({"select -none", c.line});
        Names selected = SelectedNames();
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, c.names);
    }
}

TEST_F(NodeCommandsTest, SelectionHoldsAtMost251Ids) {
    for (int i = 0; i < 300; ++i)
        engine_test::AddNode(global, Root(), ("N" + std::to_string(i)).c_str(), QorWorldNode::kKindObject,
                             QorWorldNode::kRoleLeaf, 3);
    // With the 300 added nodes there are far more candidates than places, so the selection must
    // stop at its limit instead of writing past it.
    RunAll({"select -all"});
    EXPECT_EQ(global.GetSelection().GetCount(), 251);
    // A full selection stays at 251 when another node is named.
    RunAll({"select -add N299"});
    EXPECT_EQ(global.GetSelection().GetCount(), 251);
}

TEST_F(NodeCommandsTest, SelectChildByIndexAndByName) {
    // Child indexes count from 0: G holds Inner at 0 and Sub at 1.
    RunAll({"select G", "selectchildindex 1"});
    EXPECT_EQ(SelectedNames(), Names{"Sub"});
    EXPECT_EQ(UiMessages(), (std::vector<int32_t>{SIDE, VIEW, SIDE, VIEW}));
    // G must be selected again because the command before moved the selection to Sub, and the
    // child is looked up below the selected node.
    RunAll({"select G", "selectchildname Inner"});
    EXPECT_EQ(SelectedNames(), Names{"Inner"});
}

TEST_F(NodeCommandsTest, RenameRecordsTheOldNameAndARefusalStillUpdatesTheSideBar) {
    RunAll({"select Box"});
    UiMessages();
    // Renaming a node to the name it already has is refused and leaves no undo record. The side
    // bar message still goes out, so a field there can show the kept name again.
    EXPECT_FALSE(Run("rename Box").done);
    EXPECT_EQ(UiMessages(), std::vector<int32_t>{SIDE});
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);

    RunAll({"rename Crate"});
    EXPECT_EQ(Node("Crate"), Node("Crate"));
    ASSERT_NE(Node("Crate"), nullptr);
    EXPECT_EQ(Node("Box"), nullptr);
    // A successful rename updates the tree as well as the side bar. The views get no message.
    EXPECT_EQ(UiMessages(), (std::vector<int32_t>{TREE, SIDE}));
    EXPECT_EQ(NewestRecord()->GetKind(), QorHistoryKind::kNodeChangeName);
    EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(), "Change Name to Crate");
    // The record keeps the old name in string 0, which is what an undo needs, since the node
    // itself now has the new one.
    EXPECT_EQ(NewestRecord()->GetString(0).ToStdString(), "Box");
}

// A quote glued to a word or left open makes the line malformed: the statement changes nothing,
// typed alone or in a script, where the statements around it still run.
TEST_F(NodeCommandsTest, AMalformedQuoteFailsTheRenameAndKeepsTheName) {
    RunAll({"select Box"});
    // Taken after Box is selected, so the comparison in the loop covers just the malformed lines.
    const std::vector<uint8_t> before = Scene();
    // The cases are a quote opened inside a word, closed or left open, a quoted name that is never
    // closed, an empty pair of quotes glued to a word, and a word glued to a closing quote. Each
    // must fail as a whole: taking the readable part would rename Box to q.
    for (const char* line :
         {"rename \"q\" b\"c\"", "rename \"q\" b\"c", "rename \"q", "rename q\"\"", "rename \"q\"c"}) {
        SCOPED_TRACE(line);
        const commands_test::Outcome outcome = Run(line);
        EXPECT_FALSE(outcome.done);
        EXPECT_EQ(outcome.text, "Command syntax error");
        ASSERT_NE(Node("Box"), nullptr);
        EXPECT_EQ(Node("q"), nullptr);
        EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
        EXPECT_EQ(engine_test::FirstDifference(Scene(), before), -1);
    }

    QorScript script;
    // The first statement still selects Ball, so a rename that slipped through would hit Ball. The
    // later lines then select Box and rename it, which shows that the script goes on after the bad
    // statement.
    for (const char* line : {"select Ball; rename \"q\" b\"c\";", "select Box;", "rename Crate;"})
        script.AddLine(QorString(line));
    // One failed statement makes the whole run report false, although the others took effect.
    EXPECT_FALSE(script.Run(global.GetScriptManager()));
    EXPECT_EQ(Node("q"), nullptr);
    EXPECT_NE(Node("Ball"), nullptr);
    EXPECT_NE(Node("Crate"), nullptr);
    EXPECT_EQ(Node("Box"), nullptr);
}

TEST_F(NodeCommandsTest, RenameSortsTheTreeWhenAutomaticSortingIsOn) {
    // Both flags are set: one asks for sorting after a change, the other picks the order by name.
    global.GetEditingState()->treeSortFlags[QorStructGlobal::kSortAutomatic] = 1;
    global.GetEditingState()->treeSortFlags[QorStructGlobal::kSortAlphabetical] = 1;
    RunAll({"select Ball", "rename Aardvark"});
    // Ball began as the third child, at index 2. Its new name sorts before the other children of
    // the root, so it must now be at index 0.
    EXPECT_EQ(Root()->GetChild(0)->GetName().ToStdString(), "Aardvark");
}

TEST_F(NodeCommandsTest, ColorWithThreeComponentsKeepsAlphaOneAndKeysWhenAutoKeyIsOn) {
    QorWorldNode* box = Node("Box");
    // A copy taken before the command, because the node's own colour is about to be overwritten
    // and the record is compared with the old one.
    const QorColor old = box->GetColor();
    RunAll({"select Box"});
    UiMessages();
    RunAll({"color (0.25, 0.5, 0.75)"});
    EXPECT_EQ(Rgba(box->GetColor()), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    // UiMessages() gives just the ids, so the pairs are gathered by hand here to check the
    // parameters as well. The order of the three messages is part of what is expected.
    std::vector<std::pair<int32_t, int32_t>> sent;
    for (const commands_test::Listener::Message& m : listener->messages) {
        if (m.id == SIDE || m.id == VIEW || m.id == ANIM)
            sent.emplace_back(m.id, m.param);
    }
    EXPECT_EQ(sent, (std::vector<std::pair<int32_t, int32_t>>{{SIDE, 255}, {VIEW, 1}, {ANIM, 255}}));
    EXPECT_EQ(NewestRecord()->GetKind(), QorHistoryKind::kNodeChangeColor);
    EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(), "Change Color of Box");
    // The record carries the old colour in dependency link 0.
    EXPECT_EQ(Rgba(NewestRecord()->GetDependencyLink(0)), Rgba(old));
    // With automatic keying off, a colour change writes no key. The count of 1 after the next
    // command therefore comes from that command alone.
    EXPECT_EQ(box->GetColorTracks().Find("Color.Red")->GetKeyCount(), 0);

    global.GetAnimation()->SetAutoKey(true);
    // A fourth component sets alpha; with three, as above, alpha ends up as 1.
    RunAll({"color (1, 0, 0, 0.5)"});
    EXPECT_EQ(Rgba(box->GetColor()), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.5f}));
    for (const char* track : {"Color.Red", "Color.Green", "Color.Blue"})
        EXPECT_EQ(box->GetColorTracks().Find(track)->GetKeyCount(), 1) << track;
}

TEST_F(NodeCommandsTest, ParentMovesTheNodeAndItsOwnParentChangesNothing) {
    RunAll({"select Box"});
    // Box is already a child of World, so the command succeeds without doing anything and must not
    // leave an empty undo step.
    EXPECT_TRUE(Run("parent World").done);
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
    UiMessages();
    RunAll({"parent Sub"});
    QorWorldNode* sub = Node("Sub");
    EXPECT_EQ(ChildNames(sub), Names{"Box"});
    EXPECT_EQ(Node("Box")->GetParent(), sub);
    // FindChildById() looks at direct children only. Box is still below the root, by way of G and
    // Sub, yet is not found here.
    EXPECT_EQ(Root()->FindChildById(Node("Box")->GetId()), nullptr);
    EXPECT_EQ(SelectedNames(), Names{"Box"});
    EXPECT_EQ(UiMessages(), (std::vector<int32_t>{TREE, SIDE, VIEW}));
    const QorHistoryRecord* record = NewestRecord();
    EXPECT_EQ(record->GetKind(), QorHistoryKind::kNodeMove);
    EXPECT_EQ(record->GetDescription().ToStdString(), "Move Box to Sub");
    // The three node slots hold the moved node, its new parent and its former parent, in that
    // order. Undo needs the last one, because the node itself no longer knows where it came from.
    EXPECT_EQ(record->GetNode(0), Node("Box"));
    EXPECT_EQ(record->GetNode(1), sub);
    EXPECT_EQ(record->GetNode(2), Root());
}

TEST_F(NodeCommandsTest, ParentNeverClosesALoop) {
    // The node itself, a group below it, and the root: the tree stays as it was.
    const std::vector<uint8_t> before = Scene();
    // Selecting happens after the snapshot, and the scenes must still match at the end, so the
    // selection is not part of the compared bytes.
    RunAll({"select G"});
    EXPECT_EQ(Run("parent G").text, "The new parent node is a child of the selected node.");
    // Sub is a child of G. Putting G below it would cut both off from the root and leave a ring in
    // which a walk up the parents never ends.
    EXPECT_EQ(Run("parent Sub").text, "The new parent node is a child of the selected node.");
    RunAll({"select World"});
    EXPECT_EQ(Run("parent Pair").text, "The new parent node is a child of the selected node.");
    EXPECT_EQ(engine_test::FirstDifference(Scene(), before), -1);
    EXPECT_EQ(Node("G")->GetParent(), Root());
    EXPECT_EQ(Root()->GetParent(), nullptr);
}

TEST_F(NodeCommandsTest, GroupWordsMakeTheirKindOfNode) {
    // One row for each word that makes a group. The role is needed to tell "group" from "csgadd",
    // as both have operation 0.
    struct Case {
        const char* word;
        const char* name;
        int32_t role;
        int32_t typeCode;
        int32_t operation;
        const char* description;
    };
    const Case cases[] = {
        {"group", "Group", QorWorldNode::kRoleGroup, 4, 0, "Create Group Group under World"},
        {"csgadd", "ADD", QorWorldNode::kRoleCSG, 5, 0, "Create CSG Add ADD under World"},
        {"csgsub", "SUB", QorWorldNode::kRoleCSG, 6, 1, "Create CSG Sub SUB under World"},
        {"csgand", "AND", QorWorldNode::kRoleCSG, 7, 2, "Create CSG And AND under World"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // With nothing selected the new node goes under the root. Without this step the group made
        // by the previous case would still be selected and would become the parent.
        RunAll({"select -none"});
        UiMessages();
        RunAll({c.word});
        // New nodes are appended, so the last child is the one just made.
        QorWorldNode* made = Root()->GetChild(Root()->GetChildCount() - 1);
        EXPECT_EQ(made->GetName().ToStdString(), c.name);
        EXPECT_EQ(made->GetKind(), QorWorldNode::kKindGroup);
        EXPECT_EQ(made->GetRole(), c.role);
        EXPECT_EQ(made->GetTypeCode(), c.typeCode);
        EXPECT_EQ(made->GetCSGOperation(), c.operation);
        EXPECT_EQ(made->GetChildCount(), 0);
        EXPECT_EQ(SelectedNames(), Names{c.name});
        EXPECT_EQ(UiMessages(), (std::vector<int32_t>{TREE, SIDE, VIEW}));
        const QorHistoryRecord* record = NewestRecord();
        EXPECT_EQ(record->GetKind(), QorHistoryKind::kNodeCreateGroup);
        EXPECT_EQ(record->GetDescription().ToStdString(), c.description);
        EXPECT_EQ(record->GetNode(0), made);
        EXPECT_EQ(record->GetNode(1), Root());
        EXPECT_EQ(record->GetNode(2), Root());
    }
    // Names need not be unique.
    RunAll({"select -none", "group", "select -none", "group \"\""});
    // One Group remains from the table above and the line before this adds two more, so three
    // nodes share the name. A lookup by name cannot tell them apart.
    int groups = 0;
    for (int i = 0; i < Root()->GetChildCount(); ++i)
        groups += Root()->GetChild(i)->GetName() == QorString("Group") ? 1 : 0;
    EXPECT_EQ(groups, 3);
}

TEST_F(NodeCommandsTest, GroupingALeafMovesItIntoTheNewGroupAfterItsFormerSiblings) {
    RunAll({"select Box", "group Crate"});
    QorWorldNode* crate = Node("Crate");
    EXPECT_EQ(ChildNames(crate), Names{"Box"});
    // Crate goes to the end of the list and does not take over the place Box had at index 1.
    EXPECT_EQ(ChildNames(Root()), (Names{"Default Camera", "Ball", "G", "Pair", "Crate"}));
    // The description and node slot 1 name the node that was selected, here Box, even though Crate
    // really sits beside it under World and Box ends up inside Crate.
    EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(), "Create Group Crate under Box");
    EXPECT_EQ(NewestRecord()->GetNode(1), Node("Box"));
    // A group selected takes the new one as its last child.
    RunAll({"select G", "csgsub"});
    // A selected group is not wrapped as a leaf is. It stays where it is and receives the new
    // node.
    EXPECT_EQ(ChildNames(Node("G")), (Names{"Inner", "Sub", "SUB"}));
}

TEST_F(NodeCommandsTest, CopyClonesOneLevelOfChildren) {
    // G holds Inner and Sub; Sub gets a child of its own, which the copy leaves out.
    RunAll({"select Box", "parent Sub", "select G"});
    UiMessages();
    RunAll({"copy"});
    QorWorldNode* copy = Node("G Copy");
    ASSERT_NE(copy, nullptr);
    // The copy becomes the last child of the source's own parent, which is World here, and takes
    // the source's name with " Copy" added when none is given.
    EXPECT_EQ(copy->GetParent(), Root());
    EXPECT_EQ(Root()->GetChild(Root()->GetChildCount() - 1), copy);
    EXPECT_EQ(ChildNames(copy), (Names{"Inner", "Sub"}));
    // Sub itself is cloned as a child of G, but Box, one level further down, is not.
    EXPECT_EQ(copy->GetChild(1)->GetChildCount(), 0);
    // The children must be new nodes. A child shared by two groups could have just one parent
    // pointer, and the next check makes sure that it points to the copy.
    EXPECT_NE(copy->GetChild(0), Node("G")->GetChild(0));
    EXPECT_EQ(copy->GetChild(0)->GetParent(), copy);
    EXPECT_EQ(SelectedNames(), Names{"G Copy"});
    EXPECT_EQ(UiMessages(), (std::vector<int32_t>{TREE, SIDE, VIEW}));
    EXPECT_EQ(NewestRecord()->GetKind(), QorHistoryKind::kNodeCopy);
    EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(), "Copy G");
    EXPECT_EQ(NewestRecord()->GetNode(0), copy);

    // A name given with the command is used as it stands, without " Copy".
    RunAll({"select Ball", "copy Marble"});
    ASSERT_NE(Node("Marble"), nullptr);
    EXPECT_EQ(Node("Marble")->GetStack().GetCount(), 1);
}

// A copy takes the source's surface records as they are, and makes none of its own; a light or
// camera copy gets its own filed resource.
TEST_F(NodeCommandsTest, ACopyHasTheSourcesRecordsAndItsOwnFiledResources) {
    RunAll({"create lightPoint Bulb", "create camera Cam"});
    for (const char* name : {"Box", "Ball", "Bulb", "Cam"}) {
        RunAll({"select \"" + std::string(name) + "\"", "copy"});
        QorWorldNode* source = Node(name);
        QorWorldNode* copy = Node((std::string(name) + " Copy").c_str());
        ASSERT_NE(copy, nullptr) << name;
        const QorSurfaceInfoList& from = source->GetSurfaceInfos();
        const QorSurfaceInfoList& to = copy->GetSurfaceInfos();
        // An ASSERT, because the loop below reads both lists by the same index.
        ASSERT_EQ(to.GetCount(), from.GetCount()) << name;
        for (int i = 0; i < to.GetCount(); ++i) {
            EXPECT_EQ(to.GetAt(i)->GetId(), from.GetAt(i)->GetId()) << name << " " << i;
            EXPECT_EQ(to.GetAt(i)->GetName().ToStdString(), from.GetAt(i)->GetName().ToStdString()) << name;
        }
        // Each surface of the copy's result finds its record in the copy's list.
        const auto* result = dynamic_cast<const QorObject*>(
            global.GetResourceManager().Find(copy->GetStack().GetFinalResultId(), false));
        if (result != nullptr) {
            // Keeps the loop below from passing without checking anything when a result has no
            // surfaces.
            ASSERT_GT(result->GetSurfaceCount(), 0) << name;
            for (int i = 0; i < result->GetSurfaceCount(); ++i) {
                const QorSurfaceInfo* record = result->GetSurface(i)->GetSurfaceInfo();
                ASSERT_NE(record, nullptr) << name << " " << i;
                // The ids are the same in both lists, so comparing ids would not notice a surface
                // still tied to the source's records. Asking the record for its list does.
                EXPECT_EQ(record->GetList(), &to) << name << " " << i;
            }
        }
    }
    for (const char* name : {"Bulb", "Cam"}) {
        QorWorldNode* source = Node(name);
        QorWorldNode* copy = Node((std::string(name) + " Copy").c_str());
        // Bulb is compared by its light resource and Cam by its camera resource.
        QorResource* mine = std::string(name) == "Bulb" ? copy->GetLightResource() : copy->GetCameraResource();
        QorResource* theirs = std::string(name) == "Bulb" ? source->GetLightResource() : source->GetCameraResource();
        ASSERT_NE(mine, nullptr) << name;
        // If both nodes used one resource, editing the copy would change the source too.
        EXPECT_NE(mine, theirs) << name;
        // Looking the resource up by its own id must lead back to the same object, so the copy's
        // resource has been filed with the manager and has not taken over an id that leads to
        // another.
        EXPECT_EQ(global.GetResourceManager().Find(mine->GetId(), false), mine) << name;
    }
}

TEST_F(NodeCommandsTest, ACameraCopyIncludesItsTarget) {
    RunAll({"select \"Default Camera\"", "copy"});
    QorWorldNode* copy = Node("Default Camera Copy");
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetChildCount(), 1);
    // The target keeps its name, so two nodes are now called "Default Camera.Target". That is why
    // the copy's target is reached through its parent and not by name.
    EXPECT_EQ(copy->GetChild(0)->GetName().ToStdString(), "Default Camera.Target");
    EXPECT_EQ(copy->GetChild(0)->GetTargetMode(), QorWorldNode::kTargetTarget);
    EXPECT_EQ(copy->GetTargetMode(), QorWorldNode::kTargetComplex);
}

TEST_F(NodeCommandsTest, DeleteHidesTheNodeAndACameraTakesItsTarget) {
    // Both pointers are fetched before the delete, because a lookup by name no longer finds the
    // nodes afterwards.
    QorWorldNode* camera = Node("Default Camera");
    QorWorldNode* target = Node("Default Camera.Target");
    // The camera is added last and so comes first in the selection, which makes it the node that
    // is deleted while Box stays.
    RunAll({"select Box", "select -add \"Default Camera\""});
    UiMessages();
    RunAll({"delete"});
    // Deleting takes the node out of its parent's list and marks it hidden, but the object stays
    // alive, target included. The undo record still points to it, so it must not be freed here.
    EXPECT_TRUE(camera->IsHidden());
    EXPECT_EQ(Root()->FindChildById(camera->GetId()), nullptr);
    EXPECT_EQ(camera->GetChild(0), target);
    EXPECT_EQ(Node("Default Camera"), nullptr);
    // Only the deleted node leaves the selection.
    EXPECT_EQ(SelectedNames(), Names{"Box"});
    EXPECT_EQ(UiMessages(), (std::vector<int32_t>{TREE, SIDE, VIEW, ANIM}));
    EXPECT_EQ(NewestRecord()->GetKind(), QorHistoryKind::kNodeDelete);
    EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(), "Delete Default Camera");
    EXPECT_EQ(NewestRecord()->GetNode(0), camera);
}

TEST_F(NodeCommandsTest, ASceneSavedAfterDeleteOpensWithoutTheNode) {
    // Deleting G takes Inner and Sub with it. With Box that makes four of the eleven nodes.
    RunAll({"select G", "delete", "select Box", "delete"});
    const std::string path = Path("deleted.yvf");
    // Opening the file again shows what was really written, since hidden nodes still exist in
    // memory before that.
    RunAll({"saveas -file \"" + path + "\"", "open -file \"" + path + "\""});
    for (const char* name : {"Box", "G", "Inner", "Sub"})
        EXPECT_EQ(Node(name), nullptr) << name;
    EXPECT_EQ(ChildNames(Root()), (Names{"Default Camera", "Ball", "Pair"}));
    // The seven are World, Default Camera, its target, Ball, Pair, A and B.
    EXPECT_EQ(global.GetWorld()->GetNodeCount(true), 7);
}

TEST_F(NodeCommandsTest, SwapByNextSiblingByNameAndByTwoSelected) {
    RunAll({"select A"});
    UiMessages();
    // With one node selected and no name given, the partner is the next sibling, here B.
    RunAll({"swap"});
    EXPECT_EQ(ChildNames(Node("Pair")), (Names{"B", "A"}));
    EXPECT_EQ(UiMessages(), (std::vector<int32_t>{TREE, SIDE, VIEW}));
    EXPECT_EQ(NewestRecord()->GetKind(), QorHistoryKind::kNodeSwap);
    EXPECT_EQ(NewestRecord()->GetDescription().ToStdString(), "Swap A <-> B");
    // The partner is given by name. Box at index 1 and Pair at index 4 trade places and the nodes
    // between them stay put.
    RunAll({"select Box", "swap Pair"});
    EXPECT_EQ(ChildNames(Root()), (Names{"Default Camera", "Pair", "Ball", "G", "Box"}));
    // With two nodes selected they trade places with each other: Default Camera at index 0 and
    // Ball at index 2.
    RunAll({"select Ball", "select -add \"Default Camera\"", "swap"});
    EXPECT_EQ(ChildNames(Root()), (Names{"Ball", "Pair", "Default Camera", "G", "Box"}));
}

TEST_F(NodeCommandsTest, CollapseDissolvesAGroupOfOneChild) {
    // Pair starts with two children. B is added last, so it comes first and is the one deleted,
    // which leaves A alone. Pair is then selected again as the node to dissolve.
    RunAll({"select Pair", "select -add B", "delete", "select Pair"});
    UiMessages();
    QorWorldNode* pair = Node("Pair");
    QorWorldNode* a = Node("A");
    RunAll({"collapse"});
    EXPECT_TRUE(pair->IsHidden());
    EXPECT_EQ(a->GetParent(), Root());
    // The child moves up to the end of the group's parent, not to the place the group had.
    EXPECT_EQ(Root()->GetChild(Root()->GetChildCount() - 1), a);
    EXPECT_EQ(Root()->FindChildById(pair->GetId()), nullptr);
    EXPECT_EQ(UiMessages(), (std::vector<int32_t>{TREE, SIDE, VIEW}));
    const QorHistoryRecord* record = NewestRecord();
    EXPECT_EQ(record->GetKind(), QorHistoryKind::kNodeCollapse);
    EXPECT_EQ(record->GetDescription().ToStdString(), "Collapse Pair");
    // The slots hold the dissolved group, its former parent and the child that moved up, which
    // together are enough to rebuild the group.
    EXPECT_EQ(record->GetNode(0), pair);
    EXPECT_EQ(record->GetNode(1), Root());
    EXPECT_EQ(record->GetNode(2), a);
}

TEST_F(NodeCommandsTest, TestRunsChangeNothing) {
    RunAll({"select Box"});
    const std::vector<uint8_t> before = Scene();
    // Drops the messages of the select above, so that the check for an empty list at the end
    // speaks for the test runs alone.
    listener->messages.clear();
    for (const char* line : {"select Ball", "select -all", "rename Crate", "color (1, 0, 0)", "parent G", "group",
                             "csgadd", "copy", "delete", "swap", "selectchildindex 0"}) {
        const commands_test::Outcome outcome = Test(line);
        // Box has no children, so this line is not required to succeed, but it must still change
        // nothing. The conversion to std::string matters, because == on two char pointers would
        // compare addresses.
        if (std::string(line) != "selectchildindex 0") {
            EXPECT_TRUE(outcome.done) << line << ": " << outcome.text;
        }
    }
    EXPECT_EQ(engine_test::FirstDifference(Scene(), before), -1);
    // The scene bytes do not cover the selection, so it is checked on its own, and so are the
    // history and the messages.
    EXPECT_EQ(SelectedNames(), Names{"Box"});
    EXPECT_EQ(global.GetHistory().GetUndoCount(), 0);
    EXPECT_TRUE(UiMessages().empty());
}

} // namespace
