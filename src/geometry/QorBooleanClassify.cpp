/*
 * Decides for each live triangle of one boolean operand whether it lies inside or outside the
 * other, and runs the steps around that. Setting an operand calls Update, which cuts copies of
 * both operands by each other in Intersect and then classifies each cut copy against the other
 * uncut operand. Classify counts ray hits through the other mesh, odd meaning inside, and where
 * that mesh is closed it first casts a sample of each connected region. Both Classify calls draw
 * from one generator started from seed_, so their order affects the directions the second one
 * gets.
 */
#include "core/QorMath.h"
#include "core/QorRandom.h"
#include "geometry/QorBooleanMesh.h"
#include "geometry/QorBooleanOperation.h"
#include "platform/QorLargePages.h"
#include "platform/QorParallelFor.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Each step, the addition, the xor with a right shift and the multiplication by an odd constant,
// can be undone in 64 bits, so different inputs give different results.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

} // namespace

namespace {

// Per vertex, the lowest index of its ring of coincident vertices (itself when in none).
std::vector<int32_t> RingRoots(const QorBooleanMesh& mesh) {
    const int32_t count = mesh.GetVertexCount();
    std::vector<int32_t> root(static_cast<size_t>(count), -1);
    std::vector<int32_t> members;
    for (int32_t v = 0; v < count; ++v) {
        if (root[static_cast<size_t>(v)] >= 0)
            continue;
        int32_t next = mesh.GetVertex(v).vertex.next;
        // A link that is missing, out of range or points at the vertex itself means no ring.
        if (next < 0 || next >= count || next == v) {
            root[static_cast<size_t>(v)] = v;
            continue;
        }
        members.assign(1, v);
        // The scan goes upward, so for a closed ring such as 2, 5, 9 the walk starts at its lowest
        // member and all three get root 2.
        int32_t lowest = v;
        // A ring that does not close, or runs into one already met, ends the walk.
        for (int32_t steps = 0; steps < count && next >= 0 && next < count && next != v &&
                                root[static_cast<size_t>(next)] < 0;
             ++steps) {
            members.push_back(next);
            lowest = std::min(lowest, next);
            next = mesh.GetVertex(next).vertex.next;
        }
        // The walk ran into vertices that already have a root. That root is the lower one, since
        // it came from an earlier start, so the members met here join it.
        if (next >= 0 && next < count && next != v && root[static_cast<size_t>(next)] >= 0)
            lowest = std::min(lowest, root[static_cast<size_t>(next)]);
        for (int32_t m : members)
            root[static_cast<size_t>(m)] = lowest;
    }
    return root;
}

// Finds the representative and shortens the path by pointing each visited entry at its
// grandparent. Entries must be valid indices: the negative marks used in Classify would index
// outside the array, so callers test untouched first.
int32_t FindRoot(std::vector<int32_t>& parent, int32_t v) {
    while (parent[static_cast<size_t>(v)] != v) {
        parent[static_cast<size_t>(v)] = parent[static_cast<size_t>(parent[static_cast<size_t>(v)])];
        v = parent[static_cast<size_t>(v)];
    }
    return v;
}

} // namespace

// True when every edge of the live triangles is used an even number of times, so an edge shared by
// four triangles also passes. Corners are replaced by their ring roots, which lets triangles meet
// across coincident vertices that have separate indices.
bool QorBooleanMesh::IsClosed() const {
    const std::vector<int32_t> root = RingRoots(*this);
    size_t live = 0;
    for (const QorBooleanTriangle& t : triangles_)
        live += t.removed ? 0 : 1;
    if (live == 0)
        return false;
    // Open addressing over edge keys, the top bit of a slot the parity of the edge's uses so far.
    size_t slots = 16;
    // There are at most three different edges per live triangle. A power of two cannot equal three
    // times a count, so at least one slot stays empty and each probe ends; 12 triangles need 36
    // and get 64 slots.
    while (slots < 3 * live)
        slots *= 2;
    constexpr uint64_t kEmpty = ~uint64_t{0};
    constexpr uint64_t kOdd = uint64_t{1} << 63;
    std::vector<uint64_t> table;
    QorLargePages::Fill(table, slots, kEmpty);
    const size_t mask = slots - 1;
    for (const QorBooleanTriangle& t : triangles_) {
        if (t.removed)
            continue;
        for (int k = 0; k < 3; ++k) {
            const int32_t a = t.corners[k], b = t.corners[(k + 1) % 3];
            if (a < 0 || b < 0 || static_cast<size_t>(a) >= root.size() || static_cast<size_t>(b) >= root.size())
                return false;
            const uint64_t key = EdgeKey(root[static_cast<size_t>(a)], root[static_cast<size_t>(b)]);
            // Multiplying spreads the key upward, so the slot is taken from bit 20 on rather than
            // from the less mixed low bits.
            uint64_t h = key * 0x9E3779B97F4A7C15ULL;
            for (size_t i = static_cast<size_t>(h >> 20) & mask;; i = (i + 1) & mask) {
                if (table[i] == kEmpty) {
                    table[i] = key | kOdd;
                    break;
                }
                if ((table[i] & ~kOdd) == key) {
                    table[i] ^= kOdd;
                    break;
                }
            }
        }
    }
    // The empty mark has its top bit set as well, so it must be ruled out before the parity is
    // read.
    for (uint64_t slot : table)
        if (slot != kEmpty && (slot & kOdd) != 0)
            return false;
    return true;
}

// Sets the location of the live triangles in this cut mesh against the other, uncut one, whose
// grid must be built, as Intersect sees to. The generator is left where casting every live
// triangle would leave it, so later draws do not depend on how many rays were cast.
void QorBooleanMesh::Classify(QorBooleanMesh& other, QorRandom& random) {
    const QorBooleanGrid& grid = other.grid_;
    const QorBooleanBoxTree& tree = other.GetRayTree();
    const std::vector<QorBooleanTriangle>& targets = other.triangles_;
    // A ray is counted in the tree where the grid admits it: within reach of the grid's box.
    auto count = [&](const QorVector& origin, const QorVector& direction) {
        double entry = 0.0;
        return grid.Enters(origin, direction, entry) ? tree.CountHits(targets, origin, direction) : 0;
    };
    const size_t n = triangles_.size();
    // The generator's state before each live triangle's two jittered directions, drawn in triangle
    // order as if every triangle were cast; a triangle cast makes its directions from its state.
    std::vector<QorRandom> states;
    states.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // Removed triangles store a state too, which keeps states[i] in step with triangles_[i],
        // but they use up no draws. The skips must advance the generator exactly as the two
        // RandomInCone calls in cast do.
        states.push_back(random);
        if (triangles_[i].removed)
            continue;
        QorMath::SkipRandomInCone(random, QorBooleanOperation::kJitterAngle);
        QorMath::SkipRandomInCone(random, QorBooleanOperation::kJitterAngle);
    }
    auto cast = [&](size_t i) {
        QorBooleanTriangle& t = triangles_[i];
        // Works on its own copy, so threads share no generator and a triangle cast twice gets the
        // same directions.
        QorRandom own = states[i];
        const QorVector first = QorMath::RandomInCone(own, t.normal, QorBooleanOperation::kJitterAngle);
        const QorVector second = QorMath::RandomInCone(own, t.normal, QorBooleanOperation::kJitterAngle);
        QorVector origin =
            QorVector::Divide(QorVector::Add(QorVector::Add(t.positions[0], t.positions[1]), t.positions[2]), 3.0);
        // Sets w from the first corner instead of keeping what the averaging gives.
        origin.w = t.positions[0].w;
        const int32_t alongFirst = count(origin, first);
        const int32_t alongSecond = count(origin, second);
        // The count along the normal decides only when the jittered two disagree.
        const int32_t hits = alongFirst == alongSecond ? alongFirst : count(origin, t.normal);
        t.location = hits % 2 == 1 ? QorBooleanTriangle::kInside : QorBooleanTriangle::kOutside;
    };
    auto castAll = [&](const std::vector<int32_t>& list) {
        // An index occurs once in each list, so no two threads write the same location.
        QorParallel::For(list.size(), 256, [&](size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k)
                cast(static_cast<size_t>(list[k]));
        });
    };

    // Regions: triangles joined through vertices (a ring as one) that no crossed triangle has as
    // a corner and that the cutting did not make. A triangle with none of those is a region of its
    // own, cast alone.
    std::vector<int32_t> region(n, -1);
    int32_t regionCount = 0;
    // Only a closed surface splits space so that a connected piece which does not cross it lies on
    // one side. Against an open mesh the regions stay at -1 and each live triangle is cast alone.
    if (other.IsClosed()) {
        const std::vector<int32_t> root = RingRoots(*this);
        const size_t vertexCount = root.size();
        // -1 is not yet set, -2 is a ring barred from joining, and 0 or more is a link to a
        // parent.
        std::vector<int32_t> parent(vertexCount, -1);
        for (size_t v = 0; v < vertexCount; ++v) {
            const bool touched = static_cast<int32_t>(v) >= firstCutVertex_ || nearCut_[v] != 0;
            // The mark goes on the ring's root, so one touched vertex bars the whole ring. This
            // pass must finish before the next one, which makes the remaining roots their own
            // parents.
            if (touched)
                parent[static_cast<size_t>(root[v])] = -2;
        }
        for (size_t v = 0; v < vertexCount; ++v)
            if (parent[v] == -1 && root[v] == static_cast<int32_t>(v))
                parent[v] = static_cast<int32_t>(v);
        auto untouched = [&](int32_t c) {
            return c >= 0 && static_cast<size_t>(c) < vertexCount && parent[static_cast<size_t>(root[static_cast<size_t>(c)])] >= 0;
        };
        for (const QorBooleanTriangle& t : triangles_) {
            if (t.removed)
                continue;
            int32_t joined = -1;
            for (const int32_t c : t.corners) {
                if (!untouched(c))
                    continue;
                const int32_t r = FindRoot(parent, root[static_cast<size_t>(c)]);
                if (joined < 0)
                    joined = r;
                else if (r != joined)
                    parent[static_cast<size_t>(r)] = joined;
            }
        }
        // Regions numbered in the order of their first triangle.
        std::vector<int32_t> number(vertexCount, -1);
        for (size_t i = 0; i < n; ++i) {
            const QorBooleanTriangle& t = triangles_[i];
            if (t.removed)
                continue;
            for (const int32_t c : t.corners) {
                if (!untouched(c))
                    continue;
                const int32_t r = FindRoot(parent, root[static_cast<size_t>(c)]);
                if (number[static_cast<size_t>(r)] < 0)
                    number[static_cast<size_t>(r)] = regionCount++;
                region[i] = number[static_cast<size_t>(r)];
                // One untouched corner is enough, since the loop above joined all such corners of
                // a triangle.
                break;
            }
        }
    }

    // Each region's triangles in index order.
    std::vector<int32_t> starts(static_cast<size_t>(regionCount) + 1, 0);
    // Counts go one place up so that the running sum turns them into start positions: regions of 3
    // and 5 triangles give 0, 3, 8.
    for (size_t i = 0; i < n; ++i)
        if (region[i] >= 0)
            ++starts[static_cast<size_t>(region[i]) + 1];
    for (size_t r = 0; r < static_cast<size_t>(regionCount); ++r)
        starts[r + 1] += starts[r];
    std::vector<int32_t> members(static_cast<size_t>(starts.back()));
    {
        // A moving copy of the starts, since starts itself is still needed to find each region's
        // range.
        std::vector<int32_t> at(starts.begin(), starts.end() - 1);
        for (size_t i = 0; i < n; ++i)
            if (region[i] >= 0)
                members[static_cast<size_t>(at[static_cast<size_t>(region[i])]++)] = static_cast<int32_t>(i);
    }
    // First the triangles alone and a sample of each region, spread over its triangles.
    constexpr int32_t kSample = 16;
    std::vector<int32_t> first;
    for (size_t i = 0; i < n; ++i)
        if (!triangles_[i].removed && region[i] < 0)
            first.push_back(static_cast<int32_t>(i));
    auto sampleAt = [&](int32_t r, int32_t j) {
        const int32_t begin = starts[static_cast<size_t>(r)], size = starts[static_cast<size_t>(r) + 1] - begin;
        // Takes evenly spaced places including the first and last: 31 triangles give 0, 2, 4 up to
        // 30. The product is made in 64 bits so that a large region cannot overflow it.
        const int32_t place = size <= kSample ? j : static_cast<int32_t>(int64_t{j} * (size - 1) / (kSample - 1));
        return members[static_cast<size_t>(begin + place)];
    };
    auto sampleCount = [&](int32_t r) {
        return std::min(kSample, starts[static_cast<size_t>(r) + 1] - starts[static_cast<size_t>(r)]);
    };
    for (int32_t r = 0; r < regionCount; ++r)
        for (int32_t j = 0; j < sampleCount(r); ++j)
            first.push_back(sampleAt(r, j));
    // Has to be complete before the loop below compares the samples' locations.
    castAll(first);
    // A region whose sample agrees takes the sample's side; any other is cast triangle by triangle.
    std::vector<int32_t> rest;
    // 0 means the samples disagreed, and the last loop leaves such regions as they were cast.
    std::vector<int32_t> side(static_cast<size_t>(regionCount), 0);
    for (int32_t r = 0; r < regionCount; ++r) {
        const int32_t location = triangles_[static_cast<size_t>(sampleAt(r, 0))].location;
        bool agree = true;
        for (int32_t j = 1; j < sampleCount(r) && agree; ++j)
            agree = triangles_[static_cast<size_t>(sampleAt(r, j))].location == location;
        if (agree) {
            side[static_cast<size_t>(r)] = location;
            continue;
        }
        for (int32_t k = starts[static_cast<size_t>(r)]; k < starts[static_cast<size_t>(r) + 1]; ++k)
            rest.push_back(members[static_cast<size_t>(k)]);
    }
    // The order has no effect on the result, as each triangle has its own stored state; sorting
    // makes the pass run through the triangles in index order.
    std::sort(rest.begin(), rest.end());
    castAll(rest);
    // Gives the agreed side to the members that were not sampled. Triangles alone keep the
    // location from their own rays.
    for (size_t i = 0; i < n; ++i)
        if (region[i] >= 0 && side[static_cast<size_t>(region[i])] != 0)
            triangles_[i].location = side[static_cast<size_t>(region[i])];
}

uint32_t QorBooleanOperation::MakeSeed(int32_t nodeId, double time) {
    uint64_t bits = 0;
    // Negative zero equals zero but has different bits, so both are turned into the same value
    // before the bits are hashed.
    const double t = time == 0.0 ? 0.0 : time;
    std::memcpy(&bits, &t, sizeof bits);
    // Going through uint32_t keeps a negative id from filling the upper 32 bits.
    const uint64_t h = Mix(Mix(bits) ^ static_cast<uint64_t>(static_cast<uint32_t>(nodeId)));
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// Takes ownership and recomputes at once. While the other operand is null, Update just drops the
// results, so a first pair costs one computation; replacing both later costs two.
void QorBooleanOperation::SetOperandA(std::unique_ptr<QorBooleanMesh> mesh) {
    operandA_ = std::move(mesh);
    Update();
}

void QorBooleanOperation::SetOperandB(std::unique_ptr<QorBooleanMesh> mesh) {
    operandB_ = std::move(mesh);
    Update();
}

void QorBooleanOperation::Update() {
    if (operandA_ == nullptr || operandB_ == nullptr) {
        cutA_.reset();
        cutB_.reset();
        return;
    }
    Intersect();
    QorRandom random(seed_);
    cutA_->Classify(*operandB_, random);
    cutB_->Classify(*operandA_, random);
}

void QorBooleanOperation::Intersect() {
    cutA_.reset();
    cutB_.reset();
    if (operandA_ == nullptr || operandB_ == nullptr)
        return;
    // Classify reads the grids of the uncut operands, so both must exist before Update goes on to
    // it.
    if (!operandA_->IsGridBuilt())
        operandA_->BuildGrid();
    if (!operandB_->IsGridBuilt())
        operandB_->BuildGrid();
    // The cuts are made on copies, so the operands stay whole for the next Update, and each mesh
    // is split by the other's original, not by its already cut version.
    cutA_ = std::make_unique<QorBooleanMesh>(*operandA_);
    cutB_ = std::make_unique<QorBooleanMesh>(*operandB_);
    cutA_->SplitByMesh(*operandB_);
    cutB_->SplitByMesh(*operandA_);
    // Follows both splits, as each call hands one cut mesh to the other.
    cutB_->ShareCutVertices(*cutA_);
    cutA_->ShareCutVertices(*cutB_);
    // Tagged after the cutting, so the triangles made by the splits carry the operand as well.
    for (QorBooleanTriangle& t : cutA_->GetTriangles())
        t.operand = QorBooleanTriangle::kOperandA;
    for (QorBooleanTriangle& t : cutB_->GetTriangles())
        t.operand = QorBooleanTriangle::kOperandB;
}

// True when either cut mesh reports it; false while there are no results.
bool QorBooleanOperation::IsCutBudgetExhausted() const {
    return (cutA_ != nullptr && cutA_->IsCutBudgetExhausted()) || (cutB_ != nullptr && cutB_->IsCutBudgetExhausted());
}
