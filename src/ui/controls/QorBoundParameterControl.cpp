/*
 * Keeps both ends of the control-controller link in step: rebinding and destruction go through
 * Detach, which clears the controller's pointers.
 */
#include "ui/controls/QorBoundParameterControl.h"

#include "core/QorController.h"

QorBoundParameterControl::~QorBoundParameterControl() {
    Detach();
}

void QorBoundParameterControl::Detach() {
    if (controller_ == nullptr)
        return;
    // Each slot is cleared only if it still holds this control; another may have taken it.
    if (controller_->GetEditControl() == this)
        controller_->SetEditControl(nullptr);
    if (controller_->GetSliderControl() == this)
        controller_->SetSliderControl(nullptr);
    controller_ = nullptr;
}

void QorBoundParameterControl::SetController(QorController* controller) {
    if (controller == controller_)
        return;
    Detach();
    controller_ = controller;
}

void QorBoundParameterControl::ControllerDestroyed(const QorController* controller) {
    // The dying controller is not called back.
    if (controller == controller_)
        controller_ = nullptr;
}

void QorBoundParameterControl::SetBackColor(const QColor&) {}
void QorBoundParameterControl::SetTextColor(const QColor&) {}
