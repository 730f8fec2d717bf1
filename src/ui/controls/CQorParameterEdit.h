#pragma once

#include "ui/controls/QorBoundParameterControl.h"

#include <QLineEdit>

#include <cstdint>

// A text field of an animatable parameter whose background shows the parameter's key state.
// A field that the user typed in asks its controller for a key when it loses the focus, so that
// with auto-key on the panel's next saving exchange sets one; a field left untouched asks
// nothing. Never exchanged it shows yellow with blue text.
//
// Notifications (id, code): 0x100 focus in, 0x200 focus out, 0x300 the user changed the text.
class CQorParameterEdit : public QLineEdit, public QorBoundParameterControl {
    Q_OBJECT
public:
    explicit CQorParameterEdit(QWidget* parent = nullptr, int32_t id = 0);

    void SetText(const QorString& text) override;
    void Redraw() override;
    void SetBackColor(const QColor& color) override;
    void SetTextColor(const QColor& color) override;
    QColor GetBackColor() const { return back_; }
    QColor GetTextColor() const { return text_; }
    bool IsEdited() const { return edited_; }

signals:
    void Notify(int id, int code);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ApplyColors();
    void Send(int code);

    QColor back_;
    QColor text_;
    bool edited_ = false;
};
