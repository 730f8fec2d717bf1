#pragma once

// The renderer's subsurface sampler: sample points drawn over a polygonal surface, refined, and
// handed to a render mesh. The renderer provides it; until then it is an empty type, and no render
// build makes one, since no material can ask for subsurface scattering yet.
class QorSubsurfacePointSet {
public:
    QorSubsurfacePointSet() = default;
};
