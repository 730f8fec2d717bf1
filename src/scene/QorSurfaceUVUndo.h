#pragma once

#include "core/QorString.h"

#include <cstdint>
#include <vector>

class QorHistoryRecord;
class QorSurface;

// The texture layout of one channel of a polygonal or NURBS surface together with its selection words:
// what the UV editor changes, captured as plain words so that a gesture can be compared and undone
// without a copy of the whole surface. Polygonal: per vertex u and v, then the flag words of the
// vertices, face edges, triangles and faces. NURBS: per patch the placement (origin, both directions)
// and the selection word.
struct QorSurfaceUVState {
    int32_t kind = -1;
    int32_t channel = 0;
    std::vector<int32_t> words;

    // Empty (kind -1) for another kind of surface or a channel outside 0 to 3.
    static QorSurfaceUVState Capture(const QorSurface& surface, int32_t channel);
    // False, changing nothing, when the surface no longer has the captured kind or element counts.
    bool Restore(QorSurface& surface) const;
    bool IsEmpty() const { return kind < 0; }
    bool operator==(const QorSurfaceUVState& other) const = default;
};

// The UV form of the surface editors' undo kinds 67 and 68: the surface in slot 0, the action as string
// 0, a tag and the captured state in the ints. Performing it restores the words exactly and changes no
// geometry, so an open editor refreshes with flags 4 and runs no normal pass.
namespace QorSurfaceUVUndo {

constexpr int32_t kRefreshFlags = 4;

// Pushes "Surface - <node>:<record> - <action>" holding the state before the gesture onto the
// surface's history manager; nothing without one, or for an empty state.
void Push(QorSurface& surface, const QorSurfaceUVState& before, const QorString& action);
bool IsRecord(const QorHistoryRecord& record);
// The counter-record of the present words, after which the saved words are back and both change
// flags are set. Null, changing nothing, when the surface does not match the saved words.
QorHistoryRecord* Perform(const QorHistoryRecord& record);

} // namespace QorSurfaceUVUndo
