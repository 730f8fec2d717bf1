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
                               std::vector<QorObjCorner>& vertices, size_t positionCount) {
    vertexOfCorner.assign(corners.size(), -1);
    vertices.clear();
    // The first vertex of each position (-1 none yet). A table over many more positions than
    // there are corners (a small surface of a large file) would cost more than it saves.
    std::vector<int32_t> firstOfPosition;
    if (positionCount <= 2 * corners.size() + 4096)
        firstOfPosition.assign(positionCount, -1);
    // Open addressing on vertex numbers (-1 empty); the table grows with the distinct corners
    // found, never with the corner count, and stays at most half full.
    std::vector<int32_t> slots(1024, -1);
    size_t mask = slots.size() - 1;
    size_t hashed = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const QorObjCorner& corner = corners[i];
        int32_t* first = nullptr;
        if (corner.position >= 0 && static_cast<size_t>(corner.position) < firstOfPosition.size()) {
            first = &firstOfPosition[static_cast<size_t>(corner.position)];
            if (*first >= 0 && vertices[static_cast<size_t>(*first)] == corner) {
                vertexOfCorner[i] = *first;
                continue;
            }
        }
        const auto number = static_cast<int32_t>(vertices.size());
        if (first != nullptr && *first < 0) {
            // The position's first vertex: no earlier corner can equal it.
            *first = number;
            vertices.push_back(corner);
            vertexOfCorner[i] = number;
            continue;
        }
        size_t at = Hash(corner) & mask;
        while (slots[at] >= 0 && !(vertices[static_cast<size_t>(slots[at])] == corner))
            at = (at + 1) & mask;
        if (slots[at] >= 0) {
            vertexOfCorner[i] = slots[at];
            continue;
        }
        vertices.push_back(corner);
        slots[at] = number;
        vertexOfCorner[i] = number;
        if (++hashed * 2 > slots.size()) {
            slots.assign(slots.size() * 2, -1);
            mask = slots.size() - 1;
            for (size_t v = 0; v < vertices.size(); ++v) {
                if (!firstOfPosition.empty() && vertices[v].position >= 0 &&
                    static_cast<size_t>(vertices[v].position) < firstOfPosition.size() &&
                    firstOfPosition[static_cast<size_t>(vertices[v].position)] == static_cast<int32_t>(v))
                    continue;
                size_t to = Hash(vertices[v]) & mask;
                while (slots[to] >= 0)
                    to = (to + 1) & mask;
                slots[to] = static_cast<int32_t>(v);
            }
        }
    }
}
