#pragma once

#include "ui/controls/QorBoundParameterControl.h"

#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdint>

class QorController;

// The small up/down control beside a numeric field. A press on a half steps the value by the
// click step (the middle button by the click step times the preferences' glider acceleration),
// repeats after 500 ms and then every 80 ms while held; moving the pointer out of the pressed
// half vertically turns the press into a drag of the drag step per pixel, the pointer wrapping
// at the top and bottom of the screen's work area where it can be moved; a right press released
// over the control writes the reset value. Values are clamped to the range, ints with both
// bounds truncated (in double, so huge bounds do not overflow), floats and doubles rounded to
// three decimals first.
//
// The glider changes the variable of the controller bound by QorAnimatable::BindSpinner (int,
// float or double tracks) and requests a key on the panel's next exchange; any other track is
// left alone, and an unbound glider changes nothing, but both still notify.
//
// Notifications (id, code): 0x100 a gesture starts, 0x400 the value was written (twice per click
// step), 0x200 the gesture ends. Every 0x100 is followed by exactly one 0x200, whatever ends the
// gesture: a release, the loss of the focus, Escape, hiding or destruction.
class CQorGliderControl : public QWidget, public QorBoundParameterControl {
    Q_OBJECT
public:
    enum Mode : int32_t { kIdle = 0, kDragging = 1, kResetHeld = 2, kUpHeld = 3, kDownHeld = 4 };
    static constexpr int kFirstRepeatMs = 500;
    static constexpr int kRepeatMs = 80;

    explicit CQorGliderControl(QWidget* parent = nullptr, int32_t id = 0);
    ~CQorGliderControl() override;

    // From BindSpinner: the drag step per pixel and the click step.
    void SetSteps(double dragStep, double clickStep) override;
    void SetResetValue(double value) override { resetValue_ = value; }
    void Redraw() override;

    double GetDragStep() const { return dragStep_; }
    double GetClickStep() const { return clickStep_; }
    double GetResetValue() const { return resetValue_; }
    Mode GetMode() const { return mode_; }
    bool IsPressed() const { return pressed_; }
    // Whether a finished gesture gives the focus back to the active view (on by default).
    void SetReturnFocus(bool on) { returnFocus_ = on; }
    QTimer& GetRepeatTimer() { return repeat_; }
    // What the repeat timer runs: one step, and the short interval after the first.
    void RepeatStep();

    QSize sizeHint() const override { return {13, 20}; }

signals:
    void Notify(int id, int code);

protected:
    // The variable a gesture changes.
    struct Target {
        enum Kind { kNone, kInt, kFloat, kDouble, kOther } kind = kNone;
        void* address = nullptr;
        double minimum = 0.0;
        double maximum = 0.0;
    };
    virtual Target GetTarget() const;
    // The glider asks its controller for a key after each write; the spinner has none.
    virtual void RequestKey();
    // The spinner shows its drag cursor from the press on.
    virtual bool DragCursorOnPress() const { return false; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Press(Qt::MouseButton button, QPoint point);
    void AddToValue(double delta);
    void WriteReset();
    void Step();
    // Ends the gesture in progress: one 0x200. focus: give the focus back to the active view.
    void EndGesture(bool focus);
    void Wrap(QPoint global);
    void Send(int code);

    Mode mode_ = kIdle;
    double dragStep_ = 0.01;
    double clickStep_ = 0.01;
    double resetValue_ = 0.0;
    bool pressed_ = false;
    Qt::MouseButton button_ = Qt::NoButton;
    double coarse_ = 1.0;
    QPoint last_;
    double remainder_ = 0.0;
    bool returnFocus_ = true;
    bool inside_ = false;
    bool firstRepeat_ = false;
    QRect active_;
    QTimer repeat_;
};
