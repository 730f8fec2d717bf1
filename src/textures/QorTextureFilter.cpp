/*
 * Holds the settings of a texture's sampling filter as plain fields, each but the filter type also
 * driven by a track in the inherited parameter table. The tracks point straight at the fields of
 * one object, so whatever may replace tracks, copying or loading, must be followed by BindTracks.
 * Saving nests the base chunk inside the filter's own and appends the field values; loading reads
 * them in the same order. GetSettings hands out a plain copy of the values, and the static lookups
 * translate between type numbers and names.
 */
#include "textures/QorTextureFilter.h"

#include "core/QorChunkTags.h"
#include "core/QorController.h"

namespace {

// These names are the keys by which BindTracks finds the tracks the constructor added, so both
// must use the same constants.
constexpr const char* kSizeTrack = "Filter Size";
constexpr const char* kSamplesTrack = "Filter Samples";
constexpr const char* kAcrossUTrack = "Filter Across U";
constexpr const char* kAcrossVTrack = "Filter Across V";
constexpr const char* kAcrossWTrack = "Filter Across W";

// The reset value of the size track is not the field's default.
constexpr double kSizeReset = 0.2;

// Indexed by the type number that Save writes, so reordering the entries changes the meaning of
// stored filters. FindTypeByScriptName compares lowered input, so these must stay lower case.
constexpr const char* kScriptNames[QorTextureFilter::kTypeCount] = {"off", "box", "quadratic", "quartic", "gaussian"};
constexpr const char* kDisplayNames[QorTextureFilter::kTypeCount] = {"Off", "Box Filter", "Quadratic Filter",
                                                                     "Quartic Filter", "Gaussian Filter"};

QorController* Track(const char* name, int32_t valueType, int32_t editId, int32_t sliderId,
                     QorControllerVariable variable, double minimum, double maximum, double reset) {
    return new QorController(name, valueType, editId, sliderId, variable, 0.0f, 0.0f, 0.0f, 1.0f, minimum, maximum,
                             reset);
}

} // namespace

QorTextureFilter::QorTextureFilter() {
    QorAnimatable& table = GetParameterTable();
    table.Add(Track(kSizeTrack, QorController::kTypeDouble, kSizeEditId, kSizeGliderId, &size_, 0.0, 0.5, kSizeReset));
    table.Add(Track(kSamplesTrack, QorController::kTypeInt, kSamplesEditId, kSamplesGliderId, &samples_, 1.0, 256.0,
                    kDefaultSamples));
    table.Add(Track(kAcrossUTrack, QorController::kTypeBool, kAcrossUEditId, 0, &acrossU_, 0.0, 1.0, 0.0));
    table.Add(Track(kAcrossVTrack, QorController::kTypeBool, kAcrossVEditId, 0, &acrossV_, 0.0, 1.0, 0.0));
    table.Add(Track(kAcrossWTrack, QorController::kTypeBool, kAcrossWEditId, 0, &acrossW_, 0.0, 1.0, 0.0));
}

QorTextureFilter::~QorTextureFilter() = default;

// The base copies the table and the fields are copied here; parameters of another class supply
// only the base part.
void QorTextureFilter::CopyFrom(const QorResourceParameters& other) {
    if (&other == this)
        return;
    QorResourceParameters::CopyFrom(other);
    // A table of another length was replaced by clones that still drive the other's fields.
    BindTracks();
    if (const auto* filter = dynamic_cast<const QorTextureFilter*>(&other)) {
        type_ = filter->type_;
        size_ = filter->size_;
        samples_ = filter->samples_;
        acrossU_ = filter->acrossU_;
        acrossV_ = filter->acrossV_;
        acrossW_ = filter->acrossW_;
    }
}

// The constructor first gives the copy tracks on its own fields, then CopyFrom fills it.
QorResourceParameters* QorTextureFilter::Clone() const {
    auto* copy = new QorTextureFilter();
    copy->CopyFrom(*this);
    return copy;
}

// 27 is the 8-byte header plus 4 + 8 + 4 for type, size and samples and 3 for the flags.
int32_t QorTextureFilter::GetSaveSize(int flags) const {
    return QorResourceParameters::GetSaveSize(flags) + 27;
}

int QorTextureFilter::Save(uint8_t* buffer, int offset) const {
    offset =
        QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_TEXTURE_FILTER_PARAMETERS, QorTextureFilter::GetSaveSize(0));
    offset = QorResourceParameters::Save(buffer, offset);
    offset = QorChunk::WriteInt32(buffer, offset, type_);
    offset = QorChunk::WriteDouble(buffer, offset, size_);
    offset = QorChunk::WriteInt32(buffer, offset, samples_);
    offset = QorChunk::WriteUInt8(buffer, offset, acrossU_);
    offset = QorChunk::WriteUInt8(buffer, offset, acrossV_);
    return QorChunk::WriteUInt8(buffer, offset, acrossW_);
}

int QorTextureFilter::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_TEXTURE_FILTER_PARAMETERS, header, chunk, next))
        return next;
    next = QorResourceParameters::Load(chunk, next);
    // Values go to locals first, so a chunk that ends early leaves the six fields unchanged,
    // though the table may already have been read.
    int32_t type = 0;
    double size = 0.0;
    int32_t samples = 0;
    uint8_t acrossU = 0;
    uint8_t acrossV = 0;
    uint8_t acrossW = 0;
    next = QorChunk::ReadInt32(chunk, next, type);
    next = QorChunk::ReadDouble(chunk, next, size);
    next = QorChunk::ReadInt32(chunk, next, samples);
    next = QorChunk::ReadUInt8(chunk, next, acrossU);
    next = QorChunk::ReadUInt8(chunk, next, acrossV);
    next = QorChunk::ReadUInt8(chunk, next, acrossW);
    // Whatever the base read left in the table must drive these fields, failure or not.
    BindTracks();
    if (next < 0)
        return QOR_LOAD_FAILED;
    type_ = type;
    size_ = size;
    samples_ = samples;
    acrossU_ = acrossU;
    acrossV_ = acrossV;
    acrossW_ = acrossW;
    // Returning the chunk's end, not the last read position, skips whatever follows the known
    // fields.
    return header.end;
}

QorTextureFilterSettings QorTextureFilter::GetSettings() const {
    QorTextureFilterSettings settings;
    settings.type = type_;
    settings.size = size_;
    settings.samples = samples_;
    settings.acrossU = acrossU_ != 0;
    settings.acrossV = acrossV_ != 0;
    settings.acrossW = acrossW_ != 0;
    return settings;
}

// Ignores case: "Gaussian" gives 4, an unknown name -1.
int32_t QorTextureFilter::FindTypeByScriptName(const QorString& name) {
    QorString lowered = name;
    lowered.MakeLower();
    for (int32_t type = 0; type < kTypeCount; ++type)
        if (lowered == QorString(kScriptNames[type]))
            return type;
    return -1;
}

// A number outside 0 to kTypeCount - 1 gives an empty string, never null.
const char* QorTextureFilter::GetTypeScriptName(int32_t type) {
    return type >= 0 && type < kTypeCount ? kScriptNames[type] : "";
}

const char* QorTextureFilter::GetTypeDisplayName(int32_t type) {
    return type >= 0 && type < kTypeCount ? kDisplayNames[type] : "";
}

// Points the tracks, found by name, back at this object's fields. A track added in the constructor
// needs its line here too, or after a copy it could still write into the other object.
void QorTextureFilter::BindTracks() {
    QorAnimatable& table = GetParameterTable();
    table.BindVariable(kSizeTrack, &size_);
    table.BindVariable(kSamplesTrack, &samples_);
    table.BindVariable(kAcrossUTrack, &acrossU_);
    table.BindVariable(kAcrossVTrack, &acrossV_);
    table.BindVariable(kAcrossWTrack, &acrossW_);
}
