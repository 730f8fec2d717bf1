/*
 * Stores irradiance samples in a tree of cubes and finds the nearest ones to a point. A node is a
 * leaf with entries, or an interior node whose count_ is kInterior and whose samples all sit
 * further down. Insert descends to a leaf, appends, and splits the leaf as soon as its eighth
 * entry arrives, so between calls a leaf holds at most seven. Gather walks the same tree, filling
 * the caller's query and shrinking its radius, which prunes the nodes visited later.
 */
#include "render/QorSampleOctree.h"

#include <cmath>

QorSampleOctree::QorSampleOctree(double x, double y, double z, double halfSize, int32_t depth)
    : depth_(depth), centre_{x, y, z}, halfSize_(halfSize) {}

QorSampleOctree::~QorSampleOctree() {
    Free();
}

// One bit per axis: 1 for x, 2 for y, 4 for z, and a position exactly on a centre plane goes to
// the upper side. With the centre at 0, (1, -2, 3) gives 1 + 0 + 4 = 5. Split places its children
// by the same bits, so the two must change together.
int QorSampleOctree::ChildIndex(const double* position) const {
    return (position[0] >= centre_[0] ? 1 : 0) + (position[1] >= centre_[1] ? 2 : 0) +
           (position[2] >= centre_[2] ? 4 : 0);
}

bool QorSampleOctree::Insert(QorIrradianceSample* sample) {
    QorSampleOctree* node = this;
    while (node->count_ == kInterior) {
        node = node->children_[node->ChildIndex(sample->position)];
        if (node->depth_ > 31) {
            delete sample;
            return false;
        }
    }
    node->entries_[node->count_++] = sample;
    if (node->count_ == kEntries)
        node->Split();
    return true;
}

void QorSampleOctree::Split() {
    if (depth_ > 32) {
        // The eighth entry is no longer held; it is released here rather than leaked.
        count_ = kEntries - 1;
        delete entries_[kEntries - 1];
        entries_[kEntries - 1] = nullptr;
        return;
    }
    const double quarter = halfSize_ / 2.0;
    // Each child's centre lies a quarter of the cube's edge away: a half size of 4 puts the
    // centres at ±2, each child with a half size of 2.
    for (int i = 0; i < 8; ++i) {
        children_[i] = new QorSampleOctree(centre_[0] + ((i & 1) != 0 ? quarter : -quarter),
                                           centre_[1] + ((i & 2) != 0 ? quarter : -quarter),
                                           centre_[2] + ((i & 4) != 0 ? quarter : -quarter), quarter, depth_ + 1);
    }
    for (int k = 0; k < kEntries; ++k) {
        QorSampleOctree* child = children_[ChildIndex(entries_[k]->position)];
        child->entries_[child->count_++] = entries_[k];
        entries_[k] = nullptr;
    }
    count_ = kInterior;
    // A child is full here only if all eight entries fell into it. Samples at one position do so
    // at every level, and the depth test above ends that recursion.
    for (QorSampleOctree* child : children_) {
        if (child->count_ == kEntries)
            child->Split();
    }
}

void QorSampleOctree::Gather(QorSampleQuery& query) const {
    for (int axis = 0; axis < 3; ++axis) {
        // Tests the cube around the query sphere, so it may admit a node the sphere misses but
        // drops none it reaches.
        if (centre_[axis] - halfSize_ - query.radius > query.position[axis] ||
            centre_[axis] + halfSize_ + query.radius < query.position[axis])
            return;
    }
    if (count_ == kInterior) {
        for (const QorSampleOctree* child : children_)
            child->Gather(query);
        return;
    }
    if (query.maximum < 1)
        query.maximum = 1;
    if (query.results.size() < static_cast<size_t>(query.maximum)) {
        query.results.resize(static_cast<size_t>(query.maximum));
        query.distances.resize(static_cast<size_t>(query.maximum));
    }
    for (int k = 0; k < count_; ++k) {
        QorIrradianceSample* sample = entries_[k];
        const double dx = query.position[0] - sample->position[0];
        const double dy = query.position[1] - sample->position[1];
        const double dz = query.position[2] - sample->position[2];
        const double s = dx * dx + dy * dy + dz * dz;
        if (s > query.radius * query.radius)
            continue;
        if (query.found < query.maximum) {
            query.results[static_cast<size_t>(query.found)] = sample;
            query.distances[static_cast<size_t>(query.found)] = s;
            ++query.found;
            continue;
        }
        // The list is full: the radius shrinks to the farthest held sample, then a nearer one
        // replaces it. With squared distances 4 and 9 held and a new 1, the radius becomes 3 and 1
        // replaces 9; the next candidate brings the radius to 2. The results stay unsorted.
        int32_t farthest = 0;
        for (int32_t i = 1; i < query.found; ++i) {
            if (query.distances[static_cast<size_t>(i)] > query.distances[static_cast<size_t>(farthest)])
                farthest = i;
        }
        query.radius = std::sqrt(query.distances[static_cast<size_t>(farthest)]);
        if (query.distances[static_cast<size_t>(farthest)] > s) {
            query.results[static_cast<size_t>(farthest)] = sample;
            query.distances[static_cast<size_t>(farthest)] = s;
        }
    }
}

int32_t QorSampleOctree::CountSamples() const {
    if (count_ != kInterior)
        return count_;
    int32_t total = 0;
    for (const QorSampleOctree* child : children_)
        total += child->CountSamples();
    return total;
}

void QorSampleOctree::CollectSamples(std::vector<QorIrradianceSample*>& list) const {
    if (count_ != kInterior) {
        for (int k = 0; k < count_; ++k)
            list.push_back(entries_[k]);
        return;
    }
    for (const QorSampleOctree* child : children_)
        child->CollectSamples(list);
}

// Deleting a child frees its whole subtree through the destructor. The node is left as an empty
// leaf that can be filled again, but sample pointers handed out earlier by Gather or
// CollectSamples are dangling.
void QorSampleOctree::Free() {
    for (QorSampleOctree*& child : children_) {
        delete child;
        child = nullptr;
    }
    for (QorIrradianceSample*& entry : entries_) {
        delete entry;
        entry = nullptr;
    }
    count_ = 0;
}
