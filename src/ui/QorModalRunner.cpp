#include "ui/QorModalRunner.h"

#include <QDialog>

#include <utility>

namespace {

QorModalRunner::Handler& InstalledHandler() {
    static QorModalRunner::Handler handler;
    return handler;
}

std::function<void(bool)>& RunScope() {
    static std::function<void(bool)> scope;
    return scope;
}

// Ended on every path out of a run.
struct RunBracket {
    RunBracket() : scope(RunScope()) {
        if (scope)
            scope(true);
    }
    ~RunBracket() {
        if (scope)
            scope(false);
    }
    const std::function<void(bool)> scope;
};

} // namespace

void QorModalRunner::SetRunScope(std::function<void(bool)> scope) {
    RunScope() = std::move(scope);
}

int QorModalRunner::Run(QDialog& dialog) {
    const RunBracket bracket;
    Handler& handler = InstalledHandler();
    if (!handler)
        return dialog.exec();
    // The handler may show the dialog to drive it; a modal run never leaves its dialog on screen.
    const int result = handler(dialog);
    dialog.setResult(result);
    dialog.hide();
    return result;
}

bool QorModalRunner::HasHandler() {
    return static_cast<bool>(InstalledHandler());
}

QorModalRunner::ScopedHandler::ScopedHandler(Handler handler) : previous_(std::move(InstalledHandler())) {
    InstalledHandler() = std::move(handler);
}

QorModalRunner::ScopedHandler::~ScopedHandler() {
    InstalledHandler() = std::move(previous_);
}
