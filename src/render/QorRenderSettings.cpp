/*
 * Holds the settings of a render, with their defaults, their chunk in a saved file and the script
 * keys that change them. ScriptSet looks a word up in the key table, then handles the key itself
 * or passes it to a helper or a photon map. Save and Read walk the same fields in the same order,
 * and Load puts a fully read copy in place only at the end. worldSource_ and photonMaps_ are
 * connections to the surroundings, not settings: copying, loading and resetting leave them as they
 * are.
 */
#include "render/QorRenderSettings.h"

#include "command/QorScriptContext.h"
#include "core/QorChunkTags.h"
#include "core/QorChunkValues.h"
#include "core/QorWordTable.h"
#include "render/QorPhotonMaps.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"
#include "textures/QorImageIO.h"

namespace {

// In key order: the key's number is its index + 1.
constexpr const char* kSettingsKeyNames[QorRenderSettings::kKeyCount] = {"filename",
                                                                         "startframe",
                                                                         "endframe",
                                                                         "byframe",
                                                                         "singleframe",
                                                                         "nosave",
                                                                         "format",
                                                                         "camera",
                                                                         "resolution",
                                                                         "region",
                                                                         "aaenable",
                                                                         "aajitter",
                                                                         "aarecursive",
                                                                         "aacontrast",
                                                                         "aaminsamples",
                                                                         "aamaxsamples",
                                                                         "aamaxlevel",
                                                                         "aablur",
                                                                         "gamma",
                                                                         "shadows",
                                                                         "softshadows",
                                                                         "secondaryrays",
                                                                         "fog",
                                                                         "media",
                                                                         "gi",
                                                                         "focusblur",
                                                                         "motionblur",
                                                                         "postprocessing",
                                                                         "maxrays",
                                                                         "glowdecaytype",
                                                                         "glowsize",
                                                                         "glowintensity",
                                                                         "glowsourcecolor",
                                                                         "glowsourcemod",
                                                                         "glowsourceexclude",
                                                                         "gi_finalgather",
                                                                         "gi_global",
                                                                         "gi_caustics",
                                                                         "gi_media"};

// The position of a word is the number stored in glowDecayType_ and written to the chunk, so
// reordering the list would change the meaning of saved files. "linear" is 2.
constexpr const char* kGlowDecayNames[] = {"none", "root", "linear", "quadratic", "exponential", "sphere"};
constexpr const char* kGlowDecayExpected = "[none, root, linear, quadratic, exponential, sphere] value expected.";

} // namespace

QorRenderSettings::QorRenderSettings() {
    SetDefaults();
}

// Resets the settings but not worldSource_ or photonMaps_, so a connected object can be reset and
// keeps its world and maps. The constructor relies on this for the starting values, and a load
// begins from whatever the object holds at the time, not from these.
void QorRenderSettings::SetDefaults() {
    fileName_ = QorString("OutputFile");
    outputFolder_ = QorString();
    format_ = 10;
    camera_ = -1;
    noSave_ = 0;
    singleFrame_ = 1;
    startFrame_ = 0;
    endFrame_ = 0;
    byFrame_ = 1;
    width_ = 320;
    height_ = 240;
    regionEndColumn_ = regionEndRow_ = regionStartColumn_ = regionStartRow_ = 0;
    regionEnabled_ = 0;
    aaMinSamples_ = 1;
    aaMaxSamples_ = 3;
    aaMaxLevel_ = 4;
    aaContrast_ = 0.3;
    aaBlur_ = 0.0;
    aaEnable_ = 0;
    aaJitter_ = 1;
    aaRecursive_ = 0;
    gamma_ = 1.0;
    shadows_ = 1;
    softShadows_ = 0;
    secondaryRays_ = 1;
    maxRays_ = 8;
    gi_ = media_ = focusBlur_ = motionBlur_ = fog_ = postProcessing_ = 0;
    selectionOnly_ = 0;
    glowSize_ = 4.0;
    glowIntensity_ = 1.0;
    glowSourceColor_ = 0.0;
    glowSourceMod_ = 1;
    glowSourceExclude_ = 0;
    glowDecayType_ = kDecayQuadratic;
    boundingThreshold_ = 8;
    accelerationThreshold_ = 16;
    gridSizeRatio_ = 15.0;
    minGridSize_ = 8;
    maxGridSize_ = 64;
    kdLeafSize_ = 8;
    kdDepthLimit_ = 8;
    useSAH_ = 1;
}

// Takes over the other object's settings but keeps this object's own world source and photon maps.
// The plain assignment overwrites those two as well, so they are set aside before it and put back
// after it. Without that, a gi_ key sent to the copy would change the maps of the original. A new
// field is copied without further work here; a new connection has to be saved and restored like
// these.
void QorRenderSettings::CopyFrom(const QorRenderSettings& other) {
    if (&other == this)
        return;
    auto worldSource = std::move(worldSource_);
    const auto photonMaps = photonMaps_;
    *this = other;
    worldSource_ = std::move(worldSource);
    photonMaps_ = photonMaps;
}

// The caller owns the copy and has to delete it. Its world source and photon maps are those its
// constructor left, not this object's.
QorRenderSettings* QorRenderSettings::Clone() const {
    auto* copy = new QorRenderSettings();
    copy->CopyFrom(*this);
    return copy;
}

void QorRenderSettings::SetRegion(bool enabled, int32_t startColumn, int32_t startRow, int32_t endColumn,
                                  int32_t endRow) {
    regionEnabled_ = enabled ? 1 : 0;
    regionStartColumn_ = startColumn;
    regionStartRow_ = startRow;
    regionEndColumn_ = endColumn;
    regionEndRow_ = endRow;
}

// --- Chunk ---

int32_t QorRenderSettings::GetSaveSize(int flags) const {
    // The fixed fields are 22 integers of 4 bytes, 7 doubles and 18 single bytes: 88 + 56 + 18 =
    // 162 bytes, which kFieldsSize has to match. A field added to Save must be added to that count
    // too.
    return QorChunk::kHeaderSize + fileName_.GetSaveSize(flags) + outputFolder_.GetSaveSize(flags) + kFieldsSize;
}

// Writes the chunk header, the two strings and then the fixed fields, and returns the offset after
// the last byte. Fields carry no tags, so their order is the format: any change here needs the
// same change in Read. selectionOnly_ is not written.
int QorRenderSettings::Save(uint8_t* buffer, int offset) const {
    using namespace QorChunk;
    // Naming the class pins the size to the fields written below, even if a derived class has a
    // larger GetSaveSize of its own.
    offset = WriteHeader(buffer, offset, QOR_CHUNK_RENDER_SETTINGS, QorRenderSettings::GetSaveSize(0));
    offset = fileName_.Save(buffer, offset);
    offset = outputFolder_.Save(buffer, offset);
    offset = WriteInt32(buffer, offset, format_);
    offset = WriteInt32(buffer, offset, camera_);
    offset = WriteUInt8(buffer, offset, noSave_);
    offset = WriteUInt8(buffer, offset, singleFrame_);
    // The region's end comes before its start here, unlike the argument order of SetRegion.
    for (int32_t value : {startFrame_, endFrame_, byFrame_, width_, height_, regionEndColumn_, regionEndRow_,
                          regionStartColumn_, regionStartRow_})
        offset = WriteInt32(buffer, offset, value);
    offset = WriteUInt8(buffer, offset, regionEnabled_);
    for (int32_t value : {aaMinSamples_, aaMaxSamples_, aaMaxLevel_})
        offset = WriteInt32(buffer, offset, value);
    offset = WriteDouble(buffer, offset, aaContrast_);
    offset = WriteDouble(buffer, offset, aaBlur_);
    for (uint8_t value : {aaEnable_, aaJitter_, aaRecursive_})
        offset = WriteUInt8(buffer, offset, value);
    offset = WriteDouble(buffer, offset, gamma_);
    for (uint8_t value : {shadows_, softShadows_, secondaryRays_})
        offset = WriteUInt8(buffer, offset, value);
    offset = WriteInt32(buffer, offset, maxRays_);
    for (uint8_t value : {gi_, media_, focusBlur_, motionBlur_, fog_, postProcessing_})
        offset = WriteUInt8(buffer, offset, value);
    for (double value : {glowSize_, glowIntensity_, glowSourceColor_})
        offset = WriteDouble(buffer, offset, value);
    offset = WriteUInt8(buffer, offset, glowSourceMod_);
    offset = WriteUInt8(buffer, offset, glowSourceExclude_);
    for (int32_t value : {glowDecayType_, boundingThreshold_, accelerationThreshold_})
        offset = WriteInt32(buffer, offset, value);
    offset = WriteDouble(buffer, offset, gridSizeRatio_);
    for (int32_t value : {minGridSize_, maxGridSize_, kdLeafSize_, kdDepthLimit_})
        offset = WriteInt32(buffer, offset, value);
    return WriteUInt8(buffer, offset, useSAH_);
}

// The mirror of Save without the header, which Load has already opened. It writes straight into
// the members and can stop halfway, so it must run on an object that may be thrown away. The
// integers and switches are taken as they come; only the doubles go through a reader that insists
// on finite values.
int QorRenderSettings::Read(const QorLoadBuffer& buffer, int offset) {
    using namespace QorChunk;
    offset = fileName_.Load(buffer, offset);
    // Only this second string is guarded against a failed offset. The number readers below get the
    // offset untested, so a failure has to travel through them to the final return.
    if (offset != QOR_LOAD_FAILED)
        offset = outputFolder_.Load(buffer, offset);
    offset = ReadInt32(buffer, offset, format_);
    offset = ReadInt32(buffer, offset, camera_);
    offset = ReadUInt8(buffer, offset, noSave_);
    offset = ReadUInt8(buffer, offset, singleFrame_);
    for (int32_t* value : {&startFrame_, &endFrame_, &byFrame_, &width_, &height_, &regionEndColumn_, &regionEndRow_,
                           &regionStartColumn_, &regionStartRow_})
        offset = ReadInt32(buffer, offset, *value);
    offset = ReadUInt8(buffer, offset, regionEnabled_);
    for (int32_t* value : {&aaMinSamples_, &aaMaxSamples_, &aaMaxLevel_})
        offset = ReadInt32(buffer, offset, *value);
    offset = ReadFiniteDouble(buffer, offset, aaContrast_);
    offset = ReadFiniteDouble(buffer, offset, aaBlur_);
    for (uint8_t* value : {&aaEnable_, &aaJitter_, &aaRecursive_})
        offset = ReadUInt8(buffer, offset, *value);
    offset = ReadFiniteDouble(buffer, offset, gamma_);
    for (uint8_t* value : {&shadows_, &softShadows_, &secondaryRays_})
        offset = ReadUInt8(buffer, offset, *value);
    offset = ReadInt32(buffer, offset, maxRays_);
    for (uint8_t* value : {&gi_, &media_, &focusBlur_, &motionBlur_, &fog_, &postProcessing_})
        offset = ReadUInt8(buffer, offset, *value);
    for (double* value : {&glowSize_, &glowIntensity_, &glowSourceColor_})
        offset = ReadFiniteDouble(buffer, offset, *value);
    offset = ReadUInt8(buffer, offset, glowSourceMod_);
    offset = ReadUInt8(buffer, offset, glowSourceExclude_);
    for (int32_t* value : {&glowDecayType_, &boundingThreshold_, &accelerationThreshold_})
        offset = ReadInt32(buffer, offset, *value);
    offset = ReadFiniteDouble(buffer, offset, gridSizeRatio_);
    for (int32_t* value : {&minGridSize_, &maxGridSize_, &kdLeafSize_, &kdDepthLimit_})
        offset = ReadInt32(buffer, offset, *value);
    return ReadUInt8(buffer, offset, useSAH_);
}

// Returns the offset after the chunk, or QOR_LOAD_FAILED with this object unchanged when the
// fields cannot be read.
int QorRenderSettings::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    QorLoadBuffer chunk;
    int next = 0;
    // When the chunk cannot be opened as render settings, next already holds the answer for the
    // caller and nothing is touched.
    if (!QorChunk::Open(buffer, offset, QOR_CHUNK_RENDER_SETTINGS, header, chunk, next))
        return next;
    // Read into a copy, so that damage found halfway leaves this object whole. A number that is
    // not finite is damage too: no save writes one, and no key or page could set it.
    QorRenderSettings read(*this);
    if (read.Read(chunk, next) == QOR_LOAD_FAILED)
        return QOR_LOAD_FAILED;
    // The chunk has no field for selectionOnly_, so the value from before the load is held across
    // the copy.
    const uint8_t selectionOnly = selectionOnly_;
    CopyFrom(read);
    selectionOnly_ = selectionOnly;
    // Goes by the header and not by where Read stopped, so the caller continues at the chunk's end
    // whatever was consumed.
    return header.end;
}

// --- Keys ---

int32_t QorRenderSettings::FindKey(const QorString& word) {
    // "gamma" stands at index 18 and so becomes key 19; a word not in the table gives kKeyNone.
    const int index = QorFindWord(word, kSettingsKeyNames, kKeyCount);
    return index < 0 ? kKeyNone : index + 1;
}

const char* QorRenderSettings::GetKeyName(int32_t key) {
    // Keys count from 1, so both ends are tested before the shift to an index; kKeyNone and other
    // strays get an empty text, never null.
    return key >= 1 && key <= kKeyCount ? kSettingsKeyNames[key - 1] : "";
}

// Resolves the name to a node while the script is read and stores only the node's id. The lookup
// and its errors also happen when the script is not being executed, so a wrong name is reported
// then too; ShouldExecute guards only the assignment.
int QorRenderSettings::SetCameraByName(QorScriptContext& context) {
    QorString name;
    if (!context.GetString(name, "Camera name expected."))
        return -1;
    // Without a world source, or with one that returns null, the name counts as not found.
    QorWorld* world = worldSource_ ? worldSource_() : nullptr;
    QorWorldNode* node = world != nullptr ? world->FindNodeByName(name, false) : nullptr;
    if (node == nullptr)
        return context.SetError("No camera with that name has been found.");
    // A node passes only if it is of the camera kind and its target mode is kTargetComplex; a name
    // match alone is not enough.
    if (node->GetKind() != QorWorldNode::kKindCamera || node->GetTargetMode() != QorWorldNode::kTargetComplex)
        return context.SetError("The found element does not appear to be a camera.");
    if (context.ShouldExecute())
        camera_ = node->GetId();
    return 1;
}

// Reads a switch and, only when it is on, four integers: start column, start row, end column, end
// row. After "off" no numbers are read, and the stored bounds go back to 0.
int QorRenderSettings::SetRegionByScript(QorScriptContext& context) {
    bool enabled = false;
    if (!context.GetBool(enabled, QorScriptContext::kBoolExpected))
        return -1;
    int32_t values[4] = {0, 0, 0, 0};
    if (enabled) {
        for (int32_t& value : values) {
            if (!context.GetFiniteInt(value, QorScriptContext::kIntExpected))
                return -1;
        }
    }
    // All values are parsed before anything is stored, so an error at the third number leaves the
    // old region in place.
    if (context.ShouldExecute())
        SetRegion(enabled, values[0], values[1], values[2], values[3]);
    return 1;
}

// Reads the '.' after the key and lets the photon map parse what follows, returning the map's own
// result. A map that is not connected gives 0, the same answer as for an unknown key.
int QorRenderSettings::ForwardToPhotonMap(QorScriptContext& context, int32_t key) {
    if (!context.ExpectOperator(QorString("'.' was expected after class name.")))
        return -1;
    // Must be handled before the index is worked out, because this key has no slot of its own: it
    // addresses the final gather of the global map in slot 0. The cast also gives null for an
    // empty slot.
    if (key == kKeyGIFinalGather) {
        auto* global = dynamic_cast<QorGlobalMap*>(photonMaps_[0]);
        return global != nullptr ? global->ScriptSetFinalGather(context) : 0;
    }
    // The three map keys are consecutive, so gi_global picks slot 0, gi_caustics slot 1 and
    // gi_media slot 2.
    QorPhotonMap* map = photonMaps_[static_cast<size_t>(key - kKeyGIGlobal)];
    return map != nullptr ? map->ScriptSet(context) : 0;
}

// Returns 1 when a key was read and its value accepted, 0 when the word is not a key of these
// settings, and -1 on a parse error. Values are parsed and checked in full whether or not the
// script is being executed; ShouldExecute decides only whether they are stored. Each branch
// therefore reads into a local first and assigns last.
int QorRenderSettings::ScriptSet(QorScriptContext& context) {
    if (!context.ParseSymbolOrString())
        return -1;
    const int32_t key = FindKey(context.GetLastText());
    if (key == kKeyNone)
        return 0;

    switch (key) {
    case kKeyFileName: {
        QorString name;
        if (!context.GetString(name, "Filename expected."))
            return -1;
        if (context.ShouldExecute())
            SetFileName(name);
        return 1;
    }
    case kKeyFormat: {
        QorString extension;
        if (!context.GetString(extension, "Image type expected."))
            return -1;
        const int format = QorImageIO::GetFormatFromExtension(extension);
        // The extension lookup answers 0 for a type it does not know, so 0 never reaches format_
        // from here.
        if (format == 0)
            return context.SetError("Unknown image type.");
        if (context.ShouldExecute())
            format_ = format;
        return 1;
    }
    case kKeyCamera:
        return SetCameraByName(context);
    case kKeyResolution: {
        int32_t width = 0, height = 0;
        // Both numbers must parse before either is stored, so a missing height cannot leave a new
        // width beside the old height.
        if (!context.GetFiniteInt(width, QorScriptContext::kIntExpected) ||
            !context.GetFiniteInt(height, QorScriptContext::kIntExpected))
            return -1;
        if (context.ShouldExecute()) {
            width_ = width;
            height_ = height;
        }
        return 1;
    }
    case kKeyRegion:
        return SetRegionByScript(context);
    case kKeyGlowDecayType: {
        QorString word;
        if (!context.GetString(word, kGlowDecayExpected))
            return -1;
        // The count has to match the length of kGlowDecayNames; the index found is stored as the
        // type.
        const int32_t type = QorFindWord(word, kGlowDecayNames, 6);
        if (type < 0)
            return context.SetError(kGlowDecayExpected);
        if (context.ShouldExecute())
            glowDecayType_ = type;
        return 1;
    }
    case kKeyGIFinalGather:
    case kKeyGIGlobal:
    case kKeyGICaustics:
    case kKeyGIMedia:
        return ForwardToPhotonMap(context, key);
    default:
        break;
    }

    // The remaining keys differ only in the field they set and its type. The switch points exactly
    // one of these at the field and the code after it does the parsing once: key 19, gamma, sets
    // floatField to &gamma_. The case numbers are positions in the key table, so inserting a name
    // in the table shifts all those after it.
    int32_t* intField = nullptr;
    uint8_t* boolField = nullptr;
    double* floatField = nullptr;
    switch (key) {
    case 2:
        intField = &startFrame_;
        break;
    case 3:
        intField = &endFrame_;
        break;
    case 4:
        intField = &byFrame_;
        break;
    case 5:
        boolField = &singleFrame_;
        break;
    case 6:
        boolField = &noSave_;
        break;
    case 11:
        boolField = &aaEnable_;
        break;
    case 12:
        boolField = &aaJitter_;
        break;
    case 13:
        boolField = &aaRecursive_;
        break;
    case 14:
        floatField = &aaContrast_;
        break;
    case 15:
        intField = &aaMinSamples_;
        break;
    case 16:
        intField = &aaMaxSamples_;
        break;
    case 17:
        intField = &aaMaxLevel_;
        break;
    case 18:
        floatField = &aaBlur_;
        break;
    case 19:
        floatField = &gamma_;
        break;
    case 20:
        boolField = &shadows_;
        break;
    case 21:
        boolField = &softShadows_;
        break;
    case 22:
        boolField = &secondaryRays_;
        break;
    case 23:
        boolField = &fog_;
        break;
    case 24:
        boolField = &media_;
        break;
    case 25:
        boolField = &gi_;
        break;
    case 26:
        boolField = &focusBlur_;
        break;
    case 27:
        boolField = &motionBlur_;
        break;
    case 28:
        boolField = &postProcessing_;
        break;
    case 29:
        intField = &maxRays_;
        break;
    case 31:
        floatField = &glowSize_;
        break;
    case 32:
        floatField = &glowIntensity_;
        break;
    case 33:
        floatField = &glowSourceColor_;
        break;
    case 34:
        boolField = &glowSourceMod_;
        break;
    case 35:
        boolField = &glowSourceExclude_;
        break;
    default:
        // Reached by a key that has a name in the table but no case in either switch; it is then
        // treated as unknown.
        return 0;
    }
    // An integer setting reads a finite number, and a parse error returns before the field is
    // touched.
    if (intField != nullptr) {
        int32_t value = 0;
        if (!context.GetFiniteInt(value, QorScriptContext::kIntExpected))
            return -1;
        if (context.ShouldExecute())
            *intField = value;
    } else if (boolField != nullptr) {
        // The fields are bytes, as the chunk stores them, so the switch is read as a bool and
        // stored as 0 or 1.
        bool value = false;
        if (!context.GetBool(value, QorScriptContext::kBoolExpected))
            return -1;
        if (context.ShouldExecute())
            *boolField = value ? 1 : 0;
    } else {
        // floatField cannot be null here: the switch has either set one of the three pointers or
        // returned.
        double value = 0.0;
        if (!context.GetFiniteFloat(value, QorScriptContext::kFloatExpected))
            return -1;
        if (context.ShouldExecute())
            *floatField = value;
    }
    return 1;
}
