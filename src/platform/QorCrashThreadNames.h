#pragma once

#include <cstddef>
#include <sys/types.h>

// The names the crash files give the threads, readable from a signal handler on any thread while
// the named thread renames itself. Each name sits under a sequence count that its only writer (the
// thread itself) makes odd while it writes, so a reader never takes a half-written name: it reads
// again, and after a few tries (the writer was itself interrupted by the crash) answers none.
// Nothing here allocates or locks.
namespace QorCrashThreadNames {

inline constexpr size_t kNameSize = 64;
inline constexpr int kMaxThreads = 256;

// Gives thread tid the name (cut to kNameSize - 1 bytes); false when every slot is taken.
bool Publish(pid_t tid, const char* name);
// The slot of tid is free again.
void Forget(pid_t tid);
// Copies the whole name of tid into to (size bytes, terminated); false when tid has none, or none
// could be read whole.
bool Read(pid_t tid, char* to, size_t size);

} // namespace QorCrashThreadNames
