#pragma once

#include "core/QorString.h"

#include <cstdint>

class QorController;

// The engine's handle on an interface control that shows an animatable parameter: an edit or
// check control, or a slider. The interface implements it with its widgets; the engine never
// sees them. Every operation does nothing by default, so this base also serves as the null
// control.
class QorParameterControl {
public:
    QorParameterControl();
    QorParameterControl(const QorParameterControl&) = delete;
    QorParameterControl& operator=(const QorParameterControl&) = delete;
    virtual ~QorParameterControl();

    // Whether the control still exists: a controller may outlive a control that never unbound
    // itself, and must not call it then.
    static bool IsAlive(const QorParameterControl* control);

    // Edit controls.
    virtual void SetText(const QorString& text);
    // Check controls: 1 checked, 0 not.
    virtual void SetCheck(uint8_t checked);
    // Sliders: the step sizes and the value of their reset action.
    virtual void SetSteps(double step, double largeStep);
    virtual void SetResetValue(double value);
    // The controller that keeps this control: the one whose value an edit shows or whose
    // variable a slider changes.
    virtual void SetController(QorController* controller);
    // The controller is being destroyed: a control that still keeps it must forget it.
    virtual void ControllerDestroyed(const QorController* controller);
    // Repaints at once, background included.
    virtual void Redraw();
};

// One pass of a dialog's data exchange between its controls and the parameters it edits. The
// direction flag is true while values are read from the controls into the variables and false
// while the controls are filled. An exchange of a value reads the control's content into the
// value when reading and shows the value in the control when filling; when the control's text
// cannot be read as a number, the value is left as it was.
class QorControlExchange {
public:
    explicit QorControlExchange(bool reading = false) : reading_(reading) {}
    QorControlExchange(const QorControlExchange&) = delete;
    QorControlExchange& operator=(const QorControlExchange&) = delete;
    virtual ~QorControlExchange();

    bool IsReading() const { return reading_; }
    void SetReading(bool reading) { reading_ = reading; }
    // Whether a reading pass takes the value of the control of the id. A commit of one field reads
    // that field only: the others may show values that were set elsewhere since they were filled.
    virtual bool Takes(int32_t) const { return true; }

    // Connects the dialog's control of the id with the control object. Edit and check controls
    // also receive the controller, so that they can show whether the parameter has keys and one
    // at the current time. An unclamped edit takes any integer. The control may be null when
    // the owner bound none.
    virtual void AttachEdit(int32_t id, QorParameterControl* control, QorController* controller, bool unclamped) = 0;
    virtual void AttachCheck(int32_t id, QorParameterControl* control, QorController* controller) = 0;
    virtual void AttachSlider(int32_t id, QorParameterControl* control) = 0;

    virtual void ExchangeInt(int32_t id, int32_t& value) = 0;
    virtual void ExchangeFloat(int32_t id, float& value) = 0;
    virtual void ExchangeDouble(int32_t id, double& value) = 0;
    // The check state as a byte: 1 checked, 0 not.
    virtual void ExchangeBool(int32_t id, uint8_t& value) = 0;

private:
    bool reading_;
};

// An exchange without controls: attaches nothing and leaves every value as it is. The engine
// runs with it when no interface is present.
class QorNullControlExchange : public QorControlExchange {
public:
    using QorControlExchange::QorControlExchange;

    void AttachEdit(int32_t, QorParameterControl*, QorController*, bool) override {}
    void AttachCheck(int32_t, QorParameterControl*, QorController*) override {}
    void AttachSlider(int32_t, QorParameterControl*) override {}
    void ExchangeInt(int32_t, int32_t&) override {}
    void ExchangeFloat(int32_t, float&) override {}
    void ExchangeDouble(int32_t, double&) override {}
    void ExchangeBool(int32_t, uint8_t&) override {}
};
