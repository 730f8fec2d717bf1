#pragma once

#include "core/BusRecorder.h"
#include "core/QorMessageManager.h"

#include <cstdint>
#include <vector>

namespace vantor_test {

// A recording bus installed as the global one for the guard's lifetime: the scene records send on
// whatever bus is global when they send.
class GlobalBusGuard {
public:
    GlobalBusGuard() { QorMessageManager::SetGlobal(recorder.Bus()); }
    ~GlobalBusGuard() { QorMessageManager::SetGlobal(nullptr); }
    GlobalBusGuard(const GlobalBusGuard&) = delete;
    GlobalBusGuard& operator=(const GlobalBusGuard&) = delete;

    std::vector<SentMessage>& Messages() { return recorder.messages; }
    void Forget() { recorder.messages.clear(); }

    BusRecorder recorder;
};

} // namespace vantor_test
