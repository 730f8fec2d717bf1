/*
 * Draws the object and curves nodes of a view's overlay, with group boxes and selection boxes.
 * Drawing takes one of two routes, chosen by IsCommandPath: one appends transforms, materials,
 * surfaces and line lists, the other transforms the points here and draws world lines and points
 * directly. On the command route a list is placed by the transform appended before it, so code
 * that changes frame must append its own. DrawObjectNode reads the surfaces, picks a highlight for
 * each and passes it to the drawing for its kind, while the surface or curves open in an editor go
 * to the editor bridge.
 */
#include "raster/QorNodeDisplay.h"

#include "core/QorBoundingBox.h"
#include "core/QorConfigColorScheme.h"
#include "raster/QorCurveDisplayMesh.h"
#include "raster/QorOverlayPass.h"
#include "raster/QorViewMath.h"
#include "raster/QorViewPrimitives.h"
#include "scene/QorBoundingVolume.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"
#include "scene/QorEditorBridge.h"
#include "scene/QorNodePropertiesCurves.h"
#include "scene/QorModifierStack.h"
#include "scene/QorNodePropertiesObject.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceGeneric.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "shading/QorMaterial.h"
#include "core/QorResourceManager.h"
#include "scene/QorViewState.h"
#include "scene/QorWorldNode.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace QorNodeDisplay {

namespace {

constexpr double kBoxLineWidth = 1.4;
// Selection boxes stand a little off the element they surround.
constexpr double kSelectionScale = 1.05;

// From here on the doubles are line widths for DrawLineWorld, without effect on the command path,
// whose line lists take no width. The ints are colour scheme elements, looked up through
// SchemeColor.
constexpr double kEdgeWidth = 1.4;
constexpr int kNormalVectors = 6;
constexpr int kSelectedItem = 9;
constexpr int kSelectedObjectEdges = 10;
constexpr double kWireWidth = 1.0;
constexpr double kIsoparmWidth = 2.0;
constexpr double kAnalyticWidth = 1.5;
constexpr double kCurveWidth = 1.4;
constexpr int kSelectedObjectEdgesSurface = 11;

// Falls back to opaque white without a scheme, so callers need no test of their own.
QorColor SchemeColor(const QorOverlayScene& scene, int element) {
    return scene.scheme != nullptr ? scene.scheme->GetColor(element) : QorColor(1, 1, 1, 1);
}

// The edited surface or curves are the editor's to draw, through its bridge.
void DrawInView(const QorOverlayScene& scene) {
    if (scene.bridge != nullptr)
        scene.bridge->DrawInView(scene.editorView);
}

// Points 2k and 2k + 1 form one line; a point left over at the end is ignored.
void DrawPairs(QorViewPrimitives& out, const std::vector<QorVector>& pairs, double width, const QorColor& color) {
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        out.DrawLineWorld(pairs[i], pairs[i + 1], width, false, color);
}

} // namespace

// Scales the half extents about the centre, so the box grows evenly on both sides: 0 to 10 at a
// scale of 1.05 has centre 5 and half extent 5.25, and runs from -0.25 to 10.25. The corners go
// through the matrix after that. The result is 24 points, two for each of the 12 edges, in the
// form DrawPairs and AppendLineList take.
std::vector<QorVector> BoxEdges(const QorVector& minimum, const QorVector& maximum, double scale,
                                const QorMatrix& matrix) {
    const double c[3] = {(minimum.x + maximum.x) / 2, (minimum.y + maximum.y) / 2, (minimum.z + maximum.z) / 2};
    const double h[3] = {(maximum.x - minimum.x) / 2 * scale, (maximum.y - minimum.y) / 2 * scale,
                         (maximum.z - minimum.z) / 2 * scale};
    std::array<QorVector, 8> corners;
    // The bits of the corner number choose the sides: bit 0 for x, bit 1 for y, bit 2 for z.
    // Corner 5 lies at +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        corners[size_t(i)] =
            QorMatrix::Transform(matrix, QorVector(c[0] + (i & 1 ? h[0] : -h[0]), c[1] + (i & 2 ? h[1] : -h[1]),
                                                   c[2] + (i & 4 ? h[2] : -h[2]), 1.0));
    // Each edge joins two corners whose numbers differ in a single bit: the first four run along
    // x, the next four along y, the last four along z. The table depends on the corner numbering
    // above.
    static constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                          {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    std::vector<QorVector> pairs;
    pairs.reserve(24);
    for (const auto& e : kEdges) {
        pairs.push_back(corners[size_t(e[0])]);
        pairs.push_back(corners[size_t(e[1])]);
    }
    return pairs;
}

void DrawGroupBox(QorViewPrimitives& out, const QorWorldNode& node, const QorColor& color) {
    // The box is taken in the node's own frame through the inverse world matrix, and its corners
    // are brought back with the world matrix below. It therefore turns with the node instead of
    // staying aligned to the world axes.
    const QorBoundingBox box = node.GetTreeBoundingBox(node.GetInverseWorldMatrix());
    if (!box.IsValid())
        return;
    const std::vector<QorVector> pairs =
        BoxEdges(box.GetMinimum(), box.GetMaximum(), kSelectionScale, node.GetWorldMatrix());
    if (out.IsCommandPath()) {
        // The corners are in the world already: never inherit the previous node's transform.
        out.AppendTransform(MatrixIdentity());
        out.AppendLineList(pairs, color, false, true);
        return;
    }
    DrawPairs(out, pairs, kBoxLineWidth, color);
}

namespace {

// The selection box, 5 % larger than the box it surrounds, in the transform the caller set.
void DrawBoundingBox(QorViewPrimitives& out, const QorBoundingBox& box, const QorMatrix& m, const QorColor& color) {
    if (!box.IsValid())
        return;
    if (out.IsCommandPath()) {
        // The identity is deliberate: the caller has already appended the transform for this list,
        // and passing m as well would apply it twice. The direct route below has no such
        // transform, so it hands m to BoxEdges.
        out.AppendLineList(BoxEdges(box.GetMinimum(), box.GetMaximum(), kSelectionScale, MatrixIdentity()), color,
                           false, false);
        return;
    }
    DrawPairs(out, BoxEdges(box.GetMinimum(), box.GetMaximum(), kSelectionScale, m), kBoxLineWidth, color);
}

// A surface or object (element: its generic surface) shown as its box, not enlarged; selected ones get
// their selection box too.
void DrawSurfaceBox(QorViewPrimitives& out, const QorOverlayScene& scene, const QorSurface* element,
                    const QorSurfaceInfo* info, const QorBoundingBox& box, const QorMatrix& m, const QorColor& color,
                    int32_t s) {
    if (s == QorOverlayPass::kSelected || s == kSurfacePageSelected)
        DrawBoundingBox(out, box, m, SchemeColor(scene, kSelectedItem));
    // Here the box comes from the element through AppendSurface, and the box argument serves the
    // selection box alone. Without an element nothing more is appended. The direct route is the
    // other way round: it uses the box and leaves element and info untouched.
    if (out.IsCommandPath()) {
        if (element != nullptr) {
            out.AppendColorMaterial(color);
            out.AppendSurface(*element, info, s, true);
        }
        return;
    }
    if (box.IsValid())
        DrawPairs(out, BoxEdges(box.GetMinimum(), box.GetMaximum(), 1.0, m), kBoxLineWidth, color);
}

// A polygonal or NURBS surface shaded, in the node's material, its edges coloured by the highlight;
// info is the surface's record, found once by the caller.
void AppendShadedSurface(QorViewPrimitives& out, const QorWorldNode& node, const QorSurface& surface,
                         const QorSurfaceInfo* info, int32_t s) {
    // The material goes in ahead of the surface that is to wear it; a surface without a record
    // passes -1 as its material id.
    out.AppendNodeMaterial(node, info != nullptr ? info->GetMaterialId() : -1);
    out.AppendSurface(surface, info, s, false);
}

// A surface without a bounding volume yields a default-made box, so callers have to test IsValid
// before they use its corners.
QorBoundingBox SurfaceBox(const QorSurface& surface) {
    const QorBoundingVolume* volume = surface.GetBoundingVolume();
    return volume != nullptr ? QorBoundingBox(volume->GetMinimum(), volume->GetMaximum()) : QorBoundingBox();
}

void DrawPolygonalSurface(QorViewPrimitives& out, const QorOverlayScene& scene, const QorWorldNode& node,
                          const QorSurfacePolygonal& surface, const QorSurfaceInfo* info, const QorMatrix& m,
                          const QorColor& nodeColor, bool normals, int32_t s) {
    // The whole surface goes out as one shaded item, and the highlight s travels with it. The edge
    // and normal loops below belong to the direct route.
    if (out.IsCommandPath()) {
        AppendShadedSurface(out, node, surface, info, s);
        return;
    }
    const bool highlighted =
        s == QorOverlayPass::kSelected || s == QorOverlayPass::kParentHighlighted || s == kSurfacePageSelected;
    const QorColor color = highlighted ? SchemeColor(scene, kSelectedItem) : nodeColor;
    const auto& vertices = surface.GetVertices();
    // Face edges are preferred because they outline the polygons without the inner edges of their
    // triangulation. Triangle edges stand in when the surface has no face edges.
    const auto& edges = surface.GetFaceEdgeCount() > 0 ? surface.GetFaceEdges() : surface.GetTriangleEdges();
    // Reports failure for an index outside the vertex list, and the loop below then drops that
    // edge whole and carries on with the rest.
    const auto position = [&](int32_t index, QorVector& p) {
        if (index < 0 || static_cast<size_t>(index) >= vertices.size())
            return false;
        p = QorMatrix::Transform(m, vertices[static_cast<size_t>(index)].position);
        return true;
    };
    for (const QorPolyEdge& edge : edges) {
        QorVector a, b;
        if (position(edge.vertices[0], a) && position(edge.vertices[1], b))
            out.DrawLineWorld(a, b, kEdgeWidth, false, color);
    }
    if (!normals || scene.state == nullptr)
        return;
    // A constant length on the screen: it grows with the zoom.
    const double length = 16.0 * scene.state->zoom.x;
    const QorColor normalColor = SchemeColor(scene, kNormalVectors);
    for (const QorPolyTriangle& triangle : surface.GetTriangles()) {
        // Gathers the triangle's centre by adding a third of each corner: (0, 0, 0), (3, 0, 0) and
        // (0, 3, 0) give (1, 1, 0). w stays 1 throughout, so the matrix moves the result as a
        // point. One index out of range drops this triangle only.
        QorVector c(0, 0, 0, 1);
        bool valid = true;
        for (int32_t index : triangle.vertices) {
            if (index < 0 || static_cast<size_t>(index) >= vertices.size()) {
                valid = false;
                break;
            }
            const QorVector& p = vertices[static_cast<size_t>(index)].position;
            c = QorVector(c.x + p.x / 3, c.y + p.y / 3, c.z + p.z / 3, 1);
        }
        if (!valid)
            continue;
        const QorVector& n = triangle.normal;
        // The tip is built in the surface's frame and then goes through m like the centre, so the
        // line follows the node. With zoom.x at 0.5 the length is 8, and a normal of (0, 0, 1) at
        // (1, 1, 0) ends at (1, 1, 8).
        const QorVector tip(c.x + n.x * length, c.y + n.y * length, c.z + n.z * length, 1);
        const QorVector mtip = QorMatrix::Transform(m, tip);
        out.DrawLineWorld(QorMatrix::Transform(m, c), mtip, 1, false, normalColor);
        out.DrawPointWorld(mtip, 3, normalColor);
    }
}

// The display colour of the surface's material, or the node's colour when it has none, the material
// is gone or the node asks for its own colour.
QorColor WireColor(const QorOverlayScene& scene, const QorSurfaceInfo* info, const QorColor& nodeColor,
                   bool useNodeColor) {
    if (useNodeColor || info == nullptr || info->GetMaterialId() < 0 || scene.resources == nullptr)
        return nodeColor;
    const QorResource* found = scene.resources->Find(info->GetMaterialId(), false);
    // The id may be unknown or belong to a resource of another kind; the cast below is valid only
    // after this test.
    if (found == nullptr || found->GetKind() != QorResource::kMaterial)
        return nodeColor;
    return static_cast<const QorMaterial*>(found)->GetData()->displayColor;
}

// Every step-th column's lines down the rows, then every step-th row's lines along the columns, of a
// patch's sample grid.
void DrawSampleGrid(QorViewPrimitives& out, const QorNURBSPatch& patch, int32_t step, const QorMatrix& m, double width,
                    const QorColor& color) {
    // The caller must have checked that the patch holds rows × columns samples, since the points
    // are dereferenced without a test, and step must be at least 1 or the outer loops would not
    // end. A 5 × 5 grid with step 2 draws columns 0, 2 and 4 and the same rows, each as 4
    // segments, 24 in all. Lines kept by the step still pass through every sample, so curves stay
    // smooth.
    const int32_t rows = patch.GetRows();
    const int32_t columns = patch.GetColumns();
    const auto at = [&](int32_t i, int32_t j) { return QorMatrix::Transform(m, *patch.GetSamplePoint(i, j)); };
    for (int32_t j = 0; j < columns; j += step)
        for (int32_t i = 0; i + 1 < rows; ++i)
            out.DrawLineWorld(at(i, j), at(i + 1, j), width, false, color);
    for (int32_t i = 0; i < rows; i += step)
        for (int32_t j = 0; j + 1 < columns; ++j)
            out.DrawLineWorld(at(i, j), at(i, j + 1), width, false, color);
}

// NURBS surfaces carry no selection colour of their own in the wireframe: their box shows the selection.
void DrawNURBSSurface(QorViewPrimitives& out, const QorOverlayScene& scene, const QorWorldNode& node,
                      const QorSurfaceNURBS& surface, const QorSurfaceInfo* info, const QorMatrix& m,
                      const QorColor& nodeColor, const QorNodePropertiesObject* properties, int32_t s) {
    if (out.IsCommandPath()) {
        AppendShadedSurface(out, node, surface, info, s);
        return;
    }
    // Without object properties the isoparms show and the wireframe does not. The two are
    // independent, so a surface can show both, or nothing at all.
    const bool wireframe = properties != nullptr && properties->displayWireframe != 0;
    const bool isoparms = properties == nullptr || properties->displayIsoparms != 0;
    const QorColor wire = WireColor(scene, info, nodeColor, properties != nullptr && properties->displayNodeColor != 0);
    const QorColor isoparm = SchemeColor(scene, kSelectedObjectEdges);
    for (int p = 0; p < surface.GetPatchCount(); ++p) {
        const QorNURBSPatch* patch = surface.GetPatch(p);
        // A patch with no grid, or with fewer samples than its rows and columns call for, is
        // passed over, because DrawSampleGrid reads every grid point unchecked.
        if (patch == nullptr || patch->GetRows() <= 0 || patch->GetColumns() <= 0 ||
            patch->GetSamplePoints().size() < size_t(patch->GetRows()) * size_t(patch->GetColumns()))
            continue;
        if (wireframe)
            DrawSampleGrid(out, *patch, 1, m, kWireWidth, wire);
        // The isoparms are the sample rows and columns that fall on knots: one every level samples.
        if (isoparms)
            DrawSampleGrid(out, *patch, std::max<int32_t>(patch->GetLevel(), 1), m, kIsoparmWidth, isoparm);
    }
}

// The analytic kinds (and any kind without a mesh of its own) show their proxy of points and segments.
void DrawAnalyticSurface(QorViewPrimitives& out, const QorOverlayScene& scene, const QorSurface& surface,
                         const QorMatrix& m, const QorColor& nodeColor, int32_t s) {
    // The node's colour holds unless s asks for another: a selected node or highlighted parent
    // takes one scheme element, a surface picked on the surfaces page a different one.
    QorColor color = nodeColor;
    if (s == QorOverlayPass::kSelected || s == QorOverlayPass::kParentHighlighted)
        color = SchemeColor(scene, kSelectedObjectEdges);
    else if (s == kSurfacePageSelected)
        color = SchemeColor(scene, kSelectedObjectEdgesSurface);
    // The segments are resolved to point pairs first, in the surface's own frame, so both routes
    // share the range check. Segments with an index outside the points are dropped, and if none
    // remain nothing is sent, not even an empty list.
    const auto& points = surface.GetProxyPoints();
    std::vector<QorVector> pairs;
    pairs.reserve(surface.GetProxySegments().size() * 2);
    for (const QorPolyEdge& segment : surface.GetProxySegments()) {
        const int32_t a = segment.vertices[0];
        const int32_t b = segment.vertices[1];
        if (a < 0 || b < 0 || size_t(a) >= points.size() || size_t(b) >= points.size())
            continue;
        pairs.push_back(points[size_t(a)]);
        pairs.push_back(points[size_t(b)]);
    }
    if (pairs.empty())
        return;
    if (out.IsCommandPath()) {
        // In the transform the caller set.
        out.AppendLineList(pairs, color, false, false);
        return;
    }
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        out.DrawLineWorld(QorMatrix::Transform(m, pairs[i]), QorMatrix::Transform(m, pairs[i + 1]), kAnalyticWidth,
                          false, color);
}

// A node's surfaces and their records, read before the first is drawn: the surfaces' lock and the
// records' lock are taken once for the node instead of once per surface, as a repaint of many small
// objects spent much of its walk on them. An object of more surfaces than are held is not read here.
class NodeSurfaces {
public:
    // Holds nothing, so IsHeld is false and the caller falls back to reading surfaces one by one.
    NodeSurfaces() = default;
    explicit NodeSurfaces(const QorObject& object) {
        // Counts on past the array's end without storing, so the count tells whether everything
        // fitted. With 40 surfaces the first 32 are stored, count_ is 40 and held_ stays false.
        // GetCount can then exceed the arrays, so IsHeld has to be checked before the getters are
        // used with it.
        object.ForEachSurface([this](QorSurface* surface) {
            if (count_ < kHeld)
                surfaces_[static_cast<size_t>(count_)] = surface;
            ++count_;
        });
        held_ = count_ <= kHeld;
        if (!held_)
            return;
        // The first list found among the surfaces stands for the node. If no surface has one, list
        // stays null, the second pass below matches nothing and the records remain null.
        const QorSurfaceInfoList* list = nullptr;
        for (int i = 0; i < count_ && list == nullptr; ++i)
            if (surfaces_[static_cast<size_t>(i)] != nullptr)
                list = surfaces_[static_cast<size_t>(i)]->GetSurfaceInfoList();
        if (list != nullptr) {
            // The lock lasts to the end of this block and is released before the pass over other
            // lists. The mutex is recursive, so a lookup on this thread may take it again while it
            // is held.
            const std::unique_lock<std::recursive_mutex> lookups = list->HoldLookups();
            ReadRecords([list](const QorSurface& surface) { return surface.GetSurfaceInfoList() == list; });
        }
        // Those of another list (none, as objects are made) with that list's lock alone, never two at once.
        ReadRecords([list](const QorSurface& surface) { return surface.GetSurfaceInfoList() != list; });
    }
    bool IsHeld() const { return held_; }
    int GetCount() const { return count_; }
    const QorSurface* GetSurface(int i) const { return surfaces_[static_cast<size_t>(i)]; }
    const QorSurfaceInfo* GetRecord(int i) const { return records_[static_cast<size_t>(i)]; }

private:
    // Fills the slots whose surface passes the test and leaves the others as they are. The two
    // tests used above exclude each other, so no surface is looked up twice. Record i always
    // belongs to surface i, and null surfaces keep a null record.
    template <typename Which> void ReadRecords(Which which) {
        for (int i = 0; i < count_; ++i) {
            const QorSurface* surface = surfaces_[static_cast<size_t>(i)];
            if (surface != nullptr && which(*surface))
                records_[static_cast<size_t>(i)] = surface->GetSurfaceInfo();
        }
    }

    static constexpr int kHeld = 32;
    std::array<const QorSurface*, kHeld> surfaces_{};
    std::array<const QorSurfaceInfo*, kHeld> records_{};
    int count_ = 0;
    bool held_ = false;
};

bool EditsOtherNode(const QorOverlayIsolation& isolation, int32_t nodeId) {
    return isolation.editedNodeId != nodeId;
}

} // namespace

// A node whose stack is not in its own frame gets the identity, so its points are drawn as they
// stand, without the node's transform.
QorMatrix ObjectMatrix(const QorWorldNode& node) {
    return node.GetStack().IsOwnFrame() ? node.GetWorldMatrix() : MatrixIdentity();
}

// Settles things from the node down to the surface: first the editor's isolation, then the node's
// display type, then each surface's own state. Every early return leaves the node, or the rest of
// it, undrawn.
void DrawObjectNode(QorViewPrimitives& out, const QorOverlayScene& scene, const QorWorldNode& node,
                    const QorResource& resource, int32_t highlight) {
    const QorOverlayIsolation& iso = scene.isolation;
    const int32_t id = node.GetId();
    const bool surfaceEditor =
        iso.editorKind == QorOverlayIsolation::kPolygonEditor || iso.editorKind == QorOverlayIsolation::kNURBSEditor;
    if (surfaceEditor && iso.showOnlyCurrentObject && EditsOtherNode(iso, id))
        return;
    if (iso.editorKind == QorOverlayIsolation::kCurveEditor && iso.showOnlyNodesCurves && EditsOtherNode(iso, id))
        return;
    if (resource.GetKind() != QorResource::kObject)
        return;
    const auto& object = static_cast<const QorObject&>(resource);
    const QorMatrix m = ObjectMatrix(node);
    if (out.IsCommandPath())
        out.AppendTransform(m);
    // Null when the node has no properties or properties of another type; it then counts as
    // showing everything, and the tests further down allow for the null.
    const auto* properties = dynamic_cast<const QorNodePropertiesObject*>(node.GetProperties());
    const int32_t displayType =
        properties != nullptr ? properties->displayType : int32_t(QorNodePropertiesObject::kDisplayAll);
    const QorColor nodeColor = node.GetColor();
    // Hiding and the object box are decided before the surfaces are reached, so they hold for the
    // node being edited too: its editor is not asked to draw in those cases.
    if (displayType == QorNodePropertiesObject::kDisplayHide)
        return;
    // The box in the object's own frame is kept with the object until its geometry changes.
    if (displayType == QorNodePropertiesObject::kDisplayObjectBox) {
        // The record is looked up for the command path only, as the direct route of DrawSurfaceBox
        // draws from the box and never reads it.
        const QorSurface* generic = object.GetGenericSurface();
        DrawSurfaceBox(out, scene, generic,
                       out.IsCommandPath() && generic != nullptr ? generic->GetSurfaceInfo() : nullptr,
                       object.GetOwnBoundingBox(), m, nodeColor, highlight);
        return;
    }
    // True for the one node open in a surface editor. It goes without the node's selection box,
    // and its surfaces are split between the editor and this code.
    const bool edited = surfaceEditor && !EditsOtherNode(iso, id);
    if (highlight == QorOverlayPass::kSelected && !edited)
        DrawBoundingBox(out, object.GetOwnBoundingBox(), m, SchemeColor(scene, kSelectedItem));
    const auto drawSurface = [&](const QorSurface& surface, const QorSurfaceInfo* info) {
        if (edited) {
            const int32_t surfaceId = info != nullptr ? info->GetId() : -1;
            // The editor draws this surface in place of the code below. On the command path the
            // identity goes in first, so the editor's drawing does not inherit the node's
            // transform.
            if (surfaceId == iso.editedSurfaceId) {
                if (out.IsCommandPath())
                    out.AppendTransform(MatrixIdentity());
                DrawInView(scene);
                return;
            }
            if (iso.showOnlySelectedSurfaces)
                return;
        }
        // Appended again for every surface, because the editor's drawing may have come in between
        // and left another transform in force.
        if (out.IsCommandPath())
            out.AppendTransform(m);
        if (displayType == QorNodePropertiesObject::kDisplaySurfaceBoxes ||
            (info != nullptr && info->IsDisplayAsBox())) {
            DrawSurfaceBox(out, scene, &surface, info, SurfaceBox(surface), m, nodeColor, highlight);
            return;
        }
        // A surface picked on the surfaces page shows highlighted whatever its node's state.
        const int32_t s = info != nullptr && info->IsSelected() ? kSurfacePageSelected : highlight;
        // The kind decides which static_cast is valid, so a new surface class needs its own branch
        // here; until it has one it is shown by its proxy points and segments.
        if (surface.GetKind() == QorSurface::kPolygonal)
            DrawPolygonalSurface(out, scene, node, static_cast<const QorSurfacePolygonal&>(surface), info, m,
                                 nodeColor, properties != nullptr && properties->displayNormals != 0, s);
        else if (surface.GetKind() == QorSurface::kNURBS)
            DrawNURBSSurface(out, scene, node, static_cast<const QorSurfaceNURBS&>(surface), info, m, nodeColor,
                             properties, s);
        else
            DrawAnalyticSurface(out, scene, surface, m, nodeColor, s);
    };
    // The edited node's surfaces are read one by one, as its editor draws between them.
    const NodeSurfaces read = edited ? NodeSurfaces() : NodeSurfaces(object);
    // The usual route: surfaces and records were read together, and null slots are skipped. The
    // loop after it serves the edited node and objects with more than 32 surfaces.
    if (read.IsHeld()) {
        for (int i = 0; i < read.GetCount(); ++i)
            if (const QorSurface* surface = read.GetSurface(i))
                drawSurface(*surface, read.GetRecord(i));
        return;
    }
    for (int i = 0; i < object.GetSurfaceCount(); ++i) {
        const QorSurface* surface = object.GetSurface(i);
        if (surface == nullptr)
            continue;
        // The record is found once per surface per redraw, through the list's id index.
        drawSurface(*surface, surface->GetSurfaceInfo());
    }
}

// Follows the same order as DrawObjectNode, but the curves are drawn as one mesh, so the editor
// takes over the whole node and not a part of it.
void DrawCurvesNode(QorViewPrimitives& out, const QorOverlayScene& scene, const QorWorldNode& node,
                    const QorResource& resource, int32_t highlight) {
    const QorOverlayIsolation& iso = scene.isolation;
    const int32_t id = node.GetId();
    // The NURBS editor leaves the curves in view.
    if (iso.editorKind == QorOverlayIsolation::kPolygonEditor && iso.showOnlyCurrentObject && EditsOtherNode(iso, id))
        return;
    // Comes before the hidden property is read, so the curves being edited are drawn by their
    // editor even when their node is hidden. Other nodes go on to the normal drawing unless only
    // the edited one is to show.
    if (iso.editorKind == QorOverlayIsolation::kCurveEditor) {
        if (iso.showOnlyNodesCurves && EditsOtherNode(iso, id))
            return;
        if (!EditsOtherNode(iso, id)) {
            if (out.IsCommandPath())
                out.AppendTransform(MatrixIdentity());
            DrawInView(scene);
            return;
        }
    }
    // Curves always lie in their node's frame.
    const QorMatrix& m = node.GetWorldMatrix();
    if (out.IsCommandPath())
        out.AppendTransform(m);
    const auto* properties = dynamic_cast<const QorNodePropertiesCurves*>(node.GetProperties());
    if (properties != nullptr && properties->hidden != 0)
        return;
    // Drawn before the kind is tested, so a selected node gets its box whatever resource it holds.
    // A highlighted parent gets the selection colour below but no box.
    if (highlight == QorOverlayPass::kSelected)
        DrawBoundingBox(out, resource.GetBoundingBox(MatrixIdentity()), m, SchemeColor(scene, kSelectedItem));
    if (resource.GetKind() != QorResource::kCurves)
        return;
    const auto& curves = static_cast<const QorCurves&>(resource);
    // The mesh carries the node's colour; a selected node is drawn in "Selected Item" over it.
    const bool showStart = properties == nullptr || properties->showStartingPoint != 0;
    const bool selected = highlight == QorOverlayPass::kSelected || highlight == QorOverlayPass::kParentHighlighted;
    if (out.IsCommandPath()) {
        // The cached display mesh, in the node's transform set above.
        out.AppendCurves(curves, node.GetColor(), showStart, selected);
        return;
    }
    // The direct route builds the mesh anew on each call and takes only positions from it: the
    // single colour chosen below replaces the colours given to the mesh.
    const QorCurveDisplay::QorCurvesMeshData mesh =
        QorCurveDisplay::BuildCurvesMesh(curves, node.GetColor(), showStart);
    const QorColor color = selected ? SchemeColor(scene, kSelectedItem) : node.GetColor();
    const auto at = [](const QorLineVertex& v) { return QorVector(v.x, v.y, v.z, 1.0); };
    for (const QorLineVertex& v : mesh.startPoints.vertices)
        out.DrawPointWorld(QorMatrix::Transform(m, at(v)), QorCurveDisplay::kStartPointSize, color);
    const auto& lines = mesh.curveLines.vertices;
    // The vertices come in pairs, one segment each, so k advances by 2 and an unpaired last vertex
    // is left out.
    for (size_t k = 0; k + 1 < lines.size(); k += 2)
        out.DrawLineWorld(QorMatrix::Transform(m, at(lines[k])), QorMatrix::Transform(m, at(lines[k + 1])), kCurveWidth,
                          false, color);
}

} // namespace QorNodeDisplay
