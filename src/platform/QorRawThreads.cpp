/*
 * Runs one work function on several threads made directly with clone, each on a stack mapped for
 * it. Run starts the threads, does index 0 itself, then goes through the other indices in order,
 * either waiting for the thread and unmapping its stack or doing the work itself.
 */
#include "platform/QorRawThreads.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <linux/futex.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr size_t kRawStackSize = size_t{1} << 20;
constexpr size_t kRawGuardSize = 4096;

struct RawThread {
    void (*work)(int, void*) = nullptr;
    void* context = nullptr;
    int index = 0;
    void* stack = nullptr;
    // The thread's id until it ends: the kernel clears it and wakes the futex then.
    std::atomic<pid_t> tid{0};
};

int RawThreadEntry(void* argument) {
    RawThread& thread = *static_cast<RawThread*>(argument);
    thread.work(thread.index, thread.context);
    // The clone wrapper ends this thread alone (the exit system call) when this returns.
    return 0;
}

void AwaitRawThread(RawThread& thread) {
    // The futex call sleeps only while tid still holds the value just read, so a thread ending
    // between the load and the call is not missed. The loop reads again after each return, as a
    // wait may end early.
    for (pid_t tid = thread.tid.load(); tid != 0; tid = thread.tid.load())
        syscall(SYS_futex, reinterpret_cast<int*>(&thread.tid), FUTEX_WAIT, tid, nullptr, nullptr, 0);
}

} // namespace

namespace QorRawThreads {

int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

int Run(int count, void (*work)(int index, void* context), void* context) {
    if (count > kMaxThreads)
        count = kMaxThreads;
    if (count < 1)
        return 0;
    static_assert(sizeof(std::atomic<pid_t>) == sizeof(int));
    // The started threads read their entries from this array on the caller's stack, so Run must
    // not return before each of them has ended.
    RawThread threads[kMaxThreads];
    int started = 1;
    for (int i = 1; i < count; ++i) {
        RawThread& thread = threads[i];
        thread.work = work;
        thread.context = context;
        thread.index = i;
        void* stack = mmap(nullptr, kRawStackSize, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (stack == MAP_FAILED)
            continue;
        // A guard page below the stack: an overflow faults instead of writing over other memory.
        mprotect(stack, kRawGuardSize, PROT_NONE);
        thread.stack = stack;
        constexpr int flags = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM |
                              CLONE_PARENT_SETTID | CLONE_CHILD_CLEARTID;
        pid_t* tid = reinterpret_cast<pid_t*>(&thread.tid);
        // The stack grows downwards, so clone gets its upper end. The tid address is passed twice:
        // the kernel stores the id there before clone returns and clears it when the thread ends.
        if (clone(RawThreadEntry, static_cast<char*>(stack) + kRawStackSize, flags, &thread, tid, nullptr, tid) <= 0) {
            munmap(stack, kRawStackSize);
            // A null stack tells the second loop to run this index itself; a failed mmap leaves
            // the same mark.
            thread.stack = nullptr;
            thread.tid.store(0);
            continue;
        }
        ++started;
    }
    work(0, context);
    for (int i = 1; i < count; ++i) {
        RawThread& thread = threads[i];
        if (thread.stack == nullptr) {
            work(i, context);
            continue;
        }
        AwaitRawThread(thread);
        // Only now is the stack out of use: the kernel clears tid as the thread exits, after its
        // last step on that stack.
        munmap(thread.stack, kRawStackSize);
    }
    return started;
}

} // namespace QorRawThreads
