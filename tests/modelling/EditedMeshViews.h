#pragma once

#include "raster/QorEditedSurfaceDisplay.h"
#include "scene/QorSurface.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLDrawCommands.h"
#include "viewport/QorGLEditedSurfaceMesh.h"

#include <gtest/gtest.h>

#include <cstring>

namespace modelling_test {

// The views' mesh of an edited surface as a frame draws it: its draw command run once, the mesh
// the system keeps for it (null when none).
inline const QorGLEditedSurfaceMesh* DrawEditedSurface(QorDrawingSystem& system, QorSurface* drawn) {
    system.AddDrawCommand(new QorGLDrawEditedSurface(system, drawn, 0));
    system.ClearDrawList();
    return dynamic_cast<const QorGLEditedSurfaceMesh*>(system.FindRenderObject(drawn->GetEditedDisplaySlot()));
}

inline bool SameStream(const QorVertexStream<QorLineVertex>& a, const QorVertexStream<QorLineVertex>& b) {
    return a.vertices.size() == b.vertices.size() &&
           (a.vertices.empty() ||
            std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(QorLineVertex)) == 0);
}

// The mesh holds, stream by stream, what a fresh build of the drawn surface makes.
inline void ExpectAFreshBuild(const QorGLEditedSurfaceMesh& mesh, const QorSurface& drawn) {
    namespace D = QorEditedSurfaceDisplay;
    D::QorEditedSurfaceMeshData fresh;
    D::Build(
        drawn, 0,
        {QorDrawingSystem::GetAdjustment(), QorDrawingSystem::GetNormalVectorsLength(), &QorDrawingSystem::GetScheme()},
        fresh);
    EXPECT_TRUE(SameStream(mesh.GetData().points, fresh.points));
    EXPECT_TRUE(SameStream(mesh.GetData().lines, fresh.lines));
    EXPECT_TRUE(SameStream(mesh.GetData().triangles, fresh.triangles));
}

} // namespace modelling_test
