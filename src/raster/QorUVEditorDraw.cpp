/*
 * Paints the UV view in software, in layers: a background of texture and grid, then the surfaces,
 * then the selection rectangle and a border. RebuildBackground caches the lowest layer in
 * background_ and must run before Redraw, which copies all or part of it into pixels_ and draws
 * the surfaces on top. FindChangedPart chooses between the two, and its clip is handed down
 * through the surface methods to the raster calls. DrawLayout and RenderBitmap send the same
 * layers to another buffer by changing mapping_ for a while, leaving the cached layers alone.
 */
#include "raster/QorUVEditor.h"

#include "core/QorConfigColorScheme.h"
#include "core/QorMath.h"
#include "raster/QorRaster.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "textures/QorTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kColorBackground = 0;
constexpr int kColorAxisLines = 55;
constexpr int kColorPrimaryLines = 56;
constexpr int kColorSubdivisionLines = 57;
// Colours 80 to 85 are the ones FindChangedPart compares between drawings. A surface colour
// outside that range would have to be added there as well.
constexpr int kColorVertices = 80;
constexpr int kColorSelectedVertices = 81;
constexpr int kColorEdges = 82;
constexpr int kColorSelectedEdges = 83;
constexpr int kColorCentres = 84;
constexpr int kColorSelectedCentres = 85;

const QorColorScheme& Standard() {
    // Built on first use and then shared by the methods here whenever scheme_ is null.
    static const QorColorScheme scheme;
    return scheme;
}

// Lines and points in UV, through the view mapping into one buffer.
struct Canvas {
    // Must hold mapping.width times mapping.height pixels, row after row from the top.
    uint32_t* buffer;
    // Held by reference, so a Canvas must not outlive the mapping it was made from.
    const QorUVViewMapping& mapping;
    // Null means that drawing is not limited to a part of the buffer.
    const RasterClip* clip = nullptr;

    void Line(double u0, double v0, double u1, double v1, double width, int32_t gap, const QorColor& c) const {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        mapping.UVToNormalized(u0, v0, x0, y0);
        mapping.UVToNormalized(u1, v1, x1, y1);
        RasterLineCoverage(buffer, mapping.width, mapping.height, x0, y0, x1, y1, width, gap, c.r, c.g, c.b, clip);
    }
    void Point(double u, double v, double size, const QorColor& c) const {
        double x = 0, y = 0;
        mapping.UVToNormalized(u, v, x, y);
        RasterPointCoverage(buffer, mapping.width, mapping.height, x, y, size, c.r, c.g, c.b, clip);
    }
};

// Pixels beyond a point's or line's end that its drawing may still reach (sizes up to 6, widths up to 3).
constexpr double kReach = 8.0;

// False when the segment between two mapped points, widened by kReach, certainly misses the clip.
bool MayTouch(const QorUVViewMapping& mapping, const RasterClip& clip, const double* p, const double* q) {
    const double hw = mapping.width / 2.0;
    const double hh = mapping.height / 2.0;
    const double c0 = (p[0] + 1) * hw, c1 = (q[0] + 1) * hw;
    const double r0 = mapping.height - (p[1] + 1) * hh, r1 = mapping.height - (q[1] + 1) * hh;
    // Compares bounding boxes only, so a diagonal that passes a corner of the clip may be kept for
    // nothing, which costs time but no pixels. With clip.left at 30, a segment over columns 10 to
    // 20 reaches 28 and is skipped; with clip.left at 28 it is kept.
    return !(std::max(c0, c1) + kReach < clip.left || std::min(c0, c1) - kReach > clip.right ||
             std::max(r0, r1) + kReach < clip.top || std::min(r0, r1) - kReach > clip.bottom);
}

const QorPolyTexCoord& UV(const QorSurfacePolygonal& surface, int32_t vertex, int32_t channel) {
    // Does no range check: callers either loop within the vertex count or ask ValidVertex first.
    return surface.GetVertices()[static_cast<size_t>(vertex)].uvw[channel];
}

bool ValidVertex(const QorSurfacePolygonal& surface, int32_t vertex) {
    return vertex >= 0 && vertex < surface.GetVertexCount();
}

} // namespace

void QorUVEditor::RebuildBackground() {
    const QorColorScheme& scheme = scheme_ != nullptr ? *scheme_ : Standard();
    background_.assign(static_cast<size_t>(mapping_.width) * mapping_.height,
                       scheme.GetColor(kColorBackground).ToARGB());
    // Tells FindChangedPart that the pixels under the surfaces are new, so the next Redraw paints
    // the whole view. It is raised even for an empty view.
    ++backgroundVersion_;
    if (background_.empty())
        return;
    DrawTexture(background_.data());
    DrawGrid(background_.data());
}

void QorUVEditor::DrawTexture(uint32_t* buffer) const {
    if (textureDisplay == kTextureHide || texture_ == nullptr)
        return;
    const int32_t w = mapping_.width;
    const int32_t h = mapping_.height;
    // Grey comes before dimming, so both can apply: (0.9, 0.6, 0.3) averages to 0.6 and is then
    // dimmed to 0.45.
    const auto shade = [this](QorColor c) {
        if (greyTexture) {
            const float grey = (c.r + c.g + c.b) * 0.3333333f;
            c = QorColor(grey, grey, grey, 1.0f);
        }
        if (dimTexture) {
            c.r *= 0.75f;
            c.g *= 0.75f;
            c.b *= 0.75f;
        }
        return c.ToARGB();
    };
    if (textureDisplay == kTextureSingle) {
        double nx = 0, ny = 0, fx = 0, fy = 0;
        // UV (0, 1) is the top left corner of the single copy and (1, 0), mapped below, its bottom
        // right, since V grows upwards and rows grow downwards.
        mapping_.UVToNormalized(0, 1, nx, ny);
        mapping_.NormalizedToPixel(nx, ny, fx, fy);
        // At a high zoom the corners can lie far outside the view. The limit of 1e9 keeps the
        // later casts to int32_t in range.
        const double x0 = std::trunc(std::clamp(fx, -1e9, 1e9));
        const double y0 = std::trunc(std::clamp(fy, -1e9, 1e9));
        mapping_.UVToNormalized(1, 0, nx, ny);
        mapping_.NormalizedToPixel(nx, ny, fx, fy);
        const double x1 = std::trunc(std::clamp(fx, -1e9, 1e9));
        const double y1 = std::trunc(std::clamp(fy, -1e9, 1e9));
        if (x1 <= x0 || y1 <= y0)
            return;
        // Only the loop bounds are cut to the view; the ratios below still use the uncut corners,
        // so the image is cropped and not squeezed. With y0 = -100 and y1 = 300, row 0 samples t =
        // 0.25.
        const auto xa = static_cast<int32_t>(std::max(x0, 0.0));
        const auto xb = static_cast<int32_t>(std::min(x1, static_cast<double>(w)));
        const auto ya = static_cast<int32_t>(std::max(y0, 0.0));
        const auto yb = static_cast<int32_t>(std::min(y1, static_cast<double>(h)));
        for (int32_t y = ya; y < yb; ++y) {
            const double t = (y - y0) / (y1 - y0);
            uint32_t* row = buffer + static_cast<size_t>(y) * w;
            for (int32_t x = xa; x < xb; ++x)
                row[x] = shade(texture_->EvaluateFiltered((x - x0) / (x1 - x0), t, 0, 0.0, 1, false, false));
        }
        return;
    }
    // UV at the left column and the top row. With cu = cv = 0.5, a view of 256 by 256 and su = sv
    // = 1/256, us is 0 and vs is 1.
    const double us = mapping_.cu - (w / 2.0) * mapping_.su;
    const double vs = mapping_.cv + (h / 2.0) * mapping_.sv;
    double whole = 0;
    for (int32_t y = 0; y < h; ++y) {
        // V is negated because t grows downwards. The single copy above uses 1 - V, which differs
        // from -V by exactly one tile, so both modes show the image the same way up.
        const double t = QorMath::SplitFloor(-(vs - y * mapping_.sv), whole);
        uint32_t* row = buffer + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x)
            row[x] = shade(texture_->EvaluateFiltered(QorMath::SplitFloor(us + x * mapping_.su, whole), t, 0, 0.0, 1,
                                                      false, false));
    }
}

void QorUVEditor::DrawGrid(uint32_t* buffer) const {
    if (gridDisplay == kGridHide)
        return;
    const QorColorScheme& scheme = scheme_ != nullptr ? *scheme_ : Standard();
    const Canvas canvas{buffer, mapping_};
    const QorColor primary = scheme.GetColor(kColorPrimaryLines);
    // Lines walked in UV steps from 0 to 1; the step's end is kept exact so that 1.0 is reached.
    if (gridDisplay == kGridComplete) {
        const QorColor sub = scheme.GetColor(kColorSubdivisionLines);
        // Stops at 0.99, as the primary line at 1.0 closes the square. The primary lines are drawn
        // afterwards and cover every tenth line of this set.
        for (int i = 0; i < 100; ++i) {
            canvas.Line(i * 0.01, 0, i * 0.01, 1, 1.0, 2, sub);
            canvas.Line(0, i * 0.01, 1, i * 0.01, 1.0, 2, sub);
        }
    }
    for (int i = 0; i <= 10; ++i) {
        canvas.Line(i * 0.1, 0, i * 0.1, 1, 2.0, 0, primary);
        canvas.Line(0, i * 0.1, 1, i * 0.1, 2.0, 0, primary);
    }
    // The tenths above fill only the square from 0 to 1. These six lines extend the two axes to -1
    // and outline the square from -1 to 1.
    canvas.Line(0, 0, -1, 0, 2.0, 0, primary);
    canvas.Line(0, 0, 0, -1, 2.0, 0, primary);
    canvas.Line(-1, 1, 1, 1, 2.0, 0, primary);
    canvas.Line(1, 1, 1, -1, 2.0, 0, primary);
    canvas.Line(1, -1, -1, -1, 2.0, 0, primary);
    canvas.Line(-1, -1, -1, 1, 2.0, 0, primary);
    const QorColor axis = scheme.GetColor(kColorAxisLines);
    // Drawn last and wider, so the axes cover the primary lines that run along them.
    canvas.Line(0, 1, 0, -1, 3.0, 0, axis);
    canvas.Line(1, 0, -1, 0, 3.0, 0, axis);
}

void QorUVEditor::Redraw() {
    // The buffers must match before anything is copied. Dropping the record makes the next Redraw
    // that gets past this test paint everything.
    if (pixels_.size() != background_.size() || pixels_.empty()) {
        drawn_.valid = false;
        redrawnPixels_ = 0;
        return;
    }
    const int32_t w = mapping_.width;
    const int32_t h = mapping_.height;
    // A drag step moves a few vertices of a large mesh: only the part of the view they reach, before
    // and after, is drawn again; the pixels there come out as a whole drawing would make them.
    RasterClip clip;
    // Call this once per Redraw and nowhere else: it records the current state as drawn, so an
    // extra call would hide a change from the real one.
    if (FindChangedPart(clip)) {
        // The old surfaces are wiped from the clip first, because lines and points are laid over
        // what the buffer already holds.
        for (int32_t y = clip.top; y < clip.bottom; ++y) {
            const size_t row = static_cast<size_t>(y) * w;
            std::copy(background_.begin() + row + clip.left, background_.begin() + row + clip.right,
                      pixels_.begin() + row + clip.left);
        }
        redrawnPixels_ = 0;
        // Nothing visible changed if the clip is empty, so the surfaces are not walked at all and
        // the pixel count stays 0.
        if (clip.left < clip.right && clip.top < clip.bottom) {
            DrawSurfaces(pixels_.data(), &clip);
            redrawnPixels_ = int64_t{clip.right - clip.left} * (clip.bottom - clip.top);
        }
    } else {
        std::copy(background_.begin(), background_.end(), pixels_.begin());
        DrawSurfaces(pixels_.data());
        redrawnPixels_ = int64_t{w} * h;
    }
    if (rectActive_) {
        // Not part of the recorded drawing: the next Redraw draws the whole view.
        drawn_.valid = false;
        const QorColor white(1.0f, 1.0f, 1.0f, 1.0f);
        double x[2] = {0, 0}, y[2] = {0, 0};
        // The rectangle is kept in the coordinates that mapping_.left and mapping_.top are
        // measured in, so they are subtracted to get pixels within the view.
        mapping_.PixelToNormalized(rect_[0] - mapping_.left, rect_[1] - mapping_.top, x[0], y[0]);
        mapping_.PixelToNormalized(rect_[2] - mapping_.left, rect_[3] - mapping_.top, x[1], y[1]);
        uint32_t* b = pixels_.data();
        RasterLineCoverage(b, w, h, x[0], y[0], x[1], y[0], 1.0, 1, white.r, white.g, white.b);
        RasterLineCoverage(b, w, h, x[1], y[0], x[1], y[1], 1.0, 1, white.r, white.g, white.b);
        RasterLineCoverage(b, w, h, x[1], y[1], x[0], y[1], 1.0, 1, white.r, white.g, white.b);
        RasterLineCoverage(b, w, h, x[0], y[1], x[0], y[0], 1.0, 1, white.r, white.g, white.b);
    }
    const QorColorScheme& scheme = scheme_ != nullptr ? *scheme_ : Standard();
    const uint32_t frame = scheme.GetColor(kColorBackground).ToARGB();
    // The one-pixel border goes on last, over surfaces and rectangle alike. It is repeated after a
    // partial drawing too, since the clip may have touched the edge.
    for (int32_t x = 0; x < w; ++x) {
        pixels_[static_cast<size_t>(x)] = frame;
        pixels_[static_cast<size_t>(h - 1) * w + x] = frame;
    }
    for (int32_t y = 0; y < h; ++y) {
        pixels_[static_cast<size_t>(y) * w] = frame;
        pixels_[static_cast<size_t>(y) * w + w - 1] = frame;
    }
}

void QorUVEditor::DrawLayout(uint32_t* buffer, int32_t width, int32_t height) {
    const QorColorScheme& scheme = scheme_ != nullptr ? *scheme_ : Standard();
    // The drawing methods take their size from mapping_, so it is replaced for the duration and
    // put back at the end. The centre and the UV per pixel stay as they are: at su = 0.01, a
    // buffer 200 wide spans 2 units of U and one 400 wide spans 4.
    const QorUVViewMapping saved = mapping_;
    mapping_.width = width;
    mapping_.height = height;
    std::fill(buffer, buffer + static_cast<size_t>(width) * height, scheme.GetColor(kColorBackground).ToARGB());
    DrawTexture(buffer);
    DrawGrid(buffer);
    DrawSurfaces(buffer);
    mapping_ = saved;
}

std::vector<uint32_t> QorUVEditor::RenderBitmap(int32_t side) {
    std::vector<uint32_t> image;
    // A side of zero or less gives an empty image, which also keeps the divisions below away from
    // zero.
    if (side <= 0)
        return image;
    image.resize(static_cast<size_t>(side) * side);
    const QorUVViewMapping saved = mapping_;
    // Centring on 0.5 with 1 / side per pixel makes the image span exactly the UV square from 0 to
    // 1: the left edge is 0.5 - (side / 2) / side = 0.
    mapping_.cu = 0.5;
    mapping_.cv = 0.5;
    mapping_.su = 1.0 / side;
    mapping_.sv = 1.0 / side;
    // DrawLayout puts back the mapping set just above, not the user's, so this method needs its
    // own copy to restore.
    DrawLayout(image.data(), side, side);
    mapping_ = saved;
    return image;
}

void QorUVEditor::DrawSurfaces(uint32_t* buffer, const RasterClip* clip) const {
    if (object_ == nullptr)
        return;
    // Surfaces are painted in the object's order, so a later one covers an earlier one, whichever
    // is current.
    for (int i = 0; i < object_->GetSurfaceCount(); ++i) {
        const QorSurface* surface = object_->GetSurface(i);
        if (surface == nullptr)
            continue;
        const QorUVSurfaceDisplay* display = FindDisplay(surface->GetSurfaceInfoId());
        if (display != nullptr && !display->display)
            continue;
        // A surface without a display entry is shown in black. FindChangedPart repeats this rule,
        // so the two have to change together.
        const QorColor color = display != nullptr ? display->color : QorColor(0.0f, 0.0f, 0.0f, 1.0f);
        // A negative currentSurface means that none is current, even if a surface had the same
        // negative id.
        const bool current = surface->GetSurfaceInfoId() == currentSurface && currentSurface >= 0;
        if (const auto* polygonal = dynamic_cast<const QorSurfacePolygonal*>(surface))
            DrawPolygonalSurface(buffer, *polygonal, current, color, clip);
        else if (const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(surface))
            DrawNURBSSurface(buffer, *nurbs, current, color, clip);
    }
}

void QorUVEditor::DrawPolygonalSurface(uint32_t* buffer, const QorSurfacePolygonal& surface, bool current,
                                       const QorColor& color, const RasterClip* clip) const {
    if (elementMode == kPatches)
        return;
    const QorColorScheme& scheme = scheme_ != nullptr ? *scheme_ : Standard();
    const Canvas canvas{buffer, mapping_, clip};
    const int32_t ch = channel;
    // Each vertex is mapped once rather than once for every edge that meets it.
    std::vector<double> mapped(static_cast<size_t>(surface.GetVertexCount()) * 2);
    for (int32_t i = 0; i < surface.GetVertexCount(); ++i) {
        const QorPolyTexCoord& t = UV(surface, i, ch);
        mapping_.UVToNormalized(t.u, t.v, mapped[static_cast<size_t>(i) * 2], mapped[static_cast<size_t>(i) * 2 + 1]);
    }
    const auto side = [&](int32_t a, int32_t b, double width, const QorColor& c) {
        // Edges and elements may name vertices that do not exist; such a side is left out and the
        // rest is still drawn.
        if (!ValidVertex(surface, a) || !ValidVertex(surface, b))
            return;
        const double* p = &mapped[static_cast<size_t>(a) * 2];
        const double* q = &mapped[static_cast<size_t>(b) * 2];
        if (clip != nullptr && !MayTouch(mapping_, *clip, p, q))
            return;
        RasterLineCoverage(buffer, mapping_.width, mapping_.height, p[0], p[1], q[0], q[1], width, 0, c.r, c.g, c.b,
                           clip);
    };
    if (elementMode == kSurfaces || elementMode == kVertices || elementMode == kEdges) {
        // The vertices of the current surface go over its edges; where a vertex covers a pixel fully,
        // nothing drawn before it shows, so the edges leave those pixels alone.
        const bool points = elementMode == kVertices && current;
        // One entry per pixel of the view, for the last vertex whose point covers it fully, or -1
        // for none. The cover pass must fill it before any edge is drawn, as the edges and then
        // the points both read it.
        std::vector<int32_t> lastFull;
        std::vector<uint8_t> colours;
        RasterPointBatch batch;
        const QorColor vertex = scheme.GetColor(kColorVertices);
        const QorColor selected = scheme.GetColor(kColorSelectedVertices);
        const float palette[2][3] = {{vertex.r, vertex.g, vertex.b}, {selected.r, selected.g, selected.b}};
        if (points) {
            colours.resize(static_cast<size_t>(surface.GetVertexCount()));
            for (size_t i = 0; i < colours.size(); ++i)
                colours[i] = (surface.GetVertices()[i].flags & kElementSelected) != 0 ? 1 : 0;
            // The batch only points at mapped, colours and palette, so these must stay alive and
            // keep their size until the final point call.
            batch.xy = mapped.data();
            batch.colour = colours.data();
            batch.palette = palette;
            batch.paletteSize = 2;
            batch.count = surface.GetVertexCount();
            batch.size = 5.0;
            // Sized for the whole view even when a clip is given, so pixels are indexed just as in
            // the buffer.
            lastFull.assign(static_cast<size_t>(mapping_.width) * mapping_.height, -1);
            RasterPointBatchCover(batch, mapping_.width, mapping_.height, lastFull.data(), clip);
        }
        const QorColor edge = scheme.GetColor(kColorEdges);
        const QorColor selectedEdge = scheme.GetColor(kColorSelectedEdges);
        for (const QorPolyEdge& e : surface.GetFaceEdges()) {
            const int32_t a = e.vertices[0];
            const int32_t b = e.vertices[1];
            // Other surfaces get thin lines in their own colour, whatever is selected on them.
            // Scheme colours and wider lines are for the current surface.
            if (!current) {
                side(a, b, 1.0, color);
            } else if (elementMode == kEdges && (e.flags & kElementSelected) != 0) {
                side(a, b, 2.5, selectedEdge);
            } else if (points) {
                // Repeats the checks made in side, because this branch calls the variant that
                // reads lastFull.
                if (!ValidVertex(surface, a) || !ValidVertex(surface, b))
                    continue;
                const double* p = &mapped[static_cast<size_t>(a) * 2];
                const double* q = &mapped[static_cast<size_t>(b) * 2];
                if (clip != nullptr && !MayTouch(mapping_, *clip, p, q))
                    continue;
                RasterLineCoverageUnder(buffer, mapping_.width, mapping_.height, p[0], p[1], q[0], q[1], 2.0, edge.r,
                                        edge.g, edge.b, lastFull.data(), clip);
            } else {
                side(a, b, 2.0, edge);
            }
        }
        // Points come after all the edges, which have left out the pixels that the points cover
        // fully.
        if (points)
            RasterPointBatchCoverage(buffer, mapping_.width, mapping_.height, batch, lastFull.data(), clip);
        return;
    }
    // Triangles and faces: the outline of each, its centre on the current surface, then the selected
    // outlines over the rest.
    const auto polygons = [&](const auto& elements, const auto& corners) {
        const QorColor edge = scheme.GetColor(kColorEdges);
        const QorColor centre = scheme.GetColor(kColorCentres);
        const QorColor selectedCentre = scheme.GetColor(kColorSelectedCentres);
        for (const auto& element : elements) {
            // Room for a quad; a triangle leaves the last entry at -1, and n keeps the loops from
            // reading it.
            int32_t c[4] = {-1, -1, -1, -1};
            const int n = corners(element, c);
            const bool selected = (element.flags & kElementSelected) != 0;
            if (!current) {
                for (int k = 0; k < n; ++k)
                    side(c[k], c[(k + 1) % n], 1.0, color);
                continue;
            }
            // Selected outlines wait for the second pass. Drawn here, they could be covered by a
            // neighbour that shares the side and comes later in the list.
            if (!selected)
                for (int k = 0; k < n; ++k)
                    side(c[k], c[(k + 1) % n], 2.0, edge);
            double su = 0, sv = 0;
            bool valid = true;
            for (int k = 0; k < n; ++k) {
                // Once one corner is invalid the flag stays false, so the centre is dropped rather
                // than averaged over too few corners.
                valid = valid && ValidVertex(surface, c[k]);
                if (valid) {
                    su += UV(surface, c[k], ch).u;
                    sv += UV(surface, c[k], ch).v;
                }
            }
            // The centre is the mean of the corners: (0, 0), (1, 0), (1, 1) and (0, 1) add up to
            // (2, 2), which over 4 gives (0.5, 0.5).
            if (valid)
                canvas.Point(su / n, sv / n, 6.0, selected ? selectedCentre : centre);
        }
        if (!current)
            return;
        const QorColor selectedEdge = scheme.GetColor(kColorSelectedEdges);
        for (const auto& element : elements) {
            if ((element.flags & kElementSelected) == 0)
                continue;
            int32_t c[4] = {-1, -1, -1, -1};
            const int n = corners(element, c);
            for (int k = 0; k < n; ++k)
                side(c[k], c[(k + 1) % n], 2.5, selectedEdge);
        }
    };
    if (elementMode == kTriangles) {
        polygons(surface.GetTriangles(), [](const QorPolyTriangle& t, int32_t* c) {
            std::copy(t.vertices, t.vertices + 3, c);
            return 3;
        });
    } else {
        polygons(surface.GetFaces(), [](const QorPolyFace& f, int32_t* c) {
            const int n = f.IsQuad() ? 4 : 3;
            std::copy(f.vertices, f.vertices + n, c);
            return n;
        });
    }
}

void QorUVEditor::DrawNURBSSurface(uint32_t* buffer, const QorSurfaceNURBS& surface, bool current,
                                   const QorColor& color, const RasterClip* clip) const {
    const QorColorScheme& scheme = scheme_ != nullptr ? *scheme_ : Standard();
    const Canvas canvas{buffer, mapping_, clip};
    const auto draw = [&](const QorNURBSPatch& patch, bool selectedStyle) {
        const QorNURBSPlacement* p = patch.GetPlacement(channel);
        if (p == nullptr)
            return;
        const QorVector& e1 = p->directionS;
        const QorVector& e2 = p->directionT;
        // The corners run round the parallelogram: origin, plus S, plus S and T, plus T. Joining
        // each to the next, modulo 4, gives the outline without diagonals.
        const double cu[4] = {p->originU, p->originU + e1.x, p->originU + e1.x + e2.x, p->originU + e2.x};
        const double cv[4] = {p->originV, p->originV + e1.y, p->originV + e1.y + e2.y, p->originV + e2.y};
        if (!current) {
            for (int k = 0; k < 4; ++k)
                canvas.Line(cu[k], cv[k], cu[(k + 1) % 4], cv[(k + 1) % 4], 1.0, 0, color);
            return;
        }
        const QorColor c = scheme.GetColor(selectedStyle ? kColorSelectedEdges : kColorEdges);
        for (int k = 0; k < 4; ++k)
            canvas.Line(cu[k], cv[k], cu[(k + 1) % 4], cv[(k + 1) % 4], selectedStyle ? 2.5 : 2.0, 0, c);
        const int32_t nu = patch.GetNU();
        const int32_t nv = patch.GetNV();
        // Inner lines only, as the outline already stands for the first and last. With nu = 4 they
        // lie at 1/3 and 2/3 along S. For nu of 2 or less the loop never runs, so nu - 1 is never
        // zero in the division.
        for (int32_t i = 1; i <= nu - 2; ++i) {
            const double f = static_cast<double>(i) / (nu - 1);
            const double u0 = p->originU + f * e1.x;
            const double v0 = p->originV + f * e1.y;
            canvas.Line(u0, v0, u0 + e2.x, v0 + e2.y, 1.0, 0, c);
        }
        // The same along T: each line starts on the T side and runs the full length of S.
        for (int32_t j = 1; j <= nv - 2; ++j) {
            const double f = static_cast<double>(j) / (nv - 1);
            const double u0 = p->originU + f * e2.x;
            const double v0 = p->originV + f * e2.y;
            canvas.Line(u0, v0, u0 + e1.x, v0 + e1.y, 1.0, 0, c);
        }
        if (elementMode == kPatches)
            canvas.Point((cu[0] + cu[1] + cu[2] + cu[3]) / 4, (cv[0] + cv[1] + cv[2] + cv[3]) / 4, 5.0,
                         scheme.GetColor(selectedStyle ? kColorSelectedCentres : kColorCentres));
    };
    const auto selected = [](const QorNURBSPatch& patch) {
        return (static_cast<uint32_t>(patch.GetSelectionFlags()) & kPatchSelected) != 0;
    };
    // The selected style needs patch mode and the current surface; otherwise a selected patch
    // looks like the others.
    for (int i = 0; i < surface.GetPatchCount(); ++i)
        if (const QorNURBSPatch* patch = surface.GetPatch(i))
            draw(*patch, current && elementMode == kPatches && selected(*patch));
    // Selected patches are drawn a second time, so that neighbours painted after them in the first
    // pass do not cover their outlines.
    if (current && elementMode == kPatches)
        for (int i = 0; i < surface.GetPatchCount(); ++i)
            if (const QorNURBSPatch* patch = surface.GetPatch(i); patch != nullptr && selected(*patch))
                draw(*patch, true);
}
