#pragma once

#include "core/QorChunk.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"

#include <cstdint>

class CQorEditView;

// What one 3D view shows and how: its type, lighting and shading, the matrices the view keeps,
// the nodes a camera, spotlight or orbit view looks through or turns around, and the centre,
// axes and zoom of the orthographic views. The engine keeps four, saved with the scene; the view
// index and the view bound to a record are not saved and survive Reset. Field access is direct.
//
// Chunk 0x8500, 429 bytes: header | view type, lighting, shading i32 | view matrix, projection
// matrix (16 f64 row by row each) | near distance f64 | freeze, specular, edged faces, laser
// overlay, laser output u8 | camera, light, orbit centre node ids i32 (unaligned) | centre,
// direction, up, zoom (4 f64 each).
class QorViewState {
public:
    static constexpr int32_t kChunkSize = 429;

    static constexpr int32_t kTypeNone = 0;
    static constexpr int32_t kTypeFront = 1;
    static constexpr int32_t kTypeTop = 2;
    static constexpr int32_t kTypeSide = 3;
    static constexpr int32_t kTypeBall = 4;
    static constexpr int32_t kTypeCamera = 5;
    static constexpr int32_t kTypeSpotlight = 6;
    static constexpr int32_t kTypeOrbit = 7;

    // 0 top left, 1 top right, 2 bottom left, 3 bottom right.
    int32_t viewIndex = 0;
    CQorEditView* view = nullptr;
    int32_t viewType = kTypeFront;
    // 0 default, 1 all lights, 2 selected lights.
    int32_t lightingMode = 0;
    // 0 wireframe, 1 flat, 2 gouraud, 3 laser grid, 4 laser black.
    int32_t shadingMode = 0;
    QorMatrix viewMatrix = MatrixIdentity();
    QorMatrix projectionMatrix = MatrixIdentity();
    double nearDistance = 1.0;
    uint8_t freeze = 0;
    uint8_t specular = 1;
    uint8_t edgedFaces = 1;
    uint8_t laserOverlay = 0;
    uint8_t laserOutput = 0;
    int32_t cameraNodeId = -1;
    int32_t lightNodeId = -1;
    // -1 turns an orbit view around the world origin.
    int32_t orbitNodeId = -1;
    QorVector centre{0.0, 0.0, 0.0, 1.0};
    QorVector direction{0.0, 0.0, 1.0, 0.0};
    QorVector up{0.0, 1.0, 0.0, 0.0};
    // World units per pixel along each axis.
    QorVector zoom{0.01, 0.01, 0.01, 0.0};

    QorViewState() = default;

    // Every field but the view index and the view goes back to its initial value.
    void Reset();

    // For view types 1 to 7 the length of the zoom's x, y, z divided by √3 (so a uniform zoom z
    // gives z); 0 for any other type.
    double GetViewScale() const;

    int32_t GetSaveSize(int flags) const { return kChunkSize; }
    int Save(uint8_t* buffer, int offset) const;
    // Another tag or version is skipped by its length and the record kept. A chunk shorter than
    // 429 bytes or cut short, or a value that is not a finite number, fails with QOR_LOAD_FAILED
    // and changes nothing. The view index and the view are never read.
    int Load(const QorLoadBuffer& buffer, int offset);
};
