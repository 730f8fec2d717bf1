#pragma once

#include "dialogs/framework/QorParameterDialogTemplate.h"

#include <cstdint>
#include <vector>

// The controls of the dialogs of the constructors that keep other nodes or what was folded into
// them: lofts, birails, the Boolean, the morphs, the editable resource and curves constructors.
namespace QorListDialogTemplates {

extern const QorParameterDialogTemplate kCollapsed;
extern const QorParameterDialogTemplate kCurves;
extern const QorParameterDialogTemplate kLoftPoly;
extern const QorParameterDialogTemplate kLoftNURBS;
extern const QorParameterDialogTemplate kBirailPoly;
extern const QorParameterDialogTemplate kBirailNURBS;
extern const QorParameterDialogTemplate kBoolean;
extern const QorParameterDialogTemplate kMorphCurves;
extern const QorParameterDialogTemplate kMorphObjects;

// The controls that act on the current section, profile or morph source.
inline const std::vector<int32_t> kLoftCurrent{1460, 1002, 2025, 1463};
inline const std::vector<int32_t> kBirailCurrent{1460, 1002, 2025, 1463, 2111, 2110};
inline const std::vector<int32_t> kMorphCurrent{2364, 2361, 1444, 2363, 2362, 1449};
// The Boolean's join modes, which one output surface does without.
inline const std::vector<int32_t> kBooleanJoins{2992, 2993, 2994};

// The current source's morph value stays within what "-" and "+" keep.
constexpr double kMorphValueMaximum = 1000.0;

} // namespace QorListDialogTemplates
