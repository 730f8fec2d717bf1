#pragma once

#include <QMetaObject>
#include <QPushButton>

#include <cstdint>

// The icon button of the tool bars: it never takes the keyboard focus from the views, and a press
// followed by a release anywhere is a click (tool buttons are small and the hand moves). Losing the
// focus, Escape or hiding while it is held restores its look and sends nothing.
//
// The pressed look belongs to the owner (a tool bar shows a running tool's button pressed); a click
// never changes it.
//
// Notifications (id, code): 0 with each click, which also emits clicked().
class CQorPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit CQorPushButton(const QString& text = QString(), QWidget* parent = nullptr, int32_t id = 0);
    ~CQorPushButton() override;

    void SetPressedLook(bool pressed);
    bool GetPressedLook() const { return pressedLook_; }
    bool IsHeld() const { return held_; }

signals:
    void Notify(int id, int code);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Press();
    // Ends a hold: the look goes back to the owner's and the grabs are let go.
    void EndHold();

    bool pressedLook_ = false;
    bool held_ = false;
    QMetaObject::Connection focusWatch_;
};
