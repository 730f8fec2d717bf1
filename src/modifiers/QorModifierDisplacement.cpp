/*
 * Moves each vertex along its normal by an amount read from a texture. The texture is kept as a
 * resource id and looked up on each pass through GetResources, so a missing one leaves the
 * positions as they were. The strongest color channel is limited by the two thresholds, measured
 * against the center and scaled by the strength. A mesh without vertex rings is copied and
 * deformed in one go; one with rings is cloned, moved in parallel, then settled and given a new
 * volume.
 */
#include "modifiers/QorModifierDisplacement.h"

#include "command/QorScriptContext.h"
#include "core/QorController.h"
#include "core/QorResourceManager.h"
#include "modifiers/QorMeshFinish.h"
#include "platform/QorParallelFor.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorSurfaceInfo.h"
#include "scene/QorSurfaceMapping.h"
#include "scene/QorSurfacePolygonal.h"
#include "textures/QorTexture.h"

#include <algorithm>
#include <optional>

namespace {

// Vertices a worker of the pool takes at least.
constexpr size_t kGrain = 16384;

} // namespace

QorModifierDisplacement::QorModifierDisplacement(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                                 int32_t creationFlag)
    : QorModifier(owner, descriptor, creationFlag) {
    SetName("Displacement");
    // Only the four numeric settings get tracks. The texture id and the channel have none, and are
    // set through script words, copying or loading.
    QorAnimatable& table = GetAnimatable();
    table.Add(MakeTrack("Strength", 2341, 2346, &strength_, 0.0, 10000.0, 0.1));
    table.Add(MakeTrack("Center", 2342, 2347, &center_, 0.0, 1.0, 0.5));
    table.Add(MakeTrack("Minimum Threshold", 2343, 2348, &minimumThreshold_, 0.0, 1.0, 0.0));
    table.Add(MakeTrack("Maximum Threshold", 2344, 2349, &maximumThreshold_, 0.0, 1.0, 1.0));
}

QorModifier* QorModifierDisplacement::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierDisplacement(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierDisplacement::BindParameters() {
    QorAnimatable& table = GetAnimatable();
    table.BindVariable("Strength", &strength_);
    table.BindVariable("Center", &center_);
    table.BindVariable("Minimum Threshold", &minimumThreshold_);
    table.BindVariable("Maximum Threshold", &maximumThreshold_);
}

int32_t QorModifierDisplacement::GetSaveSize(int flags) const {
    // After the modifier chunk, Save writes two 32-bit integers and four doubles, 2 * 4 + 4 * 8 =
    // 40 bytes of fields. A new field must therefore raise kFieldsSize too.
    return GetModifierChunkSize() + kFieldsSize;
}

int QorModifierDisplacement::Save(uint8_t* buffer, int offset) const {
    // The qualified call bypasses virtual dispatch, so the size written always belongs to the
    // layout written here, even if a derived class overrides GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, kClassChunkTag, QorModifierDisplacement::GetSaveSize(0));
    offset = SaveModifierChunk(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, textureId_);
    offset = QorChunk::WriteInt32(buffer, offset, channel_);
    offset = QorChunk::WriteDouble(buffer, offset, strength_);
    offset = QorChunk::WriteDouble(buffer, offset, center_);
    offset = QorChunk::WriteDouble(buffer, offset, minimumThreshold_);
    return QorChunk::WriteDouble(buffer, offset, maximumThreshold_);
}

int QorModifierDisplacement::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // A chunk with another tag isn't an error: it is stepped over, and the modifier keeps its
    // settings.
    if (!header.Is(kClassChunkTag))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    int32_t textureId = -1, channel = 0;
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    next = LoadModifierChunk(chunk, next);
    next = QorChunk::ReadInt32(chunk, next, textureId);
    next = QorChunk::ReadInt32(chunk, next, channel);
    for (double& value : values)
        next = QorChunk::ReadDouble(chunk, next, value);
    // All reads go into locals first, so a chunk that breaks off halfway changes none of this
    // class's own fields. The values follow the order of Save: strength, center, minimum, maximum.
    if (next < 0)
        return QOR_LOAD_FAILED;
    textureId_ = textureId;
    channel_ = channel;
    strength_ = values[0];
    center_ = values[1];
    minimumThreshold_ = values[2];
    maximumThreshold_ = values[3];
    BindParameters();
    return header.end;
}

void QorModifierDisplacement::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifier::CopyFrom(other);
    const auto* same = dynamic_cast<const QorModifierDisplacement*>(&other);
    // If the source is another kind of modifier, only the base part has been copied, and the
    // settings here stay.
    if (same == nullptr)
        return;
    textureId_ = same->textureId_;
    channel_ = same->channel_;
    strength_ = same->strength_;
    center_ = same->center_;
    minimumThreshold_ = same->minimumThreshold_;
    maximumThreshold_ = same->maximumThreshold_;
}

QorModifier* QorModifierDisplacement::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierDisplacement(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

QorResourceManager* QorModifierDisplacement::GetResources() const {
    // The stack's manager comes first; without a stack, or with a stack that has none, the one
    // shared by polygonal surfaces is used. The result can still be null, so both callers check
    // it.
    QorResourceManager* manager = GetStack() != nullptr ? GetStack()->GetResourceManager() : nullptr;
    return manager != nullptr ? manager : QorSurfacePolygonal::GetResourceManager();
}

int QorModifierDisplacement::SetParameterFromScript(QorScriptContext& context) {
    const bool store = !context.IsTestMode();
    if (context.MatchOption("texture")) {
        QorString name;
        if (!context.GetString(name, "Texture name expected."))
            return -1;
        // The lookup runs in test mode as well, so an unknown name or a resource of another kind
        // is reported before anything is stored. What gets stored is the id, so the script's name
        // plays no further part.
        QorResourceManager* manager = GetResources();
        const QorResource* found = manager != nullptr ? manager->FindByName(name, false) : nullptr;
        if (found == nullptr)
            return context.SetError("Texture not found.");
        if (found->GetKind() != QorResource::kTexture)
            return context.SetError("Texture resource is not a texture resource - possible name conflict.");
        if (store)
            context.Store(textureId_, found->GetId());
        return 1;
    }
    if (context.MatchOption("channel")) {
        int32_t value = 0;
        if (!context.GetInt(value, QorScriptContext::kIntExpected))
            return -1;
        if (store)
            context.Store(channel_, value);
        return 1;
    }
    // Words and fields are paired by index; "min" and "max" are the script's short forms for the
    // two threshold tracks.
    double* fields[] = {&strength_, &center_, &minimumThreshold_, &maximumThreshold_};
    const char* words[] = {"strength", "center", "min", "max"};
    for (int i = 0; i < 4; ++i) {
        if (!context.MatchOption(words[i]))
            continue;
        double value = 0.0;
        if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        if (store)
            context.Store(*fields[i], value);
        return 1;
    }
    return 0;
}

QorVector QorModifierDisplacement::DisplacePoint(const QorTexture& texture, const QorVector& position,
                                                 const QorVector& normal, double u, double v, double w) const {
    // Takes a reading for this one point; a loop over many points should take one reading and call
    // the other overload.
    return DisplacePoint(texture.Read(), position, normal, u, v, w);
}

QorVector QorModifierDisplacement::DisplacePoint(const QorTexture::Reading& texture, const QorVector& position,
                                                 const QorVector& normal, double u, double v, double w) const {
    const QorColor c = texture.Evaluate3D(u, v, w);
    // A color of (0.2, 0.8, 0.5) gives s = 0.8; with center 0.5 and strength 0.1 the point moves
    // 0.03 along the normal. If the largest channel is 0.2, it moves 0.03 the other way, and at
    // the center value it stays put. The maximum is applied last, so it wins if the thresholds are
    // crossed.
    double s = std::max({c.r, c.g, c.b});
    if (s < minimumThreshold_)
        s = minimumThreshold_;
    if (s > maximumThreshold_)
        s = maximumThreshold_;
    // The normal isn't normalized here, so its length scales the movement as well.
    const double d = (s - center_) * strength_;
    QorVector moved = position;
    moved.x += normal.x * d;
    moved.y += normal.y * d;
    moved.z += normal.z * d;
    return moved;
}

QorSurface* QorModifierDisplacement::ModifySurfacePolygonal(const QorSurfacePolygonal& surface) {
    LogSurfaceEvent("QorModifierDisplacement", "ModifySurfacePolygonal", surface);
    const QorSurfaceInfo* record = surface.GetSurfaceInfo();
    const QorSurfaceMapping* mapping = record != nullptr ? &record->GetMapping() : nullptr;
    QorResourceManager* manager = GetResources();
    const QorResource* found = manager != nullptr ? manager->Find(textureId_, false) : nullptr;
    // An id that names another kind of resource (a damaged or edited file) displaces nothing, as a
    // missing texture does.
    const auto* texture =
        found != nullptr && found->GetKind() == QorResource::kTexture ? static_cast<const QorTexture*>(found) : nullptr;
    // One reading of the texture for the whole pass: a lock per point was most of a point's cost,
    // and the pool's threads would queue on it.
    const std::optional<QorTexture::Reading> reading =
        texture != nullptr ? std::optional<QorTexture::Reading>(texture->Read()) : std::nullopt;
    // Reads nothing but the given vertex, the mapping and the shared reading, so the result
    // doesn't depend on the order in which vertices are visited.
    auto displace = [&](const QorPolyVertex& vertex) {
        if (!reading)
            return vertex.position;
        double u = vertex.uvw[0].u;
        double v = vertex.uvw[0].v;
        double w = vertex.uvw[0].w;
        // Without a surface record the vertex's own coordinates go to the texture as they are, and
        // the channel has no effect.
        if (mapping != nullptr)
            mapping->TransformUVW(channel_, u, v, w);
        return DisplacePoint(*reading, vertex.position, vertex.normal, u, v, w);
    };
    const std::vector<QorPolyVertex>& input = surface.GetVertices();
    // A next of -1 marks a vertex that is in no ring. A single linked vertex is enough to need the
    // slower path, since the members of a ring can have different normals or texture coordinates
    // and so move apart.
    const bool anyRing =
        std::any_of(input.begin(), input.end(), [](const QorPolyVertex& vertex) { return vertex.next != -1; });
    if (!anyRing) {
        // Without rings no position is averaged, and the deformers' one-pass copy gives the same
        // mesh as moving a copy's vertices and settling them.
        auto* copy = new QorSurfacePolygonal(surface.GetSurfaceInfoList());
        copy->CopyDeformed(surface, displace);
        return copy;
    }
    QorSurfacePolygonal* copy = surface.Clone();
    QorPolyVertex* vertices = copy->GetVertices().data();
    // Each step reads and writes vertex i alone, and nothing resizes the vector, so the blocks can
    // run side by side through the one pointer. The normals must stay untouched during the loop,
    // because they give the direction of movement.
    QorParallel::For(copy->GetVertices().size(), kGrain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            vertices[i].position = displace(vertices[i]);
    });
    // Settling has to come before the volume: averaging the rings shifts positions once more, and
    // a box taken earlier could miss where the vertices end up.
    QorMeshFinish::SettleMovedVertices(*copy);
    QorMeshFinish::RebuildVolume(*copy, surface);
    return copy;
}
