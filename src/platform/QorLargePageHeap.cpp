#include "platform/QorLargePageHeap.h"

#include "platform/QorLargePages.h"
#include "platform/QorSanitizedHeap.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace QorLargePageHeap {

namespace {

constexpr const char* kName = "glibc.malloc.hugetlb=";

// Large pages given on request: the kernel's mode is "always" or "madvise", not "never".
[[maybe_unused]] bool SystemOffersThem() {
    if (QorLargePages::GetSize() == 0)
        return false;
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return std::getline(mode, line) && line.find("[never]") == std::string::npos;
}

} // namespace

bool ChoosesLargePages(const char* value) {
    if (value == nullptr)
        return false;
    // Entries are separated by ':'; only a whole entry's name counts.
    const std::string all = std::string(":") + value;
    return all.find(std::string(":") + kName) != std::string::npos;
}

std::string WithSetting(const char* current) {
    if (current == nullptr || *current == '\0')
        return kSetting;
    return std::string(current) + ":" + kSetting;
}

std::string WithoutSetting(const std::string& value) {
    const std::string own = kSetting;
    if (value == own)
        return {};
    const std::string tail = ":" + own;
    if (value.size() > tail.size() && value.compare(value.size() - tail.size(), tail.size(), tail) == 0)
        return value.substr(0, value.size() - tail.size());
    return value;
}

void Restart(char** argv) {
#ifdef QOR_SANITIZED_HEAP
    (void)argv;
#else
    const char* current = std::getenv("GLIBC_TUNABLES");
    if (std::getenv(kMarker) != nullptr) {
        // The started program: the heap has read the setting; leave the environment as the user had it.
        const std::string before = WithoutSetting(current != nullptr ? current : "");
        if (before.empty())
            unsetenv("GLIBC_TUNABLES");
        else
            setenv("GLIBC_TUNABLES", before.c_str(), 1);
        unsetenv(kMarker);
        return;
    }
    if (argv == nullptr || argv[0] == nullptr || ChoosesLargePages(current) || !SystemOffersThem())
        return;
    const std::string previous = current != nullptr ? current : "";
    const bool hadValue = current != nullptr;
    if (setenv("GLIBC_TUNABLES", WithSetting(current).c_str(), 1) != 0)
        return;
    setenv(kMarker, "1", 1);
    execv("/proc/self/exe", argv);
    // Still here: the program goes on with the heap it has.
    if (hadValue)
        setenv("GLIBC_TUNABLES", previous.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
    unsetenv(kMarker);
#endif
}

} // namespace QorLargePageHeap
