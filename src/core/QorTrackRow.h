#pragma once

#include "core/QorController.h"

#include <cstdint>

// One row of a class's track table, written as data: the name, value type, bound edit and spinner
// controls (0 none), range, default and curve colour of a track.
struct QorTrackRow {
    const char* name;
    int32_t type;
    int32_t editId;
    int32_t spinnerId;
    double minimum;
    double maximum;
    double defaultValue;
    float red, green, blue;
};

// Short column values for the tables.
namespace QorTrackColumns {
constexpr int32_t kInt = QorController::kTypeInt;
constexpr int32_t kBool = QorController::kTypeBool;
constexpr int32_t kFloat = QorController::kTypeFloat;
constexpr int32_t kDouble = QorController::kTypeDouble;
constexpr float kC = 0.95f; // the curve colour of a red, green or blue component
} // namespace QorTrackColumns

// A new track made from its row, driving the variable when one is given.
inline QorController* QorMakeTrack(const QorTrackRow& row, QorControllerVariable variable = nullptr) {
    return new QorController(row.name, row.type, row.editId, row.spinnerId, variable, row.red, row.green, row.blue,
                             1.0f, row.minimum, row.maximum, row.defaultValue);
}
