#include "core/QorControlExchange.h"

QorParameterControl::~QorParameterControl() = default;

void QorParameterControl::SetText(const QorString&) {}
void QorParameterControl::SetCheck(uint8_t) {}
void QorParameterControl::SetSteps(double, double) {}
void QorParameterControl::SetResetValue(double) {}
void QorParameterControl::SetController(QorController*) {}
void QorParameterControl::ControllerDestroyed(const QorController*) {}
void QorParameterControl::Redraw() {}

QorControlExchange::~QorControlExchange() = default;
