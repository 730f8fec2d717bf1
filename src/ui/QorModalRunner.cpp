#include "ui/QorModalRunner.h"

#include <QDialog>

#include <utility>

namespace {

QorModalRunner::Handler& InstalledHandler() {
    static QorModalRunner::Handler handler;
    return handler;
}

} // namespace

int QorModalRunner::Run(QDialog& dialog) {
    Handler& handler = InstalledHandler();
    if (!handler)
        return dialog.exec();
    // The handler may show the dialog to drive it; a modal run never leaves its dialog on screen.
    const int result = handler(dialog);
    dialog.setResult(result);
    dialog.hide();
    return result;
}

bool QorModalRunner::HasHandler() { return static_cast<bool>(InstalledHandler()); }

QorModalRunner::ScopedHandler::ScopedHandler(Handler handler) : previous_(std::move(InstalledHandler())) {
    InstalledHandler() = std::move(handler);
}

QorModalRunner::ScopedHandler::~ScopedHandler() { InstalledHandler() = std::move(previous_); }
