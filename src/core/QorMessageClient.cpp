/*
 * Forwards a client's sends to the global bus, which delivers them before returning.
 */
#include "core/QorMessageClient.h"

#include "core/QorMessageManager.h"

void QorMessageClient::Send(int32_t id, int32_t param, intptr_t data) {
    // Read once, so the bus tested is the one called.
    if (QorMessageManager* bus = QorMessageManager::Global())
        bus->SendFromClient(this, id, param, data);
}

void QorMessageClient::PostStatusText(const QorString& text, int32_t kind) {
    if (QorMessageManager* bus = QorMessageManager::Global())
        bus->PostClientStatusText(this, text, kind);
}
