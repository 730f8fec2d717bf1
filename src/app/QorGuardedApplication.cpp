#include "app/QorGuardedApplication.h"

#include "platform/QorCrashCapture.h"

#include <cstdio>
#include <exception>

QorGuardedApplication::QorGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QorGuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Caught(QorCrashCapture::ExceptionText(e));
    } catch (...) {
        Caught("unknown exception");
    }
    return false;
}

void QorGuardedApplication::Caught(const std::string& cause) {
    // Events delivered while the loops wind down may throw again; the first cause is the crash.
    if (caught_)
        return;
    caught_ = true;
    std::fprintf(stderr, "Vantor: an event handler let an exception through: %s\n", cause.c_str());
    if (handler_)
        handler_(cause);
    QCoreApplication::exit(kCrashExitCode);
}
