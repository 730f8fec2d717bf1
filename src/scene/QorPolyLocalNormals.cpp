#include "scene/QorPolyLocalNormals.h"

#include "core/QorMatrix.h"
#include "platform/QorParallelFor.h"

#include "scene/QorSurfacePolygonal.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

namespace {

// How far ahead the passes ask for the records they will read: the moved vertices are spread over
// the mesh, so each corner or ring is a cache miss that the prefetch overlaps with the work.
constexpr size_t kPolyLocalNormalsAhead = 64;

} // namespace

void QorPolyLocalNormals::Clear() {
    triangles_.clear();
    vertices_.clear();
    movedRings_.clear();
    movedRingSlots_.clear();
    cornerSlots_.clear();
    places_.clear();
    worldPlaces_.clear();
    worldCopy_ = nullptr;
    offsets_.clear();
    incidence_.clear();
    sources_.clear();
    normals_.clear();
    kinds_.clear();
    updated_ = false;
    rings_.clear();
    ringMoved_.clear();
    ringOffsets_.clear();
    members_.clear();
    memberSlots_.clear();
    changed_.clear();
    changedSlots_.clear();
    compactOffsets_.clear();
    worldNormals_.clear();
    copyUpdated_ = false;
}

namespace {

constexpr uint8_t kPolyLocalNormalsMoved = 0x1;
constexpr uint8_t kPolyLocalNormalsTouched = 0x2;
constexpr uint8_t kMovedRing = 0x4;
// In a ring of more than one member: read once, where the footprint walks the ring.
constexpr uint8_t kPolyLocalNormalsLinked = 0x8;
constexpr uint8_t kPolyLocalNormalsRingDone = 0x10;

// One mark per vertex; the first mark of a vertex lists it in dirty, so the marks go back to 0
// without a pass over every vertex.
struct Marks {
    std::vector<uint8_t>& bits;
    std::vector<int32_t>& dirty;

    uint8_t operator[](size_t v) const { return bits[v]; }
    void Set(int32_t v, uint8_t value) {
        uint8_t& bit = bits[static_cast<size_t>(v)];
        if (bit == 0)
            dirty.push_back(v);
        bit |= value;
    }
    void Clean() {
        for (int32_t v : dirty)
            bits[static_cast<size_t>(v)] = 0;
        dirty.clear();
    }
};

// Marks every member of v's ring (v alone when in none) with value; nothing when v was marked
// with it already.
void PolyLocalNormalsMarkRing(const QorSurfacePolygonal& surface, int32_t v, Marks& marks, uint8_t value) {
    const uint8_t mark = marks[static_cast<size_t>(v)];
    if ((mark & value) != 0)
        return;
    // A vertex marked touched before was read then: without the linked mark it is alone.
    if ((mark & kPolyLocalNormalsTouched) != 0 && (mark & kPolyLocalNormalsLinked) == 0) {
        marks.Set(v, value);
        return;
    }
    const auto& vertices = surface.GetVertices();
    // Most vertices are in no ring: no walk.
    if (vertices[static_cast<size_t>(v)].next < 0) {
        marks.Set(v, value);
        return;
    }
    const size_t count = vertices.size();
    const int32_t n = surface.GetLinkedVertexCount(v);
    const uint8_t linked = n > 1 ? kPolyLocalNormalsLinked : 0;
    int32_t member = v;
    for (int32_t k = 0; k < n && member >= 0 && static_cast<size_t>(member) < count; ++k) {
        if ((marks[static_cast<size_t>(member)] & value) == 0)
            marks.Set(member, static_cast<uint8_t>(value | linked));
        member = vertices[static_cast<size_t>(member)].next;
    }
}

// Triangles per block of a sweep: enough to pay for a hand-over, few enough to share a sweep
// over a large mesh among the threads.
constexpr size_t kSweepBlock = 1 << 15;
// Elements per block of the per-element passes.
constexpr size_t kPolyLocalNormalsGrain = 1 << 12;

// The triangles (ascending) with a corner whose mark has one of the bits, with their corners, over
// the threads: each block lists its own, and the lists are joined in block order. The passes after
// read the compact list rather than the triangle records.
// make(corners, record) gives the entry listed.
template <typename Entry, typename Make>
void Sweep(const std::vector<QorPolyTriangle>& all, const uint8_t* bits, uint8_t wanted,
           std::vector<std::vector<Entry>>& blocks, std::vector<Entry>& found, const Make& make) {
    QorParallel::ListInOrder(all.size(), kSweepBlock, blocks, found, [&](size_t t, std::vector<Entry>& list) {
        const QorPolyTriangle& triangle = all[t];
        const int32_t a = triangle.vertices[0], c = triangle.vertices[1], d = triangle.vertices[2];
        if (((bits[static_cast<size_t>(a)] | bits[static_cast<size_t>(c)] | bits[static_cast<size_t>(d)]) & wanted) !=
            0)
            list.push_back(make(QorPolyLocalNormals::Corners{static_cast<int32_t>(t), {a, c, d}}, triangle));
    });
}

QorPolyLocalNormals::Corners JustCorners(const QorPolyLocalNormals::Corners& corners, const QorPolyTriangle&) {
    return corners;
}

// The first pass of Begin and CollectFootprint: marks (kPolyLocalNormalsMoved, kPolyLocalNormalsTouched) per vertex and
// the triangles with a moved corner (found holds them with their corners). marks starts all clear.
void Footprint(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved, Marks& marks,
               std::vector<int32_t>& triangles, std::vector<std::vector<QorPolyLocalNormals::Corners>>& blocks,
               std::vector<QorPolyLocalNormals::Corners>& found) {
    const auto& all = surface.GetTriangles();
    const size_t count = surface.GetVertices().size();
    for (int32_t v : moved)
        if (v >= 0 && static_cast<size_t>(v) < count)
            marks.Set(v, kPolyLocalNormalsMoved);
    const uint8_t* bits = marks.bits.data();
    Sweep(all, bits, kPolyLocalNormalsMoved, blocks, found, JustCorners);
    triangles.resize(found.size());
    // The corners in no ring (most) are marked on every core, each listed in dirty by the thread
    // that marked it first; the ring corners are walked after, in order, as their walk sets the
    // linked marks. The two touch different vertices, so the marks end as one walk leaves them.
    const QorPolyVertex* records = surface.GetVertices().data();
    uint8_t* shared = marks.bits.data();
    const size_t markBlocks = (found.size() + kPolyLocalNormalsGrain - 1) / kPolyLocalNormalsGrain;
    std::vector<std::vector<int32_t>> marked(markBlocks), inRings(markBlocks);
    const bool alone = QorParallel::ThreadCount() <= 1;
    QorParallel::For(markBlocks, 1, [&](size_t firstBlock, size_t lastBlock) {
        for (size_t b = firstBlock; b < lastBlock; ++b) {
            const size_t end = std::min(found.size(), (b + 1) * kPolyLocalNormalsGrain);
            for (size_t k = b * kPolyLocalNormalsGrain; k < end; ++k) {
                triangles[k] = found[k].triangle;
                if (k + kPolyLocalNormalsAhead < end)
                    for (int32_t corner : found[k + kPolyLocalNormalsAhead].vertices)
                        __builtin_prefetch(&records[static_cast<size_t>(corner)].next);
                for (int32_t corner : found[k].vertices) {
                    uint8_t& mark = shared[static_cast<size_t>(corner)];
                    // Alone, plain reads and writes: a locked one would wait for each miss.
                    const uint8_t now = alone ? mark : std::atomic_ref<uint8_t>(mark).load(std::memory_order_relaxed);
                    if ((now & kPolyLocalNormalsTouched) != 0)
                        continue;
                    if (records[static_cast<size_t>(corner)].next >= 0) {
                        inRings[b].push_back(corner);
                        continue;
                    }
                    uint8_t before = now;
                    if (alone)
                        mark = now | kPolyLocalNormalsTouched;
                    else
                        before = std::atomic_ref<uint8_t>(mark).fetch_or(kPolyLocalNormalsTouched,
                                                                         std::memory_order_relaxed);
                    if (before == 0)
                        marked[b].push_back(corner);
                }
            }
        }
    });
    for (const std::vector<int32_t>& list : marked)
        marks.dirty.insert(marks.dirty.end(), list.begin(), list.end());
    for (const std::vector<int32_t>& list : inRings)
        for (int32_t corner : list)
            PolyLocalNormalsMarkRing(surface, corner, marks, kPolyLocalNormalsTouched);
    // A moved vertex that no triangle uses still has its ring averaged.
    for (int32_t v : moved)
        if (v >= 0 && static_cast<size_t>(v) < count)
            PolyLocalNormalsMarkRing(surface, v, marks, kPolyLocalNormalsTouched);
}

} // namespace

void QorPolyLocalNormals::CollectFootprint(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved,
                                           std::vector<int32_t>& triangles, std::vector<int32_t>& vertices,
                                           std::vector<int32_t>* movedRings) {
    const size_t count = surface.GetVertices().size();
    std::vector<uint8_t> bits(count, 0);
    std::vector<int32_t> dirty;
    Marks marks{bits, dirty};
    std::vector<std::vector<Corners>> blocks;
    std::vector<Corners> found;
    Footprint(surface, moved, marks, triangles, blocks, found);
    if (movedRings != nullptr)
        for (int32_t v : moved)
            if (v >= 0 && static_cast<size_t>(v) < count)
                PolyLocalNormalsMarkRing(surface, v, marks, kMovedRing);
    vertices.clear();
    vertices.reserve(dirty.size());
    if (movedRings != nullptr)
        movedRings->clear();
    for (size_t v = 0; v < count; ++v) {
        if ((bits[v] & kPolyLocalNormalsTouched) != 0)
            vertices.push_back(static_cast<int32_t>(v));
        if (movedRings != nullptr && (bits[v] & kMovedRing) != 0)
            movedRings->push_back(static_cast<int32_t>(v));
    }
}

namespace {

// QorPolyTriangleNormal from the corners' positions in a compact list: the same operations in the
// same order, so the same bits (the tests compare the copy's bytes with the whole pass).
QorVector PolyLocalNormalsTriangleNormal(const QorVector& p0, const QorVector& p1, const QorVector& p2) {
    QorVector normal = QorVector::Cross(QorVector::Subtract(p2, p1), QorVector::Subtract(p1, p0)).Normalized();
    normal.w = 0.0;
    return normal;
}

// The kinds of an entry of vertices_.
constexpr uint8_t kKindRing = 0x1;
constexpr uint8_t kKindMovedRing = 0x2;
constexpr uint8_t kKindChanged = 0x4;

QorVector FromDirection(const QorPolyLocalNormals::Direction& d) {
    return QorVector(d.x, d.y, d.z, 0.0);
}

QorPolyLocalNormals::Direction ToDirection(const QorVector& v) {
    return {v.x, v.y, v.z};
}

// Writes the normal into the record; whether its bytes differ from those it held.
bool Rewrite(QorVector& target, const QorVector& normal) {
    const bool changed = std::memcmp(&target, &normal, sizeof(QorVector)) != 0;
    target = normal;
    return changed;
}

} // namespace

void QorPolyLocalNormals::Begin(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved) {
    try {
        BeginKept(surface, moved);
    } catch (...) {
        // Scratch left marked would be taken as clean by the next drag.
        Drop();
        throw;
    }
}

void QorPolyLocalNormals::Drop() {
    Clear();
    std::vector<uint8_t>().swap(marks_);
    std::vector<int32_t>().swap(slot_);
    dirty_.clear();
}

void QorPolyLocalNormals::BeginKept(const QorSurfacePolygonal& surface, const std::vector<int32_t>& moved) {
    Clear();
    const auto& vertices = surface.GetVertices();
    const auto& triangles = surface.GetTriangles();
    const size_t count = vertices.size();
    // The scratch is clean between calls; only a change of size lays it out again.
    if (marks_.size() != count) {
        marks_.assign(count, 0);
        slot_.assign(count, -1);
    }
    dirty_.clear();
    Marks marks{marks_, dirty_};
    Footprint(surface, moved, marks, triangles_, blocks_, moving_);
    for (int32_t v : moved)
        if (v >= 0 && static_cast<size_t>(v) < count)
            PolyLocalNormalsMarkRing(surface, v, marks, kMovedRing);
    // Ascending, as the whole pass meets them: a scan of a byte per vertex.
    const uint8_t* bits = marks_.data();
    QorParallel::CompactInOrder(
        count, kPolyLocalNormalsGrain, compactOffsets_,
        [bits](size_t v) { return (bits[v] & kPolyLocalNormalsTouched) != 0; },
        [this](size_t n) {
            vertices_.resize(n);
            kinds_.resize(n);
        },
        [&](size_t v, size_t at) {
            vertices_[at] = static_cast<int32_t>(v);
            kinds_[at] = (bits[v] & kMovedRing) != 0 ? kKindMovedRing : 0;
        });
    QorParallel::CompactInOrder(
        count, kPolyLocalNormalsGrain, compactOffsets_, [bits](size_t v) { return (bits[v] & kMovedRing) != 0; },
        [this](size_t n) { movedRings_.resize(n); },
        [this](size_t v, size_t at) { movedRings_[at] = static_cast<int32_t>(v); });
    normals_.resize(vertices_.size());
    // Each rewritten vertex's slot set to value(i), i its entry in vertices_, on every core.
    const auto setSlots = [this](const auto& value) {
        QorParallel::For(vertices_.size(), kPolyLocalNormalsGrain, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                slot_[static_cast<size_t>(vertices_[i])] = value(i);
        });
    };
    setSlots([](size_t i) { return static_cast<int32_t>(i); });
    // The corners of triangles_ and the moved rings, as entries of vertices_: every one of them is
    // rewritten.
    cornerSlots_.resize(3 * moving_.size());
    QorParallel::For(moving_.size(), kPolyLocalNormalsGrain, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k)
            for (size_t c = 0; c < 3; ++c)
                cornerSlots_[3 * k + c] = slot_[static_cast<size_t>(moving_[k].vertices[c])];
    });
    movedRingSlots_.resize(movedRings_.size());
    for (size_t k = 0; k < movedRings_.size(); ++k)
        movedRingSlots_[k] = slot_[static_cast<size_t>(movedRings_[k])];
    // The positions the steps' triangle normals read; only the moved rings' change.
    places_.resize(vertices_.size());
    {
        const QorPolyVertex* records = vertices.data();
        QorVector* places = places_.data();
        QorParallel::For(vertices_.size(), kPolyLocalNormalsGrain, [&](size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k) {
                if (k + kPolyLocalNormalsAhead < end)
                    __builtin_prefetch(&records[static_cast<size_t>(vertices_[k + kPolyLocalNormalsAhead])].position);
                places[k] = records[static_cast<size_t>(vertices_[k])].position;
            }
        });
    }
    // Rings in the order the whole pass meets them: by their lowest member.
    ringOffsets_.push_back(0);
    for (int32_t v : vertices_) {
        const uint8_t mark = marks_[static_cast<size_t>(v)];
        if ((mark & kPolyLocalNormalsRingDone) != 0 || (mark & kPolyLocalNormalsLinked) == 0)
            continue;
        const int32_t n = surface.GetLinkedVertexCount(v);
        const size_t start = members_.size();
        int32_t member = v;
        uint8_t anyMoved = 0;
        for (int32_t k = 0; k < n && member >= 0 && static_cast<size_t>(member) < count; ++k) {
            marks.Set(member, kPolyLocalNormalsRingDone);
            anyMoved |= marks_[static_cast<size_t>(member)] & kPolyLocalNormalsMoved;
            members_.push_back(member);
            memberSlots_.push_back(slot_[static_cast<size_t>(member)]);
            member = vertices[static_cast<size_t>(member)].next;
        }
        if (n > 1) {
            rings_.push_back(v);
            ringMoved_.push_back(anyMoved);
            ringOffsets_.push_back(static_cast<int32_t>(members_.size()));
            for (size_t k = start; k < members_.size(); ++k)
                if (memberSlots_[k] >= 0)
                    kinds_[static_cast<size_t>(memberSlots_[k])] |= kKindRing;
        } else {
            members_.resize(start);
            memberSlots_.resize(start);
        }
    }
    // The incidence of the rewritten vertices: a sweep lists the triangles with a rewritten corner,
    // then a counting and a filling pass over just them, in triangle order so each vertex sums its
    // triangles as the whole pass does.
    Sweep(triangles, bits, kPolyLocalNormalsTouched, blocks_, around_, JustCorners);
    offsets_.assign(vertices_.size() + 1, 0);
    const int32_t* slot = slot_.data();
    for (const Corners& entry : around_)
        for (int32_t corner : entry.vertices)
            if ((bits[static_cast<size_t>(corner)] & kPolyLocalNormalsTouched) != 0)
                ++offsets_[static_cast<size_t>(slot[static_cast<size_t>(corner)]) + 1];
    for (size_t i = 1; i < offsets_.size(); ++i)
        offsets_[i] += offsets_[i - 1];
    incidence_.resize(static_cast<size_t>(offsets_.back()));
    // Each vertex's slot is its filling cursor meanwhile, starting at its offset.
    setSlots([this](size_t i) { return offsets_[i]; });
    // triangles_ is part of around_, both ascending: a triangle with a moved corner takes its place
    // in triangles_, any other its own place after them with its normal as it is now.
    const size_t movedCount = triangles_.size();
    sources_.resize(around_.size());
    stillTriangles_.clear();
    size_t nextMoved = 0;
    for (const Corners& entry : around_) {
        int32_t source = 0;
        if (nextMoved < movedCount && triangles_[nextMoved] == entry.triangle) {
            source = static_cast<int32_t>(nextMoved++);
        } else {
            source = static_cast<int32_t>(movedCount + stillTriangles_.size());
            stillTriangles_.push_back(entry.triangle);
        }
        for (int32_t corner : entry.vertices)
            if ((bits[static_cast<size_t>(corner)] & kPolyLocalNormalsTouched) != 0)
                incidence_[static_cast<size_t>(slot_[static_cast<size_t>(corner)]++)] = source;
    }
    // The still triangles' normals are a read of their records each, which waits on memory: on
    // the worker threads.
    {
        const QorPolyTriangle* records = triangles.data();
        const int32_t* still = stillTriangles_.data();
        Direction* out = sources_.data() + movedCount;
        QorParallel::For(stillTriangles_.size(), kPolyLocalNormalsGrain, [&](size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k) {
                if (k + kPolyLocalNormalsAhead < end)
                    __builtin_prefetch(&records[static_cast<size_t>(still[k + kPolyLocalNormalsAhead])].normal);
                out[k] = ToDirection(records[static_cast<size_t>(still[k])].normal);
            }
        });
    }
    setSlots([](size_t) { return -1; });
    marks.Clean();
}

void QorPolyLocalNormals::Update(QorSurfacePolygonal& surface) const {
    auto& vertices = surface.GetVertices();
    auto& triangles = surface.GetTriangles();
    QorPolyVertex* records = vertices.data();
    QorVector* places = places_.data();
    // The moved rings' positions as the step left them; no other vertex moved.
    QorParallel::For(movedRings_.size(), kPolyLocalNormalsGrain, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            if (k + kPolyLocalNormalsAhead < end)
                __builtin_prefetch(&records[static_cast<size_t>(movedRings_[k + kPolyLocalNormalsAhead])].position);
            places[static_cast<size_t>(movedRingSlots_[k])] = records[static_cast<size_t>(movedRings_[k])].position;
        }
    });
    // The rings of moved vertices come together first, so the triangles see where they end up.
    QorParallel::For(rings_.size(), kPolyLocalNormalsGrain, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            if (ringMoved_[r] == 0)
                continue;
            const auto first = static_cast<size_t>(ringOffsets_[r]);
            const auto last = static_cast<size_t>(ringOffsets_[r + 1]);
            QorVector position(0.0, 0.0, 0.0, 0.0);
            for (size_t k = first; k < last; ++k)
                position.AddTo(memberSlots_[k] >= 0 ? places[static_cast<size_t>(memberSlots_[k])]
                                                    : records[static_cast<size_t>(members_[k])].position);
            const auto n = static_cast<int32_t>(last - first);
            QorVector average = QorVector::Divide(position, n);
            average.w = 1.0;
            for (size_t k = first; k < last; ++k) {
                records[static_cast<size_t>(members_[k])].position = average;
                if (memberSlots_[k] >= 0)
                    places[static_cast<size_t>(memberSlots_[k])] = average;
            }
        }
    });
    WriteTriangleNormals(places, triangles, sources_.data());
    const Direction* sources = sources_.data();
    QorParallel::For(vertices_.size(), kPolyLocalNormalsGrain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            if (i + kPolyLocalNormalsAhead < end)
                __builtin_prefetch(&records[static_cast<size_t>(vertices_[i + kPolyLocalNormalsAhead])].normal, 1);
            QorVector sum(0.0, 0.0, 0.0, 0.0);
            for (int32_t k = offsets_[i]; k < offsets_[i + 1]; ++k)
                sum.AddTo(FromDirection(sources[incidence_[static_cast<size_t>(k)]]));
            QorVector normal = sum.Normalized();
            normal.w = 0.0;
            normals_[i] = ToDirection(normal);
            uint8_t kind = kinds_[i] & static_cast<uint8_t>(~kKindChanged);
            // A ring member's record takes its ring's average below.
            if ((kind & kKindRing) == 0 && Rewrite(records[static_cast<size_t>(vertices_[i])].normal, normal))
                kind |= kKindChanged;
            kinds_[i] = kind;
        }
    });
    QorParallel::For(rings_.size(), kPolyLocalNormalsGrain, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            const auto first = static_cast<size_t>(ringOffsets_[r]);
            const auto last = static_cast<size_t>(ringOffsets_[r + 1]);
            QorVector normal(0.0, 0.0, 0.0, 0.0);
            for (size_t k = first; k < last; ++k)
                normal.AddTo(memberSlots_[k] >= 0 ? FromDirection(normals_[static_cast<size_t>(memberSlots_[k])])
                                                  : records[static_cast<size_t>(members_[k])].normal);
            normal = normal.Normalized();
            normal.w = 0.0;
            for (size_t k = first; k < last; ++k) {
                const bool changed = Rewrite(records[static_cast<size_t>(members_[k])].normal, normal);
                if (memberSlots_[k] < 0)
                    continue;
                const auto i = static_cast<size_t>(memberSlots_[k]);
                normals_[i] = ToDirection(normal);
                if (changed)
                    kinds_[i] |= kKindChanged;
            }
        }
    });
    CollectChanged();
    updated_ = true;
    copyUpdated_ = false;
}

void QorPolyLocalNormals::CollectChanged() const {
    QorParallel::CompactInOrder(
        vertices_.size(), kPolyLocalNormalsGrain, compactOffsets_,
        [this](size_t i) { return (kinds_[i] & (kKindChanged | kKindMovedRing)) != 0; },
        [this](size_t n) {
            changed_.resize(n);
            changedSlots_.resize(n);
        },
        [this](size_t i, size_t at) {
            changed_[at] = vertices_[i];
            changedSlots_[at] = static_cast<int32_t>(i);
        });
}

QorPolyLocalNormals::ChangedPlaces QorPolyLocalNormals::GetChangedPlaces(bool copy) const {
    if (!updated_ || (copy && !copyUpdated_))
        return {};
    return {changedSlots_.data(), copy ? worldPlaces_.data() : places_.data(),
            copy ? worldNormals_.data() : normals_.data(), changed_.size()};
}

void QorPolyLocalNormals::UpdateTransformedCopy(const QorSurfacePolygonal& surface, const QorMatrix& matrix,
                                                QorSurfacePolygonal& copy, bool keepNormals) const {
    if (copy.GetVertexCount() != surface.GetVertexCount() || copy.GetTriangleCount() != surface.GetTriangleCount())
        return;
    QorPolyVertex* to = copy.GetVertices().data();
    const QorPolyVertex* from = surface.GetVertices().data();
    // The copy's positions outside the moved rings are taken once per drag, copy and matrix.
    const bool fresh = worldCopy_ != &copy || worldPlaces_.size() != vertices_.size() ||
                       std::memcmp(&worldMatrix_, &matrix, sizeof(QorMatrix)) != 0;
    if (fresh) {
        worldPlaces_.resize(vertices_.size());
        worldCopy_ = &copy;
        worldMatrix_ = matrix;
    }
    QorVector* world = worldPlaces_.data();
    if (keepNormals)
        worldNormals_.resize(vertices_.size());
    Direction* worldNormals = keepNormals ? worldNormals_.data() : nullptr;
    // Only the moved rings' positions can have changed; every rewritten vertex has a new normal.
    // After an Update the places and normals come from its compact lists.
    QorParallel::For(vertices_.size(), kPolyLocalNormalsGrain, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            if (k + kPolyLocalNormalsAhead < end) {
                const auto ahead = static_cast<size_t>(vertices_[k + kPolyLocalNormalsAhead]);
                if (!updated_)
                    __builtin_prefetch(&from[ahead]);
                __builtin_prefetch(&to[ahead].position, 1);
                __builtin_prefetch(&to[ahead].normal, 1);
            }
            const auto v = static_cast<size_t>(vertices_[k]);
            if ((kinds_[k] & kKindMovedRing) != 0) {
                const QorVector& source = updated_ ? places_[k] : from[v].position;
                QorVector position = QorMatrix::Transform(matrix, source);
                position.w = source.w;
                to[v].position = position;
                world[k] = position;
            } else if (fresh) {
                world[k] = to[v].position;
            }
            const QorVector source = updated_ ? FromDirection(normals_[k]) : from[v].normal;
            QorVector normal = QorMatrix::Transform(matrix, QorVector(source.x, source.y, source.z, 0.0)).Normalized();
            normal.w = 0.0;
            to[v].normal = normal;
            if (worldNormals != nullptr)
                worldNormals[k] = ToDirection(normal);
        }
    });
    WriteTriangleNormals(world, copy.GetTriangles(), nullptr);
    copyUpdated_ = updated_ && keepNormals;
}

void QorPolyLocalNormals::WriteTriangleNormals(const QorVector* places, std::vector<QorPolyTriangle>& triangles,
                                               Direction* sources) const {
    QorPolyTriangle* records = triangles.data();
    const int32_t* corners = cornerSlots_.data();
    QorParallel::For(triangles_.size(), kPolyLocalNormalsGrain, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            if (k + kPolyLocalNormalsAhead < end)
                __builtin_prefetch(&records[static_cast<size_t>(triangles_[k + kPolyLocalNormalsAhead])].normal, 1);
            const int32_t* corner = corners + 3 * k;
            const QorVector normal = PolyLocalNormalsTriangleNormal(places[static_cast<size_t>(corner[0])],
                                                                    places[static_cast<size_t>(corner[1])],
                                                                    places[static_cast<size_t>(corner[2])]);
            records[static_cast<size_t>(triangles_[k])].normal = normal;
            if (sources != nullptr)
                sources[k] = ToDirection(normal);
        }
    });
}
