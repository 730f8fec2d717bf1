/*
 * Keeps one list of registered readers for the program and asks them to stop before a write.
 * Registering, unregistering and pausing share one mutex, while a thread-local flag turns a marked
 * reader thread back before it reaches that mutex.
 */
#include "core/QorReaderPause.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

// Built on first use, so that a reader registered during static initialisation finds the mutex
// ready.
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

std::vector<QorReaderPause::Reader*>& Readers() {
    static std::vector<QorReaderPause::Reader*> readers;
    return readers;
}

std::atomic<int64_t> g_pauses{0};
thread_local bool t_readerThread = false;

} // namespace

void QorReaderPause::Register(Reader* reader) {
    std::lock_guard<std::mutex> guard(Lock());
    if (std::find(Readers().begin(), Readers().end(), reader) == Readers().end())
        Readers().push_back(reader);
}

void QorReaderPause::Unregister(Reader* reader) {
    std::lock_guard<std::mutex> guard(Lock());
    auto& readers = Readers();
    readers.erase(std::remove(readers.begin(), readers.end(), reader), readers.end());
}

void QorReaderPause::MarkReaderThread() {
    t_readerThread = true;
}

void QorReaderPause::PauseAll() {
    if (t_readerThread)
        return;
    // Counted even when no reader is registered; pauses asked for on a reader thread are not.
    g_pauses.fetch_add(1);
    // The lock is held through the waits so that no reader is unregistered (and deleted) under them.
    std::lock_guard<std::mutex> guard(Lock());
    for (Reader* reader : Readers())
        reader->PauseReading();
}

int64_t QorReaderPause::GetPauseCount() {
    return g_pauses.load();
}
