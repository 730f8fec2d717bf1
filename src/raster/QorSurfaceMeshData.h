#pragma once

#include "core/QorColor.h"
#include "raster/QorDisplayStream.h"

#include <cstdint>
#include <functional>

class QorSurface;
class QorWorldNode;

// Texture address modes of the display mesh's sampler, from a mapping channel's wrap modes.
enum class QorAddressMode : int32_t { kBorder = 0, kClamp = 1, kWrap = 2, kMirror = 3 };
QorAddressMode AddressModeOfWrap(int32_t wrap);

// The display mesh of one surface before it reaches the GPU: the five streams of the views and
// the switches its drawing reads. Points, edges and normals are line vertices; the faces carry
// their material and shading runs.
struct QorSurfaceMeshData {
    QorVertexStream<QorLineVertex> points;
    QorVertexStream<QorLineVertex> edges;
    // Polygonal: normal vectors; NURBS: the tessellation wireframe. Drawn unlit in vertex colours.
    QorVertexStream<QorLineVertex> normals;
    QorVertexStream<QorFaceVertex> flatFaces;
    QorVertexStream<QorFaceVertex> smoothFaces;
    QorAddressMode addressU = QorAddressMode::kWrap;
    QorAddressMode addressV = QorAddressMode::kWrap;
    QorAddressMode addressW = QorAddressMode::kWrap;
    bool box = false;
    bool built = false;
    bool forceSmooth = false;
    bool softShading = false;
    bool flipNormals = false;
    bool doubleSided = false;

    bool HasFaces() const { return !flatFaces.IsEmpty() || !smoothFaces.IsEmpty(); }
    void Clear();
    // Bytes of vertices, what the GPU will hold.
    int64_t GetVertexBytes() const;
};

// What a build reads besides the surface: the node (colour and display switches; null draws in
// the default colour with the default switches), the preferences, one colour of the scheme, and
// the material objects of the cache.
struct QorSurfaceMeshInputs {
    const QorWorldNode* node = nullptr;
    // "Points/Edges Adjustment" and "Normal Vectors Length".
    double adjustment = 0.001;
    double normalLength = 0.1;
    // Colour-scheme element 6 "Normal Vectors".
    QorColor normalColor{1.0f, 1.0f, 0.0f, 1.0f};
    // The id of the cached material object of a material that exists (built or rebuilt first
    // when missing or dirty); -1 for none. Unset: every material entry is -1.
    std::function<int32_t(int32_t materialId)> materialObject;
};

// Builds the display mesh of a surface: the box outline when asked or for a generic surface, else
// by kind (polygonal, NURBS); other kinds build nothing. Sets built.
void BuildSurfaceMesh(const QorSurface& surface, bool box, const QorSurfaceMeshInputs& inputs,
                      QorSurfaceMeshData& mesh);

// The object colour: the node's when it asks for its own colour or the material is missing, else
// the material's preview colour; alpha 1.
QorColor GetObjectColor(const QorWorldNode* node, int32_t materialId);
