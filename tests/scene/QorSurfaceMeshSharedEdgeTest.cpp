// A ray through the edge two triangles of a mesh share hits one of them, whatever the rounding.

#include "scene/QorSurfaceMesh.h"

#include "core/QorMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

void SetUpFacingCorner(QorMeshTriangle& triangle, int corner, double x, double y, double z) {
    triangle.positions[corner][0] = x;
    triangle.positions[corner][1] = y;
    triangle.positions[corner][2] = z;
    triangle.normals[corner][2] = 1.0f;
}

// The unit square of z = 0 as two triangles sharing the diagonal from (0, 0) to (1, 1).
void MakePlane(QorSurfaceMesh& mesh) {
    mesh.AllocateTriangles(2);
    QorMeshTriangle& a = mesh.GetTriangles()[0];
    SetUpFacingCorner(a, 0, 0, 0, 0);
    SetUpFacingCorner(a, 1, 1, 0, 0);
    SetUpFacingCorner(a, 2, 1, 1, 0);
    QorMeshTriangle& b = mesh.GetTriangles()[1];
    SetUpFacingCorner(b, 0, 0, 0, 0);
    SetUpFacingCorner(b, 1, 1, 1, 0);
    SetUpFacingCorner(b, 2, 0, 1, 0);
}

TEST(QorSurfaceMeshSharedEdge, ARayThroughTheSharedDiagonalOfATwoTrianglePlaneHitsOne) {
    std::mt19937 random(2901u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int misses = 0;
    for (int round = 0; round < 20000; ++round) {
        QorSurfaceMesh mesh(nullptr);
        MakePlane(mesh);
        QorMatrix placement = QorMatrix::Multiply(
            MatrixTranslation(QorVector(unit(random) * 10 - 5, unit(random) * 10 - 5, unit(random) * 10 + 3, 1.0)),
            MatrixRotationEuler(QorVector(unit(random) * 360, unit(random) * 360, unit(random) * 360, 0.0)));
        placement = QorMatrix::Multiply(placement, MatrixScaling(0.1 + 3 * unit(random), 0.1 + 3 * unit(random), 1.0));
        mesh.Prepare(placement, false);
        // A point of the diagonal, placed as the mesh is, seen from a random origin.
        const double s = 0.02 + 0.96 * unit(random);
        const QorVector target = QorMatrix::Transform(placement, QorVector(s, s, 0.0, 1.0));
        QorRenderRay ray;
        ray.origin = QorVector(unit(random) * 20 - 10, unit(random) * 20 - 10, unit(random) * 20 - 10, 1.0);
        ray.direction = QorVector::Subtract(target, ray.origin).Normalized();
        ray.direction.w = 0.0;
        QorRenderHit hit;
        if (!mesh.IntersectRay(0, ray, hit, 0))
            ++misses;
    }
    EXPECT_EQ(misses, 0);
}

} // namespace
