#pragma once

#include "core/QorList.h"
#include "core/QorMessageClient.h"
#include "core/QorMessageIds.h"
#include "core/QorString.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class QorEventManager;

// The message bus. Every client sees every message: delivery is synchronous, on the sender's
// thread, to all clients in registration order, and never stops early. Every message but the four
// quiet status-field ids is recorded in the event log.
//
// Joining and leaving take the bus's lock, so clients may join and leave from any thread, also
// from inside OnMessage. Concurrent sends are not serialised: a send from another thread is
// delivered on that thread, and clients that must run on one thread marshal themselves.
class QorMessageManager {
public:
    // The event log that sends are recorded in; null records nothing.
    explicit QorMessageManager(QorEventManager* eventLog = nullptr);
    QorMessageManager(const QorMessageManager&) = delete;
    QorMessageManager& operator=(const QorMessageManager&) = delete;
    // Frees the list nodes only: no client is told or deleted.
    ~QorMessageManager();

    // Set before the first send; the bus does not own the log.
    void SetEventLog(QorEventManager* eventLog) { eventLog_ = eventLog; }
    QorEventManager* GetEventLog() const { return eventLog_; }

    // Appends the client (a client added twice receives every message twice); null is ignored.
    void AddClient(QorMessageClient* client);
    // Removes every entry of the client; an unknown client changes nothing. Once it returns the
    // client is not called again, and no other thread is still inside its OnMessage unless the
    // caller is itself handling a message (waiting then could deadlock two removing threads).
    void RemoveClient(QorMessageClient* client);
    int32_t GetClientCount() const;

    // Records the message (unless quiet), then calls every client's OnMessage. Clients added during
    // the delivery receive this message too; clients removed before their turn do not. Sends made
    // from inside OnMessage are delivered completely before this one goes on.
    void Send(const QorString& sender, int32_t id, int32_t param, intptr_t data);
    void SendFromClient(QorMessageClient* client, int32_t id, int32_t param, intptr_t data);

    // The status-text pair under "GLOBAL", both with param 1: QOR_MESSAGE_STATUS_INFO with the
    // address of text, then QOR_MESSAGE_STATUS_STATUS with the address of kind (0 ready,
    // 2 cancelled or key report, 4 error).
    void PostStatusText(const QorString& text, int32_t kind);
    void PostClientStatusText(QorMessageClient* client, const QorString& text, int32_t kind);
    static constexpr int32_t kStatusKindError = 4;
    // How many status texts of the error kind were posted so far: a command that posted one leaves
    // it standing instead of its closing "Ready".
    uint32_t GetErrorTextCount() const { return errorTexts_.load(std::memory_order_relaxed); }

    // The full QOR_MESSAGE_ name of a named id, "UNKNOWN" for any other value.
    static QorString GetMessageName(int32_t id);
    // The status-field updates that tools send on every mouse move: delivered, never recorded.
    static bool IsQuietMessage(int32_t id) { return id >= QOR_MESSAGE_STATUS_XYZ && id <= QOR_MESSAGE_STATUS_TOOL; }

    // The bus that QorMessageClient::Send and PostStatusText use; null (the start) makes them do
    // nothing. A bus that is destroyed while current clears it.
    static void SetGlobal(QorMessageManager* bus);
    static QorMessageManager* Global();

private:
    struct Delivery;

    void RecordEvent(const QorString& sender, int32_t id, intptr_t data);
    void Link(Delivery* delivery);
    void Unlink(Delivery* delivery);
    bool IsDeliveringOnThisThread() const;
    bool IsBeingCalled(const QorMessageClient* client) const;

    // Guards the client list and the deliveries in progress; never held while a client runs.
    mutable std::mutex lock_;
    std::condition_variable callFinished_;
    int32_t removersWaiting_ = 0;
    QorList<QorMessageClient> clients_;
    // Every send in progress on any thread, so a removal can move their positions back.
    Delivery* deliveries_ = nullptr;
    QorEventManager* eventLog_ = nullptr;
    std::atomic<uint32_t> errorTexts_{0};
};
