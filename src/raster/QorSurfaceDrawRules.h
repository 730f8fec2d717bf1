#pragma once

#include <cstdint>

// What a surface's display mesh draws in a view, from the view's shading mode and switches, the
// command's draw flags (1 and 2 selected, 4 selected in a surface editor) and the mesh's own
// switches. Kept apart from the drawing so that the table can be checked without a GPU.
enum class QorCullMode : int32_t { kNone = 0, kClockwise = 1, kCounterClockwise = 2 };
enum class QorLineColorSource : int32_t {
    kSelectedEdges = 10,        // colour-scheme element "Selected Object Edges"
    kSelectedEdgesSurface = 11, // "Selected Object Edges (Surface)"
    kMaterialDiffuse = -1,      // the diffuse colour of the material set before the surface
};

struct QorSurfaceDrawView {
    // 0 wireframe, 1 flat, 2 gouraud, 3 laser grid, 4 laser black.
    int32_t shadingMode = 2;
    bool edgedFaces = true;
    bool laserGrid = false;
};

struct QorSurfaceDrawMesh {
    bool softShading = false;
    bool flipNormals = false;
    bool doubleSided = false;
    bool forceSmooth = false;
    bool hasFaces = true;
};

struct QorSurfaceDrawPlan {
    QorLineColorSource lineColor = QorLineColorSource::kMaterialDiffuse;
    bool points = false;
    bool edges = false;
    bool normals = false;
    bool faces = false;
    // Faces: culled winding (as seen on screen), smooth or flat shading from the smooth or the flat
    // stream, ranges (materials per run) or the material set before the surface for all.
    QorCullMode cull = QorCullMode::kNone;
    bool smooth = false;
    bool useRanges = true;
    // Laser grid: faces only, in the background colour, hiding what lies behind them.
    bool facesInBackground = false;
};

QorSurfaceDrawPlan PlanSurfaceDraw(const QorSurfaceDrawView& view, int32_t flags, const QorSurfaceDrawMesh& mesh);
