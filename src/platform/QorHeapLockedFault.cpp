/*
 * Points stderr at a custom stream while malloc_stats prints, so that the stream's write callback
 * raises the signal from within the heap's own code. Raise leaves the signal and the hook in the
 * static gStaging, which the callback reaches through its cookie.
 */
#include "platform/QorHeapLockedFault.h"

#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <sys/types.h>

namespace QorHeapLockedFault {

namespace {

struct Staging {
    int signal = 0;
    void (*before)(void*) = nullptr;
    void* context = nullptr;
};
Staging gStaging;

ssize_t WriteRaises(void* cookie, const char*, size_t size) {
    const Staging& staging = *static_cast<Staging*>(cookie);
    if (staging.before != nullptr)
        staging.before(staging.context);
    raise(staging.signal);
    return static_cast<ssize_t>(size);
}

} // namespace

void Raise(int signal, void (*before)(void*), void* context) {
    gStaging = Staging{signal, before, context};
    cookie_io_functions_t io{};
    io.write = WriteRaises;
    std::FILE* stream = fopencookie(&gStaging, "w", io);
    if (stream != nullptr) {
        // Unbuffered: the first figure is written, with the lock held, inside the print itself.
        setvbuf(stream, nullptr, _IONBF, 0);
        std::FILE* const saved = stderr;
        stderr = stream;
        malloc_stats();
        stderr = saved;
        std::fclose(stream);
    }
    // Also reached when the signal raised during the print was handled and returned; before is not
    // called again here.
    raise(signal);
}

} // namespace QorHeapLockedFault
