/*
 * Describes numeric preference rows as constant tables, so that a page can build its controls from
 * data. A row's accessor turns a live record into the address of one field, and valueType tells
 * what type lies behind that address. The enums name positions in the tables, so a table and its
 * enum have to change together.
 */
#pragma once

#include "core/QorConfigRecords.h"

#include <cstdint>

// The numeric rows of the "General" and "Grids" pages: label, value type (0 int, 2 double), the
// record field, range, the spinner's drag and click steps and its reset value (the field's default).
template <typename Record> struct QorPreferenceRow {
    // Null in a row that has no caption of its own, as in the second column of the animation grid.
    const char* label;
    // Has to match the type of the member that field returns, since the void* carries no type and
    // the compiler cannot check the pair.
    int32_t valueType;
    // A lambda without captures converts to this plain function pointer, which lets the tables be
    // constexpr.
    void* (*field)(Record&);
    // The tables fill these five doubles by position, so swapping two of them would still compile
    // and give wrong rows. For the undo depth, 4, 32, 0.1, 1, 8 means a range of 4 to 32, a drag
    // step of 0.1, a click step of 1 and a reset to 8.
    double minimum;
    double maximum;
    double dragStep;
    double clickStep;
    double resetValue;
};

namespace QorPreferenceRows {

constexpr int32_t kInt = 0;
constexpr int32_t kDouble = 2;

using General = QorPreferenceRow<QorStructPreferences>;
using Grid = QorPreferenceRow<QorStructGrid>;

// In the order of the "General" page.
inline constexpr General kGeneral[] = {
    {"History (Undo/Redo) Depth", kInt, [](QorStructPreferences& r) -> void* { return &r.undoDepth; }, 4, 32, 0.1, 1,
     8},
    {"Spinner/Glider Acceleration", kInt, [](QorStructPreferences& r) -> void* { return &r.gliderAcceleration; }, 1, 10,
     0.1, 1, 5},
    {"JPEG Compression Quality %", kInt, [](QorStructPreferences& r) -> void* { return &r.jpegQuality; }, 0, 100, 0.1,
     1, 80},
    {"Normal Vectors Length", kDouble, [](QorStructPreferences& r) -> void* { return &r.normalVectorsLength; }, 0,
     10000, 0.1, 0.1, 0.1},
    {"Points/Edges Select Scale", kDouble, [](QorStructPreferences& r) -> void* { return &r.selectScale; }, 1, 32, 0.1,
     0.1, 12},
    {"Points/Edges Adjustment", kDouble, [](QorStructPreferences& r) -> void* { return &r.adjustment; }, 0, 1, 0.001,
     0.001, 0.001},
    {"Max Value - Scene Size", kDouble, [](QorStructPreferences& r) -> void* { return &r.maxSceneSize; }, 1000, 1000000,
     100, 100, 10000},
};
// Indexes into kGeneral: kUndoDepth is 0 and kSceneSize is 6, the last of the seven rows. Nothing
// checks the match, so a row inserted in the table needs its enumerator at the same place.
enum GeneralRow : int { kUndoDepth, kAcceleration, kJpegQuality, kNormalLength, kSelectScale, kAdjustment, kSceneSize };

// The view grid: "Grid Properties", then "Grid Lines Properties (Software Preview Mode)".
inline constexpr Grid kViewGrid[] = {
    {"Grid Density", kDouble, [](QorStructGrid& r) -> void* { return &r.primaryDensity; }, 0.001, 1000, 0.1, 0.1, 1},
    {"Grid Subdivisions", kInt, [](QorStructGrid& r) -> void* { return &r.primarySubdivisions; }, 1, 100, 0.1, 1, 10},
    {"Perspective Grid Size", kDouble, [](QorStructGrid& r) -> void* { return &r.perspectiveSize; }, 0.001, 1000, 0.1,
     0.1, 2},
    {"Axis Lines Thickness", kDouble, [](QorStructGrid& r) -> void* { return &r.axisLineThickness; }, 1, 10, 0.1, 0.1,
     3},
    {"Lines Thickness", kDouble, [](QorStructGrid& r) -> void* { return &r.lineThickness; }, 1, 10, 0.1, 0.1, 1},
    {"Subdivision Lines Thickness", kDouble, [](QorStructGrid& r) -> void* { return &r.subdivisionLineThickness; }, 1,
     10, 0.1, 0.1, 1},
};

// The animation grid: densities and subdivisions in a horizontal and a vertical column, then the lines.
inline constexpr Grid kAnimationGrid[] = {
    {"Grid Density", kDouble, [](QorStructGrid& r) -> void* { return &r.primaryDensity; }, 0.001, 1000, 0.1, 1, 1},
    {nullptr, kDouble, [](QorStructGrid& r) -> void* { return &r.secondaryDensity; }, 0.001, 1000, 0.1, 1, 1},
    {"Grid Subdivisions", kInt, [](QorStructGrid& r) -> void* { return &r.primarySubdivisions; }, 1, 100, 0.1, 1, 10},
    {nullptr, kInt, [](QorStructGrid& r) -> void* { return &r.secondarySubdivisions; }, 1, 100, 0.1, 1, 10},
    {"Axis Lines Thickness", kDouble, [](QorStructGrid& r) -> void* { return &r.axisLineThickness; }, 1, 10, 0.01, 0.1,
     3},
    {"Lines Thickness", kDouble, [](QorStructGrid& r) -> void* { return &r.lineThickness; }, 1, 10, 0.01, 0.1, 1},
    {"Subdivision Lines Thickness", kDouble, [](QorStructGrid& r) -> void* { return &r.subdivisionLineThickness; }, 1,
     10, 0.01, 0.1, 1},
};
// Indexes into kAnimationGrid, in step with its seven rows. A vertical entry directly follows its
// horizontal one and edits the secondary member: kDensityVertical is 1 and reaches
// secondaryDensity.
enum AnimationRow : int {
    kDensityHorizontal,
    kDensityVertical,
    kSubdivisionsHorizontal,
    kSubdivisionsVertical,
    kAxisThickness,
    kLinesThickness,
    kSubdivisionThickness
};

} // namespace QorPreferenceRows
