/*
 * Builds small curves with known samples and checks the vertex streams made from them, both for a
 * plain curves node and for curves being edited. Expected counts follow from the geometry: a line
 * segment takes two vertices, a point takes one. For edited curves the colour scheme is numbered,
 * so a vertex's red byte names the element that coloured it. Flags on points, knots, spans and the
 * curve itself decide what is drawn and in which colour, and the tests change them in place
 * between builds.
 */
#include "raster/QorCurveDisplayMesh.h"

#include "core/QorConfigColorScheme.h"
#include "raster/QorDrawConversions.h"
#include "scene/QorCurve.h"
#include "scene/QorCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>


namespace {

// A scheme whose every curves-editor element packs to red = its own number, so a vertex tells which
// element coloured it.
QorColorScheme NumberedCurveScheme() {
    QorColorScheme scheme;
    // The half keeps the number intact when packing truncates: element 10 would become 10.5 / 255,
    // which packs back to 10. The loop relies on the element numbers being consecutive, and they
    // must stay below 256 to fit the red byte.
    for (int e = QorCurveDisplay::kControlPoints; e <= QorCurveDisplay::kSelectedCurve; ++e)
        scheme.SetColor(e, (static_cast<float>(e) + 0.5f) / 255.0f, 0.0f, 0.0f, 0.5f);
    return scheme;
}

// Reverses NumberedCurveScheme by reading the red byte, bits 16 to 23. The scheme sets alpha to
// 0.5, so the check also shows that a scheme's alpha does not reach the vertex.
int CurveElementOf(const QorLineVertex& v) {
    EXPECT_EQ(v.color >> 24, 0xFFu); // alpha is always 1
    return static_cast<int>((v.color >> 16) & 0xFF);
}

// A curve through the points with the given samples; all points, knots, spans and the curve shown.
QorCurve* MakeCurve(const std::vector<QorVector>& points, const std::vector<QorVector>& samples, bool closed) {
    auto* curve = new QorCurve();
    for (const QorVector& at : points) {
        QorControlPoint point;
        point.SetPosition(at);
        point.flags = QorCurveDisplay::kShown;
        curve->AddControlPoint(point);
    }
    // The knot type has to be set before the spans are rebuilt, because it decides their number:
    // four points give 3 spans when clamped and 4 when closed. The span flags can be set only
    // afterwards, once the spans exist.
    curve->SetKnotType(closed ? QorCurve::kClosedKnots : QorCurve::kClampedKnots);
    curve->RebuildSpans();
    for (int s = 0; s < curve->GetSpanCount(); ++s)
        curve->GetSpanPtr(s)->flags = QorCurveDisplay::kShown;
    // Parameters and lengths are simply the sample index, not measured distances: samples at (1,
    // 0) and (1, 2) lie 2 apart but count as 1. Supplying the table directly lets the tests know
    // the curve's vertices exactly, even for a curve without control points.
    std::vector<double> parameters, lengths;
    for (size_t k = 0; k < samples.size(); ++k) {
        parameters.push_back(static_cast<double>(k));
        lengths.push_back(static_cast<double>(k));
    }
    curve->SetLengthTable(samples, parameters, lengths);
    curve->SetFlags(QorCurveDisplay::kShown);
    return curve;
}

} // namespace

TEST(QorCurveDisplayMesh, NodeMeshStartPointsAndSegments) {
    QorCurves curves{nullptr, -1};
    curves.AddCurve(MakeCurve({}, {QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(1, 2, 0, 1)}, false));
    // A closed outline samples back to its start: four samples, three segments.
    curves.AddCurve(MakeCurve(
        {}, {QorVector(5, 0, 0, 1), QorVector(6, 0, 0, 1), QorVector(6, 1, 0, 1), QorVector(5, 0, 0, 1)}, true));
    curves.AddCurve(MakeCurve({}, {QorVector(9, 9, 9, 1)}, false)); // a start point but no segment
    curves.AddCurve(new QorCurve());                                // nothing

    const QorCurveDisplay::QorCurvesMeshData mesh = QorCurveDisplay::BuildCurvesMesh(curves, QorColor(1.0f, 0.5f, 0.0f, 0.25f), true);
    // Red 1.0 packs to FF, green 0.5 to 127.5 truncated to 7F, and blue to 00. The alpha of 0.25
    // is replaced by FF.
    EXPECT_EQ(mesh.color, 0xFFFF7F00u);
    // One start point for each curve that has a sample; the empty fourth curve adds none.
    ASSERT_EQ(mesh.startPoints.vertices.size(), 3u);
    EXPECT_EQ(mesh.startPoints.vertices[1].x, 5.0f);
    EXPECT_EQ(mesh.startPoints.vertices[2].z, 9.0f);
    // The first curve's 3 samples make 2 segments and the closed one's 4 make 3, at two vertices a
    // segment. The single sample makes none.
    ASSERT_EQ(mesh.curveLines.vertices.size(), 2u * (2 + 3));
    // Vertex 3 ends the first curve's second segment, at (1, 2, 0); vertex 9 ends the closed
    // outline, back at x = 5.
    EXPECT_EQ(mesh.curveLines.vertices[3].y, 2.0f);
    EXPECT_EQ(mesh.curveLines.vertices[9].x, 5.0f);
    for (const auto* stream : {&mesh.startPoints, &mesh.curveLines})
        for (const QorLineVertex& v : stream->vertices) {
            EXPECT_EQ(v.color, mesh.color);
            EXPECT_EQ(v.nx, 0.0f);
            EXPECT_EQ(v.ny, 0.0f);
            EXPECT_EQ(v.nz, 0.0f);
        }

    // Leaving out the start points must not change the lines, so the count is still 10.
    const QorCurveDisplay::QorCurvesMeshData noStart = QorCurveDisplay::BuildCurvesMesh(curves, QorColor(1, 1, 1, 1), false);
    EXPECT_TRUE(noStart.startPoints.IsEmpty());
    EXPECT_EQ(noStart.curveLines.vertices.size(), 10u);
}

TEST(QorCurveDisplayMesh, ControlPointColoursBySelectionAndPlace) {
    // The place comes from the index against the count: index 2 of 3 is the end. Where start and
    // end coincide, the end colour wins.
    const struct {
        bool selected;
        int index, count, element;
    } cases[] = {
        {false, 0, 3, QorCurveDisplay::kStartControlPoint}, {true, 0, 3, QorCurveDisplay::kSelectedStartControlPoint},
        {false, 1, 3, QorCurveDisplay::kControlPoints},     {true, 1, 3, QorCurveDisplay::kSelectedControlPoints},
        {false, 2, 3, QorCurveDisplay::kEndControlPoint},   {true, 2, 3, QorCurveDisplay::kSelectedEndControlPoint},
        {false, 0, 1, QorCurveDisplay::kEndControlPoint},   {true, 0, 1, QorCurveDisplay::kSelectedEndControlPoint}, // a lone point is the end
    };
    for (const auto& k : cases)
        EXPECT_EQ(QorCurveDisplay::ControlPointElement(k.selected, k.index, k.count), k.element) << k.selected << k.index << k.count;
}

TEST(QorCurveDisplayMesh, EditedMeshColoursAndCountsOpenAndClosed) {
    const QorColorScheme scheme = NumberedCurveScheme();
    const std::vector<QorVector> square = {QorVector(0, 0, 0, 1), QorVector(1, 0, 0, 1), QorVector(1, 1, 0, 1),
                                           QorVector(0, 1, 0, 1)};
    const struct {
        bool closed;
        size_t spans;
    } cases[] = {{false, 3}, {true, 4}};
    for (const auto& k : cases) {
        QorCurves curves{nullptr, -1};
        QorCurve* curve = MakeCurve(square, square, k.closed);
        // Points 1 and 3 are selected so that a middle point and the end point both show their
        // selected colours, while the start and point 2 keep the plain ones.
        curve->GetControlPointPtr(1)->flags |= QorCurveDisplay::kSelected;
        curve->GetControlPointPtr(3)->flags |= QorCurveDisplay::kSelected;
        curve->GetSpanPtr(0)->flags |= QorCurveDisplay::kSelected;
        curves.AddCurve(curve);
        // With options 0 no tangents are added, so the shared stream holds span lines alone and
        // its size can be checked against the span count.
        const QorCurveDisplay::QorEditedCurvesMeshData mesh = QorCurveDisplay::BuildEditedCurvesMesh(curves, 0, scheme);

        ASSERT_EQ(mesh.controlPoints.vertices.size(), 4u);
        const int points[] = {QorCurveDisplay::kStartControlPoint, QorCurveDisplay::kSelectedControlPoints, QorCurveDisplay::kControlPoints, QorCurveDisplay::kSelectedEndControlPoint};
        for (size_t p = 0; p < 4; ++p)
            EXPECT_EQ(CurveElementOf(mesh.controlPoints.vertices[p]), points[p]) << p;

        ASSERT_EQ(mesh.spansAndTangents.vertices.size(), 2 * k.spans) << k.closed;
        EXPECT_EQ(CurveElementOf(mesh.spansAndTangents.vertices[0]), QorCurveDisplay::kSelectedSpans);
        EXPECT_EQ(CurveElementOf(mesh.spansAndTangents.vertices[2]), QorCurveDisplay::kSpans);
        if (k.closed) { // the last span returns to the first point
            EXPECT_EQ(mesh.spansAndTangents.vertices[7].x, 0.0f);
            EXPECT_EQ(mesh.spansAndTangents.vertices[7].y, 0.0f);
        }

        // The curve is drawn from its sample table, not from its knot type: 4 samples give 3
        // segments, so 6 vertices in the open and the closed case alike.
        ASSERT_EQ(mesh.curves.vertices.size(), 6u);
        EXPECT_EQ(CurveElementOf(mesh.curves.vertices[0]), QorCurveDisplay::kCurve);
        // The container holds this same curve object, so a new flag shows in the next build
        // without adding the curve again.
        curve->SetFlags(QorCurveDisplay::kShown | QorCurveDisplay::kSelected);
        EXPECT_EQ(CurveElementOf(QorCurveDisplay::BuildEditedCurvesMesh(curves, 0, scheme).curves.vertices[0]), QorCurveDisplay::kSelectedCurve);
        // Selection alone does not make a curve visible; without the shown flag nothing is drawn.
        curve->SetFlags(QorCurveDisplay::kSelected); // not shown
        EXPECT_TRUE(QorCurveDisplay::BuildEditedCurvesMesh(curves, 0, scheme).curves.IsEmpty());

        // Hidden elements are left out.
        curve->GetControlPointPtr(2)->flags = 0;
        // Point 2 is hidden too, yet just one span disappears: spans follow their own flags, not
        // those of the points they join.
        curve->GetSpanPtr(1)->flags = 0;
        const QorCurveDisplay::QorEditedCurvesMeshData hidden = QorCurveDisplay::BuildEditedCurvesMesh(curves, 0, scheme);
        EXPECT_EQ(hidden.controlPoints.vertices.size(), 3u);
        EXPECT_EQ(hidden.spansAndTangents.vertices.size(), 2 * (k.spans - 1));
    }
}

TEST(QorCurveDisplayMesh, KnotColoursAndTangentsByOption) {
    const QorColorScheme scheme = NumberedCurveScheme();
    QorCurves curves{nullptr, -1};
    // A straight degree-1 line along x: every tangent is (1, 0, 0).
    auto* curve = new QorCurve();
    for (double x : {0.0, 1.0, 2.0}) {
        QorControlPoint point;
        point.SetPosition(QorVector(x, 0, 0, 1));
        curve->AddControlPoint(point);
    }
    ASSERT_TRUE(curve->RebuildKnots());
    curve->BuildLengthTable(1);
    // Below, knot 0 is the selected one and knot 1 the plain one, so both must exist.
    ASSERT_GE(curve->GetKnotCount(), 2);
    // Flags are set after RebuildKnots, since the knots it makes are the ones to be marked.
    for (int k = 0; k < curve->GetKnotCount(); ++k)
        curve->GetKnotPtr(k)->flags = QorCurveDisplay::kShown;
    curve->GetKnotPtr(0)->flags |= QorCurveDisplay::kSelected;
    const int knots = curve->GetKnotCount();
    curves.AddCurve(curve);

    const QorCurveDisplay::QorEditedCurvesMeshData plain = QorCurveDisplay::BuildEditedCurvesMesh(curves, 0, scheme);
    ASSERT_EQ(plain.knots.vertices.size(), static_cast<size_t>(knots));
    EXPECT_EQ(CurveElementOf(plain.knots.vertices[0]), QorCurveDisplay::kSelectedKnots);
    EXPECT_EQ(CurveElementOf(plain.knots.vertices[1]), QorCurveDisplay::kKnots);
    EXPECT_TRUE(plain.spansAndTangents.IsEmpty()); // no spans, and both tangent options off

    // Each option bit lets through knots by their selection state. With one knot selected out of
    // n, the tangents number 1, n - 1 and, with both bits, n.
    const struct {
        uint32_t options;
        size_t tangents;
    } cases[] = {
        {QorCurveDisplay::kTangentsOfSelectedKnots, 1},
        {QorCurveDisplay::kTangentsOfUnselectedKnots, static_cast<size_t>(knots - 1)},
        {QorCurveDisplay::kTangentsOfSelectedKnots | QorCurveDisplay::kTangentsOfUnselectedKnots, static_cast<size_t>(knots)},
    };
    for (const auto& k : cases) {
        // Binding a reference to a member of the returned struct keeps the whole temporary alive
        // for the loop body. That would no longer hold if the vertices came through an accessor
        // function.
        const auto& lines = QorCurveDisplay::BuildEditedCurvesMesh(curves, k.options, scheme).spansAndTangents.vertices;
        ASSERT_EQ(lines.size(), 2 * k.tangents) << k.options;
        // Vertices come in pairs, the knot's position first and the tangent's tip second, hence
        // the step of 2.
        for (size_t i = 0; i + 1 < lines.size(); i += 2) {
            EXPECT_EQ(CurveElementOf(lines[i]), QorCurveDisplay::kTangentVectors);
            // Twice the tangent scale long, along the curve.
            EXPECT_NEAR(lines[i + 1].x - lines[i].x, 0.2, 1e-6);
            EXPECT_NEAR(lines[i + 1].y - lines[i].y, 0.0, 1e-6);
        }
    }
    // The selected knot is the first: its tangent starts at the curve's start.
    const auto& selected = QorCurveDisplay::BuildEditedCurvesMesh(curves, QorCurveDisplay::kTangentsOfSelectedKnots, scheme).spansAndTangents.vertices;
    // Knot 0 lies at x = 0, so a tangent taken from another knot would start further along the
    // line.
    EXPECT_NEAR(selected[0].x, 0.0, 1e-6);
}
