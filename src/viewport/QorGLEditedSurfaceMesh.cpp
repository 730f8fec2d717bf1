/*
 * Keeps the edited surface as three vertex streams in memory (points, lines, triangles) and
 * mirrors them into three GPU buffers. Build refills the streams and drops the buffers, while the
 * update methods only rewrite stream data and touch no GL. Draw then calls Upload, which creates
 * the buffers after a build or sends just the touched ranges, before it draws the three in order.
 * The flag uploaded_ chooses between these two paths, so Build has to reset it together with the
 * buffers.
 */
#include "viewport/QorGLEditedSurfaceMesh.h"

#include "scene/QorSurface.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLStateGuard.h"

namespace {

using namespace QorEditedSurfaceDisplay;

// The numbering is shared: stream s, data_.touched[s] and buffers_[s] belong together, and Draw
// relies on 0 being points, 1 lines and 2 triangles.
QorVertexStream<QorLineVertex>& Stream(QorEditedSurfaceMeshData& data, int index) {
    return index == 0 ? data.points : index == 1 ? data.lines : data.triangles;
}

} // namespace

// Builds nothing yet. The surface pointer is kept without ownership and is dereferenced by Build
// and the update methods, so the surface must outlive those calls.
QorGLEditedSurfaceMesh::QorGLEditedSurfaceMesh(QorDrawingSystem& system, QorSurface* surface, int32_t mode)
    : QorGLRenderObject(kEditedSurfaceMesh, -1, -1, -1), system_(system), surface_(surface), mode_(mode) {}

QorGLEditedSurfaceMesh::~QorGLEditedSurfaceMesh() = default;

// Read afresh for each build or update, so each one works with the drawing system's settings of
// that moment. The scheme is passed by address, not copied.
QorEditedSurfaceInputs QorGLEditedSurfaceMesh::Inputs() const {
    QorEditedSurfaceInputs inputs;
    inputs.adjustment = QorDrawingSystem::GetAdjustment();
    inputs.normalLength = QorDrawingSystem::GetNormalVectorsLength();
    inputs.scheme = &QorDrawingSystem::GetScheme();
    return inputs;
}

bool QorGLEditedSurfaceMesh::Build() {
    for (auto& buffer : buffers_)
        buffer.reset();
    // With uploaded_ still true, Upload would find null buffers, take the partial path and send
    // nothing, leaving the rebuilt mesh undrawn.
    uploaded_ = false;
    uploadedBytes_ = 0;
    data_.Clear();
    data_.mode = mode_;
    if (surface_ != nullptr)
        QorEditedSurfaceDisplay::Build(*surface_, mode_, Inputs(), data_);
    system_.CountMeshBuild();
    return true;
}

// Fails for a null surface too, because the cast of a null pointer gives null. On failure this
// method leaves the rebuild mark as it was.
bool QorGLEditedSurfaceMesh::UpdateVertices(const std::vector<int32_t>& indices,
                                            const QorPolyLocalNormals::ChangedPlaces* known) {
    const auto* polygonal = dynamic_cast<const QorSurfacePolygonal*>(surface_);
    if (polygonal == nullptr || !QorEditedSurfaceDisplay::UpdateVertices(*polygonal, indices, Inputs(), data_, known))
        return false;
    // Reached only after the streams hold the new geometry, so the rebuild that the mark asks for
    // is no longer needed.
    surface_->ClearEditedDisplayChanges(QorSurface::kEditedRebuild);
    return true;
}

bool QorGLEditedSurfaceMesh::UpdatePatches(const std::vector<int32_t>& indices) {
    const auto* nurbs = dynamic_cast<const QorSurfaceNURBS*>(surface_);
    if (nurbs == nullptr || !QorEditedSurfaceDisplay::UpdatePatches(*nurbs, indices, Inputs(), data_))
        return false;
    surface_->ClearEditedDisplayChanges(QorSurface::kEditedRebuild);
    return true;
}

// Unlike the two geometry updates, this does not itself clear the surface's rebuild mark.
bool QorGLEditedSurfaceMesh::UpdateColors() {
    return surface_ != nullptr && QorEditedSurfaceDisplay::UpdateColors(*surface_, Inputs(), data_);
}

int64_t QorGLEditedSurfaceMesh::GetGPUBytes() const {
    int64_t bytes = 0;
    // A stream that was empty at its first upload has no buffer and counts as zero bytes.
    for (const auto& buffer : buffers_)
        if (buffer != nullptr)
            bytes += buffer->GetByteSize();
    return bytes;
}

void QorGLEditedSurfaceMesh::Upload() {
    for (int s = 0; s < 3; ++s) {
        QorVertexStream<QorLineVertex>& stream = Stream(data_, s);
        QorTouchedVertices& touched = data_.touched[s];
        const int32_t count = static_cast<int32_t>(stream.vertices.size());
        const int64_t stride = static_cast<int64_t>(sizeof(QorLineVertex));
        if (!uploaded_) {
            // An empty stream gets no buffer, and Draw skips a null entry.
            if (count > 0) {
                buffers_[s] = std::make_unique<QorGLVertexBuffer>(system_, QorGLVertexBuffer::kLine);
                if (buffers_[s]->Upload(stream))
                    uploadedBytes_ += count * stride;
                else
                    buffers_[s].reset();
            }
        } else if (!touched.IsEmpty() && buffers_[s] != nullptr) {
            // Many small writes cost more than one large one past a quarter of the stream.
            if (touched.GetTouchedCount() * 4 > count) {
                // For a stream of 1000 vertices, 250 touched give 1000 > 1000, which is false, so
                // the ranges go one by one; 251 give 1004 and the whole stream is sent.
                buffers_[s]->UpdateRange(stream.vertices.data(), 0, count);
                uploadedBytes_ += count * stride;
            } else {
                for (const auto& [first, n] : touched.GetRanges()) {
                    // Both first and n count vertices, and the source pointer is moved by first so
                    // that source and destination start at the same vertex.
                    buffers_[s]->UpdateRange(stream.vertices.data() + first, first, n);
                    uploadedBytes_ += n * stride;
                }
            }
        }
        // Cleared after a full first upload as well, since that already carried these changes;
        // otherwise the next draw would send them again.
        touched.Clear();
    }
    uploaded_ = true;
}

// With nothing built or no GL this reports success without uploading, so the touched ranges stay
// recorded for a later draw.
bool QorGLEditedSurfaceMesh::Draw() {
    if (!data_.built || !system_.HasGL())
        return true;
    Upload();
    QorGLStateGuard guard(system_);
    QorGLDeviceState& state = system_.State();
    state.material = QorGLMaterial{QorColor(1.0f, 1.0f, 1.0f, 1.0f), QorColor(0.3f, 0.3f, 0.3f, 1.0f),
                                   QorColor(0.0f, 0.0f, 0.0f, 1.0f), QorColor(0.0f, 0.0f, 0.0f, 0.0f), 16.0f};
    state.texture = 0;
    state.colorVertex = true;
    state.diffuseFromVertex = true;
    // Points and lines in their vertex colours, unlit.
    state.smooth = false;
    state.specularEnable = false;
    state.lighting = false;
    state.cull = QorCullMode::kNone;
    state.pointSize = data_.smooth ? kSmoothPointSize : kPointSize;
    if (buffers_[0] != nullptr)
        buffers_[0]->Draw(GL_POINTS, false, false);
    if (buffers_[1] != nullptr)
        buffers_[1]->Draw(GL_LINES, false, false);
    // Triangles lit, the vertex colour as diffuse and blended by its alpha; when transparent they
    // do not hide what lies behind them.
    state.lighting = true;
    state.ambient = QorColor(0.7f, 0.7f, 0.7f, 1.0f);
    state.cull = data_.doubleSided ? QorCullMode::kNone : QorCullMode::kClockwise;
    state.smooth = data_.smooth;
    state.depthTest = !data_.transparent;
    state.alphaBlend = true;
    state.blendSourceAlpha = true;
    // Behind the edges and centres drawn above, which lie on them.
    state.polygonOffset = true;
    if (buffers_[2] != nullptr)
        buffers_[2]->Draw(GL_TRIANGLES, false, false);
    return true;
}
