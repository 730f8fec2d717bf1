// A push comes after its edit has changed the scene: memory that runs out before its record joins
// the undo list leaves a change no take-back can find. Here the first allocation a push makes is
// the one that fails, push after push: the record is on the list whatever failed. In the program
// whose operator new the word sweep replaces.

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "support/FailingAllocationArm.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>

namespace {

using failing_allocations::Armed;

// Past several blocks of a list that grows block by block, and far past the entries a line of
// one push holds ready.
constexpr int32_t kPushes = 200;

struct PushRoomCase {
    const char* name;
    // Every push inside one line (a script of many steps), or each a line of its own.
    bool held;
};

void PrintTo(const PushRoomCase& row, std::ostream* out) {
    *out << row.name;
}

class QorHistoryPushRoomTest : public testing::TestWithParam<PushRoomCase> {};

TEST_P(QorHistoryPushRoomTest, ARecordJoinsTheListWhateverItsPushRunsOutOf) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer owns the program's operator new";
#endif
    QorHistoryManager history(nullptr);
    history.SetDepth(kPushes);
    std::optional<QorHistoryManager::Hold> hold;
    if (GetParam().held)
        hold.emplace(history);
    int32_t refused = 0;
    for (int32_t i = 0; i < kPushes; ++i) {
        auto* record = new QorHistoryRecord(QorHistoryManager::kControllerChange, "Step");
        bool ranOut = false;
        try {
            const Armed armed(1);
            history.PushUndo(record);
        } catch (const std::bad_alloc&) {
            ranOut = true;
        }
        ASSERT_EQ(history.GetUndoAt(0), record) << "push " << i << (ranOut ? ", refused" : "");
        if (ranOut) {
            // Refused after it joined: the line's take-back takes it out again.
            ++refused;
            history.DiscardNewestUndo();
        }
    }
    // Some pushes did make room for the next ones.
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, QorHistoryPushRoomTest,
                         testing::Values(PushRoomCase{"each_push_a_line", false},
                                         PushRoomCase{"one_line_of_many_pushes", true}),
                         [](const testing::TestParamInfo<PushRoomCase>& info) { return std::string(info.param.name); });

} // namespace
