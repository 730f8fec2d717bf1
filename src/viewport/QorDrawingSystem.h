#pragma once

#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "core/QorVector.h"
#include "raster/QorDisplayStream.h"
#include "raster/QorRenderObjectCache.h"
#include "viewport/QorGLDeviceState.h"
#include "viewport/QorGLProgram.h"
#include "viewport/QorGLVertexArena.h"

#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QObject;
class QorColorScheme;
class QOpenGLContext;
class QOpenGLWidget;
class QorGLDrawCommand;

// The one renderer of the four 3D views, on OpenGL 3.3 core. The views' contexts share their
// objects (Qt::AA_ShareOpenGLContexts), so the render objects' buffers and textures are made once
// for all views; vertex array objects, which are not shared, are made per context by the buffers
// themselves. The views set camera, lights and options through it, fill its draw list, and have
// it clear, execute and present the list (PresentView) or draw it into memory (CaptureView).
//
// Interface thread only, with a view's context current, except QueueRelease. Where no 3.3 context
// can be made the views draw in software and never create one.
class QorDrawingSystem {
public:
    static constexpr int kMaxLights = QorGLProgram::kMaxLights;
    // The colour-scheme element of selected items.
    static constexpr int kSelectedItem = 9;

    QorDrawingSystem();
    QorDrawingSystem(const QorDrawingSystem&) = delete;
    QorDrawingSystem& operator=(const QorDrawingSystem&) = delete;
    ~QorDrawingSystem();

    // The drawing system the interface made, or null; surfaces release their meshes through it.
    static QorDrawingSystem* GetInstance();

    // In the current context: checks the version (3.3 at least) and builds the program. The
    // samples are those the views asked for, which choose the capture's supersampling.
    bool Create(int samples);
    bool IsCreated() const { return program_.IsCreated(); }
    // Frees every render object and the program, with a context current.
    void Release();
    const std::string& GetErrorText() const { return errorText_; }

    // --- What the views set before each frame ---

    int32_t shadingMode = 0;
    bool specular = true;
    bool edgedFaces = true;
    bool laserGrid = false;
    bool localViewerOff = false;
    double tangentScale = 0.1;
    // Read by the views: whether the camera set last is orthographic, and the length of the
    // markers they draw.
    bool orthographic = true;
    double markerLength = 1.0;

    bool SetViewProjection(const QorMatrix& view, const QorMatrix& projection);
    // An orthographic camera; the direction must be of unit length.
    bool SetCamera(const QorVector& position, const QorVector& direction, const QorVector& up, double width,
                   double height);
    bool SetOrthoCamera(const QorVector& position, const QorVector& direction, const QorVector& up, double width,
                        double height) {
        return SetCamera(position, direction, up, width, height);
    }
    bool SetAmbient(float r, float g, float b, float a);
    QorColor GetAmbient() const { return ambient_; }
    bool SetDirectionalLight(int index, const QorVector& direction, const QorColor& color);
    bool DisableLights();

    // --- Render objects ---

    QorRenderObjectCache& GetCache() { return cache_; }
    int32_t AddRenderObject(std::unique_ptr<QorGLRenderObject>& object) { return cache_.AddRenderObject(object); }
    QorGLRenderObject* FindRenderObject(int32_t id) const { return cache_.FindRenderObject(id); }
    bool ReleaseRenderObject(int32_t id) { return cache_.ReleaseRenderObject(id); }
    void ReleaseAllRenderObjects() { cache_.ReleaseAllRenderObjects(); }
    // Any thread: the object goes at the start of the next paint.
    void QueueRelease(int32_t id) { cache_.QueueRelease(id); }
    // Display meshes built so far (a rebuild counts again).
    int64_t GetMeshBuildCount() const { return meshBuilds_; }
    void CountMeshBuild() { ++meshBuilds_; }

    // --- The draw list ---

    QorGLDrawCommand* AddDrawCommand(QorGLDrawCommand* command);
    QorGLDrawCommand* InsertDrawCommand(QorGLDrawCommand* command);
    // A light command of the view set-up: set before anything is drawn.
    QorGLDrawCommand* AddLight(QorGLDrawCommand* light) { return InsertDrawCommand(light); }
    void ClearDrawList();
    int32_t GetDrawCommandCount() const { return static_cast<int32_t>(drawList_.size()); }
    // The last commands of the list that set the world transform (a transform command of the world)
    // and the material (a material command), or null: no other command leaves them changed, so one
    // that would set what these set changes nothing and need not be added.
    const QorGLDrawCommand* GetLastWorldCommand() const { return lastWorld_; }
    const QorGLDrawCommand* GetLastMaterialCommand() const { return lastMaterial_; }
    QorGLDrawCommand* GetDrawCommand(int index) const;
    // Called with the view's slot (-1 for a capture into memory) just before a frame's list is
    // executed, while every command is still there to be read: the draw-list tests watch frames so.
    using FrameObserver = std::function<void(int slot)>;
    void SetFrameObserver(FrameObserver observer) { frameObserver_ = std::move(observer); }

    // --- Frames ---

    // Before drawing in the current context: frees what was released meanwhile (render objects
    // queued from any thread, vertex arrays of this context) and takes the context's functions.
    // False without a current 3.3 context.
    bool BeginFrame();
    // Every command of the list, first to last, from the frame's base state.
    bool Execute();
    // Clears the view's framebuffer to the "Background" colour, executes the list over the whole
    // client and empties the list. The view passes its client size less 4 each way. A width or
    // height below 1 or a negative left or top draws nothing and answers true; no view or no
    // program answers false.
    bool PresentView(int slot, QOpenGLWidget* view, int left, int top, int width, int height);
    // Draws the list into memory: width x height BGRA pixels, rows top to bottom. With
    // supersampling, at 2 or 3 times the size and averaged down. Empties the list.
    bool CaptureView(uint8_t* pixels, int width, int height, bool supersample);

    // --- For the commands and render objects ---

    // The functions of the current context, for any use of OpenGL: the draw held back to be joined
    // (DrawArrays) goes first.
    QOpenGLFunctions_3_3_Core* GL() {
        EndJoinedDraw();
        return gl_;
    }
    bool HasGL() const { return gl_ != nullptr; }
    // glDrawArrays in the state applied and the vertex array bound. While a frame's list executes, a
    // draw is held back, and the next one joins it when it draws the vertices that follow with the
    // same primitive and nothing set between: the same primitives in the same order, so the same
    // pixels, in one call, as the driver's work goes by the call. Whatever sets OpenGL state, points
    // an array, writes or deletes a buffer or hands GL to another ends the held draw first (GL() does).
    void DrawArrays(unsigned primitive, int64_t first, int32_t count);
    void EndJoinedDraw() {
        if (held_.count > 0)
            IssueHeldDraw();
    }
    // Draw calls given to OpenGL so far: a joined run counts once.
    int64_t GetDriverDrawCount() const { return driverDraws_; }
    QorGLDeviceState& State() { return state_; }
    // Applies the state to the program and to OpenGL for a draw of the primitive: what differs from
    // what was applied last in this frame, everything at a frame's start. Culling and polygon offset
    // act on filled polygons only, so a draw of lines or points leaves them as they are: the edges
    // drawn between faces then switch neither.
    void ApplyState(bool hasVertexColor, unsigned primitive = GL_TRIANGLES);
    // Binds the vertex array unless it is bound already.
    void BindVertexArray(unsigned vertexArray);
    // A texture bound behind ApplyState's back (an upload): it binds the state's again.
    void ForgetTextureBinding() {
        EndJoinedDraw();
        applied_.texture = ~0u;
    }
    // What the state was applied as is unknown again: at a frame's start and end, and wherever GL is
    // used by another (the painter of the title strip).
    void ForgetAppliedState();
    // A key of the current context; 0 when none is current.
    uint32_t GetContextKey() const { return contextKey_; }
    // A vertex array to delete in its own context at that context's next frame.
    void QueueVertexArrayDeletion(uint32_t contextKey, unsigned vertexArray);
    // A buffer to delete in the context that made it, now when that one is current, else at its
    // next frame (at any context's next frame once it is gone). The driver keeps a buffer deleted
    // in another context on a list that it walks at every buffer made after: with thousands of
    // them each upload grew slow.
    void QueueBufferDeletion(uint32_t contextKey, unsigned buffer);
    // The vertices of the frame's line and point commands, kept in one list that every frame reuses
    // and sent to the GPU in one piece: a command keeps where its vertices begin. The list empties
    // with the draw list.
    int32_t AddFrameVertices(const QorVector* points, size_t count, uint32_t color);
    const QorColorVertex* GetFrameVertices(int32_t first) const { return frameVertices_.data() + first; }
    // Draws count of the frame's vertices from first in the current state (the list goes to the GPU
    // first when it has grown since, or this context has not had it yet).
    void DrawFrameVertices(unsigned primitive, int32_t first, int32_t count);
    // The vertex array of this context that the display meshes of a vertex layout share, and the
    // buffer its attributes point into now (0: none, or not known this frame). A mesh points it at its
    // own buffer before it draws; consecutive draws of one buffer point it once.
    struct LayoutArray {
        unsigned array = 0;
        unsigned pointed = 0;
    };
    static constexpr int kLayouts = 3;
    LayoutArray& GetLayoutArray(int32_t layout);
    // The buffer that the small display meshes of a vertex layout share.
    QorGLVertexArena& GetArena(int32_t layout) { return arenas_[std::clamp(layout, 0, kLayouts - 1)]; }
    // Draws vertices of position and colour from memory, through a buffer this context keeps for it.
    void DrawScratchVertices(unsigned primitive, const QorColorVertex* vertices, int32_t count);
    // A colour of the scheme, with its default when no engine is running.
    static QorColor GetSchemeColor(int element);
    // The running engine's scheme, or the default scheme when none runs.
    static const QorColorScheme& GetScheme();
    // "Points/Edges Adjustment", "Normal Vectors Length", "Use Alpha Transpareny for Helper
    // Objects", with their defaults when no engine is running.
    static double GetAdjustment();
    static double GetNormalVectorsLength();
    static bool UsesHelperTransparency();

private:
    void ResetFrameState();
    void IssueHeldDraw();
    // Keeps the command as the list's last to set the world or the material, when it sets one.
    void NoteSetter(const QorGLDrawCommand* command, bool last);
    uint32_t KeyOfContext(QOpenGLContext* context);

    // The OpenGL switches as ApplyState set them last; valid false after ForgetAppliedState.
    struct Applied {
        bool valid = false;
        bool depthTest = false;
        bool depthAlways = false;
        bool depthWrite = false;
        QorCullMode cull = QorCullMode::kNone;
        bool blend = false;
        bool polygonOffset = false;
        float pointSize = 0.0f;
        unsigned texture = ~0u;
        QorAddressMode addressU = QorAddressMode::kWrap;
        QorAddressMode addressV = QorAddressMode::kWrap;
        unsigned vertexArray = ~0u;
    };
    Applied applied_;

    // A buffer of position and colour vertices with its vertex array, one pair per context for the
    // frame's list and one for scratch draws.
    struct ColorStream {
        unsigned buffer = 0;
        unsigned vertexArray = 0;
    };
    struct ContextStreams {
        ColorStream frame;
        ColorStream scratch;
        LayoutArray layouts[kLayouts];
    };
    // After buffers were deleted: their names may come back for others.
    void ForgetPointedBuffers(unsigned buffer);
    ColorStream& Stream(bool frame);
    void ReleaseStreams();
    void Upload(ColorStream& stream, const QorColorVertex* vertices, int32_t count);
    std::map<uint32_t, ContextStreams> streams_;
    QorGLVertexArena arenas_[kLayouts];
    std::vector<QorColorVertex> frameVertices_;
    // How many of the frame's vertices the context holds.
    int32_t frameUploaded_ = 0;
    uint32_t frameUploadedContext_ = 0;

    QOpenGLFunctions_3_3_Core* gl_ = nullptr;
    // The draw held back to be joined, only while the list executes (count 0: none).
    struct HeldDraw {
        unsigned primitive = 0;
        int64_t first = 0;
        int32_t count = 0;
    };
    HeldDraw held_;
    bool joining_ = false;
    int64_t driverDraws_ = 0;
    QorGLProgram program_;
    std::string errorText_;
    int samples_ = 0;
    QorGLDeviceState state_;
    QorColor ambient_{0.0f, 0.0f, 0.0f, 1.0f};
    QorGLLight lights_[kMaxLights];
    bool lightEnabled_[kMaxLights] = {};
    QorMatrix view_ = MatrixIdentity();
    QorMatrix projection_ = MatrixIdentity();
    QorRenderObjectCache cache_;
    int64_t meshBuilds_ = 0;
    std::vector<std::unique_ptr<QorGLDrawCommand>> drawList_;
    std::vector<std::unique_ptr<QorGLDrawCommand>> spareList_;
    const QorGLDrawCommand* lastWorld_ = nullptr;
    const QorGLDrawCommand* lastMaterial_ = nullptr;
    FrameObserver frameObserver_;

    // Receives the contexts' destruction signals; going with the system, it disconnects them.
    std::unique_ptr<QObject> contextWatch_;
    uint32_t contextKey_ = 0;
    uint32_t nextContextKey_ = 1;
    std::map<QOpenGLContext*, uint32_t> contexts_;
    std::map<uint32_t, std::vector<unsigned>> pendingVertexArrays_;
    // Buffers waiting for their context's next frame; key 0, for the next frame of any context.
    std::map<uint32_t, std::vector<unsigned>> pendingBuffers_;
};
