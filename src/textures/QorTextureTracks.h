#pragma once

#include "core/QorAnimatable.h"
#include "core/QorColor.h"
#include "core/QorController.h"
#include "core/QorString.h"

#include <cstdint>
#include <vector>

// One animation track of a texture type as data. A type lists its tracks once, with its own
// members as variables, and uses the list both to create the tracks and to bind loaded or copied
// tracks to its members again by name.
struct QorTextureTrack {
    QorString name;
    int32_t valueType = QorController::kTypeDouble;
    QorControllerVariable variable;
    double minimum = 0.0;
    double maximum = 0.0;
    // Also the track's default.
    double reset = 0.0;
    int32_t editId = 0;
    int32_t sliderId = 0;
    // How the curve editor draws the track.
    QorColor curve = QorColor(0.0f, 0.0f, 0.0f, 1.0f);
};

using QorTextureTrackList = std::vector<QorTextureTrack>;

namespace QorTextureTracks {

// Appends one controller per entry, in list order.
void Add(QorAnimatable& table, const QorTextureTrackList& tracks);
// Binds each listed track, found by name, to its variable.
void Bind(QorAnimatable& table, const QorTextureTrackList& tracks);
// "<prefix>.Red", "<prefix>.Green", "<prefix>.Blue" (float, minimum 0, maximum 1) driving the
// colour's channels, drawn in (0.95, 0, 0), (0, 0.95, 0) and (0, 0, 0.95). Alpha has no track.
void AppendColour(QorTextureTrackList& tracks, const QorString& prefix, QorColor& colour, const QorColor& reset);

} // namespace QorTextureTracks
