#pragma once

#include "core/QorColor.h"
#include "core/QorVector.h"
#include "interchange/import/QorImportASE.h"

#include <array>
#include <cstdint>
#include <vector>

// The lists of one "MESH" block as read, before the surface is built from them.
struct QorImportASE::Mesh {
    using Triple = std::array<int32_t, 3>;
    using Values = std::array<float, 3>;

    int32_t vertexCount = 0;
    int32_t faceCount = 0;
    int32_t textureVertexCount = 0;
    int32_t textureFaceCount = 0;
    int32_t colorVertexCount = 0;
    int32_t colorFaceCount = 0;
    std::vector<QorVector> positions;
    std::vector<Triple> faces;
    // The face's "MESH_MTLID", per face read; after building, per triangle kept.
    std::vector<int32_t> faceMaterials;
    std::vector<Values> textureVertices;
    std::vector<Triple> textureFaces;
    std::vector<Values> colorVertices;
    std::vector<Triple> colorFaces;
    // Three per face; empty when the block has no corner normals.
    std::vector<std::array<QorVector, 3>> cornerNormals;
};
