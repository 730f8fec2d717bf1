/*
 * Turns a type's track list into controllers and ties existing tracks to their variables again.
 * Add runs once when a definition is built; Bind follows a copy or a load, and matches by name, so
 * both need the same list.
 */
#include "textures/QorTextureTracks.h"

namespace QorTextureTracks {

void Add(QorAnimatable& table, const QorTextureTrackList& tracks) {
    for (const QorTextureTrack& t : tracks)
        table.Add(new QorController(t.name, t.valueType, t.editId, t.sliderId, t.variable, t.curve.r, t.curve.g,
                                    t.curve.b, t.curve.a, t.minimum, t.maximum, t.reset));
}

void Bind(QorAnimatable& table, const QorTextureTrackList& tracks) {
    for (const QorTextureTrack& t : tracks)
        table.BindVariable(t.name, t.variable);
}

// The tracks keep pointers to the channels, so the colour must outlive them.
void AppendColour(QorTextureTrackList& tracks, const QorString& prefix, QorColor& colour, const QorColor& reset) {
    struct Channel {
        const char* suffix;
        float* value;
        float reset;
        QorColor curve;
    };
    const Channel channels[3] = {
        {".Red", &colour.r, reset.r, QorColor(0.95f, 0.0f, 0.0f, 1.0f)},
        {".Green", &colour.g, reset.g, QorColor(0.0f, 0.95f, 0.0f, 1.0f)},
        {".Blue", &colour.b, reset.b, QorColor(0.0f, 0.0f, 0.95f, 1.0f)},
    };
    // The edit and slider ids are not set here and stay 0.
    for (const Channel& c : channels) {
        QorTextureTrack track;
        track.name = prefix + QorString(c.suffix);
        track.valueType = QorController::kTypeFloat;
        track.variable = c.value;
        track.minimum = 0.0;
        track.maximum = 1.0;
        track.reset = c.reset;
        track.curve = c.curve;
        tracks.push_back(track);
    }
}

} // namespace QorTextureTracks
