/*
 * Splits the unit square or cube once along each axis and answers a point with the plain colour,
 * or the nested texture, of the field it falls in. One implementation serves both dimensions:
 * axes_ sets how many widths and fields are used, and the 3D class only passes other constants and
 * adds the w entry point. Evaluation goes through EvaluateAt. Tracks() ties the animatable
 * parameters to the member fields, so it is applied at construction and again after every copy or
 * completed read of a chunk.
 */
#include "textures/QorTextureChecker.h"

#include "command/QorScriptContext.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureChunkIO.h"
#include "textures/QorTextureCommon.h"
#include "textures/QorTextureNestingScope.h"
#include "textures/QorTextureScript.h"
#include "textures/QorTextureSources.h"

#include <bit>
#include <string>

namespace {

// Type 4, colour 16, texture id 4 and local mapping 1; must change together with the field loops
// in Save and Load.
constexpr int32_t kFieldBytes = 25;
constexpr int32_t kLocalMappingEditId = 1140;

struct WidthTrack {
    const char* name;
    int32_t editId;
    int32_t sliderId;
};
// Indexed by axis, as is kWidthWords, so both must keep the order u, v, w; 2D uses the first two
// entries.
constexpr WidthTrack kWidthTracks[3] = {{"Width U", 1007, 1785}, {"Width V", 1468, 1786}, {"Width W", 2550, 1818}};
constexpr const char* kWidthWords[3] = {"widthu", "widthv", "widthw"};
// In the order of FieldType, since ScriptSet stores the value found for the word straight into
// fieldType.
constexpr const char* kFieldTypeNames[2] = {"texture", "color"};

// One axis of local mapping: the field's part of the axis onto [0, 1]. A field that touches a
// border at width 0 or 1 has no extent; it shows its texture at that border.
double MapLocally(double c, double width) {
    // The comparison mirrors the one in EvaluateAt, so a coordinate on the split is mapped as part
    // of the lower field. With width 0.25, 0.1 becomes 0.4 and 0.625 becomes 0.5. Nothing is
    // clamped: with width 0.5, 1.5 becomes 2.
    if (c <= width)
        return width != 0.0 ? c / width : 0.0;
    return width != 1.0 ? (c - width) / (1.0 - width) : 1.0;
}

} // namespace

QorTextureChecker::QorTextureChecker(QorTexture* owner)
    : QorTextureChecker(owner, kTypeId, QOR_CHUNK_TEXTURE_CHECKER, 2) {}

// Each axis doubles the fields: 2 axes give 4, 3 give 8. The tracks come last because Tracks()
// depends on axes_ and fieldCount_.
QorTextureChecker::QorTextureChecker(QorTexture* owner, int32_t typeId, uint16_t chunkTag, int32_t axes)
    : QorTextureDefinition(owner, typeId), chunkTag_(chunkTag), axes_(axes), fieldCount_(1 << axes) {
    for (int32_t i = 0; i < kMaxFields; ++i) {
        fieldType[i] = kFieldColour;
        // White where an even number of coordinates lie above their split.
        const float grey = std::popcount(static_cast<unsigned>(i)) % 2 == 0 ? 1.0f : 0.0f;
        fieldColour[i] = QorColor(grey, grey, grey, 1.0f);
        fieldTexture[i] = -1;
        localMapping[i] = 1;
    }
    QorTextureTracks::Add(GetAnimatable(), Tracks());
}

QorTextureChecker::~QorTextureChecker() = default;

// The entries hold addresses of this object's own members, so a list is good only for the object
// that built it. Names count from 1: "Color1" is field 0.
QorTextureTrackList QorTextureChecker::Tracks() {
    QorTextureTrackList tracks;
    for (int32_t axis = 0; axis < axes_; ++axis) {
        const WidthTrack& t = kWidthTracks[axis];
        tracks.push_back({t.name, QorController::kTypeDouble, &width[axis], 0.0, 1.0, 0.5, t.editId, t.sliderId});
    }
    for (int32_t i = 0; i < fieldCount_; ++i)
        QorTextureTracks::AppendColour(tracks, QorString(("Color" + std::to_string(i + 1)).c_str()), fieldColour[i],
                                       QorColor(0.0f, 0.0f, 0.0f, 1.0f));
    const double mappingReset = axes_ == 2 ? 1.0 : 0.0;
    for (int32_t i = 0; i < fieldCount_; ++i)
        tracks.push_back({QorString(("Local Mapping" + std::to_string(i + 1)).c_str()), QorController::kTypeBool,
                          &localMapping[i], 0.0, 1.0, mappingReset, kLocalMappingEditId + i});
    return tracks;
}

// The tracks are bound before the type test, so they point at this object's fields even when
// nothing more is copied. A 3D checker passes the cast, being derived from this class; the field
// count is what keeps 2D and 3D from copying each other's values.
void QorTextureChecker::CopyFrom(QorTexture* owner, const QorTextureDefinition& other) {
    QorTextureDefinition::CopyFrom(owner, other);
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    const auto* checker = dynamic_cast<const QorTextureChecker*>(&other);
    if (checker == nullptr || checker == this || checker->fieldCount_ != fieldCount_)
        return;
    for (int32_t axis = 0; axis < 3; ++axis)
        width[axis] = checker->width[axis];
    for (int32_t i = 0; i < kMaxFields; ++i) {
        fieldType[i] = checker->fieldType[i];
        fieldColour[i] = checker->fieldColour[i];
        fieldTexture[i] = checker->fieldTexture[i];
        localMapping[i] = checker->localMapping[i];
    }
}

// A derived class needs its own Clone: made here, a copy of a 3D checker would have four fields
// and CopyFrom would refuse the values.
QorTextureDefinition* QorTextureChecker::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureChecker(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

// The first 8 is the chunk header. 2D adds 8 + 16 + 100 = 124 bytes to the definition, 3D 8 + 24 +
// 200 = 232.
int32_t QorTextureChecker::GetSaveSize(int flags) const {
    return QorTextureDefinition::GetSaveSize(flags) + 8 + 8 * axes_ + kFieldBytes * fieldCount_;
}

// The length goes out ahead of the body, so GetSaveSize must match exactly what is written below;
// Load uses it to find the end of the chunk.
int QorTextureChecker::Save(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteHeader(buffer, offset, chunkTag_, QorTextureChecker::GetSaveSize(0));
    offset = QorTextureDefinition::Save(buffer, offset);
    for (int32_t axis = 0; axis < axes_; ++axis)
        offset = QorChunk::WriteDouble(buffer, offset, width[axis]);
    for (int32_t i = 0; i < fieldCount_; ++i) {
        offset = QorChunk::WriteInt32(buffer, offset, fieldType[i]);
        offset = QorTextureChunkIO::WriteColour(buffer, offset, fieldColour[i]);
        offset = QorChunk::WriteInt32(buffer, offset, fieldTexture[i]);
        offset = QorChunk::WriteUInt8(buffer, offset, localMapping[i]);
    }
    return offset;
}

int QorTextureChecker::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    int next = QorChunk::ReadHeader(buffer, offset, header);
    if (next < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(chunkTag_))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);
    // The offset is passed from read to read and tested once at the end, so a failed read has to
    // stay visible in it.
    next = QorTextureDefinition::Load(chunk, next);
    for (int32_t axis = 0; axis < axes_; ++axis)
        next = QorChunk::ReadDouble(chunk, next, width[axis]);
    for (int32_t i = 0; i < fieldCount_; ++i) {
        // Type and texture id are taken as stored; EvaluateAt answers black for values it cannot
        // use.
        next = QorChunk::ReadInt32(chunk, next, fieldType[i]);
        next = QorTextureChunkIO::ReadColour(chunk, next, fieldColour[i]);
        next = QorChunk::ReadInt32(chunk, next, fieldTexture[i]);
        next = QorChunk::ReadUInt8(chunk, next, localMapping[i]);
    }
    QorTextureTracks::Bind(GetAnimatable(), Tracks());
    // The stored end is returned, not the last read position, so the caller continues at the next
    // chunk even if this one is longer than expected.
    return next < 0 ? QOR_LOAD_FAILED : header.end;
}

// Answers 1 for an option handled, -1 for an error and 0 when no word matched. Arguments are
// parsed and checked even when ShouldExecute says no; only the assignment is left out.
int QorTextureChecker::ScriptSet(QorScriptContext& context) {
    using namespace QorTextureScript;
    for (int32_t axis = 0; axis < axes_; ++axis) {
        if (!context.MatchOption(kWidthWords[axis]))
            continue;
        double value = 0.0;
        if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!(value >= 0.0 && value <= 1.0))
            return context.SetError(kInvalidWidth);
        if (context.ShouldExecute())
            width[axis] = value;
        return 1;
    }
    int32_t index = 0;
    if (context.MatchOption("type")) {
        int32_t type = 0;
        if (!GetIndex(context, fieldCount_, kFieldIndexExpected, kInvalidIndex, index) ||
            !GetNamed(context, kFieldTypeNames, 2, kTypeExpected, kInvalidType, type))
            return -1;
        if (context.ShouldExecute())
            fieldType[index] = type;
        return 1;
    }
    if (context.MatchOption("color")) {
        if (!GetIndex(context, fieldCount_, kFieldIndexExpected, kInvalidIndex, index))
            return -1;
        return SetColour(context, fieldColour[index]);
    }
    if (context.MatchOption("texture")) {
        int32_t id = -1;
        // The index is read before the name, in the order of the script's arguments; a failure in
        // either leaves the field unchanged.
        if (!GetIndex(context, fieldCount_, kFieldIndexExpected, kInvalidIndex, index) ||
            QorTextureSources::GetTextureId(context, id) < 0)
            return -1;
        if (context.ShouldExecute())
            fieldTexture[index] = id;
        return 1;
    }
    if (context.MatchOption("localmapping")) {
        if (!GetIndex(context, fieldCount_, kFieldIndexExpected, kInvalidIndex, index))
            return -1;
        return SetBool(context, localMapping[index]);
    }
    return 0;
}

QorColor QorTextureChecker::Evaluate(double u, double v) const {
    return EvaluateAt(u, v, 0.0);
}

QorColor QorTextureChecker::EvaluateAt(double u, double v, double w) const {
    // A named local, so that the scope lasts until the nested texture below has been evaluated. It
    // ends the recursion when a field shows, directly or through others, a texture that uses this
    // checker.
    const QorTextureNestingScope nesting;
    if (!nesting.IsEntered())
        return QorTextureCommon::OpaqueBlack();
    double c[3] = {u, v, w};
    int32_t index = 0;
    // Each axis above its split sets one bit: with widths 0.5, (0.7, 0.2) gives field 1 and (0.7,
    // 0.8) field 3. Coordinates are not wrapped, so 1.3 counts as above.
    for (int32_t axis = 0; axis < axes_; ++axis)
        if (c[axis] > width[axis])
            index += 1 << axis;
    if (fieldType[index] == kFieldColour)
        return fieldColour[index];
    if (fieldType[index] != kFieldTexture)
        return QorTextureCommon::OpaqueBlack();
    const QorTexture* texture = QorTextureSources::Find(fieldTexture[index]);
    if (texture == nullptr)
        return QorTextureCommon::OpaqueBlack();
    // Only now may c be overwritten, as the field was chosen from the unmapped coordinates.
    // Continuing with widths 0.5, (0.7, 0.2) in field 1 reads its texture at (0.4, 0.4).
    if (localMapping[index] != 0)
        for (int32_t axis = 0; axis < axes_; ++axis)
            c[axis] = MapLocally(c[axis], width[axis]);
    return axes_ == 2 ? texture->Evaluate(c[0], c[1]) : texture->Evaluate3D(c[0], c[1], c[2]);
}

QorTextureChecker3D::QorTextureChecker3D(QorTexture* owner)
    : QorTextureChecker(owner, kTypeId, QOR_CHUNK_TEXTURE_CHECKER_3D, 3) {}

QorTextureDefinition* QorTextureChecker3D::Clone(QorTexture* owner) const {
    auto* copy = new QorTextureChecker3D(owner);
    copy->CopyFrom(owner, *this);
    return copy;
}

// At w = 0 no width W from 0 to 1 is exceeded, so only fields 0 to 3 can appear.
QorColor QorTextureChecker3D::Evaluate(double u, double v) const {
    return EvaluateAt(u, v, 0.0);
}

QorColor QorTextureChecker3D::Evaluate3D(double u, double v, double w) const {
    return EvaluateAt(u, v, w);
}
