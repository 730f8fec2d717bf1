#include "core/QorMemoryGuard.h"

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageIds.h"
#include "core/QorString.h"
#include "platform/QorMemoryRoom.h"

#include "BusRecorder.h"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A scene of named values whose edits push records holding the value before; undo puts it back
// and pushes the opposite record, as the scene's agents do.
class ValueScene : public QorMessageClient {
public:
    explicit ValueScene(QorMessageManager* bus, QorHistoryManager& history) : bus_(bus), history_(history) {
        bus_->AddClient(this);
    }
    ~ValueScene() override { bus_->RemoveClient(this); }

    void Set(const std::string& name, int value) {
        auto* record = new QorHistoryRecord(20, QorString(name.c_str()));
        record->SetInt(0, values[name]);
        history_.PushUndo(record);
        values[name] = value;
    }

    int OnMessage(int32_t id, int32_t, intptr_t data) override {
        if (id != QOR_MESSAGE_UNDOREDO)
            return 0;
        auto* record = reinterpret_cast<QorHistoryRecord*>(data);
        const std::string name = record->GetDescription().ToStdString();
        auto* opposite = new QorHistoryRecord(20, record->GetDescription());
        opposite->SetInt(0, values[name]);
        if (record->GetRedoFlag() == 1)
            history_.PushUndo(opposite);
        else
            history_.PushRedo(opposite);
        values[name] = record->GetInt(0);
        return 1;
    }
    QorString GetClientName() const override { return "ValueScene"; }

    std::map<std::string, int> values;

private:
    QorMessageManager* bus_;
    QorHistoryManager& history_;
};

class MemoryGuardTest : public testing::Test {
protected:
    std::vector<std::string> Descriptions(bool undo) const {
        std::vector<std::string> found;
        const int count = undo ? history.GetUndoCount() : history.GetRedoCount();
        for (int i = 0; i < count; ++i)
            found.push_back((undo ? history.GetUndoAt(i) : history.GetRedoAt(i))->GetDescription().ToStdString());
        return found;
    }
    // The status texts posted, with their kinds.
    std::vector<std::pair<std::string, int32_t>> StatusTexts() const { return statusTexts; }

    void SetUp() override {
        recorder.onMessage = [this](int32_t id, int32_t, intptr_t data) {
            if (id == QOR_MESSAGE_STATUS_INFO)
                pendingText = reinterpret_cast<const QorString*>(data)->ToStdString();
            if (id == QOR_MESSAGE_STATUS_STATUS)
                statusTexts.emplace_back(pendingText, *reinterpret_cast<const int32_t*>(data));
        };
    }

    vantor_test::BusRecorder recorder;
    QorHistoryManager history{recorder.Bus()};
    ValueScene scene{recorder.Bus(), history};
    std::string pendingText;
    std::vector<std::pair<std::string, int32_t>> statusTexts;
};

// A gesture that runs out of memory part way is taken back whole: the values it set are as before,
// the undo list holds what it held, and the text stands on the status bar as an error. The redo
// list the gesture's first push dropped comes back, and at a full undo list, the oldest step each
// push dropped: the gesture holds them all, as a line does. A gesture that pushed nothing leaves
// both lists alone.
TEST_F(MemoryGuardTest, AGestureThatRunsOutIsTakenBackWhole) {
    struct Case {
        const char* name;
        int pushes; // records the gesture pushes before it runs out
        int32_t depth;
    };
    const Case cases[] = {{"nothing pushed", 0, QorHistoryManager::kDefaultDepth},
                          {"one record", 1, QorHistoryManager::kDefaultDepth},
                          {"three records", 3, QorHistoryManager::kDefaultDepth},
                          {"three records at a full list", 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history.Clear();
        history.SetDepth(c.depth);
        statusTexts.clear();
        scene.values = {};
        scene.Set("a", 1);
        scene.Set("b", 2);
        scene.Set("c", 3);
        history.Undo(); // c back to 0: one redo record
        const std::map<std::string, int> before = scene.values;
        const std::vector<std::string> undoBefore = Descriptions(true);
        const std::vector<std::string> redoBefore = Descriptions(false);

        const bool done = QorMemoryGuard::Run(
            history,
            [&] {
                for (int i = 0; i < c.pushes; ++i)
                    scene.Set(i % 2 == 0 ? "a" : "b", 100 + i);
                throw std::bad_alloc();
            },
            recorder.Bus());
        EXPECT_FALSE(done);
        EXPECT_EQ(scene.values, before);
        EXPECT_EQ(Descriptions(true), undoBefore);
        EXPECT_EQ(Descriptions(false), redoBefore);
        EXPECT_EQ(StatusTexts(), (std::vector<std::pair<std::string, int32_t>>{
                                     {QorMemoryRoom::kNoMemory, QorMessageManager::kStatusKindError}}));
        // Undo and redo walk the steps that were there.
        history.Undo();
        EXPECT_EQ(scene.values["b"], 0);
    }
}

// A gesture that ends well stays, and an error other than memory is not the guard's to answer.
TEST_F(MemoryGuardTest, OnlyMemoryThatRunsOutIsRefused) {
    EXPECT_TRUE(QorMemoryGuard::Run(
        history, [&] { scene.Set("a", 5); }, recorder.Bus()));
    EXPECT_EQ(scene.values["a"], 5);
    EXPECT_EQ(history.GetUndoCount(), 1);
    EXPECT_TRUE(statusTexts.empty());
    EXPECT_THROW(QorMemoryGuard::Run(
                     history,
                     [&] {
                         scene.Set("a", 6);
                         throw std::runtime_error("not memory");
                     },
                     recorder.Bus()),
                 std::runtime_error);
    EXPECT_EQ(scene.values["a"], 6);
    EXPECT_TRUE(statusTexts.empty());
}

// An undo that runs out part way leaves the history able to go on: its record stays where it was,
// and the next undo performs it.
TEST_F(MemoryGuardTest, AnUndoThatRunsOutLeavesTheHistoryWorking) {
    scene.Set("a", 1);
    bool fail = true;
    recorder.onMessage = [&](int32_t id, int32_t, intptr_t) {
        if (id == QOR_MESSAGE_UNDOREDO && fail)
            throw std::bad_alloc();
    };
    EXPECT_THROW(history.Undo(), std::bad_alloc);
    EXPECT_EQ(history.GetState(), QorHistoryManager::kIdle);
    EXPECT_EQ(history.GetUndoCount(), 1);
    fail = false;
    history.Undo();
    EXPECT_EQ(scene.values["a"], 0);
    EXPECT_EQ(history.GetRedoCount(), 1);
}

} // namespace
