#pragma once

#include "ui/controls/QorBoundParameterControl.h"

#include <QComboBox>

#include <cstdint>

// A combo box of a parameter, coloured like the parameter edit and with the same key request
// when it loses the focus after the user changed its choice or text.
//
// Notifications (id, code): 0x100 focus in, 0x200 focus out, 0x300 the user changed it.
class CQorColorComboBox : public QComboBox, public QorBoundParameterControl {
    Q_OBJECT
public:
    explicit CQorColorComboBox(QWidget* parent = nullptr, int32_t id = 0);

    void SetText(const QorString& text) override;
    void Redraw() override;
    void SetBackColor(const QColor& color) override;
    void SetTextColor(const QColor& color) override;
    QColor GetBackColor() const { return back_; }
    QColor GetTextColor() const { return text_; }

signals:
    void Notify(int id, int code);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ApplyColors();
    void Changed();

    QColor back_;
    QColor text_;
    bool edited_ = false;
};
