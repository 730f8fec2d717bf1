#pragma once

// An Object with a polygonal grid and a NURBS surface for the UV editor's tests and benchmark: the grid's
// UVs (every channel) equal its x and y, the patches keep the default layout.

#include "core/QorConfigColorScheme.h"
#include "raster/QorUVEditor.h"
#include "scene/QorNURBSPatch.h"
#include "scene/QorObject.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <cstdint>
#include <memory>

namespace uv_test {

// n × n quads over [x0, x0 + size] × [y0, y0 + size] in z = 0, vertices row by row from the bottom.
inline void BuildGrid(QorSurfacePolygonal& surface, int32_t n, double x0 = 0.0, double y0 = 0.0, double size = 1.0) {
    const int32_t side = n + 1;
    surface.AllocateMesh(side * side, 2 * n * n, n * n, 0, 0);
    auto& vertices = surface.GetVertices();
    for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i) {
            const double x = x0 + size * i / n;
            const double y = y0 + size * j / n;
            vertices[static_cast<size_t>(j * side + i)].Set(QorVector(x, y, 0.0, 1.0), QorVector(0, 0, 1, 0),
                                                            static_cast<float>(x), static_cast<float>(y), 0.0f);
        }
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) {
            const int32_t q = j * n + i;
            const int32_t a = j * side + i;
            surface.GetTriangles()[static_cast<size_t>(2 * q)].Set(a, a + 1, a + side + 1);
            surface.GetTriangles()[static_cast<size_t>(2 * q + 1)].Set(a, a + side + 1, a + side);
            surface.GetFaces()[static_cast<size_t>(q)].SetQuad(a, a + 1, a + side + 1, a + side, 2 * q, 2 * q + 1);
        }
    surface.BuildEdges();
}

// A patch over 4 × 3 control points with the default placements.
inline QorNURBSPatch* AddPatch(QorSurfaceNURBS& surface) {
    const int first = surface.GetControlPointCount();
    for (int u = 0; u < 4; ++u)
        for (int v = 0; v < 3; ++v) {
            QorControlPoint point;
            point.SetPosition(QorVector(u, v, 0.0, 1.0));
            surface.GetControlPoints().push_back(point);
        }
    auto* patch = new QorNURBSPatch(&surface);
    patch->AllocateControlGrid(4, 3);
    for (int u = 0; u < 4; ++u)
        for (int v = 0; v < 3; ++v)
            patch->SetControlIndex(u, v, first + u * 3 + v);
    patch->BuildKnotsU();
    patch->BuildKnotsV();
    surface.AddPatch(patch);
    return patch;
}

// Distinct pure colours for the elements the editor draws, so that a pixel tells what drew it.
inline void PaintScheme(QorColorScheme& scheme) {
    scheme.SetColor(0, 0.0f, 0.0f, 0.0f, 1.0f);
    scheme.SetColor(55, 1.0f, 1.0f, 0.0f, 1.0f);
    scheme.SetColor(56, 0.0f, 1.0f, 1.0f, 1.0f);
    scheme.SetColor(57, 1.0f, 0.0f, 1.0f, 1.0f);
    scheme.SetColor(80, 0.0f, 0.0f, 1.0f, 1.0f);
    scheme.SetColor(81, 0.0f, 1.0f, 0.0f, 1.0f);
    scheme.SetColor(82, 1.0f, 0.0f, 0.0f, 1.0f);
    scheme.SetColor(83, 1.0f, 1.0f, 1.0f, 1.0f);
    scheme.SetColor(84, 0.5f, 0.5f, 0.0f, 1.0f);
    scheme.SetColor(85, 0.0f, 0.5f, 0.5f, 1.0f);
}

// 0xAARRGGBB of a colour drawn at full coverage (components stored as trunc(c × 254)).
constexpr uint32_t Full(float r, float g, float b) {
    return 0xFF000000u | static_cast<uint32_t>(r * 254) << 16 | static_cast<uint32_t>(g * 254) << 8 |
           static_cast<uint32_t>(b * 254);
}

// The Object: surface record 1 a polygonal grid of n × n quads over the unit square, record 2 a NURBS
// surface with one patch; the grid is current.
struct UVScene {
    QorObject object{nullptr, -1};
    QorSurfacePolygonal* grid = nullptr;
    QorSurfaceNURBS* nurbs = nullptr;
    QorColorScheme scheme;
    std::unique_ptr<QorUVEditor> editor;

    explicit UVScene(int32_t n = 2, int32_t width = 100, int32_t height = 100) {
        grid = static_cast<QorSurfacePolygonal*>(object.AddSurface(new QorSurfacePolygonal(nullptr)));
        grid->SetSurfaceInfoId(1);
        BuildGrid(*grid, n);
        nurbs = static_cast<QorSurfaceNURBS*>(object.AddSurface(new QorSurfaceNURBS(nullptr)));
        nurbs->SetSurfaceInfoId(2);
        AddPatch(*nurbs);
        PaintScheme(scheme);
        editor = std::make_unique<QorUVEditor>(&object);
        editor->GetDisplays() = {QorUVSurfaceDisplay{1, {}, true}, QorUVSurfaceDisplay{2, {}, true}};
        editor->currentSurface = 1;
        editor->SetColorScheme(&scheme);
        editor->gridDisplay = QorUVEditor::kGridHide;
        editor->Resize(width, height);
    }
};

} // namespace uv_test
