/*
 * Gives a typed shader input its display text, its animation tracks and its stored form. The
 * tracks hold pointers to the value fields of this very object, which is why CreateTracks hands
 * out field addresses and Load ends by binding them again. Load gathers the stored fields in a
 * temporary input and takes them over only once everything has been read.
 */
#include "shading/QorShaderInput.h"

#include "core/QorChunkValues.h"
#include "shading/QorShaderSection.h"
#include "shading/QorShaderValue.h"

namespace {

constexpr int32_t kNoControlId = -1;
constexpr double kRange = 1000000.0;

void AddTrack(QorShaderInput& input, const QorString& name, int32_t valueType, QorControllerVariable variable,
              const QorColor& curve, double minimum, double maximum) {
    input.Add(new QorController(name, valueType, kNoControlId, kNoControlId, variable, curve.r, curve.g, curve.b,
                                curve.a, minimum, maximum, 0.0));
}

const QorColor kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const QorColor kRed(1.0f, 0.0f, 0.0f, 1.0f);
const QorColor kGreen(0.0f, 1.0f, 0.0f, 1.0f);
const QorColor kBlue(0.0f, 0.0f, 1.0f, 1.0f);

} // namespace

bool QorShaderIsValueRegister(int32_t registerIndex) {
    return registerIndex == -1 ||
           (registerIndex >= QOR_SHADER_FIRST_FREE_REGISTER && registerIndex < QOR_SHADER_REGISTER_COUNT);
}

// Leaves the tracks and what they point at alone, so if the type changes, they no longer fit until
// they are replaced or bound again.
void QorShaderInput::CopyValuesFrom(const QorShaderInput& other) {
    type = other.type;
    name = other.name;
    registerIndex = other.registerIndex;
    boolValue = other.boolValue;
    intValue = other.intValue;
    floatValue = other.floatValue;
    color = other.color;
    vector = other.vector;
    textureId = other.textureId;
}

QorString QorShaderInput::GetTypePrefix() const {
    QorString prefix;
    prefix.AppendChar(QorShaderTypePrefix(type));
    return prefix;
}

QorString QorShaderInput::GetVariableName() const {
    return GetTypePrefix() + name;
}

QorString QorShaderInput::GetValueText() const {
    // Answered here because QorShaderValueText is not given the texture id.
    if (type == QOR_SHADER_TYPE_TEXTURE)
        return " - Undefined -";
    return QorShaderValueText(type, boolValue, intValue, floatValue, color, vector, "UNDEFINED");
}

// Adds without removing, so a second call would double the tracks. The order in which components
// are added is the index order that BindTrackValues expects, and each controller type has to match
// the field: float for colours, double for vectors.
void QorShaderInput::CreateTracks() {
    const QorString base = GetVariableName();
    switch (type) {
    case QOR_SHADER_TYPE_BOOL:
        AddTrack(*this, base, QorController::kTypeBool, &boolValue, kBlack, 0.0, 1.0);
        break;
    case QOR_SHADER_TYPE_INT:
        AddTrack(*this, base, QorController::kTypeInt, &intValue, kBlack, -kRange, kRange);
        break;
    case QOR_SHADER_TYPE_FLOAT:
        AddTrack(*this, base, QorController::kTypeDouble, &floatValue, kBlack, -kRange, kRange);
        break;
    case QOR_SHADER_TYPE_COLOR:
        AddTrack(*this, base + ".Red", QorController::kTypeFloat, &color.r, kRed, 0.0, 1.0);
        AddTrack(*this, base + ".Green", QorController::kTypeFloat, &color.g, kGreen, 0.0, 1.0);
        AddTrack(*this, base + ".Blue", QorController::kTypeFloat, &color.b, kBlue, 0.0, 1.0);
        AddTrack(*this, base + ".Alpha", QorController::kTypeFloat, &color.a, kBlack, 0.0, 1.0);
        break;
    // The fourth vector component gets no track, though Save writes it.
    case QOR_SHADER_TYPE_VECTOR:
        AddTrack(*this, base + ".X", QorController::kTypeDouble, &vector.x, kRed, -kRange, kRange);
        AddTrack(*this, base + ".Y", QorController::kTypeDouble, &vector.y, kGreen, -kRange, kRange);
        AddTrack(*this, base + ".Z", QorController::kTypeDouble, &vector.z, kBlue, -kRange, kRange);
        break;
    default:
        break;
    }
}

void QorShaderInput::BindTrackValues() {
    auto bind = [this](int index, QorControllerVariable variable) {
        // A null track is passed over, so Load can call this for an input that carries no tracks.
        if (QorController* track = GetAt(index))
            track->SetVariable(variable);
    };
    switch (type) {
    case QOR_SHADER_TYPE_BOOL:
        bind(0, &boolValue);
        break;
    case QOR_SHADER_TYPE_INT:
        bind(0, &intValue);
        break;
    case QOR_SHADER_TYPE_FLOAT:
        bind(0, &floatValue);
        break;
    case QOR_SHADER_TYPE_COLOR:
        bind(0, &color.r);
        bind(1, &color.g);
        bind(2, &color.b);
        bind(3, &color.a);
        break;
    case QOR_SHADER_TYPE_VECTOR:
        bind(0, &vector.x);
        bind(1, &vector.y);
        bind(2, &vector.z);
        break;
    default:
        break;
    }
}

int32_t QorShaderInput::GetSaveSize(int flags) const {
    // The fixed part is an 8-byte header plus type 4, register 4, bool 1, int 4, float value 8,
    // colour 16, vector 32 and texture id 4, which makes 81. The name's own size includes its
    // length field. A field added to Save has to be added here as well.
    return QorAnimatable::GetSaveSize(flags) + name.GetSaveSize(flags) + 81;
}

int QorShaderInput::Save(uint8_t* buffer, int offset) const {
    // The qualified call fixes the length to what is written below, even if a derived class
    // overrides GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_SHADER_INPUT, QorShaderInput::GetSaveSize(0));
    offset = QorAnimatable::Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, type);
    offset = name.Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, registerIndex);
    offset = QorChunk::WriteUInt8(buffer, offset, boolValue);
    offset = QorChunk::WriteInt32(buffer, offset, intValue);
    offset = QorChunk::WriteDouble(buffer, offset, floatValue);
    offset = QorChunk::WriteColor(buffer, offset, color);
    offset = QorChunk::WriteVector(buffer, offset, vector);
    return QorChunk::WriteInt32(buffer, offset, textureId);
}

int QorShaderInput::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    const int start = QorChunk::ReadHeader(buffer, offset, header);
    if (start < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_SHADER_INPUT))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);

    // The fields after the tracks are read first, so that damage anywhere leaves the input whole.
    QorChunkHeader tracks;
    // Only the end of the tracks chunk is needed for now, as the type follows it.
    if (QorChunk::ReadHeader(chunk, start, tracks) < 0)
        return QOR_LOAD_FAILED;
    QorShaderInput read;
    int next = QorChunk::ReadInt32(chunk, tracks.end, read.type);
    // A failed read shows as a negative offset that is handed along the chain, so one test at the
    // end covers all the fields.
    if (next >= 0)
        next = read.name.Load(chunk, next);
    next = QorChunk::ReadInt32(chunk, next, read.registerIndex);
    next = QorChunk::ReadUInt8(chunk, next, read.boolValue);
    next = QorChunk::ReadInt32(chunk, next, read.intValue);
    next = QorChunk::ReadDouble(chunk, next, read.floatValue);
    next = QorChunk::ReadColor(chunk, next, read.color);
    next = QorChunk::ReadVector(chunk, next, read.vector);
    next = QorChunk::ReadInt32(chunk, next, read.textureId);
    // The tracks come last, and only after the fields were read well, because loading them changes
    // this object.
    if (next < 0 || QorAnimatable::Load(chunk, start) < 0)
        return QOR_LOAD_FAILED;
    // An unusable register does not fail the load; the other values are still taken.
    if (!QorShaderIsValueRegister(read.registerIndex))
        read.registerIndex = -1;
    CopyValuesFrom(read);
    BindTrackValues();
    // Returns the chunk's end rather than next, so extra bytes after the texture id are skipped.
    return header.end;
}
