#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// One pool of worker threads for the engine's long loops over elements (mesh updates, modifier
// stages). The calling thread takes part, so a loop costs no hand-over when it is short.
namespace QorParallel {

// Threads a loop may use, the calling one included: the processors the process may run on when it
// first asks, unless set; at least 1.
int32_t ThreadCount();
// Sets the threads later loops may use (tests and benchmarks compare 1 and 8); 0 restores the
// processors' count.
void SetThreadCount(int32_t count);

// Calls body(begin, end) over [0, count) in blocks of at least grain elements, spread over the
// pool and the calling thread, and returns when every block is done. A loop of at most grain
// elements, a pool of one thread, and a loop started inside another loop (or while another thread's
// loop runs) run on the calling thread alone as body(0, count). The body must therefore give the
// same result however the range is cut: each element's result written by that element alone.
// The first exception a block throws is thrown again here once every block has ended.
void For(size_t count, size_t grain, const std::function<void(size_t begin, size_t end)>& body);

} // namespace QorParallel
