/*
 * Replaces a NURBS surface with a polygonal mesh sampled from it, so later modifiers see a mesh.
 * The two subdivision counts decide how fine the mesh is, and they are limited only when it is
 * built, not when they are set, loaded or scripted. The flip flag alone has an animation track,
 * which is tied to its field by name.
 */
#include "modifiers/QorModifierTessellateNURBS.h"

#include "command/QorScriptContext.h"
#include "core/QorController.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSurfaceNURBS.h"
#include "scene/QorSurfacePolygonal.h"

#include <algorithm>

QorModifierTessellateNURBS::QorModifierTessellateNURBS(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                       int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName("Tessellate NURBS");
    // The track points at this object's flag. The subdivision counts get no track, so they cannot
    // be animated through this table.
    GetAnimatable().Add(new QorController("Flip Normals", QorController::kTypeBool, 1720, 0, &flipNormals_, 0.0f, 0.0f,
                                          0.0f, 1.0f, 0.0, 1.0, 0.0));
}

QorModifier* QorModifierTessellateNURBS::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierTessellateNURBS(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierTessellateNURBS::BindParameters() {
    GetAnimatable().BindVariable("Flip Normals", &flipNormals_);
}

int32_t QorModifierTessellateNURBS::GetSaveSize(int flags) const {
    // Of the 17 bytes, 9 are the two counts and the flag, and the other 8 are the chunk header.
    return GetModifierChunkSize() + kFieldsSize;
}

int QorModifierTessellateNURBS::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, kClassChunkTag, QorModifierTessellateNURBS::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    // Load reads these three fields in the same order, so a change here must be made there as
    // well.
    offset = QorChunk::WriteInt32(buffer, offset, subdivisionsU_);
    offset = QorChunk::WriteInt32(buffer, offset, subdivisionsV_);
    return QorChunk::WriteUInt8(buffer, offset, flipNormals_);
}

int QorModifierTessellateNURBS::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(kClassChunkTag))
        return header.end;
    // Reads are confined to this chunk, so a short one fails instead of taking bytes from whatever
    // follows.
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // The values go into locals first, so a failed read leaves the counts and the flag untouched.
    int32_t u = 0, v = 0;
    uint8_t flip = 0;
    next = LoadModifierChunk(chunk, next);
    next = QorChunk::ReadInt32(chunk, next, u);
    next = QorChunk::ReadInt32(chunk, next, v);
    next = QorChunk::ReadUInt8(chunk, next, flip);
    if (next < 0)
        return QOR_LOAD_FAILED;
    subdivisionsU_ = u;
    subdivisionsV_ = v;
    flipNormals_ = flip;
    // The track is tied to the flag again once the modifier chunk and the new value are in place.
    BindParameters();
    return header.end;
}

void QorModifierTessellateNURBS::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    // The common modifier state is copied from any kind of modifier; the three settings below need
    // the same class.
    QorModifier::CopyFrom(other);
    const auto* same = dynamic_cast<const QorModifierTessellateNURBS*>(&other);
    if (same == nullptr)
        return;
    subdivisionsU_ = same->subdivisionsU_;
    subdivisionsV_ = same->subdivisionsV_;
    flipNormals_ = same->flipNormals_;
}

QorModifier* QorModifierTessellateNURBS::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierTessellateNURBS(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

int QorModifierTessellateNURBS::SetParameterFromScript(QorScriptContext& context) {
    const bool store = !context.IsTestMode();
    // The two arrays run in parallel: each word must stand at the same index as the field it sets.
    int32_t* counts[] = {&subdivisionsU_, &subdivisionsV_};
    const char* words[] = {"subdivisionsu", "subdivisionsv"};
    for (int i = 0; i < 2; ++i) {
        // One call handles one option: 1 means it was taken, -1 that its value was bad, and 0 at
        // the end that no word matched.
        if (!context.MatchOption(words[i]))
            continue;
        int32_t value = 0;
        if (!context.GetInt(value, QorScriptContext::kIntExpected))
            return -1;
        if (store)
            context.Store(*counts[i], value);
        return 1;
    }
    if (context.MatchOption("flipnormals")) {
        bool value = false;
        if (!context.GetBool(value, QorScriptContext::kBoolExpected))
            return -1;
        // The flag is a byte, so the parsed bool is turned into exactly 0 or 1 before it is
        // stored.
        if (store)
            context.Store(flipNormals_, static_cast<uint8_t>(value ? 1 : 0));
        return 1;
    }
    return 0;
}

QorSurface* QorModifierTessellateNURBS::ModifySurfaceNURBS(const QorSurfaceNURBS& surface) {
    LogSurfaceEvent("QorModifierTessellateNURBS", "ModifySurfaceNURBS", surface);
    // A count of 0 or less would leave nothing to sample, so it is raised to 1 here: stored counts
    // of 0 and 3 build as 1 and 3.
    QorSurfacePolygonal* mesh = surface.ToPolygonal(std::max(subdivisionsU_, 1), std::max(subdivisionsV_, 1));
    // The mesh takes over the record id, so it keeps the identity of the surface it replaces.
    mesh->SetSurfaceInfoId(surface.GetSurfaceInfoId());
    return mesh;
}
