/*
 * Moves values between a panel's widgets and the caller's variables, in the direction fixed at
 * construction. The Exchange methods share one path: a reading pass skips ids that Takes refuses,
 * Find yields the widget, and the value is then written to it or read from it. The Attach calls
 * enter control objects in widgets_, so a control without a "controlId" property has to be
 * attached before its value is exchanged. A failed parse does not stop the pass: the first one is
 * remembered and the later fields are still read.
 */
#include "ui/controls/QorQtControlExchange.h"

#include "core/QorController.h"
#include "ui/controls/CQorCheckButton.h"
#include "ui/controls/QorBoundParameterControl.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

#include <charconv>
#include <cmath>
#include <limits>

const QColor QorQtControlExchange::kNoKey(255, 232, 172);
const QColor QorQtControlExchange::kKeyNow(255, 128, 64);
const QColor QorQtControlExchange::kKeysElsewhere(255, 180, 80);

// The restriction to one control holds for reading alone; a writing pass drops it and fills all
// the controls.
QorQtControlExchange::QorQtControlExchange(QWidget& panel, bool reading, int32_t only)
    : QorControlExchange(reading), panel_(panel), only_(reading ? only : 0) {}

// No keys gives kNoKey. With three keys, one of them at the current time, the result is kKeyNow;
// with none there it is kKeysElsewhere.
QColor QorQtControlExchange::KeyStateColor(const QorController& controller) {
    if (controller.GetKeyCount() == 0)
        return kNoKey;
    return controller.HasKeyAtCurrentTime() ? kKeyNow : kKeysElsewhere;
}

// A QPointer turns null when its widget is deleted, so a stale entry leads to a new search instead
// of a dangling pointer. A failed search is not cached, so a widget created later can still be
// found.
QWidget* QorQtControlExchange::Find(int32_t id) {
    auto known = widgets_.find(id);
    if (known != widgets_.end() && !known->second.isNull())
        return known->second;
    for (QWidget* widget : panel_.findChildren<QWidget*>()) {
        // Ids have to be nonzero to be told apart here: a widget without the property converts to
        // 0 as well.
        if (widget->property("controlId").toInt() == id) {
            widgets_[id] = widget;
            return widget;
        }
    }
    return nullptr;
}

void QorQtControlExchange::Attach(int32_t id, QorParameterControl* control, QorController* controller, bool colour) {
    // QorParameterControl is cast across to the widget side of the same object. A null control, or
    // one that is no widget, falls back to the search by id.
    QWidget* widget = control != nullptr ? dynamic_cast<QWidget*>(control) : nullptr;
    if (widget != nullptr)
        widgets_[id] = widget;
    else
        widget = Find(id);
    // A widget that is no bound parameter control stays uncoloured, but its id has been entered in
    // widgets_ by now if the control object was given.
    auto* bound = dynamic_cast<QorBoundParameterControl*>(widget);
    if (bound == nullptr || controller == nullptr || !colour)
        return;
    // Only the control the controller keeps learns the controller: it alone is told when the
    // controller goes.
    if (controller->GetEditControl() == bound)
        bound->SetController(controller);
    bound->SetBackColor(KeyStateColor(*controller));
    bound->SetTextColor(Qt::black);
}

void QorQtControlExchange::AttachEdit(int32_t id, QorParameterControl* control, QorController* controller, bool) {
    Attach(id, control, controller, true);
}

void QorQtControlExchange::AttachCheck(int32_t id, QorParameterControl* control, QorController* controller) {
    Attach(id, control, controller, true);
}

void QorQtControlExchange::AttachSlider(int32_t id, QorParameterControl* control) {
    // Without a controller and colour, entering the id for Find is all that this attach does.
    Attach(id, control, nullptr, false);
}

QString QorQtControlExchange::ReadText(QWidget* widget) const {
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    // Another kind of widget reads as empty text, which both parsers refuse, so a number field on
    // it counts as failed.
    return QString();
}

void QorQtControlExchange::WriteText(QWidget* widget, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // Setting the same text again would still move the cursor to the end and clear the
        // selection and the undo history.
        if (edit->text() != text)
            edit->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // A list that cannot be edited can show just its own rows: findText gives -1 for a text it
        // does not hold, which leaves the combo box with no selection.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
    }
}

void QorQtControlExchange::Fail(int32_t id, QWidget* widget) {
    if (failedId_ != 0)
        return;
    failedId_ = id;
    failedWidget_ = widget;
}

// " 42 " gives 42, while "1.5", an empty text and "2147483648" (one above the int range) fail and
// leave value untouched.
bool QorQtControlExchange::ParseInt(const QString& text, int32_t& value) {
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);
    if (ok)
        value = parsed;
    return ok;
}

bool QorQtControlExchange::ParseDouble(const QString& text, double& value) {
    bool ok = false;
    const double parsed = text.trimmed().toDouble(&ok);
    // Qt accepts "inf" and "nan" as doubles, so success alone does not prove a finite number.
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

QString QorQtControlExchange::FormatFloat(float value) {
    char text[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float:
    // 0.1f becomes "0.1", not the longer digits of its double value. It adds no terminating zero,
    // so the length comes from result.ptr.
    const auto result = std::to_chars(text, text + sizeof(text), value);
    return QString::fromLatin1(text, static_cast<int>(result.ptr - text));
}

QString QorQtControlExchange::FormatDouble(double value) {
    char text[32];
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, not
    // 0.30000000000000004. A value that needs more digits reads back slightly rounded.
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 15);
    return QString::fromLatin1(text, static_cast<int>(result.ptr - text));
}

void QorQtControlExchange::ExchangeInt(int32_t id, int32_t& value) {
    if (IsReading() && !Takes(id))
        return;
    QWidget* widget = Find(id);
    if (widget == nullptr)
        return;
    if (!IsReading()) {
        WriteText(widget, QString::number(value));
        return;
    }
    if (!ParseInt(ReadText(widget), value))
        Fail(id, widget);
}

void QorQtControlExchange::ExchangeFloat(int32_t id, float& value) {
    if (IsReading() && !Takes(id))
        return;
    QWidget* widget = Find(id);
    if (widget == nullptr)
        return;
    if (!IsReading()) {
        WriteText(widget, FormatFloat(value));
        return;
    }
    double parsed = 0.0;
    // The second test is for the narrower type: "1e39" is finite as a double but lies beyond the
    // float range.
    if (!ParseDouble(ReadText(widget), parsed) || !std::isfinite(static_cast<float>(parsed))) {
        Fail(id, widget);
        return;
    }
    value = static_cast<float>(parsed);
}

void QorQtControlExchange::ExchangeDouble(int32_t id, double& value) {
    if (IsReading() && !Takes(id))
        return;
    QWidget* widget = Find(id);
    if (widget == nullptr)
        return;
    if (!IsReading()) {
        WriteText(widget, FormatDouble(value));
        return;
    }
    if (!ParseDouble(ReadText(widget), value))
        Fail(id, widget);
}

void QorQtControlExchange::ExchangeBool(int32_t id, uint8_t& value) {
    if (IsReading() && !Takes(id))
        return;
    QWidget* widget = Find(id);
    // CQorCheckButton is tried first because its state goes through its own calls. With no widget
    // both casts give null and the value stays. Any nonzero value checks the button, and reading
    // it back gives 1.
    if (auto* check = qobject_cast<CQorCheckButton*>(widget)) {
        if (IsReading())
            value = check->IsChecked() ? 1 : 0;
        else
            check->SetChecked(value != 0);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (IsReading())
            value = button->isChecked() ? 1 : 0;
        else
            button->setChecked(value != 0);
    }
}
