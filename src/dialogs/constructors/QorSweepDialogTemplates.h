#pragma once

#include "dialogs/framework/QorParameterDialogTemplate.h"

#include <cstdint>
#include <vector>

// The controls of the dialogs of the constructors that sweep source curves: lathe, extrude, bevel
// and cookie-cutter, polygonal and NURBS; and the controls each of their choices switches.
namespace QorSweepDialogTemplates {

extern const QorParameterDialogTemplate kLathePoly;
extern const QorParameterDialogTemplate kLatheNURBS;
extern const QorParameterDialogTemplate kExtrudePoly;
extern const QorParameterDialogTemplate kExtrudeNURBS;
extern const QorParameterDialogTemplate kBevelPoly;
extern const QorParameterDialogTemplate kBevelNURBS;
extern const QorParameterDialogTemplate kCookiePoly;
extern const QorParameterDialogTemplate kPlanarPoly;

// Sampling rows (label, edit, glider): uniform, then in-between.
inline const std::vector<int32_t> kUniformRow{2048, 2044, 2046};
inline const std::vector<int32_t> kInBetweenRow{2047, 2045, 2043};
inline const std::vector<int32_t> kProfileUniformRow{2051, 2053, 2055};
inline const std::vector<int32_t> kProfileInBetweenRow{2052, 2054, 2056};
inline const std::vector<int32_t> kPathUniformRow{2059, 2061, 2063};
inline const std::vector<int32_t> kPathInBetweenRow{2060, 2062, 2064};
// The lathe's sweep angles.
inline const std::vector<int32_t> kLatheSweep{1005, 1006, 1558, 1559};
// The extrude's path choice (style 1 and 2) and its distance controls (style 0).
inline const std::vector<int32_t> kExtrudePath{2001, 2008};
inline const std::vector<int32_t> kExtrudeDistance{2003, 2009, 2010, 2011, 2014, 2066, 2004, 2065};
inline const std::vector<int32_t> kExtrudeTangent{2085, 2082, 2083, 2084};
// The segment tessellator's settings (cookie-cutter and planar).
inline const std::vector<int32_t> kCookieTessellator{2000, 1999, 1998};

} // namespace QorSweepDialogTemplates
