/*
 * Splits the faces of a polygonal surface into smaller ones by running the shared subdivision
 * steps with smoothing turned off. The iteration count is the one setting of its own; it is saved,
 * copied and scripted here, and read when a surface is modified.
 */
#include "modifiers/QorModifierTessellate.h"

#include "command/QorScriptContext.h"
#include "modifiers/QorSubdivisionSteps.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSurfacePolygonal.h"

QorModifierTessellate::QorModifierTessellate(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                             int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName("Tessellate");
}

QorModifier* QorModifierTessellate::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierTessellate(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

int32_t QorModifierTessellate::GetSaveSize(int flags) const {
    // The 12 bytes are the chunk header and the 4-byte iteration count; a new field must raise the
    // constant.
    return GetModifierChunkSize() + kFieldsSize;
}

int QorModifierTessellate::Save(uint8_t* buffer, int offset) const {
    // The qualified call bypasses virtual dispatch, so the size written matches the fields written
    // here even if a derived class overrides GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, kClassChunkTag, QorModifierTessellate::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    return QorChunk::WriteInt32(buffer, offset, iterations_);
}

int QorModifierTessellate::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A chunk with another tag is stepped over and leaves the settings as they were.
    if (!header.Is(kClassChunkTag))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    int32_t iterations = 0;
    // The result is tested once after both reads, which relies on a failed offset staying negative
    // through the next read.
    next = LoadModifierChunk(chunk, next);
    next = QorChunk::ReadInt32(chunk, next, iterations);
    if (next < 0)
        return QOR_LOAD_FAILED;
    iterations_ = iterations;
    // Returning the end from the header, not the last read position, skips extra bytes at the end
    // of the chunk.
    return header.end;
}

void QorModifierTessellate::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    if (const auto* same = dynamic_cast<const QorModifierTessellate*>(&other))
        iterations_ = same->iterations_;
}

QorModifier* QorModifierTessellate::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierTessellate(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

int QorModifierTessellate::SetParameterFromScript(QorScriptContext& context) {
    if (!context.MatchOption("iterations"))
        return 0;
    int32_t value = 0;
    if (!context.GetInt(value, QorScriptContext::kIntExpected))
        return -1;
    // In test mode the value is still parsed, so errors show up, but nothing is stored.
    if (!context.IsTestMode())
        context.Store(iterations_, value);
    return 1;
}

QorSurface* QorModifierTessellate::ModifySurfacePolygonal(const QorSurfacePolygonal& surface) {
    LogSurfaceEvent("QorModifierTessellate", "ModifySurfacePolygonal", surface);
    QorSubdivisionSteps::Settings settings;
    settings.iterations = iterations_;
    // Weight 0 keeps the shape. Each step makes four faces of one, so 3 iterations turn a triangle
    // into 64 and the cost climbs fast.
    settings.weight = 0.0;
    settings.useFacesEdges = false;
    settings.freezeContour = false;
    settings.recomputeNormals = false;
    QorSurfacePolygonal* result = QorSubdivisionSteps::Run(surface, settings, "QorModifierTessellate");
    // The new triangles need normals of their own, whatever the steps did with the vertex normals.
    result->ComputeTriangleNormals();
    return result;
}
