/*
 * Builds the point, edge, normal and face streams of a surface, moves them into vertex buffers and
 * draws those the plan asks for. Build discards old buffers and refills the CPU data, Upload sends
 * what is still missing, and Draw uploads the remainder before drawing lines first and faces last.
 * Draw works by changing the system's shared state, which a guard puts back at the end.
 */
#include "viewport/QorGLSurfaceMesh.h"

#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfoList.h"
#include "scene/QorWorldNode.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLMaterialObject.h"
#include "viewport/QorGLMaterialCache.h"
#include "viewport/QorGLStateGuard.h"

QorGLSurfaceMesh::QorGLSurfaceMesh(QorDrawingSystem& system, const QorSurface* surface, bool box)
    : QorGLRenderObject(kSurfaceMesh, -1, -1, -1), system_(system), surface_(surface), box_(box) {}

QorGLSurfaceMesh::~QorGLSurfaceMesh() = default;

// Clearing uploaded_ together with the buffers is what makes the next Upload send the new streams.
// A null surface is no error and yields no mesh.
bool QorGLSurfaceMesh::Build() {
    points_.reset();
    edges_.reset();
    normals_.reset();
    flatFaces_.reset();
    smoothFaces_.reset();
    uploaded_ = 0;
    if (surface_ == nullptr)
        return true;
    QorSurfaceMeshInputs inputs;
    const QorSurfaceInfoList* list = surface_->GetSurfaceInfoList();
    inputs.node = list != nullptr ? list->GetOwner() : nullptr;
    inputs.adjustment = QorDrawingSystem::GetAdjustment();
    inputs.normalLength = QorDrawingSystem::GetNormalVectorsLength();
    inputs.normalColor = QorDrawingSystem::GetSchemeColor(6);
    const int32_t nodeId = inputs.node != nullptr ? inputs.node->GetId() : -1;
    inputs.materialObject = [this, nodeId](int32_t material) {
        return QorGLMaterialCache::GetMaterialObject(system_, nodeId, material);
    };
    BuildSurfaceMesh(*surface_, box_, inputs, data_);
    system_.CountMeshBuild();
    return true;
}

void QorGLSurfaceMesh::Upload(uint8_t streams) {
    // Leaves only streams that are asked for and not yet sent: a request of 7 with 1 already sent
    // becomes 6, the flat and smooth faces.
    streams = static_cast<uint8_t>(streams & ~uploaded_ & kAllStreams);
    if (streams == 0 || !data_.built || !system_.HasGL())
        return;
    // Marked before sending and whatever the outcome, so an empty or refused stream is not tried
    // again until Build clears the marks.
    uploaded_ = static_cast<uint8_t>(uploaded_ | streams);
    auto make = [this](auto& stream, QorGLVertexBuffer::Layout layout, std::optional<QorGLVertexBuffer>& buffer) {
        buffer.reset();
        if (stream.IsEmpty())
            return;
        buffer.emplace(system_, layout);
        if (!buffer->Upload(stream)) {
            buffer.reset();
            return;
        }
        // Reached only after a successful upload. Clearing a vector keeps its capacity, so the
        // shrink is what asks for the memory back.
        stream.Clear();
        stream.vertices.shrink_to_fit();
    };
    if ((streams & kLineStreams) != 0) {
        make(data_.points, QorGLVertexBuffer::kLine, points_);
        make(data_.edges, QorGLVertexBuffer::kLine, edges_);
        make(data_.normals, QorGLVertexBuffer::kLine, normals_);
    }
    if ((streams & kFlatStream) != 0)
        make(data_.flatFaces, QorGLVertexBuffer::kFace, flatFaces_);
    if ((streams & kSmoothStream) != 0)
        make(data_.smoothFaces, QorGLVertexBuffer::kFace, smoothFaces_);
}

int64_t QorGLSurfaceMesh::GetGPUBytes() const {
    int64_t bytes = 0;
    for (const auto* buffer : {&points_, &edges_, &normals_, &flatFaces_, &smoothFaces_})
        if (buffer->has_value())
            bytes += (*buffer)->GetByteSize();
    return bytes;
}

bool QorGLSurfaceMesh::Draw(int32_t flags) {
    if (!data_.built || !system_.HasGL())
        return true;
    Upload(kAllStreams);
    // Has to be made before the first change to the state, as it saves what it finds and restores
    // that on each return below.
    QorGLStateGuard guard(system_);
    QorGLDeviceState& state = system_.State();
    // The material and texture the material command set: the node's.
    const QorGLMaterial nodeMaterial = state.material;
    const unsigned nodeTexture = state.texture;

    QorSurfaceDrawView view;
    view.shadingMode = system_.shadingMode;
    view.edgedFaces = system_.edgedFaces;
    view.laserGrid = system_.laserGrid;
    QorSurfaceDrawMesh mesh;
    mesh.softShading = data_.softShading;
    mesh.flipNormals = data_.flipNormals;
    mesh.doubleSided = data_.doubleSided;
    mesh.forceSmooth = data_.forceSmooth;
    // Asks the buffers because the CPU streams are emptied by the upload. A mesh that is not a box
    // counts as having faces even with no face buffer.
    mesh.hasFaces = flatFaces_.has_value() || smoothFaces_.has_value() || !data_.box;
    const QorSurfaceDrawPlan plan = PlanSurfaceDraw(view, flags, mesh);

    QorColor line{nodeMaterial.diffuse.r, nodeMaterial.diffuse.g, nodeMaterial.diffuse.b, 1.0f};
    // Apart from kMaterialDiffuse, the value of the enum is itself the index of the scheme colour.
    if (plan.lineColor != QorLineColorSource::kMaterialDiffuse)
        line = QorDrawingSystem::GetSchemeColor(static_cast<int>(plan.lineColor));
    line.a = 1.0f;

    // Points and edges: lit by an ambient of the line colour through a black-diffuse, white-ambient
    // material, so they come out in exactly that colour.
    QorGLMaterial own;
    own.diffuse = QorColor{0.0f, 0.0f, 0.0f, 1.0f};
    own.ambient = QorColor{1.0f, 1.0f, 1.0f, 1.0f};
    own.specular = QorColor{0.0f, 0.0f, 0.0f, 1.0f};
    own.emissive = QorColor{0.0f, 0.0f, 0.0f, 0.0f};
    own.power = 16.0f;
    state.material = own;
    state.texture = 0;
    state.colorVertex = true;
    // Keeps the black diffuse in force even where vertices carry colours; otherwise the head light
    // would tint the lines.
    state.diffuseFromVertex = false;
    auto lineStates = [&] {
        state.texture = 0;
        state.smooth = false;
        state.specularEnable = false;
        state.cull = QorCullMode::kNone;
        state.lighting = true;
        state.ambient = line;
    };
    if (plan.points && points_.has_value()) {
        lineStates();
        state.pointSize = 4.0f;
        points_->Draw(GL_POINTS, false, false);
        state.pointSize = 1.0f;
    }
    if (plan.edges && edges_.has_value()) {
        lineStates();
        edges_->Draw(GL_LINES, false, false);
    }
    // Unlit, so the shader takes the colours of the vertices and ignores the line colour.
    if (plan.normals && normals_.has_value()) {
        state.texture = 0;
        state.smooth = false;
        state.specularEnable = false;
        state.lighting = false;
        state.cull = QorCullMode::kNone;
        normals_->Draw(GL_LINES, false, false);
    }
    if (!plan.faces)
        return true;

    // The line drawing may have changed lighting, ambient, specular, culling and smoothing, so the
    // faces set each of them again.
    state.depthTest = true;
    state.alphaBlend = true;
    state.blendSourceAlpha = false;
    state.lighting = true;
    state.ambient = system_.GetAmbient();
    state.specularEnable = system_.specular;
    state.cull = plan.cull;
    state.smooth = plan.smooth;
    // Background faces keep the black-diffuse, white-ambient material and no texture, so the
    // ambient alone colours them: they come out evenly in scheme colour 0, whatever the lights.
    // Other faces get the node's material and texture back.
    if (plan.facesInBackground) {
        state.ambient = QorDrawingSystem::GetSchemeColor(0);
    } else {
        state.material = nodeMaterial;
        state.texture = nodeTexture;
    }
    state.addressU = data_.addressU;
    state.addressV = data_.addressV;
    // Behind every line that lies on them (edges, points, a NURBS surface's isoparms drawn apart):
    // without it a sloped face wins the depth test on part of each line and the line shows dashed.
    state.polygonOffset = true;
    // Only one of the two face streams is drawn. Background faces pass false as the last argument
    // in both branches, so they keep their single colour.
    if (plan.smooth) {
        if (smoothFaces_.has_value())
            smoothFaces_->Draw(GL_TRIANGLES, data_.forceSmooth, plan.useRanges && !plan.facesInBackground);
    } else if (flatFaces_.has_value()) {
        flatFaces_->Draw(GL_TRIANGLES, false, !plan.facesInBackground);
    }
    return true;
}
