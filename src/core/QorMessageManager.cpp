#include "core/QorMessageManager.h"

#include "core/QorEventManager.h"

#include <atomic>
#include <thread>

namespace {

constinit std::atomic<QorMessageManager*> globalBus{nullptr};

const char* MessageName(int32_t id) {
    switch (id) {
#define QOR_MESSAGE_ID(name, value)                                                                                    \
    case value:                                                                                                        \
        return #name;
#include "core/QorMessageIds.def"
#undef QOR_MESSAGE_ID
    }
    return "UNKNOWN";
}

} // namespace

// One send in progress, on its sender's stack, listed in the bus while it runs (made and destroyed
// under the bus's lock). next is the list position of the next client to call: removing an entry
// before it moves it back, so nobody behind is passed over.
struct QorMessageManager::Delivery {
    Delivery(QorMessageManager& bus, std::unique_lock<std::mutex>& lock)
        : bus(bus), lock(lock), thread(std::this_thread::get_id()) {
        bus.Link(this);
    }
    // Also reached when a client throws, with the lock released.
    ~Delivery() {
        if (!lock.owns_lock())
            lock.lock();
        calling = nullptr;
        bus.Unlink(this);
        if (bus.removersWaiting_ > 0)
            bus.callFinished_.notify_all();
    }

    QorMessageManager& bus;
    std::unique_lock<std::mutex>& lock;
    int32_t next = 0;
    const QorMessageClient* calling = nullptr;
    std::thread::id thread;
    Delivery* previous = nullptr;
    Delivery* following = nullptr;
};

QorMessageManager::QorMessageManager(QorEventManager* eventLog) : eventLog_(eventLog) {}

QorMessageManager::~QorMessageManager() {
    QorMessageManager* self = this;
    globalBus.compare_exchange_strong(self, nullptr);
    clients_.RemoveAll(false);
}

void QorMessageManager::AddClient(QorMessageClient* client) {
    if (client == nullptr)
        return;
    std::lock_guard<std::mutex> lock(lock_);
    clients_.Append(client);
}

void QorMessageManager::RemoveClient(QorMessageClient* client) {
    if (client == nullptr)
        return;
    std::unique_lock<std::mutex> lock(lock_);
    if (deliveries_ != nullptr) {
        const int32_t count = clients_.GetCount();
        for (int32_t position = 0; position < count; ++position) {
            if (clients_.GetAt(position) != client)
                continue;
            for (Delivery* d = deliveries_; d != nullptr; d = d->following)
                if (position < d->next)
                    --d->next;
        }
    }
    clients_.Remove(client, false);
    if (IsDeliveringOnThisThread())
        return;
    // The caller may be about to destroy the client: let calls on other threads finish first.
    ++removersWaiting_;
    callFinished_.wait(lock, [&] { return !IsBeingCalled(client); });
    --removersWaiting_;
}

int32_t QorMessageManager::GetClientCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return clients_.GetCount();
}

void QorMessageManager::Send(const QorString& sender, int32_t id, int32_t param, intptr_t data) {
    if (!IsQuietMessage(id))
        RecordEvent(sender, id, data);

    std::unique_lock<std::mutex> lock(lock_);
    Delivery delivery(*this, lock);
    // The count is read again before every call: clients may join or leave during the delivery.
    while (delivery.next < clients_.GetCount()) {
        QorMessageClient* client = clients_.GetAt(delivery.next++);
        delivery.calling = client;
        lock.unlock();
        client->OnMessage(id, param, data);
        lock.lock();
        delivery.calling = nullptr;
        if (removersWaiting_ > 0)
            callFinished_.notify_all();
    }
}

void QorMessageManager::SendFromClient(QorMessageClient* client, int32_t id, int32_t param, intptr_t data) {
    Send(client->GetClientName(), id, param, data);
}

void QorMessageManager::PostStatusText(const QorString& text, int32_t kind) {
    if (kind == kStatusKindError)
        errorTexts_.fetch_add(1, std::memory_order_relaxed);
    const QorString sender("GLOBAL");
    Send(sender, QOR_MESSAGE_STATUS_INFO, 1, reinterpret_cast<intptr_t>(&text));
    Send(sender, QOR_MESSAGE_STATUS_STATUS, 1, reinterpret_cast<intptr_t>(&kind));
}

void QorMessageManager::PostClientStatusText(QorMessageClient* client, const QorString& text, int32_t kind) {
    if (kind == kStatusKindError)
        errorTexts_.fetch_add(1, std::memory_order_relaxed);
    const QorString sender = client->GetClientName();
    Send(sender, QOR_MESSAGE_STATUS_INFO, 1, reinterpret_cast<intptr_t>(&text));
    Send(sender, QOR_MESSAGE_STATUS_STATUS, 1, reinterpret_cast<intptr_t>(&kind));
}

QorString QorMessageManager::GetMessageName(int32_t id) {
    return QorString(MessageName(id));
}

void QorMessageManager::SetGlobal(QorMessageManager* bus) {
    globalBus.store(bus);
}

QorMessageManager* QorMessageManager::Global() {
    return globalBus.load();
}

void QorMessageManager::RecordEvent(const QorString& sender, int32_t id, intptr_t data) {
    if (eventLog_ == nullptr)
        return;
    // An address in the data word prints as a plain number.
    eventLog_->AddEvent(QorEvent(QOR_EVENT_MESSAGE, id, sender, MessageName(id), int64_t{data}));
}

// The delivery lives on its sender's stack; g++ cannot see that its destructor unlinks it again.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
void QorMessageManager::Link(Delivery* delivery) {
    delivery->following = deliveries_;
    if (deliveries_ != nullptr)
        deliveries_->previous = delivery;
    deliveries_ = delivery;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void QorMessageManager::Unlink(Delivery* delivery) {
    if (delivery->previous != nullptr)
        delivery->previous->following = delivery->following;
    else
        deliveries_ = delivery->following;
    if (delivery->following != nullptr)
        delivery->following->previous = delivery->previous;
}

bool QorMessageManager::IsDeliveringOnThisThread() const {
    const std::thread::id self = std::this_thread::get_id();
    for (const Delivery* d = deliveries_; d != nullptr; d = d->following)
        if (d->thread == self)
            return true;
    return false;
}

bool QorMessageManager::IsBeingCalled(const QorMessageClient* client) const {
    for (const Delivery* d = deliveries_; d != nullptr; d = d->following)
        if (d->calling == client)
            return true;
    return false;
}
