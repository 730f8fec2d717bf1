#include "interchange/import/QorObjCornerIndex.h"

namespace {

uint64_t Hash(const QorObjCorner& c) {
    uint64_t h = static_cast<uint32_t>(c.position) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint32_t>(c.texCoord) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
    h ^= static_cast<uint32_t>(c.normal) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return h;
}

} // namespace

void QorObjCornerIndex::Number(const std::vector<QorObjCorner>& corners, std::vector<int32_t>& vertexOfCorner,
                               std::vector<QorObjCorner>& vertices) {
    vertexOfCorner.assign(corners.size(), -1);
    vertices.clear();
    // Open addressing on vertex numbers (-1 empty); the table grows with the distinct corners
    // found, never with the corner count, and stays at most half full.
    std::vector<int32_t> slots(1024, -1);
    size_t mask = slots.size() - 1;
    for (size_t i = 0; i < corners.size(); ++i) {
        const QorObjCorner& corner = corners[i];
        size_t at = Hash(corner) & mask;
        while (slots[at] >= 0 && !(vertices[static_cast<size_t>(slots[at])] == corner))
            at = (at + 1) & mask;
        if (slots[at] >= 0) {
            vertexOfCorner[i] = slots[at];
            continue;
        }
        const auto number = static_cast<int32_t>(vertices.size());
        vertices.push_back(corner);
        slots[at] = number;
        vertexOfCorner[i] = number;
        if (vertices.size() * 2 > slots.size()) {
            slots.assign(slots.size() * 2, -1);
            mask = slots.size() - 1;
            for (size_t v = 0; v < vertices.size(); ++v) {
                size_t to = Hash(vertices[v]) & mask;
                while (slots[to] >= 0)
                    to = (to + 1) & mask;
                slots[to] = static_cast<int32_t>(v);
            }
        }
    }
}
