#pragma once

#include <cstdint>

class QorPolyFaceNormals;
class QorSurfacePolygonal;
struct QorPolyElementSet;

// The polygonal editor's edits of the selected faces and edges (flag QorPolyFace::kFlagEditSelected)
// that keep the mesh in one piece: flip, flatten, group, delete and split. Each answers whether it
// changed anything, so the editor records only real changes; none recomputes normals unless said.
namespace QorPolyFaceEdits {

// Summed normals shorter than this give no plane to flatten onto.
constexpr double kMinFlattenNormal = 1e-12;

// What the operations below would act on, asked before an undo record is opened.
bool HasSelectedFace(const QorSurfacePolygonal& surface);
bool HasSelectedQuad(const QorSurfacePolygonal& surface);
bool HasSelectedFaceEdge(const QorSurfacePolygonal& surface);
// A selected face, and selected faces' normals that do not cancel.
bool CanFlatten(const QorSurfacePolygonal& surface);
bool WouldChangeGroup(const QorSurfacePolygonal& surface, int32_t group);

// Every triangle of every selected face gets its first and third corners swapped, the normal of
// the new order (normalise((C - B) x (B - A)), w 0) and its spare word 0. The faces flipped.
int32_t FlipSelectedFaces(QorSurfacePolygonal& surface);

// The corners of the selected faces, with their rings of coincident vertices, onto the plane
// through the mean of the corners whose normal is the summed triangle normals; each moved vertex
// takes that normal. False, with nothing changed, without a selected face or when the normals
// cancel.
bool FlattenSelectedFaces(QorSurfacePolygonal& surface);

// What Flip and Flatten, with the normal pass after them (UpdateSelectedFaceNormals), can change,
// added to the set before the edit for its element record: the selected faces and their triangles
// whole (Flip rewrites the triangles; the editor's refresh the display words of both), the places
// (position and normal) of their corners' rings, which Flatten moves and the pass averages, and
// the normals the pass rewrites around them.
void CollectFlipChanges(const QorSurfacePolygonal& surface, QorPolyElementSet& set);
void CollectFlattenChanges(const QorSurfacePolygonal& surface, QorPolyElementSet& set);
// The normals after Flip or Flatten, over the corners of the selected faces only: the values a
// whole pass gives there, while the rest of the mesh keeps the normals it had.
void UpdateSelectedFaceNormals(QorSurfacePolygonal& surface);
// Which of the two edits a set and its normal pass are for.
enum class FaceEdit { kFlip, kFlatten };
// What the edit, with the pass after it, can change, found by the normal pass itself, begun here
// over the selected faces' corners; UpdateSelectedFaceNormals(surface, pass) after the edit then
// needs no search of its own. Flip moves no corner (only rings are averaged), so the triangles
// beside the flipped ones keep their normals and only the corners' normals are rewritten; Flatten
// moves the corners' rings, and every triangle using one turns.
void CollectSelectedFaceChanges(const QorSurfacePolygonal& surface, QorPolyElementSet& set, QorPolyFaceNormals& pass,
                                FaceEdit edit);
void UpdateSelectedFaceNormals(QorSurfacePolygonal& surface, QorPolyFaceNormals& pass);
// The selected faces whose group SetSelectedFacesGroup would change, added to the set.
void CollectGroupChanges(const QorSurfacePolygonal& surface, int32_t group, QorPolyElementSet& set);

// Every selected face takes the group (clamped to 0 to 63); true when one changed.
bool SetSelectedFacesGroup(QorSurfacePolygonal& surface, int32_t group);
// The group of the first selected face; 0 when none is selected.
int32_t FirstSelectedFaceGroup(const QorSurfacePolygonal& surface);

// Both ends of every selected face edge go, with every triangle, face and edge that uses one.
// False, with nothing changed, without a selected face edge.
bool DeleteSelectedEdges(QorSurfacePolygonal& surface);

// kind 3: the selected triangles go; kind 4: both triangles of each selected face. A quad that
// keeps one of its triangles becomes a triangle face of it in the same group; faces left without
// a triangle go. Vertices and edges stay. False, with nothing changed, for another kind or when
// nothing of the kind is selected.
bool DeleteSelectedTrianglesOrFaces(QorSurfacePolygonal& surface, int32_t kind);

// Every selected quad becomes two triangle faces (one per triangle, in its corner order) appended
// unselected in group 0; the quads go and the faces are renumbered, and each quad's diagonal joins
// the face edges. The quads split.
int32_t SplitSelectedFaces(QorSurfacePolygonal& surface);

} // namespace QorPolyFaceEdits
