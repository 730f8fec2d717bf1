/*
 * Collects draw commands in a list and plays them through OpenGL 3.3 with as few state changes and
 * driver draws as it can. BeginFrame comes first in a paint: it takes up the current context,
 * carries out queued deletions and forgets what was known of the OpenGL state. PresentView and
 * CaptureView then clear their target, run Execute and empty the list. ApplyState compares the
 * wanted state_ with applied_ and sends the differences. A draw may be held back to be joined with
 * the next, so EndJoinedDraw has to run before a change of OpenGL state or buffer contents.
 */
#include "viewport/QorDrawingSystem.h"

#include "core/QorConfigColorScheme.h"
#include "core/QorConfigRecords.h"
#include "engine/QorGlobal.h"
#include "raster/QorCaptureCopy.h"
#include "raster/QorDrawConversions.h"
#include "scene/QorCurves.h"
#include "scene/QorSurface.h"
#include "viewport/QorGLDrawCommand.h"
#include "viewport/QorGLDrawCommands.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLVersionFunctionsFactory>
#include <QOpenGLWidget>
#include <QObject>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

// Held while a release is queued as well as while the pointer changes, so a release from another
// thread either finishes before the destructor goes on or finds null.
std::mutex instanceLock;
QorDrawingSystem* instance = nullptr;

// Surfaces and Curves resources are destroyed on any thread (undo, a new scene, the render
// thread): their meshes are only queued here and freed at the next paint.
void ReleaseDisplaySlot(int32_t slot) {
    std::lock_guard<std::mutex> lock(instanceLock);
    if (instance != nullptr)
        instance->QueueRelease(slot);
}

GLenum AddressMode(QorAddressMode mode) {
    switch (mode) {
    case QorAddressMode::kBorder:
        return GL_CLAMP_TO_BORDER;
    case QorAddressMode::kClamp:
        return GL_CLAMP_TO_EDGE;
    case QorAddressMode::kMirror:
        return GL_MIRRORED_REPEAT;
    default:
        return GL_REPEAT;
    }
}

// Scheme defaults for a drawing system without an engine (tests, tools).
QorColor DefaultSchemeColor(int element) {
    switch (element) {
    case 0:
        return {0.4f, 0.4f, 0.4f, 1.0f};
    case 6:
        return {1.0f, 1.0f, 0.0f, 1.0f};
    case QorDrawingSystem::kSelectedItem:
        return {0.95f, 0.95f, 0.95f, 1.0f};
    case 10:
        return {1.0f, 1.0f, 1.0f, 1.0f};
    case 11:
        return {1.0f, 0.5f, 0.0f, 1.0f};
    default:
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
}

} // namespace

QorDrawingSystem::QorDrawingSystem() : contextWatch_(std::make_unique<QObject>()) {
    std::lock_guard<std::mutex> lock(instanceLock);
    // The first system made receives the releases; later ones leave the hooks alone, and
    // GetInstance goes on returning the first.
    if (instance == nullptr) {
        instance = this;
        QorSurface::SetDisplaySlotRelease(ReleaseDisplaySlot);
        QorCurves::SetDisplayRelease(ReleaseDisplaySlot);
    }
    ResetFrameState();
}

QorDrawingSystem::~QorDrawingSystem() {
    {
        // Unhooked before anything is torn down, so that no other thread can queue a release into
        // a half-destroyed system. A system that is not the registered one leaves the hooks as
        // they are.
        std::lock_guard<std::mutex> lock(instanceLock);
        if (instance == this) {
            instance = nullptr;
            QorSurface::SetDisplaySlotRelease(nullptr);
            QorCurves::SetDisplayRelease(nullptr);
        }
    }
    drawList_.clear();
    // Without a context the GPU objects go with the context's share group; the objects still run
    // their destructors, which touch no GL then.
    gl_ = QOpenGLContext::currentContext() != nullptr ? gl_ : nullptr;
    cache_.ReleaseAllRenderObjects();
    for (QorGLVertexArena& arena : arenas_)
        arena.Release(*this);
    ReleaseStreams();
    if (gl_ != nullptr)
        program_.Destroy(*gl_);
}

QorDrawingSystem* QorDrawingSystem::GetInstance() {
    std::lock_guard<std::mutex> lock(instanceLock);
    return instance;
}

bool QorDrawingSystem::Create(int samples) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context == nullptr) {
        errorText_ = "no current context";
        return false;
    }
    const QSurfaceFormat format = context->format();
    // The minor version counts only with major version 3: 3.2 is refused, 4.0 passes.
    if (format.majorVersion() < 3 || (format.majorVersion() == 3 && format.minorVersion() < 3)) {
        errorText_ = "OpenGL 3.3 is not available";
        return false;
    }
    // Sets gl_, which creating the program needs, and gives the context its key.
    if (!BeginFrame())
        return false;
    samples_ = samples;
    // The first call makes the program; a later one, as from a second pane, only makes its context
    // known and replaces the sample count that CaptureView uses.
    if (program_.IsCreated())
        return true;
    return program_.Create(*gl_, errorText_);
}

void QorDrawingSystem::Release() {
    drawList_.clear();
    lastWorld_ = nullptr;
    lastMaterial_ = nullptr;
    // With gl_ null the steps below make no OpenGL calls of their own: ReleaseStreams just forgets
    // its names and the program is left alone.
    if (QOpenGLContext::currentContext() == nullptr)
        gl_ = nullptr;
    cache_.ReleaseAllRenderObjects();
    ReleaseStreams();
    if (gl_ != nullptr)
        program_.Destroy(*gl_);
}

void QorDrawingSystem::ReleaseStreams() {
    // Buffers are shared, so any context frees them all; vertex arrays only in their own context,
    // the others' die with theirs.
    const auto current = contexts_.find(QOpenGLContext::currentContext());
    const uint32_t currentKey = current != contexts_.end() ? current->second : 0;
    // A held draw may still read one of the buffers about to be deleted.
    EndJoinedDraw();
    if (gl_ != nullptr)
        for (const auto& [key, streams] : streams_) {
            for (const ColorStream* stream : {&streams.frame, &streams.scratch}) {
                if (stream->buffer != 0)
                    gl_->glDeleteBuffers(1, &stream->buffer);
                if (key == currentKey && stream->vertexArray != 0)
                    gl_->glDeleteVertexArrays(1, &stream->vertexArray);
            }
            for (const LayoutArray& layout : streams.layouts)
                if (key == currentKey && layout.array != 0)
                    gl_->glDeleteVertexArrays(1, &layout.array);
        }
    streams_.clear();
    frameUploaded_ = 0;
    ForgetAppliedState();
}

bool QorDrawingSystem::SetViewProjection(const QorMatrix& view, const QorMatrix& projection) {
    view_ = view;
    projection_ = projection;
    orthographic = projection.m[3][3] == 1.0 && projection.m[3][2] == 0.0;
    return true;
}

bool QorDrawingSystem::SetCamera(const QorVector& position, const QorVector& direction, const QorVector& up,
                                 double width, double height) {
    const QorCameraMatrices camera = ComputeOrthoCamera(position, direction, up, width, height);
    view_ = camera.view;
    projection_ = camera.projection;
    orthographic = true;
    return true;
}

bool QorDrawingSystem::SetAmbient(float r, float g, float b, float a) {
    ambient_ = QorColor{r, g, b, a};
    return true;
}

bool QorDrawingSystem::SetDirectionalLight(int index, const QorVector& direction, const QorColor& color) {
    if (index < 0 || index >= kMaxLights)
        return false;
    lights_[index] = MakeDirectionalLight(direction, color);
    lights_[index].range = 2048.0f;
    lightEnabled_[index] = true;
    return true;
}

bool QorDrawingSystem::DisableLights() {
    std::fill(std::begin(lightEnabled_), std::end(lightEnabled_), false);
    return true;
}

QorGLDrawCommand* QorDrawingSystem::AddDrawCommand(QorGLDrawCommand* command) {
    // The list owns the command from here on, so the returned pointer is good only until the list
    // is cleared.
    drawList_.emplace_back(command);
    NoteSetter(command, true);
    return command;
}

QorGLDrawCommand* QorDrawingSystem::InsertDrawCommand(QorGLDrawCommand* command) {
    drawList_.emplace(drawList_.begin(), command);
    NoteSetter(command, false);
    return command;
}

void QorDrawingSystem::NoteSetter(const QorGLDrawCommand* command, bool last) {
    const int32_t kind = command->GetKind();
    // The slot is picked before the kind is known to matter: a command that is neither a material
    // nor a transform gets lastWorld_ here, but returns below before anything is written.
    // Transforms with a target other than the world return too, so lastWorld_ names only world
    // transforms.
    const QorGLDrawCommand*& setter = kind == QorGLDrawCommand::kMaterial ? lastMaterial_ : lastWorld_;
    if (kind == QorGLDrawCommand::kTransform &&
        static_cast<const QorGLDrawTransform*>(command)->GetTarget() != QorGLDrawTransform::kWorld)
        return;
    if (kind != QorGLDrawCommand::kMaterial && kind != QorGLDrawCommand::kTransform)
        return;
    // One put in front is the last only when the list has none after it.
    if (last || setter == nullptr)
        setter = command;
}

void QorDrawingSystem::ClearDrawList() {
    // The list is empty before the commands go (a destructor may look at it), and both vectors keep
    // their room for the next frames.
    spareList_.swap(drawList_);
    lastWorld_ = nullptr;
    lastMaterial_ = nullptr;
    spareList_.clear();
    frameVertices_.clear();
    // Vertex indexes start again at 0, so the uploaded count has to as well, or new vertices could
    // pass for ones already sent.
    frameUploaded_ = 0;
}

// Gives back the index of the first vertex added, which DrawFrameVertices takes. It is an index
// and not a pointer because later additions can move the vector.
int32_t QorDrawingSystem::AddFrameVertices(const QorVector* points, size_t count, uint32_t color) {
    const auto first = static_cast<int32_t>(frameVertices_.size());
    for (size_t i = 0; i < count; ++i)
        frameVertices_.push_back(
            {static_cast<float>(points[i].x), static_cast<float>(points[i].y), static_cast<float>(points[i].z), color});
    return first;
}

// Vertex arrays are not shared between contexts, so each context has its own set, made on first
// use. A layout number out of range is moved to the nearest valid one.
QorDrawingSystem::LayoutArray& QorDrawingSystem::GetLayoutArray(int32_t layout) {
    return streams_[contextKey_].layouts[std::clamp(layout, 0, kLayouts - 1)];
}

// Buffer 0 clears the note in every layout, another value only where it matches. A deleted
// buffer's name can be given out again, and a layout still noting it would seem to point at the
// new buffer already.
void QorDrawingSystem::ForgetPointedBuffers(unsigned buffer) {
    for (auto& [key, streams] : streams_)
        for (LayoutArray& layout : streams.layouts)
            if (buffer == 0 || layout.pointed == buffer)
                layout.pointed = 0;
}

// Made on first use in each context. The attribute pointers are recorded in the vertex array once,
// and later draws only bind it: Upload replaces the buffer's storage but keeps its name, so the
// pointers stay good.
QorDrawingSystem::ColorStream& QorDrawingSystem::Stream(bool frame) {
    ContextStreams& streams = streams_[contextKey_];
    ColorStream& stream = frame ? streams.frame : streams.scratch;
    if (stream.buffer != 0)
        return stream;
    EndJoinedDraw();
    QOpenGLFunctions_3_3_Core& gl = *gl_;
    gl.glGenBuffers(1, &stream.buffer);
    gl.glGenVertexArrays(1, &stream.vertexArray);
    BindVertexArray(stream.vertexArray);
    gl.glBindBuffer(GL_ARRAY_BUFFER, stream.buffer);
    const GLsizei stride = sizeof(QorColorVertex);
    gl.glEnableVertexAttribArray(QorGLProgram::kPosition);
    gl.glVertexAttribPointer(QorGLProgram::kPosition, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    // Packed 0xAARRGGBB is B, G, R, A in memory.
    gl.glEnableVertexAttribArray(QorGLProgram::kColor);
    // The colour follows three 4-byte floats, hence offset 12. OpenGL accepts GL_BGRA only for
    // normalised values, so GL_TRUE is required here.
    gl.glVertexAttribPointer(QorGLProgram::kColor, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                             reinterpret_cast<const void*>(size_t{12}));
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    return stream;
}

void QorDrawingSystem::Upload(ColorStream& stream, const QorColorVertex* vertices, int32_t count) {
    // A held draw may still have to read the contents that are about to be replaced.
    EndJoinedDraw();
    QOpenGLFunctions_3_3_Core& gl = *gl_;
    gl.glBindBuffer(GL_ARRAY_BUFFER, stream.buffer);
    // New storage each time: a draw still reading the old one is never waited for.
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * static_cast<GLsizeiptr>(sizeof(QorColorVertex)),
                    vertices, GL_STREAM_DRAW);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void QorDrawingSystem::DrawFrameVertices(unsigned primitive, int32_t first, int32_t count) {
    // The sum is formed in size_t, so that a large first and count cannot overflow before they are
    // compared with the vector's size.
    if (gl_ == nullptr || contextKey_ == 0 || count <= 0 || first < 0 ||
        static_cast<size_t>(first) + static_cast<size_t>(count) > frameVertices_.size())
        return;
    ColorStream& stream = Stream(true);
    // The whole vector goes up at once, so later draws of the frame are mostly free of uploads.
    // With 300 vertices, drawing 0 to 99 uploads all 300, and drawing 100 to 199 finds 200 within
    // them and uploads nothing. Another context has a buffer of its own, and vertices added since
    // the upload can push the end past the count; both cause a new upload.
    if (frameUploadedContext_ != contextKey_ || first + count > frameUploaded_) {
        Upload(stream, frameVertices_.data(), static_cast<int32_t>(frameVertices_.size()));
        frameUploaded_ = static_cast<int32_t>(frameVertices_.size());
        frameUploadedContext_ = contextKey_;
    }
    ApplyState(true, primitive);
    BindVertexArray(stream.vertexArray);
    DrawArrays(primitive, first, count);
}

void QorDrawingSystem::DrawScratchVertices(unsigned primitive, const QorColorVertex* vertices, int32_t count) {
    if (gl_ == nullptr || contextKey_ == 0 || count <= 0 || vertices == nullptr)
        return;
    // Each call overwrites the vertices of the one before, so nothing can be drawn from this
    // stream later. Vertices meant to last for the frame go through AddFrameVertices.
    ColorStream& stream = Stream(false);
    Upload(stream, vertices, count);
    ApplyState(true, primitive);
    BindVertexArray(stream.vertexArray);
    DrawArrays(primitive, 0, count);
}

void QorDrawingSystem::DrawArrays(unsigned primitive, int64_t first, int32_t count) {
    if (count <= 0)
        return;
    // Outside Execute a draw is issued at once, since nothing there would send a held one.
    if (!joining_) {
        ++driverDraws_;
        gl_->glDrawArrays(primitive, static_cast<GLint>(first), count);
        return;
    }
    // A draw that starts where the held one ends is added to it: vertices 0 to 5 followed by 6 to
    // 8 become one draw of 9. State and vertex array need no test here, because changing either
    // has already ended the held draw. The last test subtracts from the maximum so that the joined
    // count cannot overflow.
    if (held_.count > 0 && held_.primitive == primitive && held_.first + held_.count == first &&
        held_.count <= std::numeric_limits<int32_t>::max() - count) {
        held_.count += count;
        return;
    }
    EndJoinedDraw();
    held_ = HeldDraw{primitive, first, count};
}

void QorDrawingSystem::IssueHeldDraw() {
    const HeldDraw draw = held_;
    held_ = HeldDraw();
    // Counts once, however many draws were joined into this one.
    ++driverDraws_;
    gl_->glDrawArrays(draw.primitive, static_cast<GLint>(draw.first), draw.count);
}

QorGLDrawCommand* QorDrawingSystem::GetDrawCommand(int index) const {
    return index >= 0 && index < GetDrawCommandCount() ? drawList_[static_cast<size_t>(index)].get() : nullptr;
}

uint32_t QorDrawingSystem::KeyOfContext(QOpenGLContext* context) {
    const auto it = contexts_.find(context);
    if (it != contexts_.end())
        return it->second;
    // Keys count up while a context's address can come back, so what is stored under a key is not
    // mistaken for a later context's.
    const uint32_t key = nextContextKey_++;
    contexts_[context] = key;
    // The context's vertex arrays die with it: forget them, and the key, so that a later context
    // at the same address starts afresh.
    QObject::connect(context, &QOpenGLContext::aboutToBeDestroyed, contextWatch_.get(), [this, context, key] {
        contexts_.erase(context);
        pendingVertexArrays_.erase(key);
        if (const auto streams = streams_.find(key); streams != streams_.end()) {
            // Key 0 is the queue that BeginFrame empties in whichever context is current.
            for (const ColorStream* stream : {&streams->second.frame, &streams->second.scratch})
                if (stream->buffer != 0)
                    pendingBuffers_[0].push_back(stream->buffer);
            streams_.erase(streams);
        }
        // Buffers are shared: with their maker gone any context may delete them.
        if (const auto orphans = pendingBuffers_.find(key); orphans != pendingBuffers_.end()) {
            std::vector<unsigned>& any = pendingBuffers_[0];
            any.insert(any.end(), orphans->second.begin(), orphans->second.end());
            pendingBuffers_.erase(key);
        }
        // Key 0 also means that no context is in use, which makes the vertex draws return early
        // until the next BeginFrame.
        if (contextKey_ == key)
            contextKey_ = 0;
    });
    return key;
}

bool QorDrawingSystem::BeginFrame() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context == nullptr) {
        gl_ = nullptr;
        contextKey_ = 0;
        return false;
    }
    gl_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context);
    if (gl_ == nullptr) {
        errorText_ = "OpenGL 3.3 core functions are not available";
        return false;
    }
    contextKey_ = KeyOfContext(context);
    // Other code may have changed the context's state since the last frame, so the next ApplyState
    // has to send everything.
    ForgetAppliedState();
    frameUploaded_ = 0;
    // Runs ahead of the two deletion steps, so that names it queues for this context are freed in
    // the same frame.
    cache_.ProcessQueuedReleases();
    const auto pending = pendingVertexArrays_.find(contextKey_);
    if (pending != pendingVertexArrays_.end()) {
        std::vector<unsigned> arrays = std::move(pending->second);
        pendingVertexArrays_.erase(pending);
        gl_->glDeleteVertexArrays(static_cast<GLsizei>(arrays.size()), arrays.data());
    }
    for (const uint32_t key : {contextKey_, 0u}) {
        const auto buffers = pendingBuffers_.find(key);
        if (buffers == pendingBuffers_.end())
            continue;
        std::vector<unsigned> names = std::move(buffers->second);
        pendingBuffers_.erase(buffers);
        gl_->glDeleteBuffers(static_cast<GLsizei>(names.size()), names.data());
    }
    // The names just deleted may be given out again, so no layout may keep one as the buffer it
    // points at.
    ForgetPointedBuffers(0);
    return true;
}

void QorDrawingSystem::QueueBufferDeletion(uint32_t contextKey, unsigned buffer) {
    if (buffer == 0)
        return;
    // gl_ can still be set from an earlier frame when no context is current, so both are checked.
    QOpenGLContext* current = gl_ != nullptr ? QOpenGLContext::currentContext() : nullptr;
    const auto found = current != nullptr ? contexts_.find(current) : contexts_.end();
    bool alive = false;
    for (const auto& [context, key] : contexts_)
        alive = alive || key == contextKey;
    // The buffer is deleted at once if its maker is current or gone, and otherwise waits for its
    // maker's next BeginFrame. With contexts 1 and 2 alive and 2 current, a buffer of context 1 is
    // queued under 1, while one of a destroyed context 3 is deleted now. If no context is current,
    // the buffer of a dead maker goes to queue 0.
    if (current != nullptr && ((found != contexts_.end() && found->second == contextKey) || !alive)) {
        EndJoinedDraw();
        gl_->glDeleteBuffers(1, &buffer);
        ForgetPointedBuffers(buffer);
        return;
    }
    pendingBuffers_[alive ? contextKey : 0].push_back(buffer);
}

void QorDrawingSystem::QueueVertexArrayDeletion(uint32_t contextKey, unsigned vertexArray) {
    if (contextKey == 0)
        return;
    if (contextKey == contextKey_ && gl_ != nullptr && QOpenGLContext::currentContext() != nullptr) {
        // A bound array deleted leaves none bound, and its name may come back for another.
        EndJoinedDraw();
        if (applied_.vertexArray == vertexArray)
            applied_.vertexArray = ~0u;
        gl_->glDeleteVertexArrays(1, &vertexArray);
        return;
    }
    // No match means that the context is gone and the array with it, so nothing is queued.
    for (const auto& [context, key] : contexts_)
        if (key == contextKey) {
            pendingVertexArrays_[contextKey].push_back(vertexArray);
            return;
        }
}

// Starts a fresh state from the camera, lights and ambient colour set on the system, so changes
// made to state_ during one run do not reach the next. Execute calls this, so SetCamera and the
// light setters take effect at the next Execute, not in the middle of one.
void QorDrawingSystem::ResetFrameState() {
    state_ = QorGLDeviceState();
    state_.view = view_;
    state_.projection = projection_;
    for (int i = 0; i < kMaxLights; ++i) {
        state_.lights[i] = lights_[i];
        state_.lightEnabled[i] = lightEnabled_[i];
    }
    state_.ambient = ambient_;
    state_.localViewer = !localViewerOff;
    state_.specularEnable = true;
}

void QorDrawingSystem::ForgetAppliedState() {
    // The held draw goes out while the state it was meant for is still in place.
    EndJoinedDraw();
    applied_ = Applied();
    program_.Forget();
}

void QorDrawingSystem::BindVertexArray(unsigned vertexArray) {
    // Until ApplyState has marked the record valid, the array is bound again each time. ApplyState
    // also resets the record when it starts afresh, so the draw methods call it before they bind;
    // the other way round, the note of the bound array would be lost.
    if (applied_.valid && applied_.vertexArray == vertexArray)
        return;
    EndJoinedDraw();
    gl_->glBindVertexArray(vertexArray);
    applied_.vertexArray = vertexArray;
}

// Each setting is compared with the one last sent, and only a difference ends the held draw, so
// draws with equal state go on joining. The program gets the same step as a plain function and
// pointer because it changes OpenGL state as well.
void QorDrawingSystem::ApplyState(bool hasVertexColor, unsigned primitive) {
    QOpenGLFunctions_3_3_Core& gl = *gl_;
    program_.Apply(gl, state_, hasVertexColor,
                   {[](void* system) { static_cast<QorDrawingSystem*>(system)->EndJoinedDraw(); }, this});
    // Until this frame has set a switch, its value in OpenGL is unknown.
    const bool all = !applied_.valid;
    if (all) {
        EndJoinedDraw();
        applied_ = Applied();
        applied_.valid = true;
    }
    // The depth function is compared only while the test is on; one changed while it is off is
    // sent when the test is switched on again.
    if (all || state_.depthTest != applied_.depthTest ||
        (state_.depthTest && state_.depthAlways != applied_.depthAlways)) {
        EndJoinedDraw();
        if (state_.depthTest) {
            gl.glEnable(GL_DEPTH_TEST);
            gl.glDepthFunc(state_.depthAlways ? GL_ALWAYS : GL_LEQUAL);
        } else {
            gl.glDisable(GL_DEPTH_TEST);
        }
        applied_.depthTest = state_.depthTest;
        applied_.depthAlways = state_.depthAlways;
    }
    if (all || state_.depthWrite != applied_.depthWrite) {
        EndJoinedDraw();
        gl.glDepthMask(state_.depthWrite ? GL_TRUE : GL_FALSE);
        applied_.depthWrite = state_.depthWrite;
    }
    // Culling and polygon offset act on polygons alone. Lines and points leave a difference
    // unsent, which keeps them joined, and the next polygon draw settles it.
    const bool polygons = primitive == GL_TRIANGLES || primitive == GL_TRIANGLE_STRIP || primitive == GL_TRIANGLE_FAN;
    if (all || (polygons && state_.cull != applied_.cull)) {
        EndJoinedDraw();
        if (state_.cull == QorCullMode::kNone) {
            gl.glDisable(GL_CULL_FACE);
        } else {
            // Nothing is mirrored on the way to the screen, so the winding that the design culls is
            // the winding seen on screen: clockwise culled = counter-clockwise in front.
            gl.glEnable(GL_CULL_FACE);
            gl.glCullFace(GL_BACK);
            gl.glFrontFace(state_.cull == QorCullMode::kClockwise ? GL_CCW : GL_CW);
        }
        applied_.cull = state_.cull;
    }
    // The plain source over the rest (one, zero) writes what no blending writes: it is drawn
    // unblended, so faces after edges switch no blending.
    const bool blend = state_.alphaBlend && state_.blendSourceAlpha;
    if (all || blend != applied_.blend) {
        EndJoinedDraw();
        if (blend) {
            gl.glEnable(GL_BLEND);
            gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            gl.glDisable(GL_BLEND);
        }
        applied_.blend = blend;
    }
    if (all || (polygons && state_.polygonOffset != applied_.polygonOffset)) {
        EndJoinedDraw();
        if (state_.polygonOffset) {
            gl.glEnable(GL_POLYGON_OFFSET_FILL);
            gl.glPolygonOffset(1.0f, 1.0f);
        } else {
            gl.glDisable(GL_POLYGON_OFFSET_FILL);
        }
        applied_.polygonOffset = state_.polygonOffset;
    }
    // OpenGL refuses a size of 0 or less, so smaller values are raised: 0.5 is sent as 1.
    const float pointSize = std::max(1.0f, state_.pointSize);
    if (all || pointSize != applied_.pointSize) {
        EndJoinedDraw();
        gl.glPointSize(pointSize);
        applied_.pointSize = pointSize;
    }
    if (all) {
        gl.glActiveTexture(GL_TEXTURE0);
        // The attributes a layout lacks read these constants: no normal, white, no texture
        // coordinates. Each is read only by the layouts without it, so one value serves all.
        QOpenGLFunctions& constants = *QOpenGLContext::currentContext()->functions();
        constants.glVertexAttrib3f(QorGLProgram::kNormal, 0.0f, 0.0f, 0.0f);
        constants.glVertexAttrib4f(QorGLProgram::kColor, 1.0f, 1.0f, 1.0f, 1.0f);
        constants.glVertexAttrib2f(QorGLProgram::kTexCoord, 0.0f, 0.0f);
    }
    if (state_.texture != applied_.texture) {
        EndJoinedDraw();
        gl.glBindTexture(GL_TEXTURE_2D, state_.texture);
        applied_.texture = state_.texture;
        // Wrap modes belong to the texture object, and those of the newly bound one are not known
        // here. A value that is no mode makes the test below send both.
        applied_.addressU = applied_.addressV = static_cast<QorAddressMode>(-1);
    }
    if (state_.texture != 0 && (state_.addressU != applied_.addressU || state_.addressV != applied_.addressV)) {
        EndJoinedDraw();
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(state_.addressU)));
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(state_.addressV)));
        applied_.addressU = state_.addressU;
        applied_.addressV = state_.addressV;
    }
}

// Needs a BeginFrame in the current context first, for gl_. It leaves the list as it was; the
// callers clear it.
bool QorDrawingSystem::Execute() {
    if (gl_ == nullptr || !program_.IsCreated())
        return false;
    ResetFrameState();
    ForgetAppliedState();
    // Flat values then come from a primitive's first vertex, where OpenGL would take the last by
    // default.
    gl_->glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // A scissor box left on by earlier painting would cut the image.
    gl_->glDisable(GL_SCISSOR_TEST);
    // The held draw goes out however the list ends, a command's throw included.
    struct Joining {
        QorDrawingSystem& system;
        explicit Joining(QorDrawingSystem& s) : system(s) { system.joining_ = true; }
        ~Joining() {
            system.EndJoinedDraw();
            system.joining_ = false;
        }
    } joining(*this);
    // How many commands ahead their memory is asked for.
    constexpr size_t kAhead = 4;
    // The end of the last run uploaded. A run of 5 found at command 10 sets it to 15, so commands
    // 11 to 14 are drawn without another search.
    size_t uploadedUntil = 0;
    for (size_t i = 0; i < drawList_.size(); ++i) {
        if (i + kAhead < drawList_.size())
            drawList_[i + kAhead]->Prefetch();
        QorGLDrawCommand& command = *drawList_[i];
        // A node's surfaces first drawn here go to the GPU together.
        if (i >= uploadedUntil) {
            if (const size_t run = QorGLDrawSurface::CountNodeRun(drawList_, i); run > 0) {
                QorGLDrawSurface::UploadNodeRun(std::span(drawList_).subspan(i, run));
                uploadedUntil = i + run;
            }
        }
        if (command.GetKind() != QorGLDrawCommand::kLines) {
            command.Execute();
            continue;
        }
        // Line commands that follow one another in the list and in the frame's vertices are one draw.
        auto& lines = static_cast<QorGLDrawLines&>(command);
        int32_t count = lines.GetVertexCount();
        // The count so far is passed on so that each command is tested against the end of the
        // whole run. Commands of 4, 6 and 2 vertices become one call with 12, and i moves past
        // those taken in.
        while (i + 1 < drawList_.size() && drawList_[i + 1]->GetKind() == QorGLDrawCommand::kLines &&
               lines.Joins(static_cast<const QorGLDrawLines&>(*drawList_[i + 1]), count)) {
            count += static_cast<const QorGLDrawLines&>(*drawList_[i + 1]).GetVertexCount();
            ++i;
        }
        lines.ExecuteJoined(count);
    }
    // The last held draw has to go out while its program, vertex array and texture are still
    // bound; the destructor of joining would come too late, after they are unbound.
    EndJoinedDraw();
    gl_->glBindVertexArray(0);
    gl_->glUseProgram(0);
    gl_->glBindTexture(GL_TEXTURE_2D, 0);
    // The calls just above went past applied_, so its record no longer fits.
    ForgetAppliedState();
    return true;
}

bool QorDrawingSystem::PresentView(int slot, QOpenGLWidget* view, int left, int top, int width, int height) {
    if (view == nullptr || slot < 0 || !program_.IsCreated())
        return false;
    // A view squeezed to nothing has nothing to show, which does not count as a failure.
    if (width < 1 || height < 1 || left < 0 || top < 0)
        return true;
    if (!BeginFrame())
        return false;
    // The image covers the whole client, as a view's own back buffer did; the view's frame and
    // title strip (GetPresentRect) are painted over it by the view.
    const qreal ratio = view->devicePixelRatioF();
    // The caller leaves 4 pixels off each side length; they are added back, and the result is
    // scaled to device pixels and rounded. A width of 796 at a ratio of 1.5 gives 800 * 1.5 =
    // 1200.
    const int clientWidth = static_cast<int>((width + 4) * ratio + 0.5);
    const int clientHeight = static_cast<int>((height + 4) * ratio + 0.5);
    gl_->glViewport(0, 0, clientWidth, clientHeight);
    const QorColor background = GetSchemeColor(0);
    gl_->glClearColor(background.r, background.g, background.b, 1.0f);
    gl_->glClearDepth(1.0);
    // glClear obeys the depth mask: with depth writes left off by the last frame, the depth buffer
    // would keep its old values.
    gl_->glDepthMask(GL_TRUE);
    gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Runs after the clear and before Execute, so commands that it adds to the list are still
    // drawn in this frame.
    if (frameObserver_)
        frameObserver_(slot);
    Execute();
    ClearDrawList();
    return true;
}

// Draws the list into an off-screen framebuffer and copies the result to pixels. With a factor of
// 2, a capture of 400 by 300 is drawn at 800 by 600 and brought down by CopyCapture. Once drawing
// has been set up, the list is emptied even if the framebuffer cannot be made.
bool QorDrawingSystem::CaptureView(uint8_t* pixels, int width, int height, bool supersample) {
    if (pixels == nullptr || width < 1 || height < 1 || !program_.IsCreated() || !BeginFrame())
        return false;
    const int factor = CaptureSupersampleFactor(samples_, supersample);
    const int w = width * factor, h = height * factor;
    GLint previousFramebuffer = 0;
    GLint previousViewport[4] = {0, 0, 0, 0};
    // A QOpenGLWidget draws into a framebuffer of its own, so the binding to go back to is asked
    // for and not taken to be 0.
    gl_->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousFramebuffer);
    gl_->glGetIntegerv(GL_VIEWPORT, previousViewport);
    bool ok = false;
    {
        // Lives in a block of its own, so that its destruction cannot disturb the framebuffer
        // binding restored afterwards.
        QOpenGLFramebufferObject target(w, h, QOpenGLFramebufferObject::Depth);
        if (target.isValid() && target.bind()) {
            gl_->glViewport(0, 0, w, h);
            const QorColor background = GetSchemeColor(0);
            gl_->glClearColor(background.r, background.g, background.b, 1.0f);
            gl_->glClearDepth(1.0);
            gl_->glDepthMask(GL_TRUE);
            gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // Slot -1 tells the observer that this is a capture; PresentView refuses negative
            // slots.
            if (frameObserver_)
                frameObserver_(-1);
            Execute();
            std::vector<uint8_t> read(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
            // Rows of 4-byte pixels are a multiple of 4 bytes long, so this alignment adds no
            // padding and a row is exactly w * 4 bytes, as CopyCapture is told.
            gl_->glPixelStorei(GL_PACK_ALIGNMENT, 4);
            gl_->glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, read.data());
            // An OpenGL error still recorded at this point fails the capture before anything is
            // copied.
            ok = gl_->glGetError() == GL_NO_ERROR && CopyCapture(read.data(), w * 4, factor, width, height, pixels);
        }
    }
    ClearDrawList();
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    gl_->glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
    return ok;
}

// Asks the engine at each call, so a changed scheme shows from the next frame on.
QorColor QorDrawingSystem::GetSchemeColor(int element) {
    const QorGlobal* global = QorGlobal::Get();
    if (global == nullptr || global->GetColorScheme() == nullptr)
        return DefaultSchemeColor(element);
    return global->GetColorScheme()->GetColor(element);
}

// Refers to the engine's own scheme when there is one, so use the result at once and do not keep
// it; the fallback lasts as long as the program.
const QorColorScheme& QorDrawingSystem::GetScheme() {
    static const QorColorScheme defaults;
    const QorGlobal* global = QorGlobal::Get();
    return global != nullptr && global->GetColorScheme() != nullptr ? *global->GetColorScheme() : defaults;
}

double QorDrawingSystem::GetAdjustment() {
    const QorGlobal* global = QorGlobal::Get();
    return global != nullptr && global->GetPreferences() != nullptr ? global->GetPreferences()->adjustment : 0.001;
}

double QorDrawingSystem::GetNormalVectorsLength() {
    const QorGlobal* global = QorGlobal::Get();
    return global != nullptr && global->GetPreferences() != nullptr ? global->GetPreferences()->normalVectorsLength
                                                                    : 0.1;
}

bool QorDrawingSystem::UsesHelperTransparency() {
    const QorGlobal* global = QorGlobal::Get();
    // Counts as on unless the preferences exist and hold 0.
    return global == nullptr || global->GetPreferences() == nullptr ||
           global->GetPreferences()->helperTransparency != 0;
}
