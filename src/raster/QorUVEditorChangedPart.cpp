/*
 * Decides how much of the UV view has to be painted again by comparing what is about to be drawn
 * with what was drawn last. A call gathers the view settings, surfaces, edges and mapped vertices
 * into drawing_, checks them against drawn_, and boxes the pixels around vertices that moved or
 * changed selection. It then normally swaps the two records, so the caller must really carry out
 * the drawing that the call has recorded. True means that painting inside the clip is enough,
 * false that the whole view is needed.
 */
#include "raster/QorUVEditor.h"

#include "core/QorConfigColorScheme.h"
#include "raster/QorRaster.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Pixels around a vertex that its point and the lines meeting it may reach (point size 5, widths to 2.5).
constexpr double kMargin = 8.0;
// A changed part larger than this share of the view is drawn whole: the copy of the unchanged rest
// then saves nothing worth the bookkeeping.
constexpr double kLargestPart = 0.5;

// The box of pixels touched by a set of mapped points.
struct PixelBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    // While this is true the bounds hold no point, so the first Add sets them rather than widening
    // a box that starts at pixel 0.
    bool empty = true;
    // Turns false at the first infinite or NaN coordinate and stays false. The bounds then leave
    // that point out, so the caller has to draw everything.
    bool finite = true;

    void Add(const QorUVViewMapping& mapping, const double* p) {
        if (!std::isfinite(p[0]) || !std::isfinite(p[1])) {
            finite = false;
            return;
        }
        // Normalized x runs from -1 at the left to 1 at the right, while rows count downwards from
        // y = 1. In a view 200 wide and 100 high, (0.5, 0.5) gives column 150 and row 25.
        const double column = (p[0] + 1) * (mapping.width / 2.0);
        const double row = mapping.height - (p[1] + 1) * (mapping.height / 2.0);
        if (empty) {
            left = right = column;
            top = bottom = row;
            empty = false;
            return;
        }
        left = std::min(left, column);
        right = std::max(right, column);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
    }
};

int32_t ClampedPixel(double value, int32_t limit) {
    // Clamping before the cast keeps far-off points within int32_t. The limit itself can be
    // returned, because right and bottom are exclusive bounds.
    return static_cast<int32_t>(std::clamp(value, 0.0, static_cast<double>(limit)));
}

} // namespace

bool QorUVEditor::FindChangedPart(RasterClip& clip) {
    DrawnState& now = drawing_;
    // Set again only when the record is complete, so an early return cannot leave a half-filled
    // one marked valid.
    now.valid = false;
    now.background = backgroundVersion_;
    now.settings.clear();
    now.surfaces.clear();
    size_t polygonals = 0;
    if (object_ != nullptr) {
        const QorColorScheme* scheme = scheme_;
        static const QorColorScheme standard;
        if (scheme == nullptr)
            scheme = &standard;
        const QorUVViewMapping& m = mapping_;
        // One flat list of doubles lets a single vector comparison notice a new view, mode,
        // channel or colour. Anything further that surface drawing comes to depend on must be
        // recorded too, or a partial drawing would leave stale pixels.
        now.settings.assign({m.cu, m.cv, m.su, m.sv, static_cast<double>(m.width), static_cast<double>(m.height),
                             static_cast<double>(elementMode), static_cast<double>(channel),
                             static_cast<double>(currentSurface)});
        for (int colour = 80; colour <= 85; ++colour) {
            const QorColor c = scheme->GetColor(colour);
            now.settings.insert(now.settings.end(), {c.r, c.g, c.b});
        }
        for (int i = 0; i < object_->GetSurfaceCount(); ++i) {
            const QorSurface* surface = object_->GetSurface(i);
            now.surfaces.push_back(surface);
            if (surface == nullptr)
                continue;
            const QorUVSurfaceDisplay* display = FindDisplay(surface->GetSurfaceInfoId());
            const QorColor c = display != nullptr ? display->color : QorColor(0.0f, 0.0f, 0.0f, 1.0f);
            const bool shown = display == nullptr || display->display;
            now.settings.insert(now.settings.end(),
                                {static_cast<double>(surface->GetSurfaceInfoId()), shown ? 1.0 : 0.0, c.r, c.g, c.b});
            if (!shown)
                continue;
            if (const auto* polygonal = dynamic_cast<const QorSurfacePolygonal*>(surface)) {
                now.settings.push_back(1.0);
                // Triangle and face modes draw centres and outlines per element: drawn whole.
                if (elementMode == kTriangles || elementMode == kFaces) {
                    // This drawing leaves no record. Without the reset, going from vertex mode to
                    // triangles and back could match the older vertex record while the pixels
                    // still show triangles.
                    drawn_.valid = false;
                    return false;
                }
                if (elementMode == kPatches)
                    continue;
                // The lists only grow inside the loop and are trimmed after it, so vectors left
                // from an earlier record are refilled in place.
                if (now.mapped.size() <= polygonals) {
                    now.mapped.resize(polygonals + 1);
                    now.selected.resize(polygonals + 1);
                    now.edges.resize(polygonals + 1);
                }
                std::vector<double>& mapped = now.mapped[polygonals];
                std::vector<uint8_t>& selected = now.selected[polygonals];
                std::vector<int32_t>& edges = now.edges[polygonals];
                ++polygonals;
                const auto& vertices = polygonal->GetVertices();
                const size_t count = static_cast<size_t>(polygonal->GetVertexCount());
                mapped.resize(count * 2);
                selected.resize(count);
                for (size_t k = 0; k < count; ++k) {
                    const QorPolyTexCoord& t = vertices[k].uvw[channel];
                    m.UVToNormalized(t.u, t.v, mapped[k * 2], mapped[k * 2 + 1]);
                    selected[k] = (vertices[k].flags & kElementSelected) != 0 ? 1 : 0;
                }
                edges.clear();
                // Three numbers per edge: both vertex indices and the selection bit. A changed
                // edge selection therefore makes the lists differ and the view is drawn whole.
                for (const QorPolyEdge& e : polygonal->GetFaceEdges())
                    edges.insert(edges.end(),
                                 {e.vertices[0], e.vertices[1], static_cast<int32_t>(e.flags & kElementSelected)});
            } else if (const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(surface)) {
                // Patches are few: any change among them draws the view whole.
                now.settings.push_back(2.0);
                for (int k = 0; k < nurbs->GetPatchCount(); ++k) {
                    const QorNURBSPatch* patch = nurbs->GetPatch(k);
                    const QorNURBSPlacement* p = patch != nullptr ? patch->GetPlacement(channel) : nullptr;
                    if (p == nullptr) {
                        // Marks a patch that has no placement in this channel, so gaining or
                        // losing one changes the list.
                        now.settings.push_back(-1.0);
                        continue;
                    }
                    now.settings.insert(now.settings.end(),
                                        {p->originU, p->originV, p->directionS.x, p->directionS.y, p->directionT.x,
                                         p->directionT.y, static_cast<double>(patch->GetNU()),
                                         static_cast<double>(patch->GetNV()),
                                         static_cast<double>(static_cast<uint32_t>(patch->GetSelectionFlags()))});
                }
            }
        }
    }
    now.mapped.resize(polygonals);
    now.selected.resize(polygonals);
    now.edges.resize(polygonals);
    now.valid = true;

    DrawnState& before = drawn_;
    const bool comparable = useChangedPart && before.valid && before.background == now.background &&
                            before.settings == now.settings && before.surfaces == now.surfaces &&
                            before.edges == now.edges;
    bool part = comparable;
    PixelBox box;
    // Equal edge lists also mean an equal number of recorded polygonal surfaces, so before has an
    // entry for each s.
    for (size_t s = 0; part && s < polygonals; ++s) {
        const std::vector<double>& was = before.mapped[s];
        const std::vector<double>& is = now.mapped[s];
        const std::vector<uint8_t>& wasSelected = before.selected[s];
        const std::vector<uint8_t>& isSelected = now.selected[s];
        if (was.size() != is.size()) {
            part = false;
            break;
        }
        const size_t count = isSelected.size();
        changed_.assign(count, 0);
        for (size_t k = 0; k < count; ++k) {
            // NaN never equals itself, so such a vertex counts as changed, and Add then clears
            // finite.
            if (was[k * 2] == is[k * 2] && was[k * 2 + 1] == is[k * 2 + 1] && wasSelected[k] == isSelected[k])
                continue;
            changed_[k] = 1;
            box.Add(mapping_, &was[k * 2]);
            box.Add(mapping_, &is[k * 2]);
        }
        // A line from a changed vertex reaches its other end, where it was and where it is.
        const std::vector<int32_t>& edges = now.edges[s];
        for (size_t e = 0; e + 2 < edges.size(); e += 3) {
            const auto a = static_cast<size_t>(edges[e]);
            const auto b = static_cast<size_t>(edges[e + 1]);
            // A negative index becomes a huge size_t in the casts above and fails the same test as
            // one past the end.
            if (a >= count || b >= count || (changed_[a] == 0 && changed_[b] == 0))
                continue;
            box.Add(mapping_, &was[a * 2]);
            box.Add(mapping_, &is[a * 2]);
            box.Add(mapping_, &was[b * 2]);
            box.Add(mapping_, &is[b * 2]);
        }
    }
    // Has to come after the comparison, since before and now are references to these two members.
    // It also happens when the answer is false, because the whole drawing that follows matches the
    // new record.
    std::swap(drawn_, drawing_);
    if (!part || !box.finite)
        return false;
    clip = RasterClip{};
    if (box.empty)
        return true;
    const int32_t w = mapping_.width;
    const int32_t h = mapping_.height;
    // The far sides get one extra pixel because they are exclusive. A lone point at column 100.3
    // gives left 92 and right 110. A box wholly outside the view collapses to zero width or
    // height.
    clip.left = ClampedPixel(std::floor(box.left - kMargin), w);
    clip.right = ClampedPixel(std::ceil(box.right + kMargin) + 1, w);
    clip.top = ClampedPixel(std::floor(box.top - kMargin), h);
    clip.bottom = ClampedPixel(std::ceil(box.bottom + kMargin) + 1, h);
    const double area = static_cast<double>(clip.right - clip.left) * (clip.bottom - clip.top);
    // Exactly half still counts as a part: in an 800 by 600 view, a clip of 400 by 600 is
    // accepted.
    return area <= kLargestPart * w * h;
}
