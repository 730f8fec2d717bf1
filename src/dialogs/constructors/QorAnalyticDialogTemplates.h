#pragma once

#include "dialogs/framework/QorParameterDialogTemplate.h"

// The layouts of the analytic primitives' dialogs, written once.
namespace QorAnalyticDialogTemplates {

extern const QorParameterDialogTemplate kHeightField;
extern const QorParameterDialogTemplate kQuadric;
extern const QorParameterDialogTemplate kSphereUniform;
extern const QorParameterDialogTemplate kTorusAlgebraic;

// The predefined quadrics, in list order: the coefficients A, B, C, D and the exponent of y.
struct QuadricType {
    const char* name;
    double a;
    double b;
    double c;
    double d;
    int32_t yExponent;
};
extern const QuadricType kQuadricTypes[6];

} // namespace QorAnalyticDialogTemplates
