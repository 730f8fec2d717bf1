#pragma once

#include <QVariant>
#include <QWidget>

#include <cstdint>

// Small helpers the dialogs built from row tables share.
namespace dialog_controls {

// Sets a flag for a scope and restores what it was however the scope ends.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = previous_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool previous_;
};

// Tags a control with the id its dialog finds it by (FindControl); returns it for use in a layout call.
template <typename Widget> Widget* WithId(Widget* widget, int32_t id) {
    widget->setProperty("controlId", id);
    return widget;
}

// The control below the window that carries the id in its "controlId" property, or null.
inline QWidget* FindControl(const QWidget& window, int32_t id) {
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (widget->property("controlId").toInt() == id)
            return widget;
    return nullptr;
}

} // namespace dialog_controls
