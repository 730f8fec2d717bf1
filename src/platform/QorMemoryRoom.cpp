/*
 * Estimates how much more memory the process can get, from the address space limit and the
 * kernel's available figure. Measure first runs the registered release callbacks, so what they
 * give back is counted, then takes the smaller bound and subtracts a margin. Fits builds on it, so
 * asking also empties those caches. A figure that cannot be read becomes 0.
 */
#include "platform/QorMemoryRoom.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// A field of /proc/meminfo in bytes, 0 when it cannot be read.
uint64_t MemInfoBytes(const char* field) {
    FILE* file = std::fopen("/proc/meminfo", "r");
    if (file == nullptr)
        return 0;
    char line[256];
    uint64_t value = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof(line), file) != nullptr) {
        // The colon demands the whole name, so a longer field with the same beginning is not
        // taken. "2048 kB" gives 2,097,152.
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            unsigned long long kb = 0;
            if (std::sscanf(line + length + 1, "%llu", &kb) == 1)
                value = static_cast<uint64_t>(kb) * 1024;
            break;
        }
    }
    std::fclose(file);
    return value;
}

// The address space the process uses now (its first figure in /proc/self/statm).
uint64_t AddressSpaceInUse() {
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr)
        return 0;
    unsigned long long pages = 0;
    const int read = std::fscanf(file, "%llu", &pages);
    std::fclose(file);
    return read == 1 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// Slots fill from the front and are never cleared, so a registered function must stay callable.
std::atomic<QorMemoryRoom::KeptMemoryRelease> gKeptMemory[QorMemoryRoom::kKeptMemoryKinds] = {};

} // namespace

bool QorMemoryRoom::AddKeptMemory(KeptMemoryRelease release) {
    if (release == nullptr)
        return false;
    for (auto& slot : gKeptMemory) {
        // Reset for each slot, because a failed exchange overwrites it with the slot's value.
        KeptMemoryRelease empty = nullptr;
        if (slot.load() == release || slot.compare_exchange_strong(empty, release))
            return true;
    }
    return false;
}

void QorMemoryRoom::ReleaseKeptMemory() {
    for (const auto& slot : gKeptMemory)
        if (const KeptMemoryRelease release = slot.load())
            release();
}

QorMemoryRoom QorMemoryRoom::Measure(uint64_t margin) {
    ReleaseKeptMemory();
    QorMemoryRoom room;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        room.addressLimit = static_cast<uint64_t>(limit.rlim_cur);
    room.addressUsed = AddressSpaceInUse();
    room.physicalAvailable = MemInfoBytes("MemAvailable");
    room.margin = margin;
    // An unreadable figure sets no bound instead of reporting that nothing is left.
    uint64_t most = room.physicalAvailable > 0 ? room.physicalAvailable : std::numeric_limits<uint64_t>::max();
    if (room.addressLimit > 0)
        most = std::min(most, room.addressLimit > room.addressUsed ? room.addressLimit - room.addressUsed : 0);
    room.available = most > room.margin ? most - room.margin : 0;
    return room;
}

bool QorMemoryRoom::Fits(uint64_t bytes) {
    // Keeps the margin sum far from overflow. For 400 MiB the margin is 64 + 100, so 564 MiB must
    // be free.
    constexpr uint64_t kMost = uint64_t{1} << 62;
    if (bytes > kMost)
        return false;
    return bytes <= Measure(kMarginFloor + bytes / 4).available;
}
