// The keyed frames the time bar marks, gathered in one pass, against asking each frame; and the
// previous and next key searches.

#include "commands/QorTimeBarKeys.h"

#include "AnimationSceneFixture.h"

#include <gtest/gtest.h>

#include "scene/QorNodeProperties.h"

#include <random>
#include <set>
#include <vector>

namespace {

using commands_test::AnimationSceneFixture;

// Checks that collecting the key marks of a frame range in one pass gives the same result as
// asking IsKeyTime about each frame. PerFrame builds the slow answer, one byte per frame with both
// ends included, so index 0 belongs to the first frame. The comparison is made on the fixture's
// scene, on an added node and on many random keys. A separate test drives the previous and next
// key searches with a simple key function and needs no scene.
class TimeBarKeysTest : public AnimationSceneFixture {
protected:
    std::vector<uint8_t> PerFrame(int32_t first, int32_t last) {
        std::vector<uint8_t> marks;
        for (int32_t i = first; i <= last; ++i)
            marks.push_back(QorTimeBarKeys::IsKeyTime(global, i) ? 1 : 0);
        return marks;
    }
};

TEST_F(TimeBarKeysTest, OnePassFindsWhatEachFrameFinds) {
    // Off-frame keys: 7.4 is frame 7's, 8.5 is no frame's (exactly half way), -2.6 is frame -3's.
    Key(box->GetTransform().GetAt(1), {{7.4f, 1.0}, {8.5f, 2.0}, {-2.6f, 0.0}, {35.0f, 1.0}});
    Key(box->GetColorTracks().GetAt(0), {{12, 0.5}});
    const std::vector<uint8_t> expected = PerFrame(-5, 40);
    // The keys set above account for -3, 7, 12 and 35, and the other frames are keyed by the
    // fixture's scene. This fixed list checks IsKeyTime itself, since two methods that agree could
    // both be wrong.
    const std::set<int32_t> keyed = {-3, 0, 1, 2, 3, 5, 6, 7, 10, 12, 20, 35};
    for (int32_t i = -5; i <= 40; ++i)
        EXPECT_EQ(expected[static_cast<size_t>(i + 5)] != 0, keyed.count(i) == 1) << i;
    // The whole range, a single frame, a stretch in the middle, and 21 to 34, which holds no key
    // but lies directly between the keyed frames 20 and 35.
    for (const auto& window : {std::pair{-5, 40}, std::pair{0, 0}, std::pair{5, 9}, std::pair{21, 34}}) {
        SCOPED_TRACE(window.first);
        // The marks start at frame -5, so frame f sits at index f + 5. The end is one past the
        // last frame: the window 5 to 9 takes indices 10 to 14 and stops before 15.
        const std::vector<uint8_t> expectedPart(expected.begin() + (window.first + 5),
                                                expected.begin() + (window.second + 6));
        EXPECT_EQ(QorTimeBarKeys::CollectKeyFrames(global, window.first, window.second), expectedPart);
    }
    // A range whose end lies before its start gives no marks.
    EXPECT_TRUE(QorTimeBarKeys::CollectKeyFrames(global, 5, 4).empty());
}

TEST_F(TimeBarKeysTest, EveryNodeOfTheTreeIsWalked) {
    ASSERT_TRUE(Run("create polySphere Ball").done);
    QorWorldNode* ball = Node("Ball");
    ASSERT_NE(ball, nullptr);
    // The node was added after the fixture's scene was built, so its key is found only if the walk
    // reaches new nodes as well.
    Key(ball->GetTransform().GetAt(2), {{77, 1.0}});
    const std::vector<uint8_t> marks = QorTimeBarKeys::CollectKeyFrames(global, 70, 80);
    // The window starts at 70, so index 7 is frame 77 and index 6 is the unkeyed frame 76 beside
    // it.
    EXPECT_EQ(marks[7], 1);
    EXPECT_EQ(marks[6], 0);
    EXPECT_TRUE(QorTimeBarKeys::IsKeyTime(global, 77));
}

TEST_F(TimeBarKeysTest, RandomKeysOnManyNodesGiveTheSameMarksAsEachFrame) {
    // More nodes than one batch of the walk, keys at whole, half and odd times, some far outside.
    std::mt19937 random(4409);
    std::uniform_int_distribution<int> frame(-20, 220);
    std::uniform_int_distribution<int> fraction(0, 3);
    QorWorld* world = global.GetWorld();
    for (int i = 0; i < 150; ++i) {
        auto* node = new QorWorldNode(world, world->GetRoot(), QorWorldNode::kKindObject, QorWorldNode::kRoleLeaf, 3,
                                      new QorNodeProperties());
        node->SetName(QorString(("R" + std::to_string(i)).c_str()));
        world->GetRoot()->AddChild(node);
        // Only every third node gets keys, which leaves 50 keyed nodes spread among 100 without
        // any.
        if (i % 3 != 0)
            continue;
        // Added to a whole frame f: 0.25 and -0.49 still belong to f, while 0.5 is exactly half
        // way and belongs to no frame.
        const double offsets[4] = {0.0, 0.5, 0.25, -0.49};
        // Even nodes are keyed on their transform and odd ones on their colour, so both kinds of
        // track take part in the comparison.
        QorAnimatable& tracks = i % 2 == 0 ? static_cast<QorAnimatable&>(node->GetTransform()) : node->GetColorTracks();
        QorController* track = tracks.GetAt(i % tracks.GetCount());
        // One to four keys per track, depending on the node: node 3 gets four and node 4 would get
        // one. Times may repeat, as they are drawn at random.
        for (int k = 0; k < 1 + i % 4; ++k)
            track->InsertKey(QorControllerKey(static_cast<float>(frame(random) + offsets[fraction(random)]), 1.0));
    }
    std::uniform_int_distribution<int> start(-30, 200);
    std::uniform_int_distribution<int> span(0, 100);
    for (int n = 0; n < 40; ++n) {
        // Windows begin between -30 and 200 and cover 1 to 101 frames, so some reach beyond the
        // keys at either end.
        const int32_t first = start(random);
        const int32_t last = first + span(random);
        EXPECT_EQ(QorTimeBarKeys::CollectKeyFrames(global, first, last), PerFrame(first, last)) << first << " " << last;
    }
}

TEST(QorTimeBarKeySearch, PreviousAndNextStopAtThePlaybackRange) {
    // Stands in for a scene with keys at frames 30 and 60 only.
    const auto keys = [](int32_t frame) { return frame == 30 || frame == 60; };
    const struct {
        bool next;
        double current, limit;
        bool found;
        int32_t frame;
    } cases[] = {
        {false, 45, 0, true, 30},   {true, 45, 100, true, 60},   {false, 45, 40, false, 0},
        {true, 45, 59.9, false, 0}, {false, 30, 0, false, 0},    {false, 30.5, 0, true, 30},
        {true, 60, 100, false, 0},  {true, 29.9, 100, true, 30}, {false, 0, 0, false, 0},
    };
    // The current time itself never counts: going back from 30 finds nothing, while 30.5 finds 30.
    // The limit shuts out keys beyond it, so 60 is not found from 45 when the limit is 59.9.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        // No case expects -1, so it shows whether the search wrote to the output. A search that
        // finds nothing must leave it as it was.
        int32_t frame = -1;
        const bool found = c.next ? QorTimeBarKeys::FindNextKey(c.current, c.limit, keys, frame)
                                  : QorTimeBarKeys::FindPreviousKey(c.current, c.limit, keys, frame);
        EXPECT_EQ(found, c.found);
        if (c.found)
            EXPECT_EQ(frame, c.frame);
        else
            EXPECT_EQ(frame, -1);
    }
}

} // namespace
