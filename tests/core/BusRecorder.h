#pragma once

#include "core/QorEventManager.h"
#include "core/QorMessageClient.h"
#include "core/QorMessageManager.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantor_test {

struct SentMessage {
    std::string sender;
    int32_t id;
    int32_t param;
    intptr_t data;

    bool operator==(const SentMessage&) const = default;
};

// A bus of its own with an event log, and a client that records every message with its sender
// (taken from the newest log entry of its id: the log records each send before delivering it).
class BusRecorder : public QorMessageClient {
public:
    BusRecorder() : bus_(&log_) { bus_.AddClient(this); }
    ~BusRecorder() override { bus_.RemoveClient(this); }

    QorMessageManager* Bus() { return &bus_; }

    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        std::string sender;
        for (int i = log_.GetCount() - 1; i >= 0 && sender.empty(); --i) {
            const QorEvent event = log_.GetEvent(i);
            if (event.GetCode() == id)
                sender = event.GetSource().ToStdString();
        }
        messages.push_back({sender, id, param, data});
        if (onMessage)
            onMessage(id, param, data);
        return 0;
    }
    QorString GetClientName() const override { return "BusRecorder"; }

    // The messages of one id, in order.
    std::vector<SentMessage> Of(int32_t id) const {
        std::vector<SentMessage> found;
        for (const SentMessage& message : messages) {
            if (message.id == id)
                found.push_back(message);
        }
        return found;
    }

    std::vector<SentMessage> messages;
    std::function<void(int32_t id, int32_t param, intptr_t data)> onMessage;

private:
    QorEventManager log_;
    QorMessageManager bus_;
};

} // namespace vantor_test
