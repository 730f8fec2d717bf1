// One message broadcast to 100 bus clients: the cost of a delivery (time_per_delivery) should stay
// a small constant, a lock and a list step per client. The recorded variant adds one event-log entry
// per message, spread over the 100 deliveries.

#include "core/QorEventManager.h"
#include "core/QorMessageManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class CountingClient : public QorMessageClient {
public:
    int OnMessage(int32_t id, int32_t param, intptr_t data) override {
        count += data;
        return 0;
    }
    QorString GetClientName() const override { return "CountingClient"; }
    int64_t count = 0;
};

constexpr int kClients = 100;

void Broadcast(benchmark::State& state, QorEventManager* log, int32_t id) {
    QorMessageManager bus(log);
    std::vector<std::unique_ptr<CountingClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<CountingClient>());
        bus.AddClient(clients.back().get());
    }
    const QorString sender("QorWorld");
    for (auto _ : state)
        bus.Send(sender, id, 255, 1);
    benchmark::DoNotOptimize(clients.front()->count);
    state.SetItemsProcessed(state.iterations() * kClients);
    state.counters["time_per_delivery"] = benchmark::Counter(
        static_cast<double>(kClients), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (const auto& client : clients)
        bus.RemoveClient(client.get());
}

// A quiet status-field id: delivery alone, as while a tool drags.
void BusBroadcastQuiet(benchmark::State& state) {
    QorEventManager log;
    Broadcast(state, &log, QOR_MESSAGE_STATUS_XYZ);
}

void BusBroadcastRecorded(benchmark::State& state) {
    QorEventManager log;
    Broadcast(state, &log, QOR_MESSAGE_UI_VIEW_UPDATE);
}

void BusBroadcastNoEventLog(benchmark::State& state) {
    Broadcast(state, nullptr, QOR_MESSAGE_UI_VIEW_UPDATE);
}

BENCHMARK(BusBroadcastQuiet);
BENCHMARK(BusBroadcastRecorded);
BENCHMARK(BusBroadcastNoEventLog);

} // namespace
