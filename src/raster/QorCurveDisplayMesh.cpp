/*
 * Turns curves into flat vertex lists: single vertices for points, and pairs of vertices for
 * lines. The node's mesh takes one colour and ignores the display bits, while the editor's mesh
 * filters each element by its shown bit and picks its colour by its selected bit. Both draw a
 * curve as the segments between its length-table points, so its smoothness is that of the table.
 * Null curves are skipped throughout.
 */
#include "raster/QorCurveDisplayMesh.h"

#include "core/QorConfigColorScheme.h"
#include "raster/QorDrawConversions.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"

#include <cstddef>

namespace QorCurveDisplay {

namespace {

// Positions narrow from double to float here; the normal stays zero.
QorLineVertex Vertex(const QorVector& at, uint32_t color) {
    return {static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z), 0.0f, 0.0f, 0.0f, color};
}

uint32_t PackOpaque(const QorColor& color) {
    return PackD3DColor(color.r, color.g, color.b, 1.0f);
}

uint32_t SchemeColor(const QorColorScheme& scheme, int element) {
    return PackOpaque(scheme.GetColor(element));
}

bool Has(uint32_t flags, uint32_t bit) {
    return (flags & bit) != 0;
}

// The segments between consecutive samples of the curve.
void AddSamples(std::vector<QorLineVertex>& out, const QorCurve& curve, uint32_t color) {
    const auto& samples = curve.GetLengthTablePoints();
    // Written as k + 1 < size because size - 1 would wrap round on an empty table. Inner samples
    // are pushed twice: 4 samples give 3 segments and 6 vertices.
    for (size_t k = 0; k + 1 < samples.size(); ++k) {
        out.push_back(Vertex(samples[k], color));
        out.push_back(Vertex(samples[k + 1], color));
    }
}

size_t SegmentCount(const QorCurve& curve) {
    const size_t n = curve.GetLengthTablePoints().size();
    // Must agree with what AddSamples emits, as BuildCurvesMesh reserves two vertices for each
    // segment counted here.
    return n < 2 ? 0 : n - 1;
}

bool ShowsTangent(uint32_t knotFlags, uint32_t options) {
    // The knot's own selection decides which of the two options applies, so with only the
    // selected-knots bit set an unselected knot shows no tangent.
    return Has(knotFlags, kSelected) ? Has(options, kTangentsOfSelectedKnots)
                                     : Has(options, kTangentsOfUnselectedKnots);
}

} // namespace

int ControlPointElement(bool selected, int index, int count) {
    // Tested before the first point, which gives a lone point (index 0, count 1) the end colour.
    if (index == count - 1)
        return selected ? kSelectedEndControlPoint : kEndControlPoint;
    if (index == 0)
        return selected ? kSelectedStartControlPoint : kStartControlPoint;
    return selected ? kSelectedControlPoints : kControlPoints;
}

QorCurvesMeshData BuildCurvesMesh(const QorCurves& curves, const QorColor& nodeColor, bool showStartPoints) {
    QorCurvesMeshData mesh;
    mesh.color = PackOpaque(nodeColor);
    // A first pass over the curves sizes the line stream, so that the second fills it without
    // reallocating.
    size_t segments = 0;
    for (int i = 0; i < curves.GetCurveCount(); ++i) {
        const QorCurve* curve = curves.GetCurve(i);
        if (curve != nullptr)
            segments += SegmentCount(*curve);
    }
    mesh.curveLines.vertices.reserve(segments * 2);
    for (int i = 0; i < curves.GetCurveCount(); ++i) {
        const QorCurve* curve = curves.GetCurve(i);
        // The test for an empty table also protects front() below. A curve with one sample passes
        // it and gives a start point but no segment.
        if (curve == nullptr || curve->GetLengthTablePoints().empty())
            continue;
        if (showStartPoints)
            mesh.startPoints.vertices.push_back(Vertex(curve->GetLengthTablePoints().front(), mesh.color));
        AddSamples(mesh.curveLines.vertices, *curve, mesh.color);
    }
    return mesh;
}

QorEditedCurvesMeshData BuildEditedCurvesMesh(const QorCurves& curves, uint32_t options, const QorColorScheme& scheme) {
    QorEditedCurvesMeshData mesh;
    auto& points = mesh.controlPoints.vertices;
    auto& knots = mesh.knots.vertices;
    auto& lines = mesh.spansAndTangents.vertices;
    for (int i = 0; i < curves.GetCurveCount(); ++i) {
        const QorCurve* curve = curves.GetCurve(i);
        if (curve == nullptr)
            continue;
        const int count = curve->GetControlPointCount();
        for (int p = 0; p < count; ++p) {
            // Hidden points still count in p, so the start and end colours stay with the curve's
            // true ends even when those ends are not shown.
            const QorControlPoint& point = curve->ControlPointAt(p);
            if (Has(point.flags, kShown))
                points.push_back(
                    Vertex(point.GetPosition(),
                           SchemeColor(scheme, ControlPointElement(Has(point.flags, kSelected), p, count))));
        }
        for (int k = 0; k < curve->GetKnotCount(); ++k) {
            const QorControlPoint* knot = curve->GetKnotPtr(k);
            if (Has(knot->flags, kShown))
                knots.push_back(Vertex(knot->GetPosition(),
                                       SchemeColor(scheme, Has(knot->flags, kSelected) ? kSelectedKnots : kKnots)));
        }
        for (int s = 0; s < curve->GetSpanCount(); ++s) {
            const QorCurveSpan span = curve->GetSpan(s);
            // Only the span's own bits count here: a shown span is drawn even between hidden
            // control points.
            if (!Has(span.flags, kShown))
                continue;
            const uint32_t color = SchemeColor(scheme, Has(span.flags, kSelected) ? kSelectedSpans : kSpans);
            // The control points wrap as a closed curve's last span does.
            lines.push_back(Vertex(curve->GetControlPoint(span.start).GetPosition(), color));
            lines.push_back(Vertex(curve->GetControlPoint(span.end).GetPosition(), color));
        }
    }
    // Tangents follow every span, curve by curve.
    const uint32_t tangentColor = SchemeColor(scheme, kTangentVectors);
    // A second walk over the curves, because tangents share the spans' stream and come after the
    // last span of the last curve.
    for (int i = 0; i < curves.GetCurveCount(); ++i) {
        const QorCurve* curve = curves.GetCurve(i);
        if (curve == nullptr)
            continue;
        for (int k = 0; k < curve->GetKnotCount(); ++k) {
            const QorControlPoint* knot = curve->GetKnotPtr(k);
            if (!Has(knot->flags, kShown) || !ShowsTangent(knot->flags, options))
                continue;
            // The knot's weight serves as the curve parameter at which both point and tangent are
            // evaluated.
            const QorVector at = curve->EvaluatePoint(knot->weight);
            const QorVector direction = curve->EvaluateTangent(knot->weight);
            // The tangent is scaled, not normalised: a direction of (1, 0, 0) at (2, 0, 0) ends at
            // (2.2, 0, 0), and a longer one draws a longer line.
            const QorVector to(at.x + direction.x * kTangentLength, at.y + direction.y * kTangentLength,
                               at.z + direction.z * kTangentLength, 1.0);
            lines.push_back(Vertex(at, tangentColor));
            lines.push_back(Vertex(to, tangentColor));
        }
    }
    for (int i = 0; i < curves.GetCurveCount(); ++i) {
        const QorCurve* curve = curves.GetCurve(i);
        // The curve's own bit hides only its sampled line; its points, knots, spans and tangents
        // were added above regardless.
        if (curve == nullptr || !Has(curve->GetFlags(), kShown))
            continue;
        AddSamples(mesh.curves.vertices, *curve,
                   SchemeColor(scheme, Has(curve->GetFlags(), kSelected) ? kSelectedCurve : kCurve));
    }
    return mesh;
}

} // namespace QorCurveDisplay
