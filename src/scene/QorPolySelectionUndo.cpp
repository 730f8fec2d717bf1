#include "scene/QorPolySelectionUndo.h"

#include "core/QorHistoryManager.h"
#include "core/QorHistoryRecord.h"
#include "core/QorString.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceUndoText.h"
#include "scene/QorWorldNode.h"

#include <cstddef>

namespace {

constexpr int kKinds = QorPolyIndexMap::kKindCount;
constexpr uint32_t kSelected = QorPolyFace::kFlagEditSelected;

template <typename Element> std::vector<uint64_t> Pack(const std::vector<Element>& elements) {
    std::vector<uint64_t> bits((elements.size() + 63) / 64, 0);
    for (size_t i = 0; i < elements.size(); ++i)
        if ((elements[i].flags & kSelected) != 0)
            bits[i / 64] |= uint64_t{1} << (i % 64);
    return bits;
}

template <typename Element> void Unpack(const std::vector<uint64_t>& bits, std::vector<Element>& elements) {
    for (size_t i = 0; i < elements.size(); ++i) {
        const bool selected = ((bits[i / 64] >> (i % 64)) & 1) != 0;
        elements[i].flags = selected ? elements[i].flags | kSelected : elements[i].flags & ~kSelected;
    }
}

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

std::vector<uint64_t> PackKind(const QorSurfacePolygonal& surface, int kind) {
    switch (kind) {
    case QorPolyIndexMap::kVertices:
        return Pack(surface.GetVertices());
    case QorPolyIndexMap::kTriangles:
        return Pack(surface.GetTriangles());
    case QorPolyIndexMap::kFaces:
        return Pack(surface.GetFaces());
    case QorPolyIndexMap::kTriangleEdges:
        return Pack(surface.GetTriangleEdges());
    default:
        return Pack(surface.GetFaceEdges());
    }
}

void UnpackKind(const std::vector<uint64_t>& bits, QorSurfacePolygonal& surface, int kind) {
    switch (kind) {
    case QorPolyIndexMap::kVertices:
        Unpack(bits, surface.GetVertices());
        break;
    case QorPolyIndexMap::kTriangles:
        Unpack(bits, surface.GetTriangles());
        break;
    case QorPolyIndexMap::kFaces:
        Unpack(bits, surface.GetFaces());
        break;
    case QorPolyIndexMap::kTriangleEdges:
        Unpack(bits, surface.GetTriangleEdges());
        break;
    default:
        Unpack(bits, surface.GetFaceEdges());
        break;
    }
}

bool Holds(const QorPolySelectionCopy& copy, int kind) {
    return (copy.kinds & QorPolySelectionUndo::KindBit(kind)) != 0;
}

} // namespace

int64_t QorPolySelectionCopy::GetHeldBytes() const {
    int64_t bytes = 0;
    for (const std::vector<uint64_t>& list : bits)
        bytes += static_cast<int64_t>(list.size() * sizeof(uint64_t));
    return bytes;
}

namespace QorPolySelectionUndo {

QorHistoryRecord* Make(QorSurfacePolygonal& surface, const QorString& action, uint32_t kinds) {
    auto* copy = new QorPolySelectionCopy(surface.GetSurfaceInfoList());
    copy->SetHidden(true);
    copy->kinds = kinds & (KindBit(kKinds) - 1);
    for (int kind = 0; kind < kKinds; ++kind) {
        copy->counts[kind] = CountOf(surface, kind);
        if (Holds(*copy, kind))
            copy->bits[kind] = PackKind(surface, kind);
    }
    QorSurfaceInfoList* list = surface.GetSurfaceInfoList();
    auto* record = new QorHistoryRecord(QorSurface::kUndoPolygonal, QorSurfaceUndoText(surface, action));
    record->SetTarget(list != nullptr ? list->GetOwner() : nullptr);
    record->SetSurface(0, &surface);
    record->SetSurface(1, copy);
    record->SetFirstString(action);
    return record;
}

bool Push(QorSurfacePolygonal& surface, const QorString& action, uint32_t kinds) {
    QorHistoryManager* manager = QorSurface::GetHistoryManager();
    if (!surface.IsUndoEnabled()) {
        // The surface's own path turns undo back on for the next record.
        surface.RecordUndo(action);
        return false;
    }
    if (manager == nullptr)
        return false;
    manager->PushUndo(Make(surface, action, kinds));
    return true;
}

const QorPolySelectionCopy* GetCopy(const QorHistoryRecord& record) {
    return dynamic_cast<const QorPolySelectionCopy*>(record.GetSurface(1));
}

QorHistoryRecord* Restore(const QorHistoryRecord& record, QorSurfacePolygonal& surface) {
    const QorPolySelectionCopy* copy = GetCopy(record);
    if (copy == nullptr)
        return nullptr;
    for (int kind = 0; kind < kKinds; ++kind) {
        if (!Holds(*copy, kind))
            continue;
        const int32_t count = CountOf(surface, kind);
        if (count != copy->counts[kind] || copy->bits[kind].size() != (static_cast<size_t>(count) + 63) / 64)
            return nullptr;
    }
    QorHistoryRecord* counter = Make(surface, record.GetString(0), copy->kinds);
    for (int kind = 0; kind < kKinds; ++kind)
        if (Holds(*copy, kind))
            UnpackKind(copy->bits[kind], surface, kind);
    return counter;
}

} // namespace QorPolySelectionUndo
