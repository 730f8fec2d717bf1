#include "app/QorGuardedApplication.h"

#include "core/QorHistoryManager.h"
#include "platform/QorCrashCapture.h"

#include <QMouseEvent>
#include <QThread>

#include <cstdio>
#include <exception>
#include <new>
#include <optional>

namespace {

// The events with which the user starts a new gesture.
bool StartsGesture(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace

QorGuardedApplication::QorGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void QorGuardedApplication::SetHistory(QorHistoryManager* history) {
    dragHold_.reset();
    history_ = history;
    dragging_ = false;
    dragRefused_ = false;
}

bool QorGuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        if (history_ == nullptr)
            return QApplication::notify(receiver, event);
        const QEvent::Type type = event->type();
        // The first delivery of an event loop's level: a modal dialog's loop runs inside the
        // delivery of the click that opened it, and its events are the user's gestures too.
        const int level = QThread::currentThread()->loopLevel();
        const bool outermost = levels_.empty() || levels_.back() < level;
        if (outermost && StartsGesture(type))
            QorMemoryGuard::BeginGesture();
        if (outermost && type == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The first button down starts a drag; a drag whose release never came (a popup took
            // it) is over by then.
            if (!dragging_ || mouse->buttons() == mouse->button()) {
                if (dragRefused_)
                    Refuse(dragMark_);
                dragHold_.reset();
                dragging_ = true;
                dragRefused_ = false;
                dragMark_ = QorMemoryGuard::MarkNow(*history_);
                HoldDrag();
            }
        }
        // The drag that ran out goes no further; its release still ends it in the widget.
        if (dragRefused_ && type == QEvent::MouseMove)
            return true;
        bool handled = false;
        levels_.push_back(level);
        bool delivered = false;
        try {
            delivered = Deliver(receiver, event, handled);
        } catch (...) {
            levels_.pop_back();
            throw;
        }
        levels_.pop_back();
        // A release ends its drag whether or not its own delivery ran out.
        if (outermost && type == QEvent::MouseButtonRelease && dragging_ &&
            static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
            dragging_ = false;
            if (dragRefused_) {
                dragRefused_ = false;
                Refuse(dragMark_);
            }
            dragHold_.reset();
        }
        // Nothing holds a mark once the outermost delivery has ended outside a drag.
        if (levels_.empty() && !dragging_)
            QorMemoryGuard::EndGestures();
        return delivered && handled;
    } catch (const std::exception& e) {
        Caught(QorCrashCapture::ExceptionText(e));
    } catch (...) {
        Caught("unknown exception");
    }
    return false;
}

void QorGuardedApplication::HoldDrag() {
    try {
        dragHold_.emplace(*history_);
    } catch (const std::bad_alloc&) {
        // No room for it: a refused drag gives back what its last push dropped only.
    }
}

bool QorGuardedApplication::Deliver(QObject* receiver, QEvent* event, bool& handled) {
    const QorMemoryGuard::Mark mark = QorMemoryGuard::MarkNow(*history_);
    // What each push of the gesture drops is held until it is done or taken back, as for a line.
    std::optional<QorHistoryManager::Hold> hold;
    try {
        hold.emplace(*history_);
        handled = QApplication::notify(receiver, event);
        return true;
    } catch (const std::bad_alloc&) {
    }
    ++refused_;
    if (dragging_) {
        // The widget still holds its drag (and the record it opened): the drag is taken back once
        // its release has ended it.
        dragRefused_ = true;
        QorMemoryGuard::NoteRanOut();
        return false;
    }
    Refuse(mark);
    return false;
}

void QorGuardedApplication::Refuse(const QorMemoryGuard::Mark& mark) {
    QorMemoryGuard::Refuse(*history_, mark, nullptr, true);
    QorMemoryGuard::NoteRanOut();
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
