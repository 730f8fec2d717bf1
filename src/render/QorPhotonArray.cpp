#include "render/QorPhotonArray.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kAxisBits[3] = {QorPhoton::kAxisX, QorPhoton::kAxisY, QorPhoton::kAxisZ};

float MedianOfThree(float a, float b, float c) {
    if (a > b)
        std::swap(a, b);
    if (b > c)
        b = c;
    return a > b ? a : b;
}

// Heap order of two slots: the farther first, and on equal distances the lower slot, which is
// the slot a scan for the farthest would pick.
bool Above(const QorPhotonQuery& query, int32_t a, int32_t b) {
    const float da = query.distances[static_cast<size_t>(a)];
    const float db = query.distances[static_cast<size_t>(b)];
    return da > db || (da == db && a < b);
}

void SiftDown(QorPhotonQuery& query, int32_t at) {
    int32_t* heap = query.heap.data();
    const int32_t n = query.found;
    const int32_t slot = heap[at];
    for (;;) {
        int32_t child = 2 * at + 1;
        if (child >= n)
            break;
        if (child + 1 < n && Above(query, heap[child + 1], heap[child]))
            ++child;
        if (!Above(query, heap[child], slot))
            break;
        heap[at] = heap[child];
        at = child;
    }
    heap[at] = slot;
}

void MakeHeap(QorPhotonQuery& query) {
    for (int32_t i = 0; i < query.found; ++i)
        query.heap[static_cast<size_t>(i)] = i;
    for (int32_t i = query.found / 2 - 1; i >= 0; --i)
        SiftDown(query, i);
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

uint32_t QorPhotonArray::Build(BuildEntry* entries, int32_t n, int axis) {
    if (n <= 0)
        return 0;
    const int32_t m = (n - 1) / 2;
    int32_t lo = 0, hi = n - 1;
    while (hi > lo) {
        const float pivot = MedianOfThree(entries[lo].position[axis], entries[lo + (hi - lo) / 2].position[axis],
                                          entries[hi].position[axis]);
        int32_t i = lo, j = hi;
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
        if (m <= j)
            hi = j;
        else if (m >= i)
            lo = i;
        else
            break;
    }
    QorPhoton& node = photons_[entries[m].index];
    node.flags = (node.flags & ~QorPhoton::kAxisMask) | static_cast<uint32_t>(kAxisBits[axis]);
    // The search copy is laid out in pre-order as the tree is built.
    const size_t searchIndex = nodes_.size();
    uint32_t links = static_cast<uint32_t>(axis) << kAxisShift;
    if ((node.flags & QorPhoton::kMerged) != 0)
        links |= kMergedNode;
    if (m > 0)
        links |= kHasLeft;
    nodes_.push_back(
        {{entries[m].position[0], entries[m].position[1], entries[m].position[2]}, entries[m].index, links});
    const int next = (axis + 1) % 3;
    node.left = Build(entries, m, next);
    const uint32_t rightSearch = n - m - 1 > 0 ? static_cast<uint32_t>(nodes_.size()) + 1 : 0;
    node.right = Build(entries + m + 1, n - m - 1, next);
    nodes_[searchIndex].links |= rightSearch;
    return entries[m].index + 1;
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
        entries[static_cast<size_t>(i)] = {{photon.position[0], photon.position[1], photon.position[2]},
                                           static_cast<uint32_t>(i)};
    }
    nodes_.reserve(static_cast<size_t>(count_));
    root_ = Build(entries.data(), count_, 0);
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
    if (root_ != 0 && !nodes_.empty())
        Search(0, query);
}

void QorPhotonArray::Search(uint32_t index, QorPhotonQuery& query) const {
    const SearchNode& node = nodes_[index];
    const uint32_t links = node.links;
    const int axis = static_cast<int>((links >> kAxisShift) & 3);
    const uint32_t right = links & kIndexMask;
    const bool left = (links & kHasLeft) != 0;
    const double d = query.position[axis] - node.position[axis];
    if (d > 0.0) {
        if (right != 0)
            Search(right - 1, query);
        if (left && d * d < query.radiusSquared)
            Search(index + 1, query);
    } else {
        if (left)
            Search(index + 1, query);
        if (right != 0 && d * d < query.radiusSquared)
            Search(right - 1, query);
    }
    const double dx = query.position[0] - node.position[0];
    const double dy = query.position[1] - node.position[1];
    const double dz = query.position[2] - node.position[2];
    const double s = dx * dx + dy * dy + dz * dz;
    if (!(s < query.radiusSquared) || (links & kMergedNode) != 0)
        return;
    // The precomputed mark is read from the record: the precompute sets it after balancing.
    const QorPhoton& photon = photons_[node.photon];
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
    // The farthest listed photon bounds the search from here; a nearer one takes its slot.
    const int32_t farthest = query.heap[0];
    query.radiusSquared = query.distances[static_cast<size_t>(farthest)];
    if (s < query.radiusSquared) {
        query.results[static_cast<size_t>(farthest)] = &photon;
        query.distances[static_cast<size_t>(farthest)] = static_cast<float>(s);
        SiftDown(query, 0);
    }
}

void QorPhotonArray::MergeAndCompact(double mergeRadius) {
    Balance();
    // Merged photons leave the searches at once: their nodes take the mark too.
    std::vector<uint32_t> nodeOf(static_cast<size_t>(count_));
    for (size_t k = 0; k < nodes_.size(); ++k)
        nodeOf[nodes_[k].photon] = static_cast<uint32_t>(k);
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
                nodes_[nodeOf[static_cast<size_t>(&other - photons_.data())]].links |= kMergedNode;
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
    offset = QorChunk::WriteInt32(buffer, offset, capacity_);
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
    if (stored > kMaxPhotons || static_cast<int64_t>(header.length) != kHeaderBytes + 64LL * stored)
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
