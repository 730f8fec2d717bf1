#pragma once

#include "core/QorConfigColorScheme.h"
#include "core/QorConfigRecords.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"
#include "engine/QorGlobal.h"
#include "scene/QorControlPoint.h"
#include "scene/QorStructGlobal.h"
#include "scene/QorSurface.h"

#include <cstdint>

// What the curve, patch and polygon editors ask of the program's state, with the answers they fall back
// on when no engine runs, and the two conversions of control points they share.
namespace editor_view {

inline QorColor SchemeColor(int element) {
    QorGlobal* global = QorGlobal::Get();
    QorColorScheme* scheme = global != nullptr ? global->GetColorScheme() : nullptr;
    return scheme != nullptr ? scheme->GetColor(element) : QorColor(1.0f, 1.0f, 1.0f, 1.0f);
}

inline bool ShiftDown() {
    QorGlobal* global = QorGlobal::Get();
    return global != nullptr && global->GetKeyState().IsShiftDown();
}

inline double SelectScale() {
    QorGlobal* global = QorGlobal::Get();
    const QorStructPreferences* preferences = global != nullptr ? global->GetPreferences() : nullptr;
    return preferences != nullptr ? preferences->selectScale : 12.0;
}

inline QorHistoryManager* History() {
    return QorSurface::GetHistoryManager();
}

inline int32_t ToolMode() {
    const QorStructGlobal* state = QorStructGlobal::Global();
    return state != nullptr ? state->GetTool() : 0;
}

inline QorVector PointOf(const QorControlPoint& point) {
    return QorVector(point.x, point.y, point.z, 1.0);
}

// A direction (w = 0) through the matrix: rotation and scale only.
inline QorVector Direction(const QorMatrix& matrix, const QorVector& v) {
    QorVector d = QorMatrix::Transform(matrix, QorVector(v.x, v.y, v.z, 0.0));
    d.w = 0.0;
    return d;
}

} // namespace editor_view
