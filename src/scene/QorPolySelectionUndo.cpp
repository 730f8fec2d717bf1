#include "scene/QorPolySelectionUndo.h"

#include "core/QorHistoryRecord.h"
#include "core/QorString.h"
#include "platform/QorParallelFor.h"
#include "scene/QorPolyRecords.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorSurfaceWordsRecord.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// Marks the ints of a selection record apart from the other forms of the kind.
constexpr int32_t kPolySelectionUndoTag = 0x53454C31;
constexpr int32_t kPolySelectionChangesTag = 0x53454C32;
// The selection bit of an element's bits in the changed-elements form, beside the display bits.
constexpr uint32_t kChangedSelectedBit = 0x4;
constexpr uint32_t kSelectedBit = QorPolyFace::kFlagEditSelected;
constexpr int kPolySelectionUndoKinds = QorPolyIndexMap::kKindCount;
// The element word's drawn and drawn-selected bits (QorEditorDisplay).
constexpr uint32_t kDisplayBits = 0x3;
// Selection words per block of a capture shared among the worker threads.
constexpr size_t kCaptureWordGrain = 1024;

// Calls visit(kind, list) for each of the five lists.
template <typename Surface, typename Visit> void EachList(Surface& surface, Visit&& visit) {
    visit(QorPolyIndexMap::kVertices, surface.GetVertices());
    visit(QorPolyIndexMap::kTriangles, surface.GetTriangles());
    visit(QorPolyIndexMap::kFaces, surface.GetFaces());
    visit(QorPolyIndexMap::kTriangleEdges, surface.GetTriangleEdges());
    visit(QorPolyIndexMap::kFaceEdges, surface.GetFaceEdges());
}

size_t SelectionWords(size_t count) {
    return (count + 31) / 32;
}

size_t DisplayWords(size_t count) {
    return (count + 15) / 16;
}

// The words: tag, the list mask, the surface's display word (its spare word 0), then per listed kind its count, its
// selection bits (32 to a word) and the two display bits of each element's word (16 to a word), which follow the
// selection in the views.
std::vector<int32_t> PolySelectionUndoCapture(const QorSurfacePolygonal& surface, uint32_t lists) {
    std::vector<int32_t> words{kPolySelectionUndoTag, static_cast<int32_t>(lists), surface.GetSpareWord(0)};
    EachList(surface, [&](int kind, const auto& list) {
        if ((lists & QorPolySelectionUndo::ListBit(kind)) == 0)
            return;
        words.push_back(static_cast<int32_t>(list.size()));
        const size_t at = words.size();
        words.resize(at + SelectionWords(list.size()) + DisplayWords(list.size()), 0);
        uint32_t* selection = reinterpret_cast<uint32_t*>(words.data() + at);
        uint32_t* display = selection + SelectionWords(list.size());
        // Blocks of whole selection words, so that no two blocks write the same word.
        QorParallel::For(SelectionWords(list.size()), kCaptureWordGrain, [&](size_t first, size_t last) {
            const size_t end = std::min(list.size(), 32 * last);
            for (size_t i = 32 * first; i < end; ++i) {
                if ((list[i].flags & kSelectedBit) != 0)
                    selection[i / 32] |= 1u << (i % 32);
                display[i / 16] |= (static_cast<uint32_t>(list[i].spare) & kDisplayBits) << (2 * (i % 16));
            }
        });
    });
    return words;
}

// Checks the words against the surface, and puts the bits back when write is set.
bool PolySelectionUndoApply(const std::vector<int32_t>& words, QorSurfacePolygonal& surface, bool write) {
    if (words.size() < 3 || words[0] != kPolySelectionUndoTag)
        return false;
    const auto lists = static_cast<uint32_t>(words[1]);
    size_t at = 3;
    bool fits = true;
    EachList(surface, [&](int kind, auto& list) {
        if (!fits || (lists & QorPolySelectionUndo::ListBit(kind)) == 0)
            return;
        const size_t blocks = SelectionWords(list.size()) + DisplayWords(list.size());
        if (at >= words.size() || words[at] != static_cast<int32_t>(list.size()) || words.size() - at - 1 < blocks) {
            fits = false;
            return;
        }
        ++at;
        if (write) {
            const auto* selection = reinterpret_cast<const uint32_t*>(words.data() + at);
            const uint32_t* display = selection + SelectionWords(list.size());
            for (size_t i = 0; i < list.size(); ++i) {
                const bool selected = (selection[i / 32] >> (i % 32) & 1u) != 0;
                list[i].flags = selected ? (list[i].flags | kSelectedBit) : (list[i].flags & ~kSelectedBit);
                const uint32_t shown = display[i / 16] >> (2 * (i % 16)) & kDisplayBits;
                list[i].spare = static_cast<int32_t>((static_cast<uint32_t>(list[i].spare) & ~kDisplayBits) | shown);
            }
        }
        at += blocks;
    });
    if (!fits || at != words.size())
        return false;
    if (write)
        surface.SetSpareWord(0, words[2]);
    return true;
}

// The changed-elements form's words: tag, the surface's display word, then per list its count, the
// number of its entries and the entries as (index, bits: kChangedSelectedBit and the display bits);
// bits(kind, element, position in its list of entries).
template <typename Bits>
std::vector<int32_t> PolySelectionChangesWords(const QorSurfacePolygonal& surface,
                                               const std::array<std::vector<int32_t>, 5>& entries, Bits&& bits) {
    std::vector<int32_t> words{kPolySelectionChangesTag, surface.GetSpareWord(0)};
    EachList(surface, [&](int kind, const auto& list) {
        const std::vector<int32_t>& indices = entries[static_cast<size_t>(kind)];
        words.push_back(static_cast<int32_t>(list.size()));
        words.push_back(0);
        const size_t countAt = words.size() - 1;
        for (size_t n = 0; n < indices.size(); ++n) {
            const int32_t i = indices[n];
            if (i < 0 || static_cast<size_t>(i) >= list.size())
                continue;
            words.push_back(i);
            words.push_back(static_cast<int32_t>(bits(kind, list[static_cast<size_t>(i)], n)));
            ++words[countAt];
        }
    });
    return words;
}

// The ints of the whole form over all five lists.
size_t WholeWords(const QorSurfacePolygonal& surface) {
    size_t words = 3;
    EachList(surface,
             [&](int, const auto& list) { words += 1 + SelectionWords(list.size()) + DisplayWords(list.size()); });
    return words;
}

template <typename Element> uint32_t PresentBits(const Element& element) {
    return ((element.flags & kSelectedBit) != 0 ? kChangedSelectedBit : 0u) |
           (static_cast<uint32_t>(element.spare) & kDisplayBits);
}

// Checks the words against the surface, and puts the bits back when write is set.
bool PolySelectionChangesApply(const std::vector<int32_t>& words, QorSurfacePolygonal& surface, bool write,
                               std::array<std::vector<int32_t>, 5>* indices) {
    if (words.size() < 2 || words[0] != kPolySelectionChangesTag)
        return false;
    size_t at = 2;
    bool fits = true;
    EachList(surface, [&](int kind, auto& list) {
        if (!fits || words.size() - at < 2 || words[at] != static_cast<int32_t>(list.size()) || words[at + 1] < 0 ||
            (words.size() - at - 2) / 2 < static_cast<size_t>(words[at + 1])) {
            fits = false;
            return;
        }
        const size_t count = static_cast<size_t>(words[at + 1]);
        at += 2;
        for (size_t n = 0; n < count; ++n, at += 2) {
            const int32_t i = words[at];
            if (i < 0 || static_cast<size_t>(i) >= list.size()) {
                fits = false;
                return;
            }
            if (indices != nullptr)
                (*indices)[static_cast<size_t>(kind)].push_back(i);
            if (!write)
                continue;
            auto& element = list[static_cast<size_t>(i)];
            const auto bits = static_cast<uint32_t>(words[at + 1]);
            element.flags =
                (bits & kChangedSelectedBit) != 0 ? (element.flags | kSelectedBit) : (element.flags & ~kSelectedBit);
            element.spare =
                static_cast<int32_t>((static_cast<uint32_t>(element.spare) & ~kDisplayBits) | (bits & kDisplayBits));
        }
    });
    if (!fits || at != words.size())
        return false;
    if (write)
        surface.SetSpareWord(0, words[1]);
    return true;
}

} // namespace

namespace QorPolySelectionUndo {

bool PushChanges(QorSurfacePolygonal& surface, const QorString& action) {
    return QorSurfaceWordsRecord::Push(surface, QorSurface::kUndoPolygonal, action, [&] {
        return PolySelectionChangesWords(surface, {},
                                         [](int, const auto& element, size_t) { return PresentBits(element); });
    });
}

bool SetChanges(QorHistoryRecord& record, const QorSurfacePolygonal& surface,
                const std::array<std::vector<int32_t>, 5>& flipped,
                const std::array<std::vector<int32_t>, 5>& redrawn) {
    if (record.GetIntCount() < 1 || record.GetInt(0) != kPolySelectionChangesTag ||
        record.GetKind() != QorSurface::kUndoPolygonal || record.GetSurface(0) != &surface)
        return false;
    // The flipped elements had the other selection; display bits are untouched until the refresh.
    std::array<std::vector<int32_t>, 5> entries;
    std::array<size_t, 5> flippedCount{};
    for (size_t k = 0; k < entries.size(); ++k) {
        entries[k] = flipped[k];
        flippedCount[k] = flipped[k].size();
        entries[k].insert(entries[k].end(), redrawn[k].begin(), redrawn[k].end());
    }
    size_t entryCount = 0;
    for (const auto& list : entries)
        entryCount += list.size();
    std::vector<int32_t> words;
    if (2 * entryCount > WholeWords(surface)) {
        // A change over most of the mesh keeps the bits of every element instead, which is smaller:
        // the present bits with the flipped selections turned back.
        words = PolySelectionUndoCapture(surface, QorPolySelectionUndo::kAllLists);
        size_t at = 3;
        EachList(surface, [&](int kind, const auto& list) {
            ++at;
            auto* selection = reinterpret_cast<uint32_t*>(words.data() + at);
            for (int32_t i : flipped[static_cast<size_t>(kind)])
                if (i >= 0 && static_cast<size_t>(i) < list.size())
                    selection[static_cast<size_t>(i) / 32] ^= 1u << (static_cast<size_t>(i) % 32);
            at += SelectionWords(list.size()) + DisplayWords(list.size());
        });
    } else {
        words = PolySelectionChangesWords(surface, entries, [&](int kind, const auto& element, size_t position) {
            const bool wasFlipped = position < flippedCount[static_cast<size_t>(kind)];
            return PresentBits(element) ^ (wasFlipped ? kChangedSelectedBit : 0u);
        });
    }
    record.SetInt(static_cast<int>(words.size()) - 1, 0);
    for (size_t i = 0; i < words.size(); ++i)
        record.SetInt(static_cast<int>(i), words[i]);
    return true;
}

QorHistoryRecord* Make(QorSurfacePolygonal& surface, const QorString& action, uint32_t lists) {
    return QorSurfaceWordsRecord::Make(
        surface, QorSurface::kUndoPolygonal, action,
        PolySelectionUndoCapture(surface, lists & ((1u << kPolySelectionUndoKinds) - 1)));
}

bool Push(QorSurfacePolygonal& surface, const QorString& action, uint32_t lists) {
    return QorSurfaceWordsRecord::Push(surface, QorSurface::kUndoPolygonal, action, [&] {
        return PolySelectionUndoCapture(surface, lists & ((1u << kPolySelectionUndoKinds) - 1));
    });
}

bool IsRecord(const QorHistoryRecord& record) {
    return record.GetIntCount() >= 2 &&
           (record.GetInt(0) == kPolySelectionUndoTag || record.GetInt(0) == kPolySelectionChangesTag);
}

QorHistoryRecord* Perform(const QorHistoryRecord& record) {
    auto* surface = dynamic_cast<QorSurfacePolygonal*>(record.GetSurface(0));
    if (surface == nullptr || !IsRecord(record) || record.GetKind() != QorSurface::kUndoPolygonal)
        return nullptr;
    const std::vector<int32_t> words = QorSurfaceWordsRecord::Words(record);
    if (words[0] == kPolySelectionChangesTag) {
        std::array<std::vector<int32_t>, 5> indices;
        if (!PolySelectionChangesApply(words, *surface, false, &indices))
            return nullptr;
        QorHistoryRecord* counter = QorSurfaceWordsRecord::Make(
            *surface, QorSurface::kUndoPolygonal, record.GetString(0),
            PolySelectionChangesWords(*surface, indices,
                                      [](int, const auto& element, size_t) { return PresentBits(element); }));
        PolySelectionChangesApply(words, *surface, true, nullptr);
        return counter;
    }
    // Checked whole first, so that a mismatch part way leaves nothing half restored.
    if (!PolySelectionUndoApply(words, *surface, false))
        return nullptr;
    QorHistoryRecord* counter = Make(*surface, record.GetString(0), static_cast<uint32_t>(words[1]));
    PolySelectionUndoApply(words, *surface, true);
    return counter;
}

} // namespace QorPolySelectionUndo
