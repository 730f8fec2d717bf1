#pragma once

#include "scene/QorEditorDisplayBits.h"
#include "GridMesh.h"

#include <memory>

namespace bench_support {

// The wavy n x n quad grid as an editor shows it: every element drawn, the centres and normals of
// selected and unselected faces on, so a display build writes every stream.
inline std::unique_ptr<QorSurfacePolygonal> MakeShownGridMesh(int32_t n) {
    namespace bits = QorEditorDisplay;
    auto mesh = MakeGridMesh(n);
    for (auto& v : mesh->GetVertices())
        bits::SetDrawn(v, true, false);
    for (auto& e : mesh->GetFaceEdges())
        bits::SetDrawn(e, true, false);
    for (auto& e : mesh->GetTriangleEdges())
        bits::SetDrawn(e, true, false);
    for (auto& t : mesh->GetTriangles())
        bits::SetDrawn(t, true, false);
    for (auto& f : mesh->GetFaces())
        bits::SetDrawn(f, true, false);
    bits::SetSurfaceBits(*mesh, bits::kNormalsOfSelected | bits::kCentresOfSelected | bits::kNormalsOfUnselected |
                                    bits::kCentresOfUnselected);
    return mesh;
}

} // namespace bench_support
