#pragma once

#include "core/QorString.h"

#include <cstdint>

// A listener on the message bus, added to a class's other bases. The interface does not join or
// leave the bus by itself: each client class calls QorMessageManager::AddClient where it starts to
// listen and RemoveClient in its own destructor.
class QorMessageClient {
public:
    virtual ~QorMessageClient() = default;

    // 1 when the client acted on the message, 0 when it did not. data is often the address of a
    // value the sender keeps alive only for the duration of the call.
    virtual int OnMessage(int32_t id, int32_t param, intptr_t data) = 0;

    // Send and PostStatusText go through the global bus under this client's name; with no global
    // bus they do nothing.
    void Send(int32_t id, int32_t param, intptr_t data);
    void PostStatusText(const QorString& text, int32_t kind);

    // The client's class name, used as the sender of everything it sends.
    virtual QorString GetClientName() const = 0;
};
