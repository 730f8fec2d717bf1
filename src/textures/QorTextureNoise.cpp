/*
 * Turns the fractal sum of one noise block into a grey colour, in two dimensions for the base
 * class and also in three for the derived one. The block holds the parameters, so copying, saving,
 * loading, script options and animation are passed on to it, after the definition base has done
 * its part where it has one. Both classes share one chunk layout and differ in the tag, which is
 * fixed at construction and used by Save and Load alike.
 */
#include "textures/QorTextureNoise.h"

#include "command/QorScriptContext.h"
#include "textures/QorTextureScript.h"

namespace {

QorColor NoiseGrey(double value) {
    const auto g = static_cast<float>(value);
    return QorColor(g, g, g, 1.0f);
}

} // namespace

QorTextureNoise::QorTextureNoise(QorTexture* owner) : QorTextureNoise(owner, kTypeId, QOR_CHUNK_TEXTURE_NOISE) {}

QorTextureNoise::QorTextureNoise(QorTexture* owner, int32_t typeId, uint16_t chunkTag)
    : QorTextureDefinition(owner, typeId), chunkTag_(chunkTag) {}

QorTextureNoise::~QorTextureNoise() = default;

void QorTextureNoise::CopyFrom(QorTexture* owner, const QorTextureDefinition& other) {
    QorTextureDefinition::CopyFrom(owner, other);
    // A 3D noise passes this cast too, so parameters carry over between the 2D and 3D types. The
    // tag is left alone, so the target still saves as its own type; a source of another kind
    // leaves the block unchanged.
    if (const auto* noise = dynamic_cast<const QorTextureNoise*>(&other))
        noise_.CopyFrom(noise->noise_);
}

QorTextureDefinition* QorTextureNoise::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureNoise(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

int32_t QorTextureNoise::GetSaveSize(int flags) const {
    return QorTextureDefinition::GetSaveSize(flags) + noise_.GetSaveSize(flags) + 8;
}

int QorTextureNoise::Save(uint8_t* buffer, int offset) const {
    // The qualified call fixes the size to this class's layout, which the 3D type shares: 8 bytes
    // of header plus the definition and noise chunks.
    offset = QorChunk::WriteHeader(buffer, offset, chunkTag_, QorTextureNoise::GetSaveSize(0));
    offset = QorTextureDefinition::Save(buffer, offset);
    return noise_.Save(buffer, offset);
}

int QorTextureNoise::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(chunkTag_))
        return header.end;
    // The limit keeps both nested loads inside this chunk. Returning header.end rather than the
    // offset reached skips whatever bytes the block leaves unread.
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    next = QorTextureDefinition::Load(chunk, next);
    if (next < 0)
        return QOR_LOAD_FAILED;
    next = noise_.Load(chunk, next);
    return next < 0 ? QOR_LOAD_FAILED : header.end;
}

int QorTextureNoise::ScriptSet(QorScriptContext& context) {
    using namespace QorTextureScript;
    if (context.MatchOption("threshold"))
        return SetFloat(context, noise_.threshold);
    if (context.MatchOption("amplitude"))
        return SetFloat(context, noise_.amplitude);
    if (context.MatchOption("amplituderatio"))
        return SetFloat(context, noise_.amplitudeRatio);
    if (context.MatchOption("frequency"))
        return SetFloat(context, noise_.frequency);
    if (context.MatchOption("frequencyratio"))
        return SetFloat(context, noise_.frequencyRatio);
    if (context.MatchOption("depth"))
        return SetInt(context, noise_.depth);
    if (context.MatchOption("time"))
        return SetFloat(context, noise_.time);
    if (context.MatchOption("smooth"))
        return SetBool(context, noise_.smooth);
    if (context.MatchOption("animatable"))
        return SetBool(context, noise_.timeAnimatable);
    return 0;
}

QorColor QorTextureNoise::Evaluate(double u, double v) const {
    return NoiseGrey(noise_.Fractal2D(u, v));
}

bool QorTextureNoise::HasKeyAt(double time) const {
    return noise_.GetAnimatable().HasKeyAt(time);
}

void QorTextureNoise::ApplyAtTime(double time) {
    noise_.GetAnimatable().ApplyAtTime(time);
}

// Looks at the block's table alone, because the type's own table holds no tracks; one key on one
// track is enough.
bool QorTextureNoise::HasAnyKeys() const {
    const QorAnimatable& table = noise_.GetAnimatable();
    for (int32_t i = 0; i < table.GetCount(); ++i)
        if (table.GetAt(i)->GetKeyCount() > 0)
            return true;
    return false;
}

std::vector<QorAnimatable*> QorTextureNoise::GetTables() {
    std::vector<QorAnimatable*> tables = QorTextureDefinition::GetTables();
    // The pointer leads into this object's block, so it is valid only while this definition lives.
    tables.push_back(&noise_.GetAnimatable());
    return tables;
}

void QorTextureNoise::SetKeysAtCurrentTime() {
    noise_.GetAnimatable().SetKeysAtCurrentTime();
}

QorTextureNoise3D::QorTextureNoise3D(QorTexture* owner) : QorTextureNoise(owner, kTypeId, QOR_CHUNK_TEXTURE_NOISE_3D) {}

QorTextureDefinition* QorTextureNoise3D::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureNoise3D(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

QorColor QorTextureNoise3D::Evaluate3D(double u, double v, double w) const {
    return NoiseGrey(GetNoise().Fractal3D(u, v, w));
}
