#pragma once

class QorSurface;
class QorSurfacePolygonal;

// The closing steps the deformers that move vertices by their own rules share.
namespace QorMeshFinish {

// The surface's volume from its box under the identity, of the input's volume type.
void RebuildVolume(QorSurface& surface, const QorSurface& input);
// After vertices moved one by one: every ring of coincident vertices takes its mean (so a seam
// stays closed), then triangle normals, then vertex normals.
void SettleMovedVertices(QorSurfacePolygonal& surface);

} // namespace QorMeshFinish
