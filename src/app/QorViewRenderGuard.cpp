#include "app/QorViewRenderGuard.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// Renders into views nest only through the interface thread's own calls, so a stack will do.
QorViewRenderGuard* innermost = nullptr;

bool IsSwallowed(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

} // namespace

QorViewRenderGuard::QorViewRenderGuard() : outer_(innermost) {
    innermost = this;
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

QorViewRenderGuard::~QorViewRenderGuard() {
    innermost = outer_;
}

bool QorViewRenderGuard::StopAll() {
    bool any = false;
    for (QorViewRenderGuard* guard = innermost; guard != nullptr; guard = guard->outer_) {
        guard->RequestStop();
        any = true;
    }
    return any;
}

bool QorViewRenderGuard::IsAnyRunning() {
    return innermost != nullptr;
}

bool QorViewRenderGuard::eventFilter(QObject* watched, QEvent* event) {
    // An accepted override keeps a key from becoming a shortcut; the key itself then goes to the
    // application's key handling, which only looks for Escape while a long operation polls.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (IsSwallowed(event->type()))
        return true;
    return QObject::eventFilter(watched, event);
}
