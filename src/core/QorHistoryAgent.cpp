/*
 * Stays a client of the bus for its whole life, so a bus given must outlive it, and hands the
 * record of each undo/redo message to Perform, which does nothing here.
 */
#include "core/QorHistoryAgent.h"

#include "core/QorGlobal.h"
#include "core/QorHistoryRecord.h"
#include "core/QorMessageManager.h"

QorHistoryAgent::QorHistoryAgent(QorGlobal& global, QorMessageManager* bus) : global_(global), bus_(bus) {
    if (bus_ != nullptr)
        bus_->AddClient(this);
}

QorHistoryAgent::~QorHistoryAgent() {
    if (bus_ != nullptr)
        bus_->RemoveClient(this);
}

int QorHistoryAgent::OnMessage(int32_t id, int32_t param, intptr_t data) {
    if (id != QOR_MESSAGE_UNDOREDO)
        return 0;
    if (data != 0)
        Perform(*reinterpret_cast<QorHistoryRecord*>(data));
    // Also returned when the message carries no record.
    return 1;
}

bool QorHistoryAgent::Performs(int32_t kind) {
    return false;
}

void QorHistoryAgent::Perform(QorHistoryRecord& record) {}
