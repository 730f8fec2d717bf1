#pragma once

#include "core/QorChunk.h"
#include "render/QorPhoton.h"

#include <cstdint>
#include <vector>

// A k-nearest search: the caller's per-worker record. The search writes distances and results
// here, never into the photons, so several threads may search one balanced store.
struct QorPhotonQuery {
    double position[4] = {0.0, 0.0, 0.0, 0.0};
    std::vector<const QorPhoton*> results;
    // Squared distance of each result, as the search found it.
    std::vector<float> distances;
    // Marks of the last surface estimate, read by the convex-hull area.
    std::vector<uint8_t> accepted;
    // Once the list is full: its slots as a heap, farthest (first slot on ties) on top, so that
    // the slot to replace is found without scanning the list; each entry is the slot's distance
    // and slot in one key.
    std::vector<uint64_t> heap;
    int32_t found = 0;
    int32_t maximum = 1;
    double radiusSquared = 0.0;
    uint8_t precomputedOnly = 0;

    void Prepare(double x, double y, double z, int32_t maxResults, double radius);
};

// The photon store of one map: a flat array of records with a balanced k-d tree threaded through
// their links, a k-nearest search, the merge of near-duplicates when full, and chunk 0x7500.
class QorPhotonArray {
public:
    static constexpr uint16_t kChunkTag = 0x7500;
    static constexpr int32_t kMaxPhotons = 5000000;
    static constexpr int32_t kHeaderBytes = 18;
    static constexpr int32_t kMaxResults = 4096;

    void Init(int32_t capacity);
    void Free();
    bool Store(const QorPhoton& photon, double mergeRadius);
    bool Balance();
    void Locate(QorPhotonQuery& query) const;
    void MergeAndCompact(double mergeRadius);

    int32_t GetSaveSize() const { return kHeaderBytes + 64 * count_; }
    int Save(uint8_t* buffer, int offset) const;
    // A damaged chunk fails (QOR_LOAD_FAILED) and leaves the store as it was; a foreign one is skipped.
    int Load(const QorLoadBuffer& buffer, int offset);

    int32_t GetCount() const { return count_; }
    int32_t GetCapacity() const { return capacity_; }
    bool HasTree() const { return root_ != 0; }
    uint32_t GetRoot() const { return root_; }
    const QorPhoton& GetPhoton(int32_t index) const { return photons_[static_cast<size_t>(index)]; }
    QorPhoton& GetPhoton(int32_t index) { return photons_[static_cast<size_t>(index)]; }
    const double* GetBoundsMin() const { return boundsMin_; }
    const double* GetBoundsMax() const { return boundsMax_; }
    uint8_t GetPrecomputedFlag() const { return precomputed_; }
    void SetPrecomputedFlag(uint8_t flag) { precomputed_ = flag; }
    uint8_t GetSecondFlag() const { return secondFlag_; }

private:
    struct BuildEntry {
        float position[3];
        uint32_t index; // with the merged mark
    };
    // The search copy of the tree: positions in depth-first order, so that neighbours in the tree
    // are neighbours in memory where the records stay in store order. The tree splits every list at
    // (n - 1) / 2, so a node's subtree sizes follow from its own, and its left child is the next
    // node and its right child the one after the left subtree: no links need to be kept. Each node
    // names its record, with the merged mark, in the same 16 bytes.
    struct SearchNode {
        float position[3];
        uint32_t record;
    };
    static constexpr uint32_t kMergedNode = 0x80000000;
    // A node's subtree size and axis while the tree is built.
    static constexpr uint32_t kShapeSizeMask = 0x3FFFFFFF;
    static constexpr int kShapeAxisShift = 30;
    void Build(BuildEntry* entries, int32_t n, int axis, uint32_t at, uint32_t* shapes);
    void Search(QorPhotonQuery& query) const;
    void Consider(uint32_t at, QorPhotonQuery& query) const;
    void Grow(const QorPhoton& photon);

    std::vector<QorPhoton> photons_;
    std::vector<SearchNode> nodes_;
    uint32_t root_ = 0; // index + 1; 0 without a tree
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    double boundsMin_[4] = {0.0, 0.0, 0.0, 0.0};
    double boundsMax_[4] = {0.0, 0.0, 0.0, 0.0};
    uint8_t precomputed_ = 0;
    uint8_t secondFlag_ = 0;
};
