#include "app/QorCrashSnapshots.h"

#include "commands/QorCommandHandlers.h"
#include "core/QorCrashFiles.h"
#include "core/QorString.h"
#include "engine/QorEngine.h"
#include "engine/QorGlobal.h"

#include <gtest/gtest.h>

namespace {

// The interface thread only starts a copy; the copy is current once made, and an edit makes it
// old until the next one.
TEST(QorCrashSnapshots, ACopyIsStartedAfterEachChangeAndIsCurrentOnceMade) {
    QorEngine engine;
    QorCommandHandlers handlers(engine.GetGlobal());
    QorGlobal& global = engine.GetGlobal();
    global.CreateDefaultScene();
    QorCrashSnapshots snapshots(global);
    EXPECT_TRUE(snapshots.Update());
    ASSERT_TRUE(QorCrashFiles::WaitSnapshot());
    EXPECT_TRUE(QorCrashFiles::SnapshotIsCurrent());
    EXPECT_GT(snapshots.LastStartNs(), 0);
    EXPECT_FALSE(snapshots.Update()) << "nothing changed";

    global.GetScriptManager().Execute(QorString("create polyCube"));
    EXPECT_FALSE(QorCrashFiles::SnapshotIsCurrent());
    ASSERT_TRUE(snapshots.Update());
    // A change while the copy is made leaves it old once made.
    global.GetScriptManager().Execute(QorString("create polyCube"));
    ASSERT_TRUE(QorCrashFiles::WaitSnapshot());
    EXPECT_FALSE(QorCrashFiles::SnapshotIsCurrent());
    ASSERT_TRUE(snapshots.Update());
    ASSERT_TRUE(QorCrashFiles::WaitSnapshot());
    EXPECT_TRUE(QorCrashFiles::SnapshotIsCurrent());
}

} // namespace
