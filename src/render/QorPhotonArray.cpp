#include "render/QorPhotonArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr int kAxisBits[3] = {QorPhoton::kAxisX, QorPhoton::kAxisY, QorPhoton::kAxisZ};

bool IsFinite(const float (&v)[3]) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

float MedianOfThree(float a, float b, float c) {
    if (a > b)
        std::swap(a, b);
    if (b > c)
        b = c;
    return a > b ? a : b;
}

// One round of the median search: scans from both ends with strict comparisons against the
// pivot, swapping each element not below it on the left with the next one not above it on the
// right, until the scans cross; i and j come in as the ends and leave where the scans stopped.
// While the unscanned middle holds whole blocks, the stops of a block are collected first without
// branching on the keys (random keys make those branches unpredictable), then paired in the order
// the scans would meet them: the swaps, and so the tree, are the plain scans' own.
template <typename Entry> void Partition(Entry* entries, int axis, float pivot, int32_t& i, int32_t& j) {
    constexpr int32_t kBlock = 64;
    int32_t leftStops[kBlock], rightStops[kBlock];
    int32_t leftCount = 0, leftNext = 0, rightCount = 0, rightNext = 0;
    int32_t leftBase = 0, rightBase = 0;
    int32_t left = i, right = j; // next unscanned positions from each end
    for (;;) {
        if (leftNext == leftCount) {
            if (right - left + 1 < kBlock)
                break;
            leftCount = leftNext = 0;
            leftBase = left;
            for (int32_t k = 0; k < kBlock; ++k) {
                leftStops[leftCount] = k;
                leftCount += entries[left + k].position[axis] < pivot ? 0 : 1;
            }
            left += kBlock;
        }
        if (rightNext == rightCount) {
            if (right - left + 1 < kBlock)
                break;
            rightCount = rightNext = 0;
            rightBase = right;
            for (int32_t k = 0; k < kBlock; ++k) {
                rightStops[rightCount] = k;
                rightCount += entries[right - k].position[axis] > pivot ? 0 : 1;
            }
            right -= kBlock;
        }
        const int32_t pairs = std::min(leftCount - leftNext, rightCount - rightNext);
        for (int32_t k = 0; k < pairs; ++k)
            std::swap(entries[leftBase + leftStops[leftNext + k]], entries[rightBase - rightStops[rightNext + k]]);
        leftNext += pairs;
        rightNext += pairs;
    }
    i = leftNext < leftCount ? leftBase + leftStops[leftNext] : left;
    j = rightNext < rightCount ? rightBase - rightStops[rightNext] : right;
    while (i <= j) {
        while (entries[i].position[axis] < pivot)
            ++i;
        while (entries[j].position[axis] > pivot)
            --j;
        if (i <= j) {
            std::swap(entries[i], entries[j]);
            ++i;
            --j;
        }
    }
}

// Heap keys: the distance's bits above (non-negative floats order as their bits do), the slot
// inverted below, so the farther slot is on top and on equal distances the lower one, which is the
// slot a scan for the farthest would pick.
uint64_t HeapKey(float distance, int32_t slot) {
    uint32_t bits = 0;
    std::memcpy(&bits, &distance, sizeof bits);
    return static_cast<uint64_t>(bits) << 32 | (0xFFFFFFFFu - static_cast<uint32_t>(slot));
}

int32_t HeapSlot(uint64_t key) {
    return static_cast<int32_t>(0xFFFFFFFFu - static_cast<uint32_t>(key));
}

void SiftDown(uint64_t* heap, int32_t n, int32_t at) {
    const uint64_t key = heap[at];
    for (;;) {
        int32_t child = 2 * at + 1;
        if (child >= n)
            break;
        if (child + 1 < n)
            child += heap[child + 1] > heap[child] ? 1 : 0;
        if (heap[child] < key)
            break;
        heap[at] = heap[child];
        at = child;
    }
    heap[at] = key;
}

void MakeHeap(QorPhotonQuery& query) {
    uint64_t* heap = query.heap.data();
    for (int32_t i = 0; i < query.found; ++i)
        heap[i] = HeapKey(query.distances[static_cast<size_t>(i)], i);
    for (int32_t i = query.found / 2 - 1; i >= 0; --i)
        SiftDown(heap, query.found, i);
}

} // namespace

void QorPhotonQuery::Prepare(double x, double y, double z, int32_t maxResults, double radius) {
    position[0] = x;
    position[1] = y;
    position[2] = z;
    position[3] = 0.0;
    maximum = maxResults;
    radiusSquared = radius * radius;
    found = 0;
}

void QorPhotonArray::Init(int32_t capacity) {
    capacity_ = capacity;
    photons_.clear();
    photons_.shrink_to_fit();
    photons_.reserve(static_cast<size_t>(std::clamp(capacity, 0, kMaxPhotons)) + 128);
    count_ = 0;
    root_ = 0;
    nodes_.clear();
    precomputed_ = 0;
    secondFlag_ = 0;
}

void QorPhotonArray::Free() {
    photons_.clear();
    photons_.shrink_to_fit();
    nodes_.clear();
    nodes_.shrink_to_fit();
    count_ = 0;
    root_ = 0;
}

void QorPhotonArray::Grow(const QorPhoton& photon) {
    for (int axis = 0; axis < 3; ++axis) {
        boundsMin_[axis] = std::min(boundsMin_[axis], static_cast<double>(photon.position[axis]));
        boundsMax_[axis] = std::max(boundsMax_[axis], static_cast<double>(photon.position[axis]));
    }
}

bool QorPhotonArray::Store(const QorPhoton& photon, double mergeRadius) {
    if (count_ == 0) {
        for (int axis = 0; axis < 3; ++axis)
            boundsMin_[axis] = boundsMax_[axis] = photon.position[axis];
    }
    if (count_ >= kMaxPhotons)
        return true;
    if (count_ >= capacity_)
        MergeAndCompact(mergeRadius);
    // The vector keeps room beyond the capacity, so a merge that kept few photons still takes this one.
    photons_.push_back(photon);
    ++count_;
    Grow(photon);
    return true;
}

void QorPhotonArray::Build(BuildEntry* entries, int32_t n, int axis, uint32_t at, uint32_t* shapes) {
    const int32_t m = (n - 1) / 2;
    int32_t lo = 0, hi = n - 1;
    while (hi > lo) {
        const float pivot = MedianOfThree(entries[lo].position[axis], entries[lo + (hi - lo) / 2].position[axis],
                                          entries[hi].position[axis]);
        int32_t i = lo, j = hi;
        Partition(entries, axis, pivot, i, j);
        if (m <= j)
            hi = j;
        else if (m >= i)
            lo = i;
        else
            break;
    }
    // Only the search copy is written here, in depth-first order; the records' links follow in
    // one pass afterwards.
    const BuildEntry& median = entries[m];
    nodes_[at] = {{median.position[0], median.position[1], median.position[2]}, median.index};
    shapes[at] = static_cast<uint32_t>(n) | static_cast<uint32_t>(axis) << kShapeAxisShift;
    const int next = axis == 2 ? 0 : axis + 1;
    if (m > 0)
        Build(entries, m, next, at + 1, shapes);
    if (n - m - 1 > 0)
        Build(entries + m + 1, n - m - 1, next, at + 1 + static_cast<uint32_t>(m), shapes);
}

bool QorPhotonArray::Balance() {
    root_ = 0;
    nodes_.clear();
    if (count_ <= 0)
        return true;
    // Partitioning copies of the positions keeps the median search in cache.
    std::vector<BuildEntry> entries(static_cast<size_t>(count_));
    for (int32_t i = 0; i < count_; ++i) {
        const QorPhoton& photon = photons_[static_cast<size_t>(i)];
        const uint32_t merged = (photon.flags & QorPhoton::kMerged) != 0 ? kMergedNode : 0u;
        entries[static_cast<size_t>(i)] = {{photon.position[0], photon.position[1], photon.position[2]},
                                           static_cast<uint32_t>(i) | merged};
    }
    nodes_.resize(static_cast<size_t>(count_));
    std::vector<uint32_t> shapes(static_cast<size_t>(count_));
    Build(entries.data(), count_, 0, 0, shapes.data());
    // The records' axis flags and links, node by node in depth-first order. The records lie in
    // store order, so these writes scatter: fetching a few nodes ahead keeps several in flight.
    constexpr uint32_t kAhead = 16;
    const auto nodes = static_cast<uint32_t>(count_);
    for (uint32_t at = 0; at < nodes; ++at) {
        if (at + kAhead < nodes)
            __builtin_prefetch(&photons_[nodes_[at + kAhead].record & ~kMergedNode], 1);
        const uint32_t shape = shapes[at];
        const auto n = static_cast<int32_t>(shape & kShapeSizeMask);
        const int32_t m = (n - 1) / 2;
        QorPhoton& node = photons_[nodes_[at].record & ~kMergedNode];
        node.flags = (node.flags & ~QorPhoton::kAxisMask) | static_cast<uint32_t>(kAxisBits[shape >> kShapeAxisShift]);
        node.left = m > 0 ? (nodes_[at + 1].record & ~kMergedNode) + 1 : 0u;
        node.right = n - m - 1 > 0 ? (nodes_[at + 1 + static_cast<uint32_t>(m)].record & ~kMergedNode) + 1 : 0u;
    }
    root_ = (nodes_[0].record & ~kMergedNode) + 1;
    return true;
}

void QorPhotonArray::Locate(QorPhotonQuery& query) const {
    query.found = 0;
    if (query.maximum < 1)
        query.maximum = 1;
    const auto size = static_cast<size_t>(query.maximum);
    if (query.results.size() < size) {
        query.results.resize(size);
        query.distances.resize(size);
        query.accepted.resize(size);
        query.heap.resize(size);
    }
    if (root_ == 0 || nodes_.empty())
        return;
    Search(query);
}

// The photon of one search node: listed when nearer than the radius, and once the list is full
// the farthest listed photon narrows the radius and gives up its slot to a nearer one. Inlined in
// the walk, which calls it for every photon of every cell it enters.
[[gnu::always_inline]] inline void QorPhotonArray::Consider(uint32_t at, QorPhotonQuery& query) const {
    const SearchNode& node = nodes_[at];
    const double dx = query.position[0] - node.position[0];
    const double dy = query.position[1] - node.position[1];
    const double dz = query.position[2] - node.position[2];
    const double s = dx * dx + dy * dy + dz * dz;
    if (!(s < query.radiusSquared) || (node.record & kMergedNode) != 0)
        return;
    const uint32_t record = node.record;
    // The precomputed mark is read from the record: the precompute sets it after balancing.
    const QorPhoton& photon = photons_[record];
    if (query.precomputedOnly != 0 && (photon.flags & QorPhoton::kPrecomputed) == 0)
        return;
    if (query.found < query.maximum) {
        query.results[static_cast<size_t>(query.found)] = &photon;
        query.distances[static_cast<size_t>(query.found)] = static_cast<float>(s);
        ++query.found;
        if (query.found == query.maximum)
            MakeHeap(query);
        return;
    }
    const int32_t farthest = HeapSlot(query.heap[0]);
    query.radiusSquared = query.distances[static_cast<size_t>(farthest)];
    if (s < query.radiusSquared) {
        query.results[static_cast<size_t>(farthest)] = &photon;
        query.distances[static_cast<size_t>(farthest)] = static_cast<float>(s);
        query.heap[0] = HeapKey(static_cast<float>(s), farthest);
        SiftDown(query.heap.data(), query.found, 0);
    }
}

// The search visits the photons in the tree's own order (the nearer subtree first, then the
// farther one, then the node's photon), so the slots of the result list and the narrowed radius
// are those of a walk that tests only the splitting planes. It skips a subtree when the whole cell
// lies outside the radius, not just the half-space beyond the plane: none of its photons could
// have entered the list or narrowed the radius. The cell distance is summed the way a photon's
// distance is, and rounding is monotonic, so it never exceeds the distance of a photon in the cell.
void QorPhotonArray::Search(QorPhotonQuery& query) const {
    // A node whose nearer subtree is being searched, then its farther one.
    struct Pending {
        uint32_t at;
        int32_t n;
        int32_t axis;
        bool farSearched;
        double d;       // query minus the split on the node's axis
        double cell;    // squared distance from the query to the node's cell
        double outside; // the cell's distance on the axis, put back after the farther subtree
    };
    // The tree is balanced, so its depth is about log2 of kMaxPhotons.
    Pending stack[64];
    int top = 0;
    const double* q = query.position;
    // Distances from the query to the current cell per axis; the whole tree's cell is unbounded.
    double offset[3] = {0.0, 0.0, 0.0};
    uint32_t at = 0;
    // The tree as balanced: photons stored since then are not in it.
    auto n = static_cast<int32_t>(nodes_.size());
    int axis = 0;
    double cell = 0.0;
    for (;;) {
        // Down the nearer children, leaving each node for later.
        while (n > 3) {
            const double d = q[axis] - nodes_[at].position[axis];
            const int32_t m = (n - 1) / 2;
            const uint32_t rightAt = at + 1 + static_cast<uint32_t>(m);
            stack[top++] = {at, n, axis, false, d, cell, 0.0};
            if (d > 0.0) {
                // The left subtree is the farther one.
                if (m > 0)
                    __builtin_prefetch(&nodes_[at + 1]);
                at = rightAt;
                n = n - m - 1;
            } else {
                __builtin_prefetch(&nodes_[rightAt]);
                if (m == 0)
                    break; // no left subtree
                at = at + 1;
                n = m;
            }
            axis = axis == 2 ? 0 : axis + 1;
        }
        if (n == 1) {
            if (cell < query.radiusSquared)
                Consider(at, query);
        } else if (n <= 3) {
            // A node over one or two leaves, in the same order without the stack: the nearer
            // leaf, the farther one, the node.
            const double d = q[axis] - nodes_[at].position[axis];
            uint32_t nearAt = at + 1, farAt = n == 3 ? at + 2 : 0;
            if (d > 0.0) {
                nearAt = n == 3 ? at + 2 : at + 1;
                farAt = n == 3 ? at + 1 : 0;
            } else if (n == 2) {
                nearAt = 0;
                farAt = at + 1;
            }
            if (nearAt != 0 && cell < query.radiusSquared)
                Consider(nearAt, query);
            if (farAt != 0) {
                const double outside = offset[axis];
                offset[axis] = d;
                const double farCell = offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2];
                offset[axis] = outside;
                if (farCell < query.radiusSquared)
                    Consider(farAt, query);
            }
            if (cell < query.radiusSquared)
                Consider(at, query);
        }
        // Back up to the next farther subtree worth searching.
        bool descend = false;
        while (top > 0 && !descend) {
            Pending& node = stack[top - 1];
            if (!node.farSearched) {
                node.farSearched = true;
                const int32_t m = (node.n - 1) / 2;
                const int32_t farSize = node.d > 0.0 ? m : node.n - m - 1;
                if (farSize > 0) {
                    node.outside = offset[node.axis];
                    offset[node.axis] = node.d;
                    const double farCell = offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2];
                    if (farCell < query.radiusSquared) {
                        at = node.d > 0.0 ? node.at + 1 : node.at + 1 + static_cast<uint32_t>(m);
                        n = farSize;
                        axis = node.axis == 2 ? 0 : node.axis + 1;
                        cell = farCell;
                        descend = true;
                        continue;
                    }
                    offset[node.axis] = node.outside;
                    node.farSearched = false; // nothing to put back
                }
            } else {
                offset[node.axis] = node.outside;
            }
            if (node.cell < query.radiusSquared)
                Consider(node.at, query);
            --top;
        }
        if (!descend)
            return;
    }
}

void QorPhotonArray::MergeAndCompact(double mergeRadius) {
    Balance();
    // Merged photons leave the searches at once: their search nodes take the mark too.
    std::vector<uint32_t> nodeOf(static_cast<size_t>(count_));
    for (size_t k = 0; k < nodes_.size(); ++k)
        nodeOf[nodes_[k].record & ~kMergedNode] = static_cast<uint32_t>(k);
    QorPhotonQuery query;
    int32_t kept = 0;
    for (int32_t i = 0; i < count_; ++i) {
        QorPhoton& keep = photons_[static_cast<size_t>(i)];
        if ((keep.flags & QorPhoton::kMerged) != 0)
            continue;
        ++kept;
        query.Prepare(keep.position[0], keep.position[1], keep.position[2], kMaxResults, mergeRadius);
        Locate(query);
        const double* normal = QorPhotonDirection::Decode(keep.normal[0], keep.normal[1]);
        for (int32_t k = 0; k < query.found; ++k) {
            auto& other = const_cast<QorPhoton&>(*query.results[static_cast<size_t>(k)]);
            if (&other == &keep)
                continue;
            const double* otherNormal = QorPhotonDirection::Decode(other.normal[0], other.normal[1]);
            const double dot = normal[0] * otherNormal[0] + normal[1] * otherNormal[1] + normal[2] * otherNormal[2];
            const double plane = (other.position[0] - keep.position[0]) * normal[0] +
                                 (other.position[1] - keep.position[1]) * normal[1] +
                                 (other.position[2] - keep.position[2]) * normal[2];
            if (dot >= 0.866 && std::abs(plane) <= mergeRadius / 16.0) {
                for (int c = 0; c < 3; ++c)
                    keep.power[c] += other.power[c];
                other.flags |= QorPhoton::kMerged;
                nodes_[nodeOf[static_cast<size_t>(&other - photons_.data())]].record |= kMergedNode;
            }
        }
    }
    capacity_ = kept * 6 / 5;
    std::vector<QorPhoton> compact;
    compact.reserve(static_cast<size_t>(std::max(capacity_, kept)) + 128);
    for (int32_t i = 0; i < count_; ++i) {
        if ((photons_[static_cast<size_t>(i)].flags & QorPhoton::kMerged) == 0)
            compact.push_back(photons_[static_cast<size_t>(i)]);
    }
    photons_.swap(compact);
    count_ = static_cast<int32_t>(photons_.size());
    root_ = 0;
    nodes_.clear();
}

int QorPhotonArray::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kChunkTag, GetSaveSize());
    // A store that took the photon which set off a merge of fewer than five may hold one more than
    // its capacity; the file never says so, since a reader refuses a capacity below the count.
    offset = QorChunk::WriteInt32(buffer, offset, std::max(capacity_, count_));
    offset = QorChunk::WriteInt32(buffer, offset, count_);
    offset = QorChunk::WriteUInt8(buffer, offset, precomputed_);
    offset = QorChunk::WriteUInt8(buffer, offset, secondFlag_);
    for (int32_t i = 0; i < count_; ++i) {
        const QorPhoton& photon = photons_[static_cast<size_t>(i)];
        for (float value : photon.position)
            offset = QorChunk::WriteFloat(buffer, offset, value);
        offset = QorChunk::WriteBytes(buffer, offset, photon.normal, 2);
        offset = QorChunk::WriteBytes(buffer, offset, photon.incidence, 2);
        for (float value : photon.power)
            offset = QorChunk::WriteFloat(buffer, offset, value);
        for (float value : photon.precomputed)
            offset = QorChunk::WriteFloat(buffer, offset, value);
        offset = QorChunk::WriteFloat(buffer, offset, 0.0f);
        offset = QorChunk::WriteUInt32(buffer, offset, photon.flags);
        // Links and the reserved bytes mean nothing outside memory: zeros keep the file deterministic.
        static constexpr uint8_t kZeros[16] = {};
        offset = QorChunk::WriteBytes(buffer, offset, kZeros, 16);
    }
    return offset;
}

int QorPhotonArray::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = QOR_LOAD_FAILED;
    if (!QorChunk::Open(buffer, offset, kChunkTag, header, chunk, next))
        return next;
    int32_t capacity = 0, count = 0;
    uint8_t precomputed = 0, secondFlag = 0;
    int at = next;
    at = QorChunk::ReadInt32(chunk, at, capacity);
    at = QorChunk::ReadInt32(chunk, at, count);
    at = QorChunk::ReadUInt8(chunk, at, precomputed);
    at = QorChunk::ReadUInt8(chunk, at, secondFlag);
    if (at == QOR_LOAD_FAILED)
        return QOR_LOAD_FAILED;
    const int32_t stored = count < 1 ? 0 : count;
    // The length must be exactly what the count says, checked before anything is allocated.
    if (stored > kMaxPhotons || capacity < stored ||
        static_cast<int64_t>(header.length) != kHeaderBytes + 64LL * stored)
        return QOR_LOAD_FAILED;
    std::vector<QorPhoton> photons(static_cast<size_t>(stored));
    for (QorPhoton& photon : photons) {
        for (float& value : photon.position)
            at = QorChunk::ReadFloat(chunk, at, value);
        at = QorChunk::ReadBytes(chunk, at, photon.normal, 2);
        at = QorChunk::ReadBytes(chunk, at, photon.incidence, 2);
        for (float& value : photon.power)
            at = QorChunk::ReadFloat(chunk, at, value);
        for (float& value : photon.precomputed)
            at = QorChunk::ReadFloat(chunk, at, value);
        float scratch = 0.0f;
        at = QorChunk::ReadFloat(chunk, at, scratch);
        at = QorChunk::ReadUInt32(chunk, at, photon.flags);
        uint8_t ignored[16];
        at = QorChunk::ReadBytes(chunk, at, ignored, 16);
        photon.flags &= ~QorPhoton::kAccepted;
        // A position, power or value that is not a number would reach every estimate near it.
        if (!IsFinite(photon.position) || !IsFinite(photon.power) || !IsFinite(photon.precomputed))
            return QOR_LOAD_FAILED;
    }
    if (at == QOR_LOAD_FAILED)
        return QOR_LOAD_FAILED;
    photons_.swap(photons);
    capacity_ = capacity;
    count_ = stored;
    precomputed_ = precomputed;
    secondFlag_ = secondFlag;
    root_ = 0;
    nodes_.clear();
    for (int32_t i = 0; i < count_; ++i) {
        const QorPhoton& photon = photons_[static_cast<size_t>(i)];
        if (i == 0) {
            for (int axis = 0; axis < 3; ++axis)
                boundsMin_[axis] = boundsMax_[axis] = photon.position[axis];
        }
        Grow(photon);
    }
    if (count_ >= 1)
        Balance();
    return header.end;
}
