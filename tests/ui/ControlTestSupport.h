#pragma once

#include "core/QorAnimatable.h"
#include "core/QorAnimationTime.h"
#include "core/QorController.h"
#include "core/QorEvent.h"
#include "core/QorEventManager.h"
#include "core/QorMessageManager.h"

#include <QObject>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace controls_test {

// The panel that receives the controls' notifications, in order, as (id, code).
class RecordingParent : public QWidget {
public:
    template <typename Control> void Listen(Control* control) {
        QObject::connect(control, &Control::Notify, this,
                         [this](int id, int code) { received.emplace_back(id, code); });
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const auto& [id, code] : received)
            codes.push_back(code);
        return codes;
    }
    std::vector<std::pair<int, int>> received;
};

// One animatable parameter of each value type, with its edit id (10x) and slider id (20x).
struct Parameters {
    enum : int32_t { kIntEdit = 101, kBoolEdit, kFloatEdit, kDoubleEdit, kUnclampedEdit };
    enum : int32_t { kIntSlider = 201, kBoolSlider, kFloatSlider, kDoubleSlider, kUnclampedSlider };

    Parameters() {
        table.Add(new QorController("Count", QorController::kTypeInt, kIntEdit, kIntSlider, &count, 1, 0, 0, 1, 0.0,
                                    100.0, 8.0));
        table.Add(new QorController("Enabled", QorController::kTypeBool, kBoolEdit, kBoolSlider, &enabled, 0, 1, 0, 1,
                                    0.0, 1.0, 1.0));
        table.Add(new QorController("Angle", QorController::kTypeFloat, kFloatEdit, kFloatSlider, &angle, 0, 0, 1, 1,
                                    -10.0, 10.0, 2.5));
        table.Add(new QorController("Amount", QorController::kTypeDouble, kDoubleEdit, kDoubleSlider, &amount, 1, 1, 0,
                                    1, 0.0, 1.0, 0.25));
        table.Add(new QorController("Seed", QorController::kTypeIntUnclamped, kUnclampedEdit, kUnclampedSlider, &seed,
                                    0, 1, 1, 1, 0.0, 10.0, 0.0));
    }
    QorController* Track(int index) const { return table.GetAt(index); }

    int32_t count = 5;
    uint8_t enabled = 0;
    float angle = 1.0f;
    double amount = 0.5;
    int32_t seed = 7;
    QorAnimatable table;
};

// The built-in animation time at frame 0 with auto-key off, before and after each test.
class AnimationTimeReset : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        QorAnimationTime::Install(nullptr);
        QorAnimationTime::Get().SetCurrentTime(0.0);
        QorAnimationTime::Get().SetAutoKey(false);
    }
};

// A global bus with an event log, to see what the exchange makes the table send.
class WithBus : public AnimationTimeReset {
protected:
    void SetUp() override {
        AnimationTimeReset::SetUp();
        QorMessageManager::SetGlobal(&bus_);
    }
    void TearDown() override {
        QorMessageManager::SetGlobal(nullptr);
        AnimationTimeReset::TearDown();
    }
    // The senders of the logged messages of the id.
    std::vector<std::string> SendersOf(int32_t id) const {
        std::vector<std::string> senders;
        for (int i = 0; i < log_.GetCount(); ++i) {
            const QorEvent event = log_.GetEvent(i);
            if (event.GetType() == QOR_EVENT_MESSAGE && event.GetCode() == id)
                senders.push_back(event.GetSource().ToStdString());
        }
        return senders;
    }

    QorEventManager log_;
    QorMessageManager bus_{&log_};
};

} // namespace controls_test
