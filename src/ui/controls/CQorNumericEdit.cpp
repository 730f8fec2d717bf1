/*
 * Carries a number between a variable of the host and a line edit. SetValue binds the variable and
 * its range, ShowValue writes it into the field, and typing sets edited_, without which the Commit
 * run at focus loss does nothing. The variable is reached through an untyped pointer, so
 * valueType_ must match its real type.
 */
#include "ui/controls/CQorNumericEdit.h"

#include "core/QorMath.h"
#include "ui/controls/QorControlNotification.h"
#include "ui/controls/QorQtControlExchange.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The maximum is tested last and wins when the bounds cross: 3 in a range of 5 to 2 becomes 5,
// then 2. std::clamp would not allow such a range.
double ClampRange(double value, double minimum, double maximum) {
    if (value < minimum)
        value = minimum;
    if (value > maximum)
        value = maximum;
    return value;
}

} // namespace

CQorNumericEdit::CQorNumericEdit(QWidget* parent, int32_t id) : QLineEdit(parent), back_(Qt::white), text_(Qt::black) {
    setProperty("controlId", id);
    ApplyColors();
    // textEdited fires for the user's typing but not for setText, so ShowValue does not mark the
    // field as edited.
    connect(this, &QLineEdit::textEdited, this, [this] {
        edited_ = true;
        Send(QorControlNotification::kChanged);
    });
}

// The pointer is borrowed and must stay valid while it is bound. The text stays as it is until
// ShowValue.
void CQorNumericEdit::SetValue(int32_t valueType, void* value, double minimum, double maximum) {
    valueType_ = valueType;
    value_ = value;
    minimum_ = minimum;
    maximum_ = maximum;
}

void CQorNumericEdit::ShowValue() {
    if (value_ == nullptr)
        return;
    switch (valueType_) {
    case kInt:
        setText(QString::number(*static_cast<int32_t*>(value_)));
        break;
    case kFloat:
        setText(QorQtControlExchange::FormatDouble(QorMath::RoundTo3Decimals(*static_cast<float*>(value_))));
        break;
    case kDouble:
        setText(QorQtControlExchange::FormatDouble(QorMath::RoundTo3Decimals(*static_cast<double*>(value_))));
        break;
    default:
        break;
    }
}

bool CQorNumericEdit::Commit() {
    if (!edited_)
        return false;
    edited_ = false;
    if (value_ == nullptr)
        return false;
    const QString typed = text().left(400);
    switch (valueType_) {
    case kInt: {
        auto& value = *static_cast<int32_t*>(value_);
        int32_t parsed = value;
        QorQtControlExchange::ParseInt(typed, parsed);
        // A range of 0.5 to 9.7 becomes 0 to 9, so a typed 12 is stored as 9.
        const double clamped = ClampRange(parsed, std::trunc(minimum_), std::trunc(maximum_));
        // Bounds may lie outside int32_t, where the cast would be undefined, hence the second
        // clamp.
        value = static_cast<int32_t>(std::clamp(clamped, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                                static_cast<double>(std::numeric_limits<int32_t>::max())));
        break;
    }
    case kFloat: {
        auto& value = *static_cast<float*>(value_);
        double parsed = value;
        // 1e39 is finite as a double but not as a float, so it is refused and the old value stays.
        if (!QorQtControlExchange::ParseDouble(typed, parsed) || !std::isfinite(static_cast<float>(parsed)))
            parsed = value;
        value = static_cast<float>(ClampRange(parsed, minimum_, maximum_));
        break;
    }
    case kDouble: {
        auto& value = *static_cast<double*>(value_);
        double parsed = value;
        QorQtControlExchange::ParseDouble(typed, parsed);
        value = ClampRange(parsed, minimum_, maximum_);
        break;
    }
    default:
        return false;
    }
    // Replaces what was typed by what was stored, which may be a clamped value or the old one.
    ShowValue();
    update();
    Send(QorControlNotification::kValueWritten);
    return true;
}

void CQorNumericEdit::SetBackColor(const QColor& color) {
    back_ = color;
    ApplyColors();
}

void CQorNumericEdit::SetTextColor(const QColor& color) {
    text_ = color;
    ApplyColors();
}

void CQorNumericEdit::ApplyColors() {
    QPalette colors = palette();
    colors.setColor(QPalette::Base, back_);
    colors.setColor(QPalette::Text, text_);
    setPalette(colors);
    update();
}

void CQorNumericEdit::Send(int code) {
    emit Notify(property("controlId").toInt(), code);
}

void CQorNumericEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    Send(QorControlNotification::kGestureStart);
}

void CQorNumericEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    Commit();
    Send(QorControlNotification::kGestureEnd);
}
