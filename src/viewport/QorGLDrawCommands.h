#pragma once

#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"
#include "raster/QorDisplayStream.h"
#include "raster/QorLightSetup.h"
#include "viewport/QorGLDrawCommand.h"
#include "viewport/QorGLMaterialObject.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

class QorCurves;
class QorGLRenderObject;
class QorGLSurfaceMesh;
class QorGLVertexBuffer;
class QorSurface;

// Kind 1: a render state; only vertex blending (code 1) exists, which the views do not use.
class QorGLDrawRenderState : public QorGLDrawCommand {
public:
    QorGLDrawRenderState(QorDrawingSystem& system, int32_t code, int32_t value, double unused)
        : QorGLDrawCommand(system), code_(code), value_(value) {}
    int32_t GetKind() const override { return kRenderState; }

private:
    int32_t code_;
    int32_t value_;
};

// Kind 2: a surface through its cached display mesh. Made while the view walks the scene: the mesh
// is rebuilt when the surface has none (or the cache lost it), is dirty, its record says it changed,
// or it was built as a box where the full mesh is asked or the other way round; a generic surface is
// always drawn as its box outline.
class QorGLDrawSurface : public QorGLDrawCommand {
public:
    // Build mode 1 draws the box outline ("as box").
    QorGLDrawSurface(QorDrawingSystem& system, QorSurface* surface, int32_t flags, int32_t buildMode = 0);
    // With the surface's record as the caller found it this frame, rather than looked up again.
    QorGLDrawSurface(QorDrawingSystem& system, QorSurface* surface, QorSurfaceInfo* record, int32_t flags,
                     int32_t buildMode);
    ~QorGLDrawSurface() override;
    int32_t GetKind() const override { return kSurface; }
    bool Execute() override;
    void Prefetch() const override;
    // How many commands from first on are a node's surfaces in its materials: a material command made
    // for a node, then only surfaces and that node's material commands, two surfaces at least; else 0.
    static size_t CountNodeRun(std::span<const std::unique_ptr<QorGLDrawCommand>> list, size_t first);
    // Sends the meshes of such a run that are not on the GPU yet stream by stream: the line streams
    // of every surface, then the flat faces of every surface, then the smooth ones. Drawn in order,
    // a view without faces draws the node's lines in one call, and a view with faces but without
    // edges its faces in one call. The order stays: a surface's edges and the faces of a surface
    // before it can meet at one depth (to the depth buffer's step, far from a perspective eye), and
    // then the one drawn last shows.
    static void UploadNodeRun(std::span<const std::unique_ptr<QorGLDrawCommand>> run);
    int32_t GetRenderObjectId() const { return id_; }
    const QorSurface* GetSurface() const { return surface_; }
    int32_t GetFlags() const { return flags_; }
    bool IsBox() const { return box_; }

private:
    // The mesh Execute draws, null for none.
    QorGLSurfaceMesh* FindMesh() const;

    int32_t id_ = -1;
    const QorSurface* surface_;
    int32_t flags_;
    bool box_ = false;
    // The mesh the command was made with, to prefetch only: Execute finds it again by its id.
    const QorGLRenderObject* made_ = nullptr;
    // Set only when the cache could take no more ids: the mesh is drawn once, uncached.
    std::unique_ptr<QorGLRenderObject> uncached_;
};

// Kind 3: the surface open in a surface editor through its cached edited-surface mesh
// (QorGLEditedSurfaceMesh) in the surface's second display slot, in the current transform. Made
// while the editor draws: the mesh is rebuilt when the slot holds none (or a mesh of another kind,
// surface or mode), or the surface is marked for a rebuild; a mark of colours only rewrites them in
// place, and rebuilds when what is drawn changed. Polygonal and NURBS surfaces draw; others nothing.
class QorGLDrawEditedSurface : public QorGLDrawCommand {
public:
    // Mode 0 the edited surface, 1 a mirror preview, 2 a subdivision preview.
    QorGLDrawEditedSurface(QorDrawingSystem& system, QorSurface* surface, int32_t mode);
    ~QorGLDrawEditedSurface() override;
    int32_t GetKind() const override { return kEditedSurface; }
    bool Execute() override;
    int32_t GetRenderObjectId() const { return id_; }

private:
    int32_t id_ = -1;
    std::unique_ptr<QorGLRenderObject> uncached_;
};

// Kind 4: a Curves node through its cached display mesh (QorGLCurvesMesh), in the current
// transform. Made while the view walks the scene: the mesh is rebuilt when the resource has none (or
// the cache lost it), its changed flag is set, or the start-point option differs from the one built.
class QorGLDrawCurves : public QorGLDrawCommand {
public:
    QorGLDrawCurves(QorDrawingSystem& system, QorCurves* curves, const QorColor& nodeColor, bool showStartPoints,
                    bool selected);
    ~QorGLDrawCurves() override;
    int32_t GetKind() const override { return kCurves; }
    bool Execute() override;
    int32_t GetRenderObjectId() const { return id_; }
    const QorCurves* GetCurves() const { return curves_; }

private:
    int32_t id_ = -1;
    const QorCurves* curves_;
    bool selected_;
    std::unique_ptr<QorGLRenderObject> uncached_;
};

// Kind 5: the curves being edited through their cached display mesh (QorGLEditedCurvesMesh), rebuilt
// as kind 4 is (without the option).
class QorGLDrawEditedCurves : public QorGLDrawCommand {
public:
    QorGLDrawEditedCurves(QorDrawingSystem& system, QorCurves* curves);
    ~QorGLDrawEditedCurves() override;
    int32_t GetKind() const override { return kEditedCurves; }
    bool Execute() override;
    int32_t GetRenderObjectId() const { return id_; }

private:
    int32_t id_ = -1;
    std::unique_ptr<QorGLRenderObject> uncached_;
};

// Kind 6: line segments (point pairs) in one colour at 35 % alpha. On top: drawn over everything.
// See-through (only with the helper-transparency preference): a second pass over everything at
// 35 % opacity, so hidden parts show through. The vertices live in the frame's list of the drawing
// system; consecutive commands that are not see-through draw in one call when their vertices follow
// one another (the same lines in the same order: the same pixels).
class QorGLDrawLines : public QorGLDrawCommand {
public:
    QorGLDrawLines(QorDrawingSystem& system, const std::vector<QorVector>& points, int32_t segments, float r, float g,
                   float b, float a, bool onTop, bool seeThrough);
    QorGLDrawLines(QorDrawingSystem& system, const QorVector* points, size_t count, int32_t segments, float r, float g,
                   float b, float a, bool onTop, bool seeThrough);
    ~QorGLDrawLines() override;
    int32_t GetKind() const override { return kLines; }
    bool Execute() override;
    bool IsSeeThrough() const { return seeThrough_; }
    // Valid until the draw list is cleared.
    std::span<const QorColorVertex> GetVertices() const;
    // Whether the next command's lines can be drawn with these and the `count` vertices joined so far.
    bool Joins(const QorGLDrawLines& next, int32_t count) const;
    // Draws these vertices and the next ones up to count.
    void ExecuteJoined(int32_t count);
    int32_t GetVertexCount() const { return count_; }

private:
    int32_t first_ = 0;
    int32_t count_ = 0;
    bool onTop_;
    bool seeThrough_;
};

// Kind 7: points of a size in one colour, in the frame's list as the lines are.
class QorGLDrawPoints : public QorGLDrawCommand {
public:
    QorGLDrawPoints(QorDrawingSystem& system, const std::vector<QorVector>& points, int32_t count, float r, float g,
                    float b, float a, double size);
    QorGLDrawPoints(QorDrawingSystem& system, const QorVector* points, size_t available, int32_t count, float r,
                    float g, float b, float a, double size);
    ~QorGLDrawPoints() override;
    int32_t GetKind() const override { return kPoints; }
    bool Execute() override;

private:
    int32_t first_ = 0;
    int32_t count_ = 0;
    float size_;
};

// Kind 9: a scene light into one of the eight slots. The light is the command's own (no render
// object), built at construction from the light resource and its node.
class QorGLDrawLight : public QorGLDrawCommand {
public:
    QorGLDrawLight(QorDrawingSystem& system, int32_t nodeId, int32_t lightId, int32_t index);
    int32_t GetKind() const override { return kLight; }
    bool Execute() override;
    const QorGLLight& GetLight() const { return light_; }

private:
    QorGLLight light_;
    int32_t index_;
    bool built_ = false;
};

// Kind 10: the material of the surfaces that follow. For a node: the material's cached object, or
// an object of the node's colour owned by the command when the material is missing, the node
// shows its own colour, or (missing node) nothing at all. Or a plain colour.
class QorGLDrawMaterial : public QorGLDrawCommand {
public:
    QorGLDrawMaterial(QorDrawingSystem& system, int32_t nodeId, int32_t materialId);
    // For the node at hand: the same as by its id, without the look-up when it is the world's own.
    QorGLDrawMaterial(QorDrawingSystem& system, const QorWorldNode& node, int32_t materialId);
    QorGLDrawMaterial(QorDrawingSystem& system, float r, float g, float b, float a);
    ~QorGLDrawMaterial() override;
    int32_t GetKind() const override { return kMaterial; }
    bool Execute() override;
    bool OwnsObject() const { return owned_.has_value(); }
    int32_t GetRenderObjectId() const { return id_; }
    // -1 for a plain colour.
    int32_t GetNodeId() const { return nodeId_; }
    int32_t GetMaterialId() const { return materialId_; }
    // The node it was made for by the node's own constructor, else null.
    const QorWorldNode* GetNode() const { return node_; }

private:
    void ForNode(const QorWorldNode* node);

    int32_t id_ = -1;
    int32_t nodeId_ = -1;
    int32_t materialId_ = -1;
    const QorWorldNode* node_ = nullptr;
    // Held in the command itself: a frame makes one per surface of a node in its own colour.
    std::optional<QorGLMaterialObject> owned_;
};

// Kind 11: does nothing.
class QorGLDrawMarker : public QorGLDrawCommand {
public:
    QorGLDrawMarker(QorDrawingSystem& system, int32_t value) : QorGLDrawCommand(system) {}
    int32_t GetKind() const override { return kMarker; }
};

// Kind 12: a transform: -3 projection, -2 view, -1 world; 0 and above the blend matrices of
// vertex blending, which nothing draws with.
class QorGLDrawTransform : public QorGLDrawCommand {
public:
    // The targets: the projection, the view and the world transform.
    static constexpr int32_t kProjection = -3;
    static constexpr int32_t kView = -2;
    static constexpr int32_t kWorld = -1;

    QorGLDrawTransform(QorDrawingSystem& system, int32_t target, const QorMatrix& matrix)
        : QorGLDrawCommand(system), target_(target), matrix_(matrix) {}
    int32_t GetKind() const override { return kTransform; }
    bool Execute() override;
    int32_t GetTarget() const { return target_; }
    const QorMatrix& GetMatrix() const { return matrix_; }

private:
    int32_t target_;
    QorMatrix matrix_;
};
