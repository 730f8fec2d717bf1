#pragma once

#include <QLineEdit>

#include <cstdint>

// A text field bound to a plain int, float or double variable with a range. When the user leaves
// the field after typing, its text is read in the C locale, clamped (int bounds truncated toward
// zero) and stored, and the field shows the stored value in a normal form (floats rounded to
// three decimals). A text that is not a finite number, or an int that does not fit, keeps the
// old value. A field left untouched keeps its text.
//
// Notifications (id, code): 0x100 focus in, 0x300 the user changed the text, 0x400 a typed value
// was stored, 0x200 focus out (after the commit).
class CQorNumericEdit : public QLineEdit {
    Q_OBJECT
public:
    enum ValueType : int32_t { kInt = 0, kFloat = 1, kDouble = 2 };

    explicit CQorNumericEdit(QWidget* parent = nullptr, int32_t id = 0);

    void SetValue(int32_t valueType, void* value, double minimum, double maximum);
    // Shows the variable's value in the normal form.
    void ShowValue();
    void SetBackColor(const QColor& color);
    void SetTextColor(const QColor& color);
    QColor GetBackColor() const { return back_; }
    QColor GetTextColor() const { return text_; }
    bool IsEdited() const { return edited_; }

    // The commit run when the field loses the focus; false when nothing was typed.
    bool Commit();

signals:
    void Notify(int id, int code);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ApplyColors();
    void Send(int code);

    int32_t valueType_ = kInt;
    void* value_ = nullptr;
    double minimum_ = 0.0;
    double maximum_ = 1.0;
    QColor back_;
    QColor text_;
    bool edited_ = false;
};
