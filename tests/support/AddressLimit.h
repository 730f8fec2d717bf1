#pragma once

// The address space a test process may map (RLIMIT_AS), for staging memory that runs out as it does
// on a full machine, and checks made in a death test's child, which report where its parent shows
// them.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace vantor_test {

// The address space this process maps now, in bytes. Read without allocating: it is also asked
// where memory has run out.
inline rlim_t AddressSpace() {
    char text[128] = {};
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t got = read(fd, text, sizeof(text) - 1);
    close(fd);
    unsigned long pages = 0;
    for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + static_cast<unsigned long>(text[i] - '0');
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// The soft limit at `bytes`, never above the hard one.
inline void SetAddressLimit(rlim_t bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = std::min(limit.rlim_max, bytes);
    setrlimit(RLIMIT_AS, &limit);
}

// `headroom` above what is mapped now.
inline void LimitAddressHeadroom(rlim_t headroom) {
    SetAddressLimit(AddressSpace() + headroom);
}

// The soft limit back at the hard one.
inline void LiftAddressLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_AS, &limit);
}

// Checks in a death test's child: each that fails is said on the error output with the stage it
// failed in, where the parent shows it; the child exits with ok_ ? 0 : 1.
class ChildChecks {
protected:
    bool Expect(bool held, const std::string& what) {
        if (!held)
            std::fprintf(stderr, "%s: %s\n", stage_.c_str(), what.c_str());
        ok_ = ok_ && held;
        return held;
    }

    std::string stage_;
    bool ok_ = true;
};

} // namespace vantor_test
