#pragma once

// A bus client that records every message with its sender-visible values, for the modelling bars
// and the editing pages.

#include "core/QorMessageClient.h"
#include "core/QorMessageManager.h"

#include <cstdint>
#include <vector>

namespace modeling_test {

struct Message {
    int32_t id;
    int32_t param;
    intptr_t data;
};

class RecordingClient : public QorMessageClient {
public:
    explicit RecordingClient(QorMessageManager& bus) : bus_(bus) { bus_.AddClient(this); }
    ~RecordingClient() override { bus_.RemoveClient(this); }
    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        messages.push_back({id, param, data});
        return 0;
    }
    QorString GetClientName() const override { return "RecordingClient"; }

    std::vector<Message> Of(int32_t id) const {
        std::vector<Message> found;
        for (const Message& message : messages)
            if (message.id == id)
                found.push_back(message);
        return found;
    }

    std::vector<Message> messages;

private:
    QorMessageManager& bus_;
};

} // namespace modeling_test
