/*
 * Holds the address, type code and range of a variable that stays with the caller, and builds a
 * fresh Target from them on each GetTarget call.
 */
#include "ui/controls/CQorSpinnerControl.h"

CQorSpinnerControl::CQorSpinnerControl(QWidget* parent, int32_t id) : CQorGliderControl(parent, id) {}

void CQorSpinnerControl::SetValue(int32_t valueType, void* value, double minimum, double maximum, double dragStep,
                                  double clickStep, double resetValue) {
    valueType_ = valueType;
    // Only the address is kept, so the variable has to live as long as it is bound here.
    value_ = value;
    minimum_ = minimum;
    maximum_ = maximum;
    SetSteps(dragStep, clickStep);
    SetResetValue(resetValue);
}

CQorGliderControl::Target CQorSpinnerControl::GetTarget() const {
    Target target;
    // With no variable bound, the Target goes back as it was constructed.
    if (value_ == nullptr)
        return target;
    target.address = value_;
    target.minimum = minimum_;
    target.maximum = maximum_;
    switch (valueType_) {
    case 0:
        target.kind = Target::kInt;
        break;
    case 1:
        target.kind = Target::kFloat;
        break;
    case 2:
        target.kind = Target::kDouble;
        break;
    default:
        target.kind = Target::kOther;
        break;
    }
    return target;
}
