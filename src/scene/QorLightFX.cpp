/*
 * Holds the glow, halo and flare settings of a light as an animatable table of tracks whose values
 * land in one Fields block. The constructor adds the default tracks and then binds them by name,
 * and a copy or a load ends with the same binding. Scripts reach the settings through a second
 * table, which gives each word its kind of value and the member it is stored in, so ScriptSet
 * needs one branch per kind and not one per word. Save writes the track table and then the plain
 * settings, and Load reads them back in that order, replacing the live state only after the
 * settings have all been read.
 */
#include "scene/QorLightFX.h"

#include "command/QorScriptContext.h"
#include "core/QorChunkTags.h"
#include "core/QorChunkValues.h"
#include "core/QorController.h"
#include "core/QorTrackRow.h"

namespace {

namespace LightFXTable {

using namespace QorTrackColumns;

// The order, names, types, control ids and ranges are those that saved scenes, light-effect files
// and the effects window know; 0 is no control.
const QorTrackRow kTracks[QorLightFX::kTrackCount] = {
    {"Compute Visibility", kBool, 1722, 0, 0, 1, 1, 0, 0, 0},
    {"LightFX Size", kDouble, 2698, 2699, 0, 1000, 1, 0, 0, 0},
    {"Visibility Multiplier", kDouble, 2701, 2702, 0, 1, 1, 0, 0, 0},
    {"Glow Color.Red", kFloat, 0, 0, 0, 1, 1, kC, 0, 0},
    {"Glow Color.Green", kFloat, 0, 0, 0, 1, 1, 0, kC, 0},
    {"Glow Color.Blue", kFloat, 0, 0, 0, 1, 1, 0, 0, kC},
    {"Glow Intensity", kDouble, 2650, 2687, 0, 100, 1, 0, 0, 0},
    {"Glow Size", kDouble, 2649, 2651, 0, 1, 0.1, 0, 0, 0},
    {"Glow Star Points", kInt, 1007, 1786, 0, 64, 4, 0, 0, 0},
    {"Glow Star Level", kDouble, 1852, 2652, 0, 100, 0, 0, 0, 0},
    {"Glow Rotation", kDouble, 1468, 2655, 0, 3600, 0, 0, 0, 0},
    {"Glow Radial Noise", kDouble, 2653, 2657, 0, 1, 0, 0, 0, 0},
    {"Glow Radial Frequency", kDouble, 2654, 2658, 0, 360, 60, 0, 0, 0},
    {"Glow Noise", kDouble, 1851, 2656, 0, 1, 0, 0, 0, 0},
    {"Glow Noise UScale", kDouble, 2696, 2688, 0, 100, 30, 0, 0, 0},
    {"Glow Noise VScale", kDouble, 2697, 2689, 0, 100, 30, 0, 0, 0},
    {"Glow Noise UOffset", kDouble, 2690, 2693, -100, 100, 0, 0, 0, 0},
    {"Glow Noise VOffset", kDouble, 2691, 2694, -100, 100, 0, 0, 0, 0},
    {"Glow Noise Threshold", kDouble, 2692, 2695, 0, 1, 0.5, 0, 0, 0},
    {"Halo Color.Red", kFloat, 0, 0, 0, 1, 1, kC, 0, 0},
    {"Halo Color.Green", kFloat, 0, 0, 0, 1, 1, 0, kC, 0},
    {"Halo Color.Blue", kFloat, 0, 0, 0, 1, 1, 0, 0, kC},
    {"Halo Intensity", kDouble, 2660, 2665, 0, 100, 1, 0, 0, 0},
    {"Halo Size", kDouble, 2662, 2664, 0, 1, 0.1, 0, 0, 0},
    {"Flare Enabled", kBool, 1720, 0, 0, 1, 0, 0, 0, 0},
    {"Flare Hexagonal", kBool, 1721, 0, 0, 1, 0, 0, 0, 0},
    {"Flare Color.Red", kFloat, 0, 0, 0, 1, 1, kC, 0, 0},
    {"Flare Color.Green", kFloat, 0, 0, 0, 1, 0, 0, kC, 0},
    {"Flare Color.Blue", kFloat, 0, 0, 0, 1, 0, 0, 0, kC},
    {"Flare Intensity", kDouble, 2667, 2679, 0, 1000, 0.5, 0, 0, 0},
    {"Flare Color Spread", kDouble, 2668, 2678, 0, 1, 0.5, 0, 0, 0},
    {"Flare Circles Count", kInt, 2669, 2677, 1, 64, 16, 0, 0, 0},
    {"Flare Min Size", kDouble, 2670, 2676, 0, 1, 0.01, 0, 0, 0},
    {"Flare Max Size", kDouble, 2671, 2680, 0, 1, 0.2, 0, 0, 0},
    {"Flare Focus", kDouble, 2672, 2682, 0, 1, 0.5, 0, 0, 0},
    {"Flare Vertical Axis", kDouble, 2673, 2681, -10, 10, 1, 0, 0, 0},
    {"Flare Horizontal Axis", kDouble, 2674, 2683, -10, 10, 1, 0, 0, 0},
    {"Flare Length", kDouble, 2675, 2684, 0, 10, 0.5, 0, 0, 0},
};

} // namespace LightFXTable

using Fields = QorLightFX::Fields;

// How a key reads its value and where it stores it.
enum class ValueKind { Float, Int, Bool, Color, Type, SetKeys };

// One script word. The kind tells ScriptSet which member pointer to follow, and only that one is
// set; the others stay null and must not be used. Int and Type both go through `integer`, and
// SetKeys uses none. The helpers below fill the members by position, so their order here matters
// to each of them.
struct KeyRow {
    const char* word;
    ValueKind kind;
    double Fields::*real = nullptr;
    int32_t Fields::*integer = nullptr;
    uint8_t Fields::*flag = nullptr;
    QorColor Fields::*color = nullptr;
};

// A double member takes the first pointer slot, so nothing has to be skipped.
constexpr KeyRow Real(const char* word, double Fields::*field) {
    return {word, ValueKind::Float, field};
}
constexpr KeyRow Integer(const char* word, int32_t Fields::*field) {
    return {word, ValueKind::Int, nullptr, field};
}
// Stores in an int32_t like Integer, but the kind makes the script give a word such as "ball" and
// not a number.
constexpr KeyRow Type(const char* word, int32_t Fields::*field) {
    return {word, ValueKind::Type, nullptr, field};
}
// The two nulls step over the slots for real and integer.
constexpr KeyRow Flag(const char* word, uint8_t Fields::*field) {
    return {word, ValueKind::Bool, nullptr, nullptr, field};
}
constexpr KeyRow Colour(const char* word, QorColor Fields::*field) {
    return {word, ValueKind::Color, nullptr, nullptr, nullptr, field};
}

// Index i holds key i + 1.
constexpr KeyRow kKeys[QorLightFX::kKeyCount] = {
    Real("size", &Fields::size),
    Real("visibility", &Fields::visibilityMultiplier),
    {"key", ValueKind::SetKeys},
    Type("glowtype", &Fields::glowType),
    Colour("glowcolor", &Fields::glowColor),
    Real("glowintensity", &Fields::glowIntensity),
    Real("glowsize", &Fields::glowSize),
    Integer("glowstarpoints", &Fields::starPoints),
    Real("glowstarlevel", &Fields::starLevel),
    Real("glowrotation", &Fields::rotation),
    Real("glowradialnoise", &Fields::radialNoise),
    Real("glowradialfreq", &Fields::radialFrequency),
    Real("glownoise", &Fields::noise),
    Real("glownoiseuscale", &Fields::noiseUScale),
    Real("glownoisevscale", &Fields::noiseVScale),
    Real("glownoiseuoffset", &Fields::noiseUOffset),
    Real("glownoisevoffset", &Fields::noiseVOffset),
    Real("glownoisethr", &Fields::noiseThreshold),
    Type("halotype", &Fields::haloType),
    Colour("halocolor", &Fields::haloColor),
    Real("halointensity", &Fields::haloIntensity),
    Real("halosize", &Fields::haloSize),
    Flag("flareenabled", &Fields::flareEnabled),
    Flag("flarehexagonal", &Fields::flareHexagonal),
    Colour("flarecolor", &Fields::flareColor),
    Real("flareintensity", &Fields::flareIntensity),
    Real("flarespread", &Fields::colorSpread),
    Integer("flarecircles", &Fields::circles),
    Real("flareminsize", &Fields::minSize),
    Real("flaremaxsize", &Fields::maxSize),
    Real("flarefocus", &Fields::focus),
    Real("flarevaxis", &Fields::verticalAxis),
    Real("flarehaxis", &Fields::horizontalAxis),
    Real("flarelength", &Fields::length),
};

// The position of a word is the number kept in glowType and haloType and written to the chunk:
// "none" is 0 and "rimhalo" 5. Reordering the words would change the meaning of saved scenes, so a
// new one goes at the end, with kEffectTypeCount raised and the message below extended.
constexpr const char* kTypeWords[QorLightFX::kEffectTypeCount] = {"none", "linear",    "exponential",
                                                                  "ball", "lensflare", "rimhalo"};
// Used both when no string follows the word and when the string is none of the six.
constexpr const char* kTypeExpected = "[none, linear, exponential, ball, lensflare, rimhalo] value expected.";

// Reduces any byte but 0 to 1, so a stored 7 loads as 1. The offset is passed on as it came,
// negative after a failed read.
int ReadFlag(const QorLoadBuffer& buffer, int offset, uint8_t& value) {
    offset = QorChunk::ReadUInt8(buffer, offset, value);
    value = value != 0 ? 1 : 0;
    return offset;
}

// Accepts only numbers that have a word in kTypeWords, so -1 or kEffectTypeCount itself fails the
// load. An offset already negative from an earlier read ends as QOR_LOAD_FAILED too.
int ReadType(const QorLoadBuffer& buffer, int offset, int32_t& value) {
    offset = QorChunk::ReadInt32(buffer, offset, value);
    return (offset >= 0 && value >= 0 && value < QorLightFX::kEffectTypeCount) ? offset : QOR_LOAD_FAILED;
}

} // namespace

// The tracks must exist before BindTracks can find them by name.
QorLightFX::QorLightFX() {
    AddDefaultTracks();
    BindTracks();
}

// Appends without clearing, so it is meant for an empty table: in the constructor, and in Load
// when the table read back holds no tracks.
void QorLightFX::AddDefaultTracks() {
    for (const QorTrackRow& row : LightFXTable::kTracks) {
        Add(QorMakeTrack(row));
    }
}

QorLightFX::~QorLightFX() = default;

// Entry i belongs to row i of kTracks: row 8, "Glow Star Points", drives starPoints. Row and entry
// must be added or moved together, with types that fit. glowType and haloType have no track, so
// keys never change them; they are set by script, copy or load.
void QorLightFX::BindTracks() {
    Fields& f = fields_;
    const QorControllerVariable fields[kTrackCount] = {&f.computeVisibility, &f.size,           &f.visibilityMultiplier,
                                                       &f.glowColor.r,       &f.glowColor.g,    &f.glowColor.b,
                                                       &f.glowIntensity,     &f.glowSize,       &f.starPoints,
                                                       &f.starLevel,         &f.rotation,       &f.radialNoise,
                                                       &f.radialFrequency,   &f.noise,          &f.noiseUScale,
                                                       &f.noiseVScale,       &f.noiseUOffset,   &f.noiseVOffset,
                                                       &f.noiseThreshold,    &f.haloColor.r,    &f.haloColor.g,
                                                       &f.haloColor.b,       &f.haloIntensity,  &f.haloSize,
                                                       &f.flareEnabled,      &f.flareHexagonal, &f.flareColor.r,
                                                       &f.flareColor.g,      &f.flareColor.b,   &f.flareIntensity,
                                                       &f.colorSpread,       &f.circles,        &f.minSize,
                                                       &f.maxSize,           &f.focus,          &f.verticalAxis,
                                                       &f.horizontalAxis,    &f.length};
    for (int i = 0; i < kTrackCount; ++i)
        BindVariable(LightFXTable::kTracks[i].name, fields[i]);
}

// An index outside the table gives null and not an empty name.
const char* QorLightFX::GetTrackName(int index) {
    return index >= 0 && index < kTrackCount ? LightFXTable::kTracks[index].name : nullptr;
}

// Returns the position plus one, so "size" is key 1. The comparison is exact and the table is in
// lower case, so the caller lowers the word first, as ScriptSet does.
int32_t QorLightFX::FindKey(const QorString& word) {
    for (int32_t i = 0; i < kKeyCount; ++i) {
        if (word == QorString(kKeys[i].word))
            return i + 1;
    }
    return kKeyNone;
}

// The reverse of FindKey, with the same numbering from 1: key 1 gives "size", while 0 and numbers
// past kKeyCount give null.
const char* QorLightFX::GetKeyName(int32_t key) {
    return key >= 1 && key <= kKeyCount ? kKeys[key - 1].word : nullptr;
}

// Takes the tracks through the base class and the current values through fields_, since a setting
// may have been changed without a key and the tracks alone would not carry it.
void QorLightFX::CopyFrom(const QorLightFX& other) {
    if (&other == this)
        return;
    QorAnimatable::CopyFrom(other);
    fields_ = other.fields_;
    // A table of another length is replaced by clones that drive the other block's fields.
    BindTracks();
}

// Nothing here keeps the new object, so releasing it falls to whoever receives the pointer.
QorLightFX* QorLightFX::Clone() const {
    auto* copy = new QorLightFX();
    copy->CopyFrom(*this);
    return copy;
}

// Reads one word and, where its kind has one, the value after it. Returns 1 when the word was
// handled, 0 when it is not a word of the effects, so the caller can try it elsewhere, and -1 when
// no word or no fitting value could be read.
int QorLightFX::ScriptSet(QorScriptContext& context) {
    if (!context.ParseSymbolOrString())
        return -1;
    QorString word = context.GetLastText();
    word.MakeLower();
    const int32_t key = FindKey(word);
    if (key == kKeyNone)
        return 0;

    // Keys count from 1, rows from 0.
    const KeyRow& row = kKeys[key - 1];
    // When the context is not executing, the value is still read and checked, so the script moves
    // on and errors are reported as usual, but nothing is stored.
    const bool store = context.ShouldExecute();
    switch (row.kind) {
    // The one word that takes no value. It sets keys at the current time, so settings meant to be
    // in those keys have to come before it in the script.
    case ValueKind::SetKeys:
        if (store)
            SetKeysAtCurrentTime();
        return 1;
    case ValueKind::Float: {
        // Read into a local first, here and in the other cases, so a value that fails to parse
        // leaves the setting as it was.
        double value = 0.0;
        if (!context.GetFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        if (store)
            fields_.*row.real = value;
        return 1;
    }
    case ValueKind::Int: {
        int32_t value = 0;
        if (!context.GetInt(value, QorScriptContext::kIntExpected))
            return -1;
        if (store)
            fields_.*row.integer = value;
        return 1;
    }
    case ValueKind::Bool: {
        bool value = false;
        if (!context.GetBool(value, QorScriptContext::kBoolExpected))
            return -1;
        if (store)
            fields_.*row.flag = value ? 1 : 0;
        return 1;
    }
    case ValueKind::Color: {
        QorColor value;
        if (!context.GetColor(value, QorScriptContext::kColorExpected))
            return -1;
        if (store)
            fields_.*row.color = value;
        return 1;
    }
    case ValueKind::Type: {
        QorString text;
        if (!context.GetString(text, kTypeExpected))
            return -1;
        // Type words match in any case: "Ball" becomes "ball" and is stored as 3.
        text.MakeLower();
        for (int32_t i = 0; i < kEffectTypeCount; ++i) {
            if (text == QorString(kTypeWords[i])) {
                if (store)
                    fields_.*row.integer = i;
                return 1;
            }
        }
        // The string was read but is none of the known words.
        return context.SetError(kTypeExpected);
    }
    }
    // Reached only for a kind without a case above, since each case returns on every path.
    return 0;
}

// kSettingsSize has to equal what Save writes after the track table: 3 flags, 4 integers, 24
// doubles and 3 colours, which is 211 bytes besides the colours. The light adds this whole size to
// its own chunk, so a wrong value would upset both lengths.
int32_t QorLightFX::GetSaveSize(int flags) const {
    return QorAnimatable::GetSaveSize(flags) + QorChunk::kHeaderSize + kSettingsSize;
}

int QorLightFX::Save(uint8_t* buffer, int offset) const {
    using namespace QorChunk;
    const Fields& f = fields_;
    // The call names this class, so the length covers exactly the table and settings written
    // below, whatever a derived class might add.
    offset = WriteHeader(buffer, offset, QOR_CHUNK_LIGHT_EFFECTS, QorLightFX::GetSaveSize(0));
    offset = QorAnimatable::Save(buffer, offset);
    offset = WriteUInt8(buffer, offset, f.computeVisibility);
    offset = WriteDouble(buffer, offset, f.size);
    offset = WriteDouble(buffer, offset, f.visibilityMultiplier);
    offset = WriteInt32(buffer, offset, f.glowType);
    offset = WriteColor(buffer, offset, f.glowColor);
    offset = WriteDouble(buffer, offset, f.glowIntensity);
    offset = WriteDouble(buffer, offset, f.glowSize);
    offset = WriteInt32(buffer, offset, f.starPoints);
    // The list order is the stored order. Load goes through a list of pointers in the same order,
    // and the two must be changed together.
    for (double value : {f.starLevel, f.rotation, f.radialNoise, f.radialFrequency, f.noise, f.noiseUScale,
                         f.noiseVScale, f.noiseUOffset, f.noiseVOffset, f.noiseThreshold})
        offset = WriteDouble(buffer, offset, value);
    offset = WriteInt32(buffer, offset, f.haloType);
    offset = WriteColor(buffer, offset, f.haloColor);
    offset = WriteDouble(buffer, offset, f.haloIntensity);
    offset = WriteDouble(buffer, offset, f.haloSize);
    offset = WriteUInt8(buffer, offset, f.flareEnabled);
    offset = WriteUInt8(buffer, offset, f.flareHexagonal);
    offset = WriteColor(buffer, offset, f.flareColor);
    offset = WriteDouble(buffer, offset, f.flareIntensity);
    offset = WriteDouble(buffer, offset, f.colorSpread);
    offset = WriteInt32(buffer, offset, f.circles);
    for (double value : {f.minSize, f.maxSize, f.focus, f.verticalAxis, f.horizontalAxis, f.length})
        offset = WriteDouble(buffer, offset, value);
    return offset;
}

int QorLightFX::Load(const QorLoadBuffer& buffer, int offset) {
    using namespace QorChunk;
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int start = 0;
    // On a false return, start carries the value to hand back, so the caller goes on behind a
    // skipped chunk or sees the failure.
    if (!Open(buffer, offset, QOR_CHUNK_LIGHT_EFFECTS, header, chunk, start))
        return start;

    // The settings are read before the table, whose own load is all or nothing, so that a
    // damaged chunk changes nothing.
    QorChunkHeader table;
    // The header alone shows where the table ends and the settings start, so they can be read
    // before the table is loaded.
    if (ReadHeader(chunk, start, table) < 0)
        return QOR_LOAD_FAILED;
    // Filled apart from fields_, so that a bad value late in the chunk does not leave half of the
    // settings replaced.
    Fields f;
    int next = ReadFlag(chunk, table.end, f.computeVisibility);
    next = ReadFiniteDouble(chunk, next, f.size);
    next = ReadFiniteDouble(chunk, next, f.visibilityMultiplier);
    // An unknown type number fails the whole load here, while an odd flag byte is merely reduced
    // to 0 or 1.
    next = ReadType(chunk, next, f.glowType);
    next = ReadFiniteColor(chunk, next, f.glowColor);
    next = ReadFiniteDouble(chunk, next, f.glowIntensity);
    next = ReadFiniteDouble(chunk, next, f.glowSize);
    next = ReadInt32(chunk, next, f.starPoints);
    for (double* value : {&f.starLevel, &f.rotation, &f.radialNoise, &f.radialFrequency, &f.noise, &f.noiseUScale,
                          &f.noiseVScale, &f.noiseUOffset, &f.noiseVOffset, &f.noiseThreshold})
        next = ReadFiniteDouble(chunk, next, *value);
    next = ReadType(chunk, next, f.haloType);
    next = ReadFiniteColor(chunk, next, f.haloColor);
    next = ReadFiniteDouble(chunk, next, f.haloIntensity);
    next = ReadFiniteDouble(chunk, next, f.haloSize);
    next = ReadFlag(chunk, next, f.flareEnabled);
    next = ReadFlag(chunk, next, f.flareHexagonal);
    next = ReadFiniteColor(chunk, next, f.flareColor);
    next = ReadFiniteDouble(chunk, next, f.flareIntensity);
    next = ReadFiniteDouble(chunk, next, f.colorSpread);
    next = ReadInt32(chunk, next, f.circles);
    for (double* value : {&f.minSize, &f.maxSize, &f.focus, &f.verticalAxis, &f.horizontalAxis, &f.length})
        next = ReadFiniteDouble(chunk, next, *value);
    // One check serves all the reads above, because a negative offset is handed from each to the
    // next.
    if (next < 0)
        return QOR_LOAD_FAILED;
    // The last step that can fail, and the first that touches this object, so fields_ is assigned
    // only behind it.
    if (QorAnimatable::Load(chunk, start) < 0)
        return QOR_LOAD_FAILED;
    fields_ = f;
    // Scenes saved before the effects had tracks stored an empty table and a zero block: they get
    // the default effects, which they never differed from.
    if (GetCount() == 0) {
        // Drops the values just read in favour of the initial ones, so that the fields and the new
        // default tracks start out together.
        fields_ = Fields();
        AddDefaultTracks();
    }
    // Needed on both paths, for the tracks read from the chunk and for the defaults just added.
    BindTracks();
    // The end of the whole chunk, which is where the light's own Load goes on with its remaining
    // fields.
    return header.end;
}
