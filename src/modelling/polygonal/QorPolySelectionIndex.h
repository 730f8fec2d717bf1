#pragma once

#include <bit>
#include <cstdint>
#include <vector>

class QorSurfacePolygonal;

// Which elements of each selection kind are selected, kept as bits beside the surface's flags, so
// that counts, the pivot and normal of a selection and a Set click's clearing visit the selected
// elements alone instead of every element of a large mesh. Rebuilt from the flags by every whole
// refresh; between those the editor's own picks keep it, as they know what they changed. It
// answers only for the surface and element counts it was built from.
class QorPolySelectionIndex {
public:
    // From the flags of the surface's vertices, face edges, triangles and faces (the kinds 1 to 4).
    void Rebuild(const QorSurfacePolygonal& surface);
    void Invalidate() { surface_ = nullptr; }
    // Built from this surface, whose lists still have the counts it was built with.
    bool IsValidFor(const QorSurfacePolygonal& surface) const;

    // Reads the kind's flags again (on every core) and keeps what it finds; true when the index
    // held it already, false when something changed the selection behind its back.
    bool Verify(const QorSurfacePolygonal& surface, int32_t kind);

    void Set(int32_t kind, int32_t index, bool selected);
    int32_t Count(int32_t kind) const;
    // -1 when none is selected.
    int32_t First(int32_t kind) const;
    int32_t Last(int32_t kind) const;

    // Calls visit(index) for each selected element of the kind, ascending.
    template <typename Visit> void ForEach(int32_t kind, Visit&& visit) const {
        const Bits* bits = Find(kind);
        if (bits == nullptr)
            return;
        for (size_t w = 0; w < bits->words.size(); ++w) {
            uint64_t word = bits->words[w];
            while (word != 0) {
                const int bit = std::countr_zero(word);
                visit(static_cast<int32_t>(w * 64 + static_cast<size_t>(bit)));
                word &= word - 1;
            }
        }
    }

private:
    struct Bits {
        std::vector<uint64_t> words;
        int32_t size = 0;
        int32_t count = 0;
    };
    const Bits* Find(int32_t kind) const;
    Bits* Find(int32_t kind);

    const QorSurfacePolygonal* surface_ = nullptr;
    std::vector<uint64_t> scratch_;
    // Kinds 1 to 4: vertices, face edges, triangles, faces.
    Bits kinds_[4];
};
