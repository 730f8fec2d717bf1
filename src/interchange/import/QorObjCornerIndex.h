#pragma once

#include "interchange/import/QorObjFaceList.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Numbers the distinct corners of a surface in the order they first appear: the vertex numbering
// a scan of every earlier vertex would give, found through a hash table instead, so that a
// surface of a million corners is numbered in linear time.
class QorObjCornerIndex {
public:
    // Every corner's vertex number, and the distinct corners in vertex order. Given the count of
    // positions the indices may name, the first vertex of each position is found through a
    // table over the positions, and only the further ones through the hash table: in most files
    // a position has one vertex, and the table costs one look where the hash costs two.
    static void Number(const std::vector<QorObjCorner>& corners, std::vector<int32_t>& vertexOfCorner,
                       std::vector<QorObjCorner>& vertices, size_t positionCount = 0);
};
