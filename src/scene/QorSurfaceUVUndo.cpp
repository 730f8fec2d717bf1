/*
 * Saves and restores one texture channel's mapping, together with the selection flags, as a flat
 * list of ints that fits in a history record. Capture writes the list, Push wraps a state taken
 * before an edit in an undo record, and Perform puts a record's state back and returns a new
 * record holding what it replaced. The list carries no field names, so the writing order in
 * Capture and the reading order in the two restore functions must change together. Element counts
 * in the list let a restore refuse a surface whose structure has changed since.
 */
#include "scene/QorSurfaceUVUndo.h"

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorldNode.h"

#include <bit>
#include <memory>

namespace {

// Marks the ints of a UV record apart from the whole-surface form, which keeps none.
constexpr int32_t kSurfaceUVUndoTag = 0x55564C31;
// Two origin doubles take 4 words, two vectors of four doubles take 16, and the selection flags
// take 1.
constexpr int kPatchWords = 21;

// Keeps the exact bit pattern, low half first. 1.0 becomes the words 0 and 0x3FF00000.
void PutDouble(std::vector<int32_t>& words, double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    words.push_back(static_cast<int32_t>(bits & 0xFFFFFFFFu));
    words.push_back(static_cast<int32_t>(bits >> 32));
}

double GetDouble(const int32_t* words) {
    // Each half passes through uint32_t first; widening a negative int directly would fill the
    // upper 32 bits with ones.
    const uint64_t bits = static_cast<uint64_t>(static_cast<uint32_t>(words[0])) |
                          static_cast<uint64_t>(static_cast<uint32_t>(words[1])) << 32;
    return std::bit_cast<double>(bits);
}

void PutVector(std::vector<int32_t>& words, const QorVector& v) {
    PutDouble(words, v.x);
    PutDouble(words, v.y);
    PutDouble(words, v.z);
    PutDouble(words, v.w);
}

QorVector GetVector(const int32_t* words) {
    return {GetDouble(words), GetDouble(words + 2), GetDouble(words + 4), GetDouble(words + 6)};
}

// The leading count is what GetFlags later compares with the surface's present number of elements.
template <typename Element> void PutFlags(std::vector<int32_t>& words, const std::vector<Element>& elements) {
    words.push_back(static_cast<int32_t>(elements.size()));
    for (const Element& element : elements)
        words.push_back(static_cast<int32_t>(element.flags));
}

template <typename Element>
bool GetFlags(const std::vector<int32_t>& words, size_t& at, std::vector<Element>& elements, bool write) {
    // The position is checked before the subtraction, which would otherwise wrap around, and the
    // remaining words must cover all elements.
    if (at >= words.size() || words[at] != static_cast<int32_t>(elements.size()) ||
        words.size() - at - 1 < elements.size())
        return false;
    ++at;
    for (Element& element : elements) {
        if (write)
            element.flags = static_cast<uint32_t>(words[at]);
        // Advances in the checking pass too, so both passes walk the list the same way.
        ++at;
    }
    return true;
}

bool RestorePolygonal(const QorSurfaceUVState& state, QorSurfacePolygonal& surface, bool write) {
    auto& vertices = surface.GetVertices();
    const std::vector<int32_t>& words = state.words;
    // The length test comes before the loop because the loop reads two words per vertex without
    // further checks.
    if (words.empty() || words[0] != static_cast<int32_t>(vertices.size()) || words.size() < 1 + 2 * vertices.size())
        return false;
    size_t at = 1;
    for (QorPolyVertex& vertex : vertices) {
        if (write) {
            vertex.uvw[state.channel].u = std::bit_cast<float>(words[at]);
            vertex.uvw[state.channel].v = std::bit_cast<float>(words[at + 1]);
        }
        at += 2;
    }
    // Same order as in Capture. Each call moves the position past its own block, and the last test
    // refuses a list with words left over.
    return GetFlags(words, at, vertices, write) && GetFlags(words, at, surface.GetFaceEdges(), write) &&
           GetFlags(words, at, surface.GetTriangles(), write) && GetFlags(words, at, surface.GetFaces(), write) &&
           at == words.size();
}

bool RestoreNURBS(const QorSurfaceUVState& state, QorSurfaceNURBS& surface, bool write) {
    const int32_t count = surface.GetPatchCount();
    // Patches have a fixed stride, so the length alone proves the reads below stay in range: two
    // patches need exactly 1 + 2 · 21 = 43 words.
    if (state.words.size() != 1 + static_cast<size_t>(count) * kPatchWords || state.words[0] != count)
        return false;
    if (!write)
        return true;
    const int32_t* at = state.words.data() + 1;
    for (int32_t i = 0; i < count; ++i, at += kPatchWords) {
        QorNURBSPatch* patch = surface.GetPatch(i);
        QorNURBSPlacement* placement = patch != nullptr ? patch->GetPlacement(state.channel) : nullptr;
        // A patch without a placement for this channel keeps its selection flags as well, and the
        // loop header still steps over its words.
        if (placement == nullptr)
            continue;
        // Word offsets within a patch: origin at 0 and 2, the two directions at 4 and 12, flags at
        // 20.
        placement->originU = GetDouble(at);
        placement->originV = GetDouble(at + 2);
        placement->directionS = GetVector(at + 4);
        placement->directionT = GetVector(at + 12);
        patch->SetSelectionFlags(at[20]);
    }
    return true;
}

bool SurfaceUVUndoApply(const QorSurfaceUVState& state, QorSurface& surface, bool write) {
    // The kind is compared first, so words laid out for a polygonal surface are not read as NURBS
    // patches or the other way round.
    if (state.IsEmpty() || surface.GetKind() != state.kind)
        return false;
    if (auto* polygonal = dynamic_cast<QorSurfacePolygonal*>(&surface))
        return RestorePolygonal(state, *polygonal, write);
    if (auto* nurbs = dynamic_cast<QorSurfaceNURBS*>(&surface))
        return RestoreNURBS(state, *nurbs, write);
    return false;
}

QorString Describe(const QorSurface& surface, const QorString& action) {
    QorSurfaceInfoList* list = surface.GetSurfaceInfoList();
    QorWorldNode* node = list != nullptr ? list->GetOwner() : nullptr;
    const QorSurfaceInfo* info = surface.GetSurfaceInfo();
    // Reads "Surface - node:surface - action"; a missing node or record leaves its name blank.
    return QorString("Surface - ") + (node != nullptr ? node->GetName() : QorString()) + ":" +
           (info != nullptr ? info->GetName() : QorString()) + " - " + action;
}

QorHistoryRecord* MakeRecord(QorSurface& surface, const QorSurfaceUVState& state, const QorString& action) {
    // Whatever is not polygonal is recorded as NURBS, so the state must be one that Capture
    // filled.
    const int32_t kind = state.kind == QorSurface::kPolygonal ? QorSurface::kUndoPolygonal : QorSurface::kUndoNURBS;
    // Held until it is whole: a record that runs out of memory while it is filled goes.
    auto record = std::make_unique<QorHistoryRecord>(kind, Describe(surface, action));
    QorSurfaceInfoList* list = surface.GetSurfaceInfoList();
    record->SetTarget(list != nullptr ? list->GetOwner() : nullptr);
    record->SetSurface(0, &surface);
    record->SetFirstString(action);
    // The highest index is written first, as a placeholder that the loop below overwrites. Three
    // words occupy indices 2 to 4, after the tag and the channel.
    record->SetInt(static_cast<int>(state.words.size()) + 1, 0);
    record->SetInt(0, kSurfaceUVUndoTag);
    record->SetInt(1, state.channel);
    for (size_t i = 0; i < state.words.size(); ++i)
        record->SetInt(static_cast<int>(i) + 2, state.words[i]);
    return record.release();
}

} // namespace

QorSurfaceUVState QorSurfaceUVState::Capture(const QorSurface& surface, int32_t channel) {
    QorSurfaceUVState state;
    // A channel outside 0 to 3 would index past the channels, so it yields an empty state, which
    // Push and Restore both refuse.
    if (channel < 0 || channel > 3)
        return state;
    if (const auto* polygonal = dynamic_cast<const QorSurfacePolygonal*>(&surface)) {
        const auto& vertices = polygonal->GetVertices();
        state.words.reserve(2 + 3 * vertices.size() + 4 + polygonal->GetFaceEdges().size() +
                            polygonal->GetTriangles().size() + polygonal->GetFaces().size());
        // Vertex count, u and v per vertex, then four counted flag blocks. With 4 vertices, 4 face
        // edges, 2 triangles and 1 face that makes 9 + 5 + 5 + 3 + 2 = 24 words.
        state.words.push_back(static_cast<int32_t>(vertices.size()));
        for (const QorPolyVertex& vertex : vertices) {
            // The floats are stored as bit patterns, so a restore brings back the same value
            // without rounding.
            state.words.push_back(std::bit_cast<int32_t>(vertex.uvw[channel].u));
            state.words.push_back(std::bit_cast<int32_t>(vertex.uvw[channel].v));
        }
        PutFlags(state.words, vertices);
        PutFlags(state.words, polygonal->GetFaceEdges());
        PutFlags(state.words, polygonal->GetTriangles());
        PutFlags(state.words, polygonal->GetFaces());
        state.kind = QorSurface::kPolygonal;
    } else if (const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(&surface)) {
        const int32_t count = nurbs->GetPatchCount();
        state.words.push_back(count);
        for (int32_t i = 0; i < count; ++i) {
            const QorNURBSPatch* patch = nurbs->GetPatch(i);
            const QorNURBSPlacement* placement = patch != nullptr ? patch->GetPlacement(channel) : nullptr;
            // A missing patch or placement is written with default values, which keeps every patch
            // at the 21 words that RestoreNURBS counts on.
            const QorNURBSPlacement none;
            const QorNURBSPlacement& p = placement != nullptr ? *placement : none;
            PutDouble(state.words, p.originU);
            PutDouble(state.words, p.originV);
            PutVector(state.words, p.directionS);
            PutVector(state.words, p.directionT);
            state.words.push_back(patch != nullptr ? patch->GetSelectionFlags() : 0);
        }
        state.kind = QorSurface::kNURBS;
    } else {
        return state;
    }
    state.channel = channel;
    return state;
}

bool QorSurfaceUVState::Restore(QorSurface& surface) const {
    // Checked whole first, so that a mismatch part way leaves nothing half restored.
    return SurfaceUVUndoApply(*this, surface, false) && SurfaceUVUndoApply(*this, surface, true);
}

namespace QorSurfaceUVUndo {

void Push(QorSurface& surface, const QorSurfaceUVState& before, const QorString& action) {
    // The state has to be captured before the edit, since this call merely stores it. Nothing is
    // recorded without a history manager, for an empty state, or when the surface is of another
    // kind than the state.
    QorHistoryManager* manager = QorSurface::GetHistoryManager();
    if (manager == nullptr || before.IsEmpty() || before.kind != surface.GetKind())
        return;
    manager->PushUndo(MakeRecord(surface, before, action));
}

bool IsRecord(const QorHistoryRecord& record) {
    // Both the tag and the channel must be there; the count is tested first so that a record
    // without ints is not read.
    return record.GetIntCount() >= 2 && record.GetInt(0) == kSurfaceUVUndoTag;
}

// Returns the reverse record, which the caller then owns, or null when the record does not apply
// and the surface was left as it was.
QorHistoryRecord* Perform(const QorHistoryRecord& record) {
    QorSurface* surface = record.GetSurface(0);
    if (surface == nullptr || !IsRecord(record))
        return nullptr;
    // A record of neither kind gets -1, which matches neither of the two kinds that Capture sets.
    const int32_t expected = record.GetKind() == QorSurface::kUndoPolygonal ? QorSurface::kPolygonal
                             : record.GetKind() == QorSurface::kUndoNURBS   ? QorSurface::kNURBS
                                                                            : -1;
    QorSurfaceUVState saved;
    saved.kind = expected;
    saved.channel = record.GetInt(1);
    // IsRecord has already established at least two ints, so the difference cannot be negative.
    saved.words.reserve(static_cast<size_t>(record.GetIntCount() - 2));
    for (int32_t i = 2; i < record.GetIntCount(); ++i)
        saved.words.push_back(record.GetInt(i));
    // Must be taken before Restore overwrites the same values. If u was 0.2 and the edit made it
    // 0.7, undoing saves 0.7 here and writes 0.2, and performing the returned record swaps them
    // again.
    const QorSurfaceUVState present = QorSurfaceUVState::Capture(*surface, saved.channel);
    if (present.kind != expected || !saved.Restore(*surface))
        return nullptr;
    // Set only after a successful restore, so a refused record does not mark the surface as
    // changed.
    surface->SetGeometryChanged(true);
    surface->SetSecondChanged(true);
    // The action text is passed on, so the reverse record describes the same operation.
    return MakeRecord(*surface, present, record.GetString(0));
}

} // namespace QorSurfaceUVUndo
