// The circular and cubic arrays: where the copies go, how they are named, when they are made anew,
// and how closing keeps them as one undo step, grouped or not.

#include "SceneToolsTestSupport.h"

#include "scene/QorNodeHierarchy.h"
#include "scenetools/QorToolArrayCircular.h"
#include "scenetools/QorToolArrayCubic.h"

#include <memory>

namespace {

using namespace scenetools_test;

// A tool works on the selection, takes its settings as public fields and puts its copies into the
// live scene as soon as Compute runs, so the checks here read the nodes themselves. How a tool
// ends matters as much: going out of scope keeps the copies as one undo step, while a Revert
// before that takes them out and leaves the history empty. Tests that check the history therefore
// close the tool in an inner scope first.
class ArrayToolsTest : public SceneToolsFixture {
protected:
    // Ids tell a kept node from one made anew at the same place. Equal lists before and after a
    // Compute mean that the same nodes were moved, not replaced.
    std::vector<int32_t> Ids(QorToolCopySet& copies) {
        std::vector<int32_t> ids;
        for (int i = 0; i < copies.GetCount(); ++i)
            ids.push_back(copies.GetAt(i)->GetId());
        return ids;
    }
};

// The count includes the source, so four elements give three copies, 360 / 4 = 90 degrees apart.
// The source sits on the circle, whose centre is then (0, 0, -2), and a copy at angle a lies at
// the centre plus 2 * (sin a, 0, cos a). At 90 degrees that is (2, 0, -2), at 180 degrees (0, 0,
// -4).
TEST_F(ArrayToolsTest, CircularCountFourAboutY) {
    Select({box});
    QorToolArrayCircular tool(Context());
    ASSERT_TRUE(tool.CanRun());
    tool.count = 4;
    tool.radius = 2.0;
    tool.axis = 1;
    tool.Compute();
    ASSERT_EQ(tool.GetCopies().GetCount(), 3);
    const double expected[3][3] = {{2.0, 0.0, -2.0}, {0.0, 0.0, -4.0}, {-2.0, 0.0, -2.0}};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const QorWorldNode* copy = tool.GetCopies().GetAt(c);
        EXPECT_EQ(copy->GetName().ToStdString(), "Box_" + std::to_string(c));
        EXPECT_EQ(copy->GetParent(), World().GetRoot());
        EXPECT_VEC_NEAR(Translation(copy), expected[c][0], expected[c][1], expected[c][2], 1e-12);
        // The copies also turn with the circle: copy c carries the angle it is placed at, 90, 180
        // or 270 degrees.
        EXPECT_TRUE(SameTurn(copy, MatrixRotationY(90.0 * (c + 1))));
    }
    // The tolerance is zero because the source must not be touched at all, not even by a rounding
    // error.
    EXPECT_VEC_NEAR(Translation(box), 0.0, 0.0, 0.0, 0.0);
    tool.Revert();
}

// The wave lifts a copy along the array's own axis by amplitude * sin(frequency * angle). With
// eight elements copy c stands at 45 * (c + 1) degrees, and a frequency of 2 doubles that: sin 90
// = 1, sin 180 = 0, sin 270 = -1, and so on. The radius can stay at its default, since it does not
// act along Z.
TEST_F(ArrayToolsTest, CircularWaveAlongZ) {
    Select({box});
    QorToolArrayCircular tool(Context());
    tool.count = 8;
    tool.axis = 2;
    tool.amplitude = 1.0;
    tool.frequency = 2.0;
    tool.Compute();
    const double lift[] = {1, 0, -1, 0, 1, 0, -1};
    ASSERT_EQ(tool.GetCopies().GetCount(), 7);
    for (int c = 0; c < 7; ++c)
        EXPECT_NEAR(Translation(tool.GetCopies().GetAt(c)).z, lift[c], 1e-12) << c;
    tool.Revert();
}

// A count of 1 is the source alone, and zero or a negative count is treated the same way instead
// of failing.
TEST_F(ArrayToolsTest, CircularCountOneOrLessMakesNoCopies) {
    Select({box});
    for (int32_t count : {1, 0, -3}) {
        {
            QorToolArrayCircular tool(Context());
            tool.count = count;
            tool.Compute();
            EXPECT_EQ(tool.GetCopies().GetCount(), 0);
        }
        // Read after the inner scope has closed the tool without a Revert: a tool that made no
        // copies must not leave an empty undo step.
        EXPECT_EQ(History().GetUndoCount(), 0);
    }
    // Six is the number of nodes the fixture puts under the root, so nothing was added.
    EXPECT_EQ(World().GetRoot()->GetChildCount(), 6);
}

// A new radius only moves the nodes there are, while a new count makes the whole set anew. Going
// from 5 to 4 does not drop one copy and keep three: all four old ids leave the scene and three
// new ones come.
TEST_F(ArrayToolsTest, RadiusChangeKeepsTheCopiesCountChangeReplacesThem) {
    Select({box});
    QorToolArrayCircular tool(Context());
    tool.count = 5;
    tool.Compute();
    const std::vector<int32_t> first = Ids(tool.GetCopies());
    tool.radius = 3.0;
    tool.Compute();
    EXPECT_EQ(Ids(tool.GetCopies()), first);
    tool.count = 4;
    tool.Compute();
    const std::vector<int32_t> second = Ids(tool.GetCopies());
    ASSERT_EQ(second.size(), 3u);
    for (int32_t id : first) {
        EXPECT_EQ(World().FindNode(id, false), nullptr);
        // An old id given to a new copy would make anything that still holds the id point at a
        // different node.
        EXPECT_EQ(std::count(second.begin(), second.end(), id), 0);
    }
    tool.Revert();
    EXPECT_EQ(tool.GetCopies().GetCount(), 0);
    EXPECT_EQ(World().GetRoot()->GetChildCount(), 6);
}

// The name carries the three grid indices, and 0_0_0 belongs to the source, so the copies start at
// Box_1_0_0. The distance of 1 per step is the tool's default for the first dimension.
TEST_F(ArrayToolsTest, CubicAlongTheFirstDimension) {
    Select({box});
    QorToolArrayCubic tool(Context());
    tool.count = {3, 1, 1};
    tool.Compute();
    ASSERT_EQ(tool.GetCopies().GetCount(), 2);
    EXPECT_EQ(tool.GetCopies().GetAt(0)->GetName().ToStdString(), "Box_1_0_0");
    EXPECT_EQ(tool.GetCopies().GetAt(1)->GetName().ToStdString(), "Box_2_0_0");
    EXPECT_VEC_NEAR(Translation(tool.GetCopies().GetAt(0)), 1.0, 0.0, 0.0, 1e-12);
    EXPECT_VEC_NEAR(Translation(tool.GetCopies().GetAt(1)), 2.0, 0.0, 0.0, 1e-12);
    tool.Revert();
}

// Scale steps are percentages that multiply from one element to the next: 50 gives 0.5 for index 1
// and 0.5 * 0.5 = 0.25 for index 2.
TEST_F(ArrayToolsTest, CubicScaleStepCompounds) {
    Select({box});
    QorToolArrayCubic tool(Context());
    tool.count = {1, 1, 3};
    tool.scaleStep[2] = {50.0, 50.0, 50.0};
    tool.Compute();
    ASSERT_EQ(tool.GetCopies().GetCount(), 2);
    EXPECT_EQ(tool.GetCopies().GetAt(0)->GetName().ToStdString(), "Box_0_0_1");
    EXPECT_VEC_NEAR(tool.GetCopies().GetAt(0)->GetTransform().GetScale(), 0.5, 0.5, 0.5, 1e-12);
    EXPECT_VEC_NEAR(tool.GetCopies().GetAt(1)->GetTransform().GetScale(), 0.25, 0.25, 0.25, 1e-12);
    // A zero step leaves a tiny factor, never a node without an inverse.
    tool.scaleStep[2] = {0.0, 100.0, 100.0};
    tool.Compute();
    // The factor for 0 percent is held at 1e-6, and the narrow tolerance makes sure it is this
    // value and not merely something small.
    EXPECT_NEAR(tool.GetCopies().GetAt(0)->GetTransform().GetScale().x, 1e-6, 1e-18);
    tool.Revert();
}

// Copy c has grid index c + 1 but reads the table from entry 16 * c, taken modulo 4096. With a
// jitter of 0.5 the shift is the entry minus 0.5, so copy 17 lies at 18 + table[272] - 0.5. Copy
// 298 is past the end, 16 * 298 = 4768, and reads entry 672.
TEST_F(ArrayToolsTest, CubicJitterReadsTheTableBySlot) {
    Select({box});
    QorToolArrayCubic tool(Context());
    tool.count = {300, 1, 1};
    tool.translationJitter[0] = 0.5;
    tool.Compute();
    ASSERT_EQ(tool.GetCopies().GetCount(), 299);
    for (int c : {0, 1, 17, 200, 298}) {
        SCOPED_TRACE(c);
        const int i = c + 1;
        const double table = tool.randomTable[static_cast<size_t>((16 * c) % 4096)];
        EXPECT_NEAR(Translation(tool.GetCopies().GetAt(c)).x, i + table - 0.5, 1e-12);
    }
    // Slots wrap around the table: copies c and c + 256 are shifted alike.
    for (int c : {0, 5, 42}) {
        // Taking off the regular position c + 1 leaves just the shift. Since 16 * 256 = 4096, copy
        // 42 and copy 298 both read entry 672.
        const double a = Translation(tool.GetCopies().GetAt(c)).x - (c + 1);
        const double b = Translation(tool.GetCopies().GetAt(c + 256)).x - (c + 257);
        EXPECT_NEAR(a, b, 1e-9) << c;
    }
    // Without jitter the grid is regular whatever the table holds.
    tool.translationJitter[0] = 0.0;
    tool.Compute();
    for (int c = 0; c < 299; ++c)
        ASSERT_NEAR(Translation(tool.GetCopies().GetAt(c)).x, c + 1, 1e-12);
    tool.Revert();
}

// The copy count is the product of the three counts less the source. A zero in one dimension makes
// the product 0, and the result must then be 0 and not -1.
TEST_F(ArrayToolsTest, CubicZeroCountMakesNoCopies) {
    Select({box});
    QorToolArrayCubic tool(Context());
    tool.count = {4, 0, 2};
    EXPECT_EQ(tool.GetCopyCount(), 0);
    tool.Compute();
    EXPECT_EQ(tool.GetCopies().GetCount(), 0);
}

// Three selections are refused: nothing, two nodes, and a group, which is a single node but no
// leaf.
TEST_F(ArrayToolsTest, OnlyASingleLeafIsASource) {
    for (auto nodes :
         {std::vector<QorWorldNode*>{}, std::vector<QorWorldNode*>{box, far}, std::vector<QorWorldNode*>{group}}) {
        global.GetSelection().Clear();
        for (QorWorldNode* node : nodes)
            global.GetSelection().Add(node->GetId());
        QorToolArrayCircular circular(Context());
        QorToolArrayCubic cubic(Context());
        EXPECT_FALSE(circular.CanRun());
        EXPECT_FALSE(cubic.CanRun());
        circular.Compute();
        cubic.Compute();
    }
    // Three selections times two tools give six messages, one for each tool. Index 5 is thus the
    // cubic tool's message about the group.
    ASSERT_EQ(prompts.Messages().size(), 6u);
    EXPECT_EQ(prompts.Messages()[5].text, "Only a single leaf node can be selected.");
    EXPECT_EQ(prompts.Messages()[5].icon, QorPromptIcon::kInformation);
    EXPECT_EQ(History().GetUndoCount(), 0);
}

// Asked through the copy set itself with a bare node as source: clones without geometry keep
// ten thousand copies cheap.
TEST_F(ArrayToolsTest, AManyCopiesQuestionComesUntilItIsAnsweredYes) {
    QorWorldNode* bare = AddNode("Bare", QorWorldNode::kKindHelper, 0x8300);
    QorToolCopySet copies(&World(), bare);
    ASSERT_TRUE(copies.Resize(2));
    const std::vector<int32_t> kept = Ids(copies);
    // Answers are queued before the call that asks, because Resize puts its question and needs the
    // answer before it returns.
    prompts.QueueAnswer(QorPromptAnswer::kNo);
    // Resize counts copies without the source, and a No makes it return false with the two earlier
    // copies still in place.
    EXPECT_FALSE(copies.Resize(10200));
    ASSERT_EQ(prompts.MessageTexts(), std::vector<std::string>{"This makes 10200 copies of the node. Continue?"});
    EXPECT_EQ(Ids(copies), kept);
    // Exactly the limit is not asked about.
    EXPECT_TRUE(copies.Resize(QorToolCopySet::kAskAbove));
    EXPECT_EQ(prompts.Messages().size(), 1u);
    // Asked again at the next resize that passes the limit; once answered Yes, never again.
    prompts.QueueAnswer(QorPromptAnswer::kYes);
    EXPECT_TRUE(copies.Resize(10001));
    EXPECT_EQ(prompts.Messages().size(), 2u);
    EXPECT_EQ(copies.GetCount(), 10001);
    // No answer is queued here: the copy set remembers the Yes.
    EXPECT_TRUE(copies.Resize(10002));
    EXPECT_EQ(prompts.Messages().size(), 2u);
    copies.Clear();
    // The fixture's six nodes and the bare source remain.
    EXPECT_EQ(World().GetRoot()->GetChildCount(), 7);
}

TEST_F(ArrayToolsTest, ToolsAskThroughTheirCopySet) {
    Select({box});
    QorToolArrayCubic tool(Context());
    tool.count = {3, 1, 1};
    tool.Compute();
    const std::vector<int32_t> kept = Ids(tool.GetCopies());
    // The question gives the number of copies, 1000 * 1000 * 1 - 1 = 999999, not the number of
    // elements. After the No, the two copies of the earlier Compute stay as they were.
    tool.count = {1000, 1000, 1};
    prompts.QueueAnswer(QorPromptAnswer::kNo);
    tool.Compute();
    EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{"This makes 999999 copies of the node. Continue?"});
    EXPECT_EQ(Ids(tool.GetCopies()), kept);
    tool.Revert();
}

// Closing keeps the copies as one undo step; undo takes them out of the tree, redo puts each back
// under the parent it was taken from, and the parent pointers follow.
TEST_F(ArrayToolsTest, CommitWithAndWithoutAGroupUndoesAndRedoes) {
    for (bool grouped : {true, false}) {
        SCOPED_TRACE(grouped ? "grouped" : "loose");
        // Each round must start with an empty history, since the list of descriptions is compared
        // as a whole.
        History().Clear();
        // The source sits in a group: the copies still live under the root.
        Select({inner});
        const std::vector<std::string> before = ChildNames(World().GetRoot());
        {
            QorToolArrayCircular tool(Context());
            tool.count = 3;
            tool.createGroup = grouped;
            tool.groupName = "Ring";
            tool.Compute();
        }
        ASSERT_EQ(UndoDescriptions(), std::vector<std::string>{"Tool Array (Circular)"});
        // Grouped, the root gains one child that holds both copies; loose, it gains the two copies
        // themselves, at the end of its list.
        std::vector<std::string> after = before;
        if (grouped)
            after.push_back("Ring");
        else
            after.insert(after.end(), {"Inner_0", "Inner_1"});
        EXPECT_EQ(ChildNames(World().GetRoot()), after);
        if (grouped) {
            QorWorldNode* ring = World().FindNodeByName("Ring", false);
            ASSERT_NE(ring, nullptr);
            EXPECT_EQ(ChildNames(ring), (std::vector<std::string>{"Inner_0", "Inner_1"}));
            EXPECT_EQ(ring->GetChild(0)->GetParent(), ring);
            EXPECT_EQ(ring->GetParent(), World().GetRoot());
        }
        History().Undo();
        EXPECT_EQ(ChildNames(World().GetRoot()), before);
        EXPECT_EQ(ChildNames(group), std::vector<std::string>{"Inner"});
        History().Redo();
        EXPECT_EQ(ChildNames(World().GetRoot()), after);
        EXPECT_EQ(ChildNames(group), std::vector<std::string>{"Inner"});
        for (int i = 0; i < World().GetRoot()->GetChildCount(); ++i)
            EXPECT_EQ(World().GetRoot()->GetChild(i)->GetParent(), World().GetRoot());
        // Leave the root as it was for the next round.
        History().Undo();
    }
}

TEST_F(ArrayToolsTest, ClosingAnnouncesUnderTheToolsName) {
    // Keeps just the two ids under test, in order of arrival, so other messages sent while the
    // tool is open do not disturb the comparison. The tool is closed without a Compute, and each
    // of the two updates must still come exactly once, the view before the tree.
    struct Recorder : QorMessageClient {
        int OnMessage(int32_t id, int32_t, intptr_t) override {
            if (id == QOR_MESSAGE_UI_VIEW_UPDATE || id == QOR_MESSAGE_UI_WORLD_TREE_UPDATE)
                ids.push_back(id);
            return 0;
        }
        QorString GetClientName() const override { return "Recorder"; }
        std::vector<int32_t> ids;
    } recorder;
    global.GetBus().AddClient(&recorder);
    Select({box});
    { QorToolArrayCubic tool(Context()); }
    // The bus was given the address of a local object, so the recorder has to be taken off before
    // the test returns.
    global.GetBus().RemoveClient(&recorder);
    EXPECT_EQ(recorder.ids, (std::vector<int32_t>{QOR_MESSAGE_UI_VIEW_UPDATE, QOR_MESSAGE_UI_WORLD_TREE_UPDATE}));
}

// A placement that is not finite for any copy (a step of 1e308, doubled for the third copy; a radius
// of 1e308 beside a source near the range of a double) is refused: the values placed last come back
// with their copies, and before any placement the values the tool began with and no copies.
TEST_F(ArrayToolsTest, APlacementThatIsNotFiniteIsRefusedAndTheLastOneKept) {
    Select({box});
    {
        QorToolArrayCubic tool(Context());
        tool.count = {3, 1, 1};
        // The first copy would still be finite at 1e308, but the second needs 2e308, above the
        // largest double of about 1.8e308. One such copy is enough to refuse the whole placement.
        tool.translationStep[0] = {1e308, 0.0, 0.0};
        tool.Compute();
        EXPECT_EQ(tool.GetCopies().GetCount(), 0);
        EXPECT_EQ(tool.count, (std::array<int32_t, 3>{1, 1, 1}));
        EXPECT_EQ(tool.translationStep[0][0], 1.0);

        // The count has to be set again, because the refusal put it back to {1, 1, 1} along with
        // the step.
        tool.count = {3, 1, 1};
        tool.translationStep[0] = {2.0, 0.0, 0.0};
        tool.Compute();
        ASSERT_EQ(tool.GetCopies().GetCount(), 2);
        const std::vector<int32_t> ids = Ids(tool.GetCopies());
        tool.translationStep[0] = {1e308, 0.0, 0.0};
        tool.Compute();
        EXPECT_EQ(tool.translationStep[0][0], 2.0);
        ASSERT_EQ(tool.GetCopies().GetCount(), 2);
        EXPECT_EQ(Ids(tool.GetCopies()), ids);
        EXPECT_VEC_NEAR(Translation(tool.GetCopies().GetAt(1)), 4.0, 0.0, 0.0, 1e-12);
        tool.Revert();
    }
    // From 1.5e308 a radius of 2 is lost in rounding and stays finite, while a radius of 1e308
    // sends the copy at 90 degrees to 2.5e308, which overflows.
    box->GetTransform().SetTranslate(1.5e308, 0.0, 0.0, 0.0);
    box->GetTransform().SetPivot(1.5e308, 0.0, 0.0, 1.0);
    box->UpdateTransform();
    {
        QorToolArrayCircular tool(Context());
        tool.count = 4;
        tool.radius = 2.0;
        tool.axis = 1;
        tool.Compute();
        ASSERT_EQ(tool.GetCopies().GetCount(), 3);
        const std::vector<int32_t> ids = Ids(tool.GetCopies());
        const QorVector placed = Translation(tool.GetCopies().GetAt(0));
        tool.radius = 1e308;
        tool.Compute();
        EXPECT_EQ(tool.radius, 2.0);
        EXPECT_EQ(Ids(tool.GetCopies()), ids);
        EXPECT_VEC_NEAR(Translation(tool.GetCopies().GetAt(0)), placed.x, placed.y, placed.z, 0.0);
        tool.Revert();
    }
    EXPECT_EQ(History().GetUndoCount(), 0);
}

} // namespace
