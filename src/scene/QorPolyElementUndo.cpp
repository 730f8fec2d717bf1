/*
 * Saves and puts back single elements of a polygonal surface for undo and redo. Make reads the
 * surface before an edit and fills a hidden copy with the old records, index lists and counts;
 * Push hands such a record to the history. Restore checks that the copy still fits, calls Make for
 * the opposite record while the surface is untouched, then resizes the lists to the saved counts
 * and writes the old records over them. The steps share one rule: index lists are strictly
 * ascending, and entry k of a list belongs to entry k of its record array.
 */
#include "scene/QorPolyElementUndo.h"

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorString.h"
#include "platform/QorLargePages.h"
#include "platform/QorParallelFor.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceUndoText.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace {

constexpr int kPolyElementUndoKinds = QorPolyIndexMap::kKindCount;
// Below this many entries a gather is not worth handing to the pool.
constexpr size_t kGatherGrain = 8192;

// Face edges are the default case, so a kind outside the enumeration would be counted as face
// edges too.
int32_t CountOf(const QorSurfacePolygonal& surface, int kind) {
    switch (kind) {
    case QorPolyIndexMap::kVertices:
        return surface.GetVertexCount();
    case QorPolyIndexMap::kTriangles:
        return surface.GetTriangleCount();
    case QorPolyIndexMap::kFaces:
        return surface.GetFaceCount();
    case QorPolyIndexMap::kTriangleEdges:
        return surface.GetTriangleEdgeCount();
    default:
        return surface.GetFaceEdgeCount();
    }
}

// Ascending, each once, inside [0, count). Many indices against the count (the rings of a large
// selection) go through a bit per element and one scan of it, linear and in order; few are sorted.
std::vector<int32_t> Sorted(const std::vector<int32_t>& indices, int32_t count) {
    std::vector<int32_t> sorted;
    if (count <= 0 || indices.empty())
        return sorted;
    // The lists of a normal pass come ascending already: one copy.
    bool ascending = indices.front() >= 0 && indices.back() < count;
    // Testing the first and last index proves the range only if the whole list rises, which this
    // loop settles. The comparison is strict, so a list with a repeat such as 3, 3 fails and goes
    // through the slower paths, which drop it.
    for (size_t k = 1; k < indices.size() && ascending; ++k)
        ascending = indices[k - 1] < indices[k];
    if (ascending)
        return indices;
    // The bit scan visits count / 64 words however few indices there are, so it is used from one
    // index per 16 elements upwards: for 1600 elements, from 100 indices, with 25 words to scan.
    if (indices.size() * 16 >= static_cast<size_t>(count)) {
        std::vector<uint64_t> bits((static_cast<size_t>(count) + 63) / 64, 0);
        size_t marked = 0;
        for (int32_t i : indices)
            if (i >= 0 && i < count) {
                uint64_t& word = bits[static_cast<size_t>(i) >> 6];
                const uint64_t bit = uint64_t{1} << (static_cast<unsigned>(i) & 63u);
                // Counts an element the first time its bit is set, which makes the reserve below
                // exact even when indices repeat.
                marked += (word & bit) == 0 ? 1 : 0;
                word |= bit;
            }
        sorted.reserve(marked);
        // Clearing the lowest set bit on each turn yields the indices in ascending order without a
        // sort: bit 5 of word 2 becomes 133.
        for (size_t w = 0; w < bits.size(); ++w)
            for (uint64_t word = bits[w]; word != 0; word &= word - 1)
                sorted.push_back(static_cast<int32_t>(w * 64 + static_cast<size_t>(std::countr_zero(word))));
        return sorted;
    }
    sorted.reserve(indices.size());
    for (int32_t i : indices)
        if (i >= 0 && i < count)
            sorted.push_back(i);
    // A list that failed the first test just for a repeat or an index out of range may be in order
    // by now and is spared the sort.
    if (!std::is_sorted(sorted.begin(), sorted.end()))
        std::sort(sorted.begin(), sorted.end());
    // unique drops neighbours only, so it depends on the order made above.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

// The partial indices (ascending, each once) that a fuller list (ascending) does not cover already,
// in place.
std::vector<int32_t> Without(std::vector<int32_t> sorted, const std::vector<int32_t>& fuller) {
    // A merge of two ascending lists: covered moves forward alone, so the cost is linear. Taking
    // {5, 7} from {2, 5, 9} leaves {2, 9}. Writing into the list being read is fine because kept
    // never passes the read position.
    size_t kept = 0;
    auto covered = fuller.begin();
    for (int32_t i : sorted) {
        while (covered != fuller.end() && *covered < i)
            ++covered;
        if (covered == fuller.end() || *covered != i)
            sorted[kept++] = i;
    }
    sorted.resize(kept);
    return sorted;
}

// Room for count elements, advised for large pages before anything is written: a record of tens of
// megabytes otherwise pays one page fault per 4 KiB, which costs more than filling it.
template <typename Element> void ReserveFresh(std::vector<Element>& to, size_t count) {
    // Emptied first, so that a reserve that has to grow has no old elements to move.
    to.clear();
    to.reserve(count);
    QorLargePages::Prefer(to.data(), to.capacity() * sizeof(Element));
}

// to[k] = take(indices[k]) for every k, on the engine's pool: each entry is written by itself, and
// the reads, spread over the mesh, overlap.
template <typename Value, typename Take>
void GatherBy(const std::vector<int32_t>& indices, std::vector<Value>& to, const Take& take) {
    // The resize that follows stays within the reserved capacity, so the block that was advised is
    // the block that gets filled.
    ReserveFresh(to, indices.size());
    to.resize(indices.size());
    Value* out = to.data();
    const int32_t* in = indices.data();
    // Every k has a slot of its own, so the workers need no lock as long as take does nothing but
    // read.
    QorParallel::For(indices.size(), kGatherGrain, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k)
            out[k] = take(static_cast<size_t>(in[k]));
    });
}

template <typename Element>
void Gather(const std::vector<Element>& from, const std::vector<int32_t>& indices, std::vector<Element>& to) {
    const Element* records = from.data();
    GatherBy(indices, to, [records](size_t i) { return records[i]; });
}

template <typename Element>
void Scatter(const std::vector<Element>& from, const std::vector<int32_t>& indices, std::vector<Element>& to) {
    // No range check here: the target must already have its final size and the indices must have
    // passed PolyElementUndoFits.
    for (size_t k = 0; k < indices.size(); ++k)
        to[static_cast<size_t>(indices[k])] = from[k];
}

// The saved elements fit the present surface when every listed index lies below its saved count,
// both lists are ascending, and every element past the present count is listed (so none is made
// up when the list grows back); place-only and normal-only elements must exist now.
bool PolyElementUndoFits(const QorPolyElementCopy& copy, const QorSurfacePolygonal& surface) {
    // Indexed by kind, so the order of these sizes has to follow QorPolyIndexMap's kinds.
    const size_t stored[kPolyElementUndoKinds] = {copy.GetVertices().size(), copy.GetTriangles().size(),
                                                  copy.GetFaces().size(), copy.GetTriangleEdges().size(),
                                                  copy.GetFaceEdges().size()};
    for (int kind = 0; kind < kPolyElementUndoKinds; ++kind) {
        const std::vector<int32_t>& indices = copy.indices[kind];
        const int32_t saved = copy.counts[kind];
        const int32_t present = CountOf(surface, kind);
        if (saved < 0 || stored[kind] != indices.size())
            return false;
        // The strict rise rules out repeats and is also what the binary search below needs.
        for (size_t k = 0; k < indices.size(); ++k)
            if (indices[k] < 0 || indices[k] >= saved || (k > 0 && indices[k] <= indices[k - 1]))
                return false;
        const auto past =
            static_cast<int32_t>(indices.end() - std::lower_bound(indices.begin(), indices.end(), present));
        // Counting is enough because the indices are distinct and below saved. With 10 saved and 8
        // present, elements 8 and 9 must both be listed, and two entries from 8 upwards can be
        // nothing else. When the surface has not shrunk, the required number is 0.
        if (past != std::max(0, saved - present))
            return false;
    }
    const auto inside = [](const std::vector<int32_t>& indices, const auto& values, int32_t limit) {
        if (indices.size() != values.size())
            return false;
        for (size_t k = 0; k < indices.size(); ++k)
            if (indices[k] < 0 || indices[k] >= limit || (k > 0 && indices[k] <= indices[k - 1]))
                return false;
        return true;
    };
    // A partial entry holds just some fields of a vertex. It therefore needs one that exists now,
    // to supply the other fields, and that survives the resize to the saved count; the smaller
    // count covers both.
    const int32_t vertexLimit = std::min(copy.counts[QorPolyIndexMap::kVertices], surface.GetVertexCount());
    return inside(copy.vertexPlaceIndices, copy.vertexPlaces, vertexLimit) &&
           inside(copy.vertexNormalIndices, copy.vertexNormals, vertexLimit) &&
           inside(copy.triangleNormalIndices, copy.triangleNormals,
                  std::min(copy.counts[QorPolyIndexMap::kTriangles], surface.GetTriangleCount()));
}

// The group records go with the elements when the set asks for them: 64 records, no counts.
void SaveGroups(const QorSurfacePolygonal& surface, QorPolyElementCopy& copy) {
    for (int g = 0; g < QorSurfacePolygonal::kGroupCount; ++g)
        *copy.GetGroup(g) = *surface.GetGroup(g);
    copy.holdsGroups = true;
}

void RestoreGroups(const QorPolyElementCopy& copy, QorSurfacePolygonal& surface) {
    // Without this test a copy that never took the groups would overwrite the surface's own with
    // unfilled ones.
    if (!copy.holdsGroups)
        return;
    for (int g = 0; g < QorSurfacePolygonal::kGroupCount; ++g)
        *surface.GetGroup(g) = *copy.GetGroup(g);
}

} // namespace

int64_t QorPolyElementCopy::GetHeldBytes() const {
    // Adds up the elements in use, not the reserved capacity, and leaves out the object's own
    // fixed fields. It has to be extended along with any new saved list.
    int64_t bytes =
        static_cast<int64_t>(GetVertices().size() * sizeof(QorPolyVertex) +
                             GetTriangles().size() * sizeof(QorPolyTriangle) + GetFaces().size() * sizeof(QorPolyFace) +
                             (GetTriangleEdges().size() + GetFaceEdges().size()) * sizeof(QorPolyEdge));
    for (const std::vector<int32_t>& list : indices)
        bytes += static_cast<int64_t>(list.size() * sizeof(int32_t));
    bytes += static_cast<int64_t>(
        (vertexPlaceIndices.size() + vertexNormalIndices.size() + triangleNormalIndices.size()) * sizeof(int32_t));
    bytes += static_cast<int64_t>(vertexPlaces.size() * sizeof(QorPolyVertexPlace));
    bytes += static_cast<int64_t>((vertexNormals.size() + triangleNormals.size()) * sizeof(QorVector));
    if (holdsGroups)
        bytes += static_cast<int64_t>(QorSurfacePolygonal::kGroupCount * sizeof(QorPolyGroup));
    return bytes;
}

namespace QorPolyElementUndo {

QorHistoryRecord* Make(QorSurfacePolygonal& surface, const QorString& action, const QorPolyElementSet& elements) {
    auto* copy = new QorPolyElementCopy(surface.GetSurfaceInfoList());
    copy->SetHidden(true);
    // The count is stored before the list is sorted, since it is the bound by which Sorted drops
    // indices.
    for (int kind = 0; kind < kPolyElementUndoKinds; ++kind) {
        copy->counts[kind] = CountOf(surface, kind);
        copy->indices[kind] = Sorted(elements.lists[kind], copy->counts[kind]);
    }
    copy->spareWords[0] = surface.GetSpareWord(0);
    copy->spareWords[1] = surface.GetSpareWord(1);
    if (elements.groups)
        SaveGroups(surface, *copy);
    Gather(surface.GetVertices(), copy->indices[QorPolyIndexMap::kVertices], copy->GetVertices());
    Gather(surface.GetTriangles(), copy->indices[QorPolyIndexMap::kTriangles], copy->GetTriangles());
    Gather(surface.GetFaces(), copy->indices[QorPolyIndexMap::kFaces], copy->GetFaces());
    Gather(surface.GetTriangleEdges(), copy->indices[QorPolyIndexMap::kTriangleEdges], copy->GetTriangleEdges());
    Gather(surface.GetFaceEdges(), copy->indices[QorPolyIndexMap::kFaceEdges], copy->GetFaceEdges());

    const std::vector<int32_t>& wholeVertices = copy->indices[QorPolyIndexMap::kVertices];
    const int32_t vertexCount = copy->counts[QorPolyIndexMap::kVertices];
    // A vertex named in several lists is kept once, in its fullest form: whole before place, place
    // before normal. Vertex 7 in all three lists is stored whole and dropped from the other two.
    // The place holds the normal as well, so nothing is lost, and Restore never writes one vertex
    // from two sources.
    copy->vertexPlaceIndices = Without(Sorted(elements.vertexPlaces, vertexCount), wholeVertices);
    copy->vertexNormalIndices =
        Without(Without(Sorted(elements.vertexNormals, vertexCount), wholeVertices), copy->vertexPlaceIndices);
    copy->triangleNormalIndices = Without(Sorted(elements.triangleNormals, copy->counts[QorPolyIndexMap::kTriangles]),
                                          copy->indices[QorPolyIndexMap::kTriangles]);
    // A large drag's start or a flatten of many faces gathers hundreds of thousands.
    const QorPolyVertex* vertices = surface.GetVertices().data();
    GatherBy(copy->vertexPlaceIndices, copy->vertexPlaces, [vertices](size_t v) {
        return QorPolyVertexPlace{vertices[v].position, vertices[v].normal};
    });
    GatherBy(copy->vertexNormalIndices, copy->vertexNormals, [vertices](size_t v) { return vertices[v].normal; });
    const QorPolyTriangle* triangles = surface.GetTriangles().data();
    GatherBy(copy->triangleNormalIndices, copy->triangleNormals, [triangles](size_t t) { return triangles[t].normal; });

    QorSurfaceInfoList* list = surface.GetSurfaceInfoList();
    auto* record = new QorHistoryRecord(QorSurface::kUndoPolygonal, QorSurfaceUndoText(surface, action));
    // A surface that belongs to no list gets a record without a target.
    record->SetTarget(list != nullptr ? list->GetOwner() : nullptr);
    record->SetSurface(0, &surface);
    record->SetSurface(1, copy);
    record->SetFirstString(action);
    return record;
}

bool Push(QorSurfacePolygonal& surface, const QorString& action, const QorPolyElementSet& elements) {
    QorHistoryManager* manager = QorSurface::GetHistoryManager();
    // Tested ahead of the manager, so RecordUndo is called for a disabled record even when there
    // is no manager.
    if (!surface.IsUndoEnabled()) {
        // The surface's own path turns undo back on for the next record.
        surface.RecordUndo(action);
        return false;
    }
    if (manager == nullptr)
        return false;
    manager->PushUndo(Make(surface, action, elements));
    return true;
}

const QorPolyElementCopy* GetCopy(const QorHistoryRecord& record) {
    // The type of the surface in slot 1 is what tells an element record from one with a whole
    // copy; a null pointer there also yields null.
    return dynamic_cast<const QorPolyElementCopy*>(record.GetSurface(1));
}

QorHistoryRecord* Restore(const QorHistoryRecord& record, QorSurfacePolygonal& surface) {
    const QorPolyElementCopy* copy = GetCopy(record);
    if (copy == nullptr || !PolyElementUndoFits(*copy, surface))
        return nullptr;

    // The counter-record holds the present records of what the restore overwrites, and of what it
    // cuts off past the saved counts.
    QorPolyElementSet present;
    // With 10 saved, indices {3, 8, 9} and 8 present, the list becomes {3}: 8 and 9 do not exist
    // yet, and the counter-record drops them again by its count of 8. With 8 saved, indices {3}
    // and 10 present, it becomes {3, 8, 9}, so that the two elements about to be cut off can come
    // back.
    for (int kind = 0; kind < kPolyElementUndoKinds; ++kind) {
        const int32_t now = CountOf(surface, kind);
        std::vector<int32_t>& list = present.lists[kind];
        const std::vector<int32_t>& saved = copy->indices[kind];
        list.assign(saved.begin(), std::lower_bound(saved.begin(), saved.end(), now));
        for (int32_t i = copy->counts[kind]; i < now; ++i)
            list.push_back(i);
    }
    present.vertexPlaces = copy->vertexPlaceIndices;
    present.vertexNormals = copy->vertexNormalIndices;
    present.triangleNormals = copy->triangleNormalIndices;
    present.groups = copy->holdsGroups;
    // Has to come before the first resize; afterwards the records to be kept for the way back
    // would be gone.
    QorHistoryRecord* counter = Make(surface, record.GetString(0), present);

    // Shrinking drops what the edit appended. Growing creates blank elements, and the fit test has
    // made sure that each of them is listed and so overwritten by the Scatter calls, which
    // therefore have to follow.
    surface.GetVertices().resize(static_cast<size_t>(copy->counts[QorPolyIndexMap::kVertices]));
    surface.GetTriangles().resize(static_cast<size_t>(copy->counts[QorPolyIndexMap::kTriangles]));
    surface.GetFaces().resize(static_cast<size_t>(copy->counts[QorPolyIndexMap::kFaces]));
    surface.GetTriangleEdges().resize(static_cast<size_t>(copy->counts[QorPolyIndexMap::kTriangleEdges]));
    surface.GetFaceEdges().resize(static_cast<size_t>(copy->counts[QorPolyIndexMap::kFaceEdges]));
    Scatter(copy->GetVertices(), copy->indices[QorPolyIndexMap::kVertices], surface.GetVertices());
    Scatter(copy->GetTriangles(), copy->indices[QorPolyIndexMap::kTriangles], surface.GetTriangles());
    Scatter(copy->GetFaces(), copy->indices[QorPolyIndexMap::kFaces], surface.GetFaces());
    Scatter(copy->GetTriangleEdges(), copy->indices[QorPolyIndexMap::kTriangleEdges], surface.GetTriangleEdges());
    Scatter(copy->GetFaceEdges(), copy->indices[QorPolyIndexMap::kFaceEdges], surface.GetFaceEdges());
    auto& vertices = surface.GetVertices();
    // Position and normal alone are written back; the vertex's other fields keep their present
    // values, so an edit that changes those must list the vertex whole.
    for (size_t k = 0; k < copy->vertexPlaceIndices.size(); ++k) {
        QorPolyVertex& vertex = vertices[static_cast<size_t>(copy->vertexPlaceIndices[k])];
        vertex.position = copy->vertexPlaces[k].position;
        vertex.normal = copy->vertexPlaces[k].normal;
    }
    for (size_t k = 0; k < copy->vertexNormalIndices.size(); ++k)
        vertices[static_cast<size_t>(copy->vertexNormalIndices[k])].normal = copy->vertexNormals[k];
    auto& triangles = surface.GetTriangles();
    for (size_t k = 0; k < copy->triangleNormalIndices.size(); ++k)
        triangles[static_cast<size_t>(copy->triangleNormalIndices[k])].normal = copy->triangleNormals[k];
    surface.SetSpareWord(0, copy->spareWords[0]);
    surface.SetSpareWord(1, copy->spareWords[1]);
    RestoreGroups(*copy, surface);
    // It has the same form, so passing it to Restore takes this restore back.
    return counter;
}

} // namespace QorPolyElementUndo
