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
    // Every corner's vertex number, and the distinct corners in vertex order.
    static void Number(const std::vector<QorObjCorner>& corners, std::vector<int32_t>& vertexOfCorner,
                       std::vector<QorObjCorner>& vertices);
};
