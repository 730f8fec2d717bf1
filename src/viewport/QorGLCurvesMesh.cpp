/*
 * Turns a curves resource into vertex streams on the CPU and later draws it from GPU buffers.
 * Build drops the old buffers and refills the streams; the first Draw with OpenGL at hand moves
 * each stream into a buffer and empties it, so later draws read the buffers alone. A Draw before
 * Build, or without OpenGL, does nothing and still returns true. Both mesh classes follow this
 * path and change the device state behind a state guard.
 */
#include "viewport/QorGLCurvesMesh.h"

#include "scene/QorCurves.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLStateGuard.h"

namespace {

// A stream to the GPU, dropped on the CPU once there; null when empty or when the GPU refuses it.
std::unique_ptr<QorGLVertexBuffer> Upload(QorDrawingSystem& system, QorVertexStream<QorLineVertex>& stream) {
    if (stream.IsEmpty())
        return nullptr;
    auto buffer = std::make_unique<QorGLVertexBuffer>(system, QorGLVertexBuffer::kLine);
    if (!buffer->Upload(stream))
        return nullptr;
    stream.Clear();
    // An emptied vector keeps its capacity, so the memory is asked back as well.
    stream.vertices.shrink_to_fit();
    return buffer;
}

void DrawBuffer(const std::unique_ptr<QorGLVertexBuffer>& buffer, unsigned primitive) {
    if (buffer != nullptr)
        buffer->Draw(primitive, false, false);
}

} // namespace

QorGLCurvesMesh::QorGLCurvesMesh(QorDrawingSystem& system, const QorCurves* curves, const QorColor& nodeColor,
                                 bool showStartPoints)
    : QorGLRenderObject(kCurves, -1, -1, -1), system_(system), curves_(curves), nodeColor_(nodeColor),
      showStartPoints_(showStartPoints) {}

QorGLCurvesMesh::~QorGLCurvesMesh() = default;

bool QorGLCurvesMesh::Build() {
    // The buffers go and uploaded_ falls back to false together, so the next Draw sends the new
    // streams instead of showing the old curves.
    startPoints_.reset();
    curveLines_.reset();
    uploaded_ = false;
    data_ = {};
    // Null curves leave the streams empty: the mesh counts as built and draws nothing.
    if (curves_ != nullptr)
        data_ = QorCurveDisplay::BuildCurvesMesh(*curves_, nodeColor_, showStartPoints_);
    system_.CountMeshBuild();
    built_ = true;
    return true;
}

bool QorGLCurvesMesh::Draw(bool selected) {
    if (!built_ || !system_.HasGL())
        return true;
    if (!uploaded_) {
        // Set before the uploads, so a stream the GPU refuses is not tried again on each draw,
        // only after the next Build; its null buffer is passed over by DrawBuffer.
        uploaded_ = true;
        startPoints_ = Upload(system_, data_.startPoints);
        curveLines_ = Upload(system_, data_.curveLines);
    }
    QorGLStateGuard guard(system_);
    QorGLDeviceState& state = system_.State();
    // Read before the material is replaced below, while the state still holds the one set by an
    // earlier command.
    const QorColor lit =
        selected ? QorDrawingSystem::GetSchemeColor(QorDrawingSystem::kSelectedItem) : state.material.diffuse;
    state.ambient = QorColor(lit.r, lit.g, lit.b, 1.0f);
    state.material = QorGLMaterial{QorColor(0.0f, 0.0f, 0.0f, 1.0f), QorColor(1.0f, 1.0f, 1.0f, 1.0f),
                                   QorColor(0.0f, 0.0f, 0.0f, 1.0f), QorColor(0.0f, 0.0f, 0.0f, 0.0f), 16.0f};
    state.texture = 0;
    state.smooth = false;
    state.specularEnable = false;
    state.lighting = true;
    state.cull = QorCullMode::kNone;
    state.colorVertex = true;
    state.diffuseFromVertex = false;
    state.pointSize = kPointSize;
    DrawBuffer(startPoints_, GL_POINTS);
    DrawBuffer(curveLines_, GL_LINES);
    return true;
}

QorGLEditedCurvesMesh::QorGLEditedCurvesMesh(QorDrawingSystem& system, const QorCurves* curves)
    : QorGLRenderObject(kEditedCurves, -1, -1, -1), system_(system), curves_(curves) {}

QorGLEditedCurvesMesh::~QorGLEditedCurvesMesh() = default;

bool QorGLEditedCurvesMesh::Build() {
    controlPoints_.reset();
    knots_.reset();
    spansAndTangents_.reset();
    curveLines_.reset();
    uploaded_ = false;
    data_ = {};
    if (curves_ != nullptr)
        data_ =
            QorCurveDisplay::BuildEditedCurvesMesh(*curves_, curves_->GetDisplayFlags(), QorDrawingSystem::GetScheme());
    system_.CountMeshBuild();
    built_ = true;
    return true;
}

bool QorGLEditedCurvesMesh::Draw() {
    if (!built_ || !system_.HasGL())
        return true;
    if (!uploaded_) {
        uploaded_ = true;
        controlPoints_ = Upload(system_, data_.controlPoints);
        knots_ = Upload(system_, data_.knots);
        spansAndTangents_ = Upload(system_, data_.spansAndTangents);
        curveLines_ = Upload(system_, data_.curves);
    }
    QorGLStateGuard guard(system_);
    QorGLDeviceState& state = system_.State();
    state.texture = 0;
    state.smooth = false;
    state.specularEnable = false;
    state.cull = QorCullMode::kNone;
    state.ambient = QorColor(1.0f, 1.0f, 1.0f, 1.0f);
    state.diffuseFromVertex = true;
    // The vertex colours show as they are.
    state.lighting = false;
    DrawBuffer(spansAndTangents_, GL_LINES);
    DrawBuffer(curveLines_, GL_LINES);
    // The state is applied at each draw, so the size is set anew between the control points (6)
    // and the knots (4).
    state.pointSize = kControlPointSize;
    DrawBuffer(controlPoints_, GL_POINTS);
    state.pointSize = kKnotSize;
    DrawBuffer(knots_, GL_POINTS);
    return true;
}
