#pragma once

// Input as a user gives it: every click, drag, wheel turn and key goes to the top-level window at
// window coordinates, so the window system's stacking, the layouts and Qt's own hit test decide which
// widget receives it. An event handed straight to a widget skips all three: a control covered by
// another widget still "works". Views are read back as the pixels a user sees.

#include "support/TestDisplay.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QOpenGLWidget>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <vector>

namespace vantor_test::user {

// How long a test waits for a state it needs: generous for a sanitizer build on a loaded 2-core
// machine; the wait ends as soon as the state is there.
inline constexpr int kStateWaitMs = 60000;

// Waits, handling events, until the condition holds or the bound passes; whether it holds.
inline bool WaitFor(const std::function<bool()>& condition, int boundMs = kStateWaitMs) {
    return QTest::qWaitFor(condition, boundMs);
}

// Shows the window of `anyWidgetOfIt` and makes it the application's active window, as a click into it
// would, without asking the X server for the input focus: that focus belongs to the display, and another
// program on it takes it away at any time, which deactivates the window in the middle of a test.
// Whether the window is exposed and active.
inline bool Activate(QWidget* anyWidgetOfIt) {
    QWidget* top = anyWidgetOfIt->window();
    top->show();
    if (!QTest::qWaitForWindowExposed(top, kStateWaitMs))
        return false;
    QApplication::setActiveWindow(top);
    return WaitFor([top] { return top->isActiveWindow(); });
}

// The point `local` of `target` (its centre when left out) in the coordinates of its top-level window.
inline QPoint WindowPoint(const QWidget* target, QPoint local = QPoint(-1, -1)) {
    if (local == QPoint(-1, -1))
        local = target->rect().center();
    return target->mapTo(target->window(), local);
}

// The window handle the events go to: the target's top-level window, shown.
inline QWindow* WindowOf(const QWidget* target) {
    QWidget* top = target->window();
    return top != nullptr ? top->windowHandle() : nullptr;
}

// The widget a user's click at `local` of `target` lands on: what lies on top at that point of the window.
inline QWidget* WidgetAt(const QWidget* target, QPoint local = QPoint(-1, -1)) {
    QWidget* top = target->window();
    const QPoint at = WindowPoint(target, local);
    QWidget* found = top->childAt(at);
    return found != nullptr ? found : top;
}

// Whether a click at the widget's centre reaches it (the widget found there is it or lies inside it).
inline bool Reachable(const QWidget* target) {
    QWidget* found = WidgetAt(target);
    return found == target || target->isAncestorOf(found);
}

inline void Press(QWidget* target, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {},
                  QPoint local = QPoint(-1, -1)) {
    QTest::mousePress(WindowOf(target), button, modifiers, WindowPoint(target, local));
}

inline void Release(QWidget* target, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {},
                    QPoint local = QPoint(-1, -1)) {
    QTest::mouseRelease(WindowOf(target), button, modifiers, WindowPoint(target, local));
}

inline void Move(QWidget* target, QPoint local = QPoint(-1, -1)) {
    QTest::mouseMove(WindowOf(target), WindowPoint(target, local));
}

// A click at `local` of `target` (its centre when left out), delivered to its window.
inline void Click(QWidget* target, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {},
                  QPoint local = QPoint(-1, -1)) {
    QTest::mouseClick(WindowOf(target), button, modifiers, WindowPoint(target, local));
}

inline void DoubleClick(QWidget* target, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {},
                        QPoint local = QPoint(-1, -1)) {
    QTest::mouseDClick(WindowOf(target), button, modifiers, WindowPoint(target, local));
}

// A press at `from`, moves in `steps` even steps, and a release at `to` (points of `target`).
inline void Drag(QWidget* target, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = {}, int steps = 8) {
    QWindow* window = WindowOf(target);
    const QPoint start = WindowPoint(target, from);
    const QPoint end = WindowPoint(target, to);
    QTest::mouseMove(window, start);
    QTest::mousePress(window, button, modifiers, start);
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = start + (end - start) * i / steps;
        // Through the window system's entry, as QTest's own press, with the button held and the keys down.
        qt_handleMouseEvent(window, at, window->mapToGlobal(at), QTestPrivate::qtestMouseButtons, Qt::NoButton,
                            QEvent::MouseMove, modifiers, 0);
        QApplication::processEvents();
    }
    QTest::mouseRelease(window, button, modifiers, end);
}

// One wheel turn of `delta` eighths of a degree at `local` of `target`, delivered to its window. As
// QTest does for its own events, through notify: sendEvent would take the window system's mark off the
// event, and a wheel event without it is never passed on to the parents of a widget that ignores it.
inline void Wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers = {}, QPoint local = QPoint(-1, -1)) {
    QWindow* window = WindowOf(target);
    const QPoint at = WindowPoint(target, local);
    QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(window, &wheel);
    QApplication::processEvents();
}

// A key pressed and released in the window of `anyWidgetOfIt`: it reaches whatever holds the focus there.
inline void Key(QWidget* anyWidgetOfIt, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(WindowOf(anyWidgetOfIt), key, modifiers);
}

// Text typed into the window of `anyWidgetOfIt`, key by key, to whatever holds the focus there.
inline void Type(QWidget* anyWidgetOfIt, const QString& text) {
    QWindow* window = WindowOf(anyWidgetOfIt);
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// A key of a batch: the key, its modifiers and the text it types (none for a control key).
struct BatchKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = {};
    QString text = {};
};

// Keys that arrive together, as a busy program receives them: all are queued to the window of
// `anyWidgetOfIt` before the first is handled, then handled in one pass, each by whatever holds the
// focus there when its turn comes (a window closed by an earlier key of the batch still gets the rest).
inline void KeysInOneBatch(QWidget* anyWidgetOfIt, const std::vector<BatchKey>& keys) {
    QWindow* window = WindowOf(anyWidgetOfIt);
    for (const BatchKey& key : keys) {
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key.key, key.modifiers, key.text));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key.key, key.modifiers, key.text));
    }
    QCoreApplication::processEvents();
}

// What a user sees of a widget: a view's framebuffer, or the widget as drawn.
inline QImage Grab(QWidget* widget) {
    if (auto* gl = qobject_cast<QOpenGLWidget*>(widget))
        return gl->grabFramebuffer();
    return widget->grab().toImage();
}

} // namespace vantor_test::user
