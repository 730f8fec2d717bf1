#pragma once

#include "ui/controls/QorBoundParameterControl.h"

#include <QWidget>

#include <cstdint>

// A check box of a bool parameter, coloured by the parameter's key state. It keeps its own check
// state: a press arms it, a release inside toggles it once, asks its controller for a key and
// notifies; a release outside disarms it. A double click is a press. Space works as a click.
//
// Notifications (id, code): 0 after each toggle.
class CQorCheckButton : public QWidget, public QorBoundParameterControl {
    Q_OBJECT
public:
    explicit CQorCheckButton(const QString& caption = QString(), QWidget* parent = nullptr, int32_t id = 0);

    bool IsChecked() const { return checked_; }
    void SetChecked(bool checked);
    const QString& GetCaption() const { return caption_; }

    void SetCheck(uint8_t checked) override { SetChecked(checked != 0); }
    void Redraw() override;
    void SetBackColor(const QColor& color) override;
    void SetTextColor(const QColor& color) override;
    QColor GetBackColor() const { return back_; }
    QColor GetTextColor() const { return text_; }
    // A flag that is no animatable parameter has no key state to show: it is drawn as an ordinary
    // check box of the style.
    void SetPlain(bool plain);
    bool IsPlain() const { return plain_; }

    QSize sizeHint() const override;

signals:
    void Notify(int id, int code);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Toggle();

    QString caption_;
    QColor back_;
    QColor text_;
    bool checked_ = false;
    bool pressed_ = false;
    bool plain_ = false;
};
