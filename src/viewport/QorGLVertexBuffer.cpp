/*
 * Keeps one mesh stream on the GPU and draws it, whole or range by range. An upload first asks the
 * layout's arena for a run and falls back to a buffer of its own when it gets -1; placed_ records
 * which of the two holds, and freeing, updating and drawing branch on it. Drawing applies the
 * state, points the layout's shared vertex array if it points elsewhere, and then draws. The
 * shared buffer's name is asked of the arena each time, because growth or emptying changes it
 * between draws.
 */
#include "viewport/QorGLVertexBuffer.h"

#include "raster/QorDrawingLog.h"
#include "viewport/QorDrawingSystem.h"
#include "viewport/QorGLMaterialObject.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <string>

int32_t QorGLVertexBuffer::Stride(Layout layout) {
    switch (layout) {
    case kLine:
        return static_cast<int32_t>(sizeof(QorLineVertex));
    case kFace:
        return static_cast<int32_t>(sizeof(QorFaceVertex));
    default:
        return static_cast<int32_t>(sizeof(QorColorVertex));
    }
}

QorGLVertexBuffer::~QorGLVertexBuffer() {
    Free();
}

// The arena needs the count the run was placed with, so the fields are cleared last. The ranges
// stay, but without a buffer Draw returns before it reads them.
void QorGLVertexBuffer::Free() {
    if (placed_ >= 0)
        system_.GetArena(layout_).Free(generation_, placed_, count_);
    else
        system_.QueueBufferDeletion(owner_, buffer_);
    placed_ = -1;
    buffer_ = 0;
    count_ = 0;
}

unsigned QorGLVertexBuffer::Buffer() const {
    if (placed_ < 0)
        return buffer_;
    // After the arena was emptied the run belongs to an older generation: the result is 0 and the
    // stream counts as not uploaded, although placed_ is still set.
    const QorGLVertexArena& arena = system_.GetArena(layout_);
    return arena.GetGeneration() == generation_ ? arena.GetBuffer() : 0;
}

int64_t QorGLVertexBuffer::GetByteSize() const {
    return static_cast<int64_t>(count_) * Stride(layout_);
}

bool QorGLVertexBuffer::Upload(const void* vertices, int32_t count, std::vector<QorRangeEntry> ranges) {
    QOpenGLFunctions_3_3_Core* gl = system_.GL();
    // Tested before Free: a call without OpenGL or without vertices leaves the earlier stream in
    // place, while a failure further down has already given it up.
    if (gl == nullptr || count <= 0)
        return false;
    Free();
    QorGLVertexArena& arena = system_.GetArena(layout_);
    placed_ = arena.Place(system_, vertices, count, Stride(layout_));
    if (placed_ >= 0) {
        generation_ = arena.GetGeneration();
        count_ = count;
        ranges_ = std::move(ranges);
        return true;
    }
    while (gl->glGetError() != GL_NO_ERROR) {
    }
    gl->glGenBuffers(1, &buffer_);
    owner_ = system_.GetContextKey();
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * Stride(layout_), vertices, GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (gl->glGetError() != GL_NO_ERROR) {
        QorDrawingLog::Line("a display mesh of " + std::to_string(count) +
                            " vertices does not fit into graphics memory and is not drawn");
        gl->glDeleteBuffers(1, &buffer_);
        buffer_ = 0;
        return false;
    }
    count_ = count;
    ranges_ = std::move(ranges);
    return true;
}

bool QorGLVertexBuffer::UpdateRange(const void* vertices, int32_t first, int32_t count) {
    QOpenGLFunctions_3_3_Core* gl = system_.GL();
    const unsigned buffer = Buffer();
    // The end is tested by subtraction because first + count could overflow. With 100 vertices, 20
    // from 80 on pass (80 > 80 is false) and 20 from 90 on fail (90 > 80).
    if (gl == nullptr || buffer == 0 || first < 0 || count <= 0 || first > count_ - count)
        return false;
    const GLsizeiptr stride = Stride(layout_);
    const GLintptr base = placed_ >= 0 ? static_cast<GLintptr>(placed_) : 0;
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl->glBufferSubData(GL_ARRAY_BUFFER, (base + first) * stride, count * stride, vertices);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

bool QorGLVertexBuffer::Bind() {
    QorDrawingSystem::LayoutArray& shared = system_.GetLayoutArray(layout_);
    const bool made = shared.array == 0;
    if (made)
        system_.GL()->glGenVertexArrays(1, &shared.array);
    system_.BindVertexArray(shared.array);
    const unsigned buffer = Buffer();
    // A new vertex array has to be pointed in any case. An existing one is kept while it points at
    // this buffer name, as it does between placed streams of one layout until the arena grows.
    if (!made && shared.pointed == buffer)
        return true;
    // Taken only here: the functions end the draw held back, which reads the array as it points now.
    QOpenGLFunctions_3_3_Core& gl = *system_.GL();
    // glVertexAttribPointer records the buffer bound at the time of its call, so the binding must
    // come before the pointers and can be dropped after them.
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLsizei stride = Stride(layout_);
    auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    gl.glEnableVertexAttribArray(QorGLProgram::kPosition);
    gl.glVertexAttribPointer(QorGLProgram::kPosition, 3, GL_FLOAT, GL_FALSE, stride, at(0));
    if (layout_ != kColor) {
        gl.glEnableVertexAttribArray(QorGLProgram::kNormal);
        // The offsets follow fields of three floats: position in bytes 0 to 11, normal in 12 to
        // 23, the next field from 24. The colour layout has no normal, so its colour starts at 12.
        gl.glVertexAttribPointer(QorGLProgram::kNormal, 3, GL_FLOAT, GL_FALSE, stride, at(12));
    }
    if (layout_ == kFace) {
        gl.glEnableVertexAttribArray(QorGLProgram::kTexCoord);
        gl.glVertexAttribPointer(QorGLProgram::kTexCoord, 2, GL_FLOAT, GL_FALSE, stride, at(24));
    } else {
        // Packed 0xAARRGGBB is B, G, R, A in memory.
        gl.glEnableVertexAttribArray(QorGLProgram::kColor);
        gl.glVertexAttribPointer(QorGLProgram::kColor, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                 at(layout_ == kLine ? 24 : 12));
    }
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    shared.pointed = buffer;
    return true;
}

void QorGLVertexBuffer::DrawRun(unsigned primitive, int32_t first, int32_t count) {
    // The state also gives the attributes a layout lacks their constants.
    system_.ApplyState(layout_ != kFace, primitive);
    Bind();
    // The vertex array points at the start of the buffer, not of the run, so the run's start is
    // added: placed at 500, vertex 10 of the stream is drawn from 510.
    system_.DrawArrays(primitive, placed_ >= 0 ? placed_ + first : first, count);
}

void QorGLVertexBuffer::DrawFromMemory(QorDrawingSystem& system, unsigned primitive, const QorColorVertex* vertices,
                                       int32_t count) {
    system.DrawScratchVertices(primitive, vertices, count);
}

void QorGLVertexBuffer::Draw(unsigned primitive, bool forceSmooth, bool useRanges) {
    if (Buffer() == 0 || !system_.HasGL() || system_.GetContextKey() == 0)
        return;
    if (!useRanges) {
        DrawRun(primitive, 0, count_);
        return;
    }
    QorGLDeviceState& state = system_.State();
    // Copied by value, since the entries below change the live state. An entry whose id finds no
    // material object puts these copies back.
    const QorGLMaterial material = state.material;
    const unsigned texture = state.texture;
    int32_t position = 0;
    for (const QorRangeEntry& entry : ranges_) {
        switch (entry.kind) {
        case QorRangeEntry::kMaterial: {
            QorGLRenderObject* found = system_.FindRenderObject(entry.value);
            if (found != nullptr && found->GetKind() == QorGLRenderObject::kMaterial) {
                static_cast<QorGLMaterialObject*>(found)->Apply();
            } else {
                state.material = material;
                state.texture = texture;
            }
            break;
        }
        case QorRangeEntry::kShading:
            // Shading mode 1 turns smooth entries flat unless forceSmooth is set. Runs ahead of
            // the first shading entry use the state as it stands.
            state.smooth = (entry.flag != 0 && system_.shadingMode != 1) || forceSmooth;
            break;
        default: {
            // Clamped to the vertices left: with 100 vertices and position 90, an entry of 20
            // draws 10. A negative entry neither draws nor moves the position.
            const int32_t run = std::min(entry.value, count_ - position);
            if (run > 0)
                DrawRun(primitive, position, run);
            position += std::max(run, 0);
            break;
        }
        }
    }
}
