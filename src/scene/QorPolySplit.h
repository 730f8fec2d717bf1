#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class QorObject;
class QorSurfacePolygonal;

// Splitting a polygonal mesh in two: the selected faces (extract), or the side of a closed loop of
// selected face edges (loop cut), become a new surface of the same Object. Marking is kept apart
// from the split so that a caller can refuse, or record the surface, before anything changes.
namespace QorPolySplit {

// Per triangle and per face of the mesh: 1 when it goes to the new part.
struct Parts {
    std::vector<uint8_t> triangles;
    std::vector<uint8_t> faces;
};

// The selected faces and their triangles; false, with parts empty, without a selected face.
bool MarkSelectedFaces(const QorSurfacePolygonal& surface, Parts& parts);

enum class LoopResult : int32_t { kFound, kNoLoop, kTooShort, kNotDividing };
// The status texts of the refusals (empty for kFound).
const char* GetLoopMessage(LoopResult result);

// Finds the closed chain of selected face edges that starts at the first selected one (an edge
// continues at any member of its open end's ring of coincident vertices) and marks the side of
// the lowest-numbered vertex off the loop that a triangle uses: the vertices the triangle edges
// reach from it without crossing the loop's rings, the triangles touching them and the faces over
// those. A loop that leaves either side without a face is refused. chainLength (optional) takes
// the length of the closed chain found.
LoopResult MarkEdgeLoop(const QorSurfacePolygonal& surface, Parts& parts, int32_t* chainLength = nullptr);

// The marked part moves into a new surface sharing the mesh's surface-information list, base
// settings and groups; the rest stays. A face takes its triangles with it; each part keeps the
// vertices its triangles and faces use (a vertex both use is copied into both, rings are kept
// within each part) and the edges of both lists that they use, with their flags; selection
// survives. Both volumes are set from their boxes. The new part is not yet in any Object.
std::unique_ptr<QorSurfacePolygonal> SplitOffMarkedPart(QorSurfacePolygonal& surface, const Parts& parts);

// Files the part as a new surface of the Object: a copy of the edited surface's record named with
// the suffix appended joins the same list (taking the next id) and the Object takes the part.
QorSurfacePolygonal* AddAsNewSurface(QorObject& object, const QorSurfacePolygonal& edited,
                                     std::unique_ptr<QorSurfacePolygonal> part, const char* suffix);

} // namespace QorPolySplit
