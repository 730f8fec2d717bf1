#pragma once

// Threads for the crash capture's child, started with system calls alone. The child is a forked
// copy of a crashed process: only the forking thread came with it, and the thread library's own
// locks (its stack cache's, the loader's) may be held for good by threads that did not. So these
// threads are made by clone on stacks mapped here: nothing is allocated and no lock is taken.
//
// They have no thread-local storage of their own (they share the calling thread's, errno
// included): work must use none, nor anything of the thread library. Heap calls are fine once the
// child allocates from its own region (QorChildHeap, which serves threads under a spin lock).
namespace QorRawThreads {

// The most threads Run starts.
inline constexpr int kMaxThreads = 64;

// The processors the process may run on.
int UsableProcessors();

// Runs work(index, context) for index 0 to count - 1, index 0 on the calling thread and each other
// on a thread of its own, and returns once all have returned. Answers the threads that ran (the
// calling one included); an index whose thread could not be started is run by the calling thread.
int Run(int count, void (*work)(int index, void* context), void* context);

} // namespace QorRawThreads
