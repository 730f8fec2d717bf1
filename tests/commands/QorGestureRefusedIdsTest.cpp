// A gesture of the window that runs out of memory (a menu entry, a tool's dialog, a drag) is taken
// back whole by the gesture guard. The node and resource ids and the name numbers it used were
// given out again only by the merge tool's own take-back; they are given back for any gesture now,
// as for a refused word, so the scene saves as before and the next gesture numbers what it makes
// as it would have.

#include "commands/CommandsTestSupport.h"
#include "core/QorMemoryGuard.h"
#include "core/QorResourceManager.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorWorld.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

using commands_test::CommandsFixture;

struct GestureRow {
    const char* what;
    std::vector<std::string> lines; // what the gesture does before it runs out
};

void PrintTo(const GestureRow& row, std::ostream* out) {
    *out << row.what;
}

const GestureRow kGestures[] = {
    {"node", {"create polyCube \"C\""}},
    // Named by the counters of their kinds.
    {"generated_names", {"create polyCube", "create polySphere"}},
};

class QorGestureRefusedIdsTest : public CommandsFixture, public testing::WithParamInterface<GestureRow> {
protected:
    QorMemoryGuard::Ids Ids() {
        QorMemoryGuard::Ids ids;
        ids.nextNodeId = global.GetWorld()->GetNextId();
        ids.persistentHigh = global.GetResourceManager().GetPersistentHigh();
        ids.names = global.GetEditingState()->nameCounters;
        return ids;
    }
};

TEST_P(QorGestureRefusedIdsTest, AGestureRefusedWholeGivesBackTheIdsItUsed) {
    const std::string& first = GetParam().lines.front();
    ASSERT_TRUE(Run("new").done);
    ASSERT_TRUE(Run(first).done);
    const int32_t fresh = global.GetWorld()->GetNextId();
    ASSERT_TRUE(Run("new").done);
    const QorMemoryGuard::Ids before = Ids();
    const std::vector<uint8_t> scene = Scene();
    QorMemoryGuard::Ids during;
    const bool done = QorMemoryGuard::Run(global.GetHistory(), [&] {
        for (const std::string& line : GetParam().lines)
            ASSERT_TRUE(Run(line).done) << line;
        during = Ids();
        throw std::bad_alloc();
    });
    EXPECT_FALSE(done);
    ASSERT_GT(during.nextNodeId, before.nextNodeId) << "the gesture used node ids";
    EXPECT_EQ(Ids().nextNodeId, before.nextNodeId);
    EXPECT_EQ(Ids().persistentHigh, before.persistentHigh);
    EXPECT_EQ(Ids().names, before.names);
    EXPECT_EQ(Scene(), scene);
    // The next gesture numbers its node as it does after a fresh start.
    ASSERT_TRUE(Run(first).done);
    EXPECT_EQ(global.GetWorld()->GetNextId(), fresh);
}

INSTANTIATE_TEST_SUITE_P(Gestures, QorGestureRefusedIdsTest, testing::ValuesIn(kGestures),
                         [](const testing::TestParamInfo<GestureRow>& info) { return std::string(info.param.what); });

} // namespace
