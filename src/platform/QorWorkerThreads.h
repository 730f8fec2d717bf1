#pragma once

#include "platform/QorThread.h"

#include <functional>
#include <string>

// The program's named threads and the one way worker threads are started: the body runs inside a
// guard that hands anything thrown out of it to the crash handler with the thread's name, so no
// worker takes the program down unreported.
namespace QorWorkerThreads {

constexpr const char* kMainThread = "Vantor Main Thread";
constexpr const char* kHangInterruptThread = "Vantor Hang Interrupt Thread";
constexpr const char* kRenderThread = "Vantor Render Thread";
constexpr const char* kPreviewThread = "Vantor Preview Thread";
constexpr const char* kTextureThread = "Vantor Texture Thread";

// Receives the thread name and a description of what was thrown.
using CrashHandler = std::function<void(const std::string& threadName, const std::string& what)>;

// Installed by the crash report; none installed: the failure is dropped and the thread ends.
void SetCrashHandler(CrashHandler handler);

// Runs body guarded on the calling thread.
void RunGuarded(const char* threadName, const std::function<void()>& body);

// Starts body guarded on thread, named threadName; false as QorThread::Start.
bool StartGuarded(QorThread& thread, const char* threadName, std::function<void()> body);

} // namespace QorWorkerThreads
