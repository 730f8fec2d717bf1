// The restart that gives the C library's heap large pages: the environment value it writes and
// takes back, and a real restart of this test program checked from the outside.

#include "platform/QorLargePageHeap.h"
#include "platform/QorLargePages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct TunablesCase {
    const char* current;
    const char* with;
};

// The "THPeligible" value of the mapping that holds the address (-1 when none says).
int EligibleForLargePages(uintptr_t address) {
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        unsigned long long from = 0, to = 0;
        char dash = 0;
        if (std::sscanf(line.c_str(), "%llx%c%llx", &from, &dash, &to) == 3 && dash == '-') {
            inside = address >= from && address < to;
            continue;
        }
        if (inside && line.rfind("THPeligible:", 0) == 0)
            return std::stoi(line.substr(12));
    }
    return -1;
}

constexpr const char* kProbe = "VANTOR_TEST_LARGE_PAGE_HEAP_PROBE";

} // namespace

TEST(LargePageHeap, TheSettingIsAddedAfterTheUsersAndTakenBackExactly) {
    const TunablesCase cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2:glibc.cpu.x86_rep_movsb_threshold=2048",
         "glibc.malloc.arena_max=2:glibc.cpu.x86_rep_movsb_threshold=2048:glibc.malloc.hugetlb=1"},
    };
    for (const TunablesCase& c : cases) {
        const std::string with = QorLargePageHeap::WithSetting(c.current);
        EXPECT_EQ(with, c.with);
        EXPECT_TRUE(QorLargePageHeap::ChoosesLargePages(with.c_str()));
        EXPECT_EQ(QorLargePageHeap::WithoutSetting(with), c.current != nullptr ? c.current : "");
    }
    // The user's own choice, either way, is never overridden; a longer name is another setting.
    EXPECT_TRUE(QorLargePageHeap::ChoosesLargePages("glibc.malloc.hugetlb=0"));
    EXPECT_TRUE(QorLargePageHeap::ChoosesLargePages("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2"));
    EXPECT_FALSE(QorLargePageHeap::ChoosesLargePages("xglibc.malloc.hugetlb=1"));
    EXPECT_FALSE(QorLargePageHeap::ChoosesLargePages(nullptr));
    EXPECT_EQ(QorLargePageHeap::WithoutSetting("glibc.malloc.hugetlb=0"), "glibc.malloc.hugetlb=0");
}

// Run only as the child of the next test: restarts, then reports what the started program sees.
TEST(LargePageHeapProbe, ReportsTheStartedProgram) {
    const char* report = std::getenv(kProbe);
    if (report == nullptr)
        GTEST_SKIP() << "run by LargePageHeap.ARestartGivesTheHeapLargePagesAndLeavesNoTrace";
    std::array<char*, 3> argv{const_cast<char*>("/proc/self/exe"),
                              const_cast<char*>("--gtest_filter=LargePageHeapProbe.*"), nullptr};
    QorLargePageHeap::Restart(argv.data());
    // Only the started program gets here. A block the heap takes fresh from the system.
    const size_t page = QorLargePages::GetSize();
    std::unique_ptr<char[]> block(new char[16 * page]);
    const uintptr_t inner = (reinterpret_cast<uintptr_t>(block.get()) + 2 * page) / page * page;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::ofstream out(report);
    out << "tunables=" << (tunables != nullptr ? tunables : "(unset)") << "\n"
        << "marker=" << (std::getenv(QorLargePageHeap::kMarker) != nullptr ? "set" : "unset") << "\n"
        << "eligible=" << EligibleForLargePages(inner) << "\n";
}

TEST(LargePageHeap, ARestartGivesTheHeapLargePagesAndLeavesNoTrace) {
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    if (!std::getline(mode, line) || line.find("[never]") != std::string::npos)
        GTEST_SKIP() << "the system gives no large pages";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' heap ignores the setting";
#endif
    char path[] = "/tmp/vantor-heap-probe-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The user's own settings must come back as they were.
        setenv("GLIBC_TUNABLES", "glibc.malloc.arena_max=4", 1);
        unsetenv(QorLargePageHeap::kMarker);
        setenv(kProbe, path, 1);
        char self[] = "/proc/self/exe";
        char filter[] = "--gtest_filter=LargePageHeapProbe.*";
        char* argv[] = {self, filter, nullptr};
        execv(self, argv);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    EXPECT_NE(all.find("tunables=glibc.malloc.arena_max=4\n"), std::string::npos) << all;
    EXPECT_NE(all.find("marker=unset\n"), std::string::npos) << all;
    EXPECT_NE(all.find("eligible=1\n"), std::string::npos) << all;
}
