#pragma once

#include "ui/controls/CQorGliderControl.h"

// The glider bound to a plain variable of the caller (a preference, a tool setting) instead of
// an animatable parameter: value types 0 int, 1 float, 2 double, any other left alone. No key is
// requested, and the drag cursor shows from the press on. Notifications as the glider's.
class CQorSpinnerControl : public CQorGliderControl {
    Q_OBJECT
public:
    explicit CQorSpinnerControl(QWidget* parent = nullptr, int32_t id = 0);

    void SetValue(int32_t valueType, void* value, double minimum, double maximum, double dragStep, double clickStep,
                  double resetValue);

protected:
    Target GetTarget() const override;
    void RequestKey() override {}
    bool DragCursorOnPress() const override { return true; }

private:
    int32_t valueType_ = 0;
    void* value_ = nullptr;
    double minimum_ = 0.0;
    double maximum_ = 0.0;
};
