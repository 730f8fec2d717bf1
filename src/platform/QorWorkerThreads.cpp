/*
 * Runs thread bodies inside a catch-all and passes a text for whatever they throw to one
 * process-wide handler. StartGuarded wraps RunGuarded in the body it gives QorThread, so
 * exceptions are caught on the worker itself.
 */
#include "platform/QorWorkerThreads.h"

#include <exception>
#include <mutex>

namespace {

std::mutex handlerLock;
QorWorkerThreads::CrashHandler crashHandler;

void ReportToCrashHandler(const char* threadName, const std::string& what) {
    QorWorkerThreads::CrashHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerLock);
        // Copied so that the call runs without the lock: a handler may then call SetCrashHandler
        // without deadlocking.
        handler = crashHandler;
    }
    if (handler)
        handler(threadName != nullptr ? threadName : "", what);
}

} // namespace

void QorWorkerThreads::SetCrashHandler(CrashHandler handler) {
    std::lock_guard<std::mutex> lock(handlerLock);
    crashHandler = std::move(handler);
}

void QorWorkerThreads::RunGuarded(const char* threadName, const std::function<void()>& body) {
    try {
        if (body)
            body();
    } catch (const std::exception& e) {
        ReportToCrashHandler(threadName, e.what());
    } catch (const char* text) {
        ReportToCrashHandler(threadName, text != nullptr ? text : "");
    } catch (...) {
        ReportToCrashHandler(threadName, "unknown exception");
    }
}

bool QorWorkerThreads::StartGuarded(QorThread& thread, const char* threadName, std::function<void()> body) {
    // An own copy, since the thread may outlive the caller's string; null becomes an empty name.
    const std::string name = threadName != nullptr ? threadName : "";
    return thread.Start(name, [name, body = std::move(body)] { RunGuarded(name.c_str(), body); });
}
