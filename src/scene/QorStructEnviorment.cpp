/*
 * Holds a scene's fog, surrounding medium and background settings, and ties twelve of the numbers
 * to animation tracks, so that each can be keyed by name. Script words enter through SetByKeyword,
 * which parses the argument in every pass but changes fields or sets keys only when the context
 * says to execute, then announces the change on the message bus. Save and Load carry the tracks
 * first and the plain field values after them in one chunk. The rows of kTracks, the pointer
 * tables of the constructor and the list in BindTracks describe the same tracks and have to stay
 * in the same order.
 */
#include "scene/QorStructEnviorment.h"

#include "core/QorChunkValues.h"
#include "command/QorScriptContext.h"
#include "core/QorChunkTags.h"
#include "core/QorController.h"
#include "core/QorTrackRow.h"
#include "core/QorMessageIds.h"
#include "core/QorMessageManager.h"
#include "core/QorResource.h"
#include "core/QorResourceManager.h"

#include <cmath>

namespace {

namespace EnvironmentTable {

using QorTrackColumns::kC;

// The order, names, control ids and ranges are those that saved scenes and the environment
// panel know.
constexpr QorTrackRow kTracks[] = {
    {"Fog Half Distance", QorController::kTypeDouble, 2472, 2465, 0, 10000, 10, 0, 0, 0},
    {"Fog Translucency", QorController::kTypeDouble, 2473, 1786, 0, 1, 0, 0, 0, 0},
    {"Fog Filter", QorController::kTypeDouble, 1169, 1741, 0, 1, 0, 0, 0, 0},
    {"Fog Color.Red", QorController::kTypeFloat, 0, 0, 0, 1, 0.5, kC, 0, 0},
    {"Fog Color.Green", QorController::kTypeFloat, 0, 0, 0, 1, 0.5, 0, kC, 0},
    {"Fog Color.Blue", QorController::kTypeFloat, 0, 0, 0, 1, 0.5, 0, 0, kC},
    {"Fog Axis Fade Threshold", QorController::kTypeDouble, 1006, 1769, -10000, 10000, 0, 0, 0, 0},
    {"Fog Axis Fade Ratio", QorController::kTypeDouble, 2474, 2469, -10000, 10000, 0, 0, 0, 0},
    {"Media IOR", QorController::kTypeDouble, 2489, 2487, 1, 10, 1, 0, 0, 0},
    {"Background Color.Red", QorController::kTypeFloat, 0, 0, 0, 1, 0, kC, 0, 0},
    {"Background Color.Green", QorController::kTypeFloat, 0, 0, 0, 1, 0, 0, kC, 0},
    {"Background Color.Blue", QorController::kTypeFloat, 0, 0, 0, 1, 0.5, 0, 0, kC},
};

} // namespace EnvironmentTable
// Also sizes the two pointer arrays in the constructor, so a new row leaves both its pointers null
// until a field is entered there.
constexpr int kTrackCount = sizeof(EnvironmentTable::kTracks) / sizeof(EnvironmentTable::kTracks[0]);
// These positions split kTracks into the groups that the key words act on: rows 0 to 7 are fog,
// row 8 is the medium, rows 9 to 11 are the background colour. Inserting or moving a row means
// changing them too.
constexpr int kFirstFogTrack = 0;
constexpr int kFogTrackCount = 8;
constexpr int kMediaIorTrack = 8;
constexpr int kFirstBackgroundTrack = 9;

// In keyword id order, from 1.
const char* const kKeywords[] = {
    "background", "texture",   "backgroundkey", "media",         "ior",          "atmkey",        "foghalf",
    "fogtrans",   "fogfilter", "fogcolor",      "foggroundaxis", "foggroundthr", "foggroundfade", "fogkey",
};

} // namespace

// Reset comes first, so the fields have their defaults before the tracks are tied to them.
QorStructEnviorment::QorStructEnviorment() {
    Reset();
    // Two arrays parallel to kTracks: for each row exactly one of them has a pointer, and it must
    // be the one that fits the row's type. Row 3, the red of the fog, is a float, so doubles[3] is
    // null and floats[3] points to fogColor_.r.
    double* const doubles[kTrackCount] = {
        &fogHalfDistance_,      &fogTranslucency_,  &fogFilter_, nullptr, nullptr, nullptr,
        &fogAxisFadeThreshold_, &fogAxisFadeRatio_, &mediaIor_,  nullptr, nullptr, nullptr};
    float* const floats[kTrackCount] = {
        nullptr, nullptr, nullptr, &fogColor_.r,        &fogColor_.g,        &fogColor_.b,
        nullptr, nullptr, nullptr, &backgroundColor_.r, &backgroundColor_.g, &backgroundColor_.b};
    for (int i = 0; i < kTrackCount; ++i) {
        const QorControllerVariable variable =
            doubles[i] != nullptr ? QorControllerVariable(doubles[i]) : QorControllerVariable(floats[i]);
        Add(QorMakeTrack(EnvironmentTable::kTracks[i], variable));
    }
}

QorStructEnviorment::~QorStructEnviorment() = default;

// Ties each track to its field again by name; Load needs this after the base class has read the
// tracks. The pointer's type, double or float, has to agree with the row's type.
void QorStructEnviorment::BindTracks() {
    BindVariable(EnvironmentTable::kTracks[0].name, &fogHalfDistance_);
    BindVariable(EnvironmentTable::kTracks[1].name, &fogTranslucency_);
    BindVariable(EnvironmentTable::kTracks[2].name, &fogFilter_);
    BindVariable(EnvironmentTable::kTracks[3].name, &fogColor_.r);
    BindVariable(EnvironmentTable::kTracks[4].name, &fogColor_.g);
    BindVariable(EnvironmentTable::kTracks[5].name, &fogColor_.b);
    BindVariable(EnvironmentTable::kTracks[6].name, &fogAxisFadeThreshold_);
    BindVariable(EnvironmentTable::kTracks[7].name, &fogAxisFadeRatio_);
    BindVariable(EnvironmentTable::kTracks[8].name, &mediaIor_);
    BindVariable(EnvironmentTable::kTracks[9].name, &backgroundColor_.r);
    BindVariable(EnvironmentTable::kTracks[10].name, &backgroundColor_.g);
    BindVariable(EnvironmentTable::kTracks[11].name, &backgroundColor_.b);
}

// The starting values agree with numbers in the rows of kTracks, such as 10 for the fog half
// distance and 0.5 for the background's blue, so a change here belongs there as well. Ground axis
// 1 is y.
void QorStructEnviorment::Reset() {
    ClearAllKeys();
    fogHalfDistance_ = 10.0;
    fogTranslucency_ = 0.0;
    fogFilter_ = 0.0;
    fogColor_ = QorColor(0.5f, 0.5f, 0.5f, 1.0f);
    fogGroundAxis_ = 1;
    fogAxisFadeThreshold_ = 0.0;
    fogAxisFadeRatio_ = 0.0;
    mediaMaterialId_ = -1;
    mediaIor_ = 1.0;
    backgroundColor_ = QorColor(0.0f, 0.0f, 0.5f, 1.0f);
    backgroundTextureId_ = -1;
}

// Compares a lower-case copy, so the case of the script's word does not matter. The id is the
// position plus one: "Texture" matches entry 1 and gives 2. The order of kKeywords must therefore
// follow the kKeyword constants.
int32_t QorStructEnviorment::GetKeywordId(const QorString& word) {
    QorString lowered = word;
    lowered.MakeLower();
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof(kKeywords) / sizeof(kKeywords[0])); ++i) {
        if (lowered == kKeywords[i])
            return i + 1;
    }
    return kKeywordNone;
}

// Sets keys on tracks first to first + count - 1, passing over names that are not found. The
// update goes out once, after the loop, not once for each track.
void QorStructEnviorment::KeyTracks(int first, int count) {
    for (int i = first; i < first + count; ++i) {
        if (QorController* track = Find(EnvironmentTable::kTracks[i].name))
            track->SetKeyAtCurrentTime();
    }
    SendUpdate();
}

// Every word that changes the record says so as the key words do: an open window shows the value, and
// the main window works out only what changed keys.
void QorStructEnviorment::SendUpdate() const {
    if (QorMessageManager* bus = QorMessageManager::Global())
        bus->Send(kSenderName, QOR_MESSAGE_ANIMATION_UPDATE, 255, 0);
}

// Reads a resource name and stores the resource's id in target. The name and kind are checked in
// passes that do not execute too, so a wrong name is reported before anything changes. Returns 1
// when the word is accepted and -1 when no name can be read.
int QorStructEnviorment::SetResourceId(QorScriptContext& context, int32_t kind, int32_t& target) {
    const bool texture = kind == QorResource::kTexture;
    QorString name;
    if (!context.GetString(name, texture ? "Texture name expected." : "Media material name expected."))
        return -1;
    // Without a resource manager every name ends in the not-found error below.
    const QorResource* resource = resources_ != nullptr ? resources_->FindByName(name, false) : nullptr;
    if (resource == nullptr) {
        return context.SetError(texture ? "No texture with that name has been found."
                                        : "No material with that name has been found.");
    }
    // The lookup is not told which kind is wanted, so a material's name given after the texture
    // word is caught here.
    if (resource->GetKind() != kind) {
        return context.SetError(texture ? "The found element does not appear to be a texture."
                                        : "The found element does not appear to be a material.");
    }
    if (context.ShouldExecute()) {
        target = resource->GetId();
        SendUpdate();
    }
    return 1;
}

// Handles one word and its argument: 0 means the word is not one of the environment's, -1 that
// reading failed, 1 that it was accepted.
int QorStructEnviorment::SetByKeyword(QorScriptContext& context) {
    if (!context.ParseSymbolOrString())
        return -1;
    const int32_t keyword = GetKeywordId(context.GetLastText());
    QorColor color;
    double value = 0.0;
    switch (keyword) {
    case kKeywordNone:
        return 0;
    case kKeywordBackground:
    case kKeywordFogColor:
        // The argument is read before the test for execution, because a pass that only parses must
        // also move past it.
        if (!context.GetFiniteColor(color, QorScriptContext::kColorExpected))
            return -1;
        if (context.ShouldExecute()) {
            (keyword == kKeywordBackground ? backgroundColor_ : fogColor_) = color;
            SendUpdate();
        }
        return 1;
    case kKeywordTexture:
        return SetResourceId(context, QorResource::kTexture, backgroundTextureId_);
    case kKeywordMedia:
        return SetResourceId(context, QorResource::kMaterial, mediaMaterialId_);
    case kKeywordBackgroundKey:
    case kKeywordAtmosphereKey:
    case kKeywordFogKey:
        if (context.ShouldExecute()) {
            if (keyword == kKeywordBackgroundKey)
                KeyTracks(kFirstBackgroundTrack, 3);
            else if (keyword == kKeywordAtmosphereKey)
                KeyTracks(kMediaIorTrack, 1);
            else
                KeyTracks(kFirstFogTrack, kFogTrackCount);
        }
        return 1;
    // The braces give the axis string its own scope; without them the later default label would
    // jump over its initialisation, which does not compile.
    case kKeywordFogGroundAxis: {
        QorString axis;
        if (!context.GetString(axis, "[X, Y, Z] value expected."))
            return -1;
        axis.MakeLower();
        const int32_t index = axis == "x" ? 0 : axis == "y" ? 1 : axis == "z" ? 2 : -1;
        if (index < 0)
            return context.SetError("[X, Y, Z] value expected.");
        if (context.ShouldExecute()) {
            fogGroundAxis_ = index;
            SendUpdate();
        }
        return 1;
    }
    // What remains are the words that take one number. They leave the switch to share the read
    // below, and a second switch picks the field.
    default:
        break;
    }

    if (!context.GetFiniteFloat(value, QorScriptContext::kFloatExpected))
        return -1;
    if (!context.ShouldExecute())
        return 1;
    switch (keyword) {
    case kKeywordIor:
        mediaIor_ = value;
        break;
    case kKeywordFogHalf:
        fogHalfDistance_ = value;
        break;
    case kKeywordFogTranslucency:
        fogTranslucency_ = value;
        break;
    case kKeywordFogFilter:
        fogFilter_ = value;
        break;
    case kKeywordFogGroundThreshold:
        fogAxisFadeThreshold_ = value;
        break;
    case kKeywordFogGroundFade:
        fogAxisFadeRatio_ = value;
        break;
    default:
        break;
    }
    SendUpdate();
    return 1;
}

// kFieldsSize has to match what Save writes after the tracks: six doubles, two colours and three
// 32-bit integers.
int32_t QorStructEnviorment::GetSaveSize(int flags) const {
    return QorAnimatable::GetSaveSize(flags) + QorChunk::kHeaderSize + kFieldsSize;
}

// Writes the header, the tracks and then the fields, in the order Load reads them; a field added
// here needs the same place there and its bytes in kFieldsSize. The buffer must have room for
// GetSaveSize bytes from offset on.
int QorStructEnviorment::Save(uint8_t* buffer, int offset) const {
    // Naming the class gives the size of this chunk alone, even if a derived class reports a
    // larger one.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_ENVIRONMENT, QorStructEnviorment::GetSaveSize(0));
    offset = QorAnimatable::Save(buffer, offset);
    offset = QorChunk::WriteDouble(buffer, offset, fogHalfDistance_);
    offset = QorChunk::WriteDouble(buffer, offset, fogTranslucency_);
    offset = QorChunk::WriteDouble(buffer, offset, fogFilter_);
    offset = QorChunk::WriteColor(buffer, offset, fogColor_);
    offset = QorChunk::WriteInt32(buffer, offset, fogGroundAxis_);
    offset = QorChunk::WriteDouble(buffer, offset, fogAxisFadeThreshold_);
    offset = QorChunk::WriteDouble(buffer, offset, fogAxisFadeRatio_);
    offset = QorChunk::WriteInt32(buffer, offset, mediaMaterialId_);
    offset = QorChunk::WriteDouble(buffer, offset, mediaIor_);
    offset = QorChunk::WriteColor(buffer, offset, backgroundColor_);
    return QorChunk::WriteInt32(buffer, offset, backgroundTextureId_);
}

// Returns the offset just past the chunk, or a failure code with the fields as they were.
int QorStructEnviorment::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int start = 0;
    // When the chunk cannot be opened, start holds the value to return instead of a position.
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_ENVIRONMENT, header, chunk, start))
        return start;

    // The fixed fields are read before the table, whose own load is all or nothing, so that a
    // damaged chunk changes nothing.
    QorChunkHeader table;
    // Only the header of the track table is read here, to learn where the table ends and the
    // fields begin.
    if (QorChunk::ReadHeader(chunk, start, table) < 0)
        return QOR_LOAD_FAILED;
    double halfDistance = 0, translucency = 0, filter = 0, threshold = 0, ratio = 0, ior = 0;
    QorColor fog, background;
    int32_t axis = 0, materialId = 0, textureId = 0;
    // Each read starts where the one before ended. Only the last offset is tested, so a failed
    // read must come through the later ones as a negative number.
    int next = QorChunk::ReadFiniteDouble(chunk, table.end, halfDistance);
    next = QorChunk::ReadFiniteDouble(chunk, next, translucency);
    next = QorChunk::ReadFiniteDouble(chunk, next, filter);
    next = QorChunk::ReadFiniteColor(chunk, next, fog);
    next = QorChunk::ReadInt32(chunk, next, axis);
    next = QorChunk::ReadFiniteDouble(chunk, next, threshold);
    next = QorChunk::ReadFiniteDouble(chunk, next, ratio);
    next = QorChunk::ReadInt32(chunk, next, materialId);
    next = QorChunk::ReadFiniteDouble(chunk, next, ior);
    next = QorChunk::ReadFiniteColor(chunk, next, background);
    next = QorChunk::ReadInt32(chunk, next, textureId);
    if (next < 0)
        return QOR_LOAD_FAILED;
    // The last step that can fail; the members are assigned only after it.
    if (QorAnimatable::Load(chunk, start) < 0)
        return QOR_LOAD_FAILED;

    fogHalfDistance_ = halfDistance;
    fogTranslucency_ = translucency;
    fogFilter_ = filter;
    fogColor_ = fog;
    fogGroundAxis_ = axis;
    fogAxisFadeThreshold_ = threshold;
    fogAxisFadeRatio_ = ratio;
    mediaMaterialId_ = materialId;
    mediaIor_ = ior;
    backgroundColor_ = background;
    backgroundTextureId_ = textureId;
    BindTracks();
    // The end comes from the header, not from the last field read, so extra bytes at the chunk's
    // end are passed over.
    return header.end;
}
