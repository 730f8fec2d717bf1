/*
 * Holds what a material is made of: shader bindings with their input values, shading fields driven
 * by tracks, display settings with a preview picture, and text lines. The inputs are the editable
 * form, and RefreshValues flattens them into the snapshots that GetValues hands out, so code that
 * changes an input directly must refresh afterwards. Tracks point at fields of this very object
 * and are bound again after each copy or load. Save, GetSaveSize and Load must agree on one byte
 * layout.
 */
#include "shading/QorMaterialData.h"

#include "core/QorCancel.h"
#include "core/QorChunkTags.h"
#include "core/QorChunkValues.h"
#include "core/QorMaterialFits.h"
#include "core/QorMessageManager.h"
#include "core/QorResourceManager.h"
#include "shading/QorShader.h"
#include "shading/QorShaderSection.h"
#include "textures/QorTexture.h"
#include "textures/QorTextureBitmap.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace {

// One hook for the whole process, called by the destructor. While it is null, display objects are
// not released from here.
std::atomic<QorDisplayObjectRelease> displayRelease{nullptr};

// Marks a track that has no edit field or no spinner.
constexpr int32_t kNoControl = -1;
// Six squares of 8 pixels along each side.
constexpr int32_t kPlaceholderSide = 48;
// The least space one saved input value takes, 101 bytes, which Load passes to ReadCount along
// with the count.
constexpr int kMinMaterialValueSize = 8 + 12 + 81;
// The size of what WriteScalars writes: ten doubles make 80, two bytes 2, three colours of four
// floats 48, and four 32-bit integers 16, together 146. A field added there has to be counted here
// too, or the chunk length will be wrong.
constexpr int kScalarsSize = 146;
constexpr const char* kDefaultPovText[] = {"texture {", "\tpigment { color rgb <0.7, 0.7, 0.7> }", "}"};

// Describes one track: its name and type, the default and range, the controls tied to it, and the
// colour of its curve.
struct TrackRow {
    const char* name;
    int32_t valueType;
    double defaultValue;
    double minimum;
    double maximum;
    int32_t edit;
    int32_t spinner;
    QorColor curve;
};

const QorColor kCurveBlack(0.0f, 0.0f, 0.0f, 1.0f);
const QorColor kCurveRed(0.95f, 0.0f, 0.0f, 1.0f);
const QorColor kCurveGreen(0.0f, 0.95f, 0.0f, 1.0f);
const QorColor kCurveBlue(0.0f, 0.0f, 0.95f, 1.0f);

// The order is shared with the list of fields in BindTracks, which pairs the two by index.
// Inserting a row here without its field at the same place there would make the later tracks drive
// the wrong fields.
const TrackRow kTracks[QorMaterialData::kTrackCount] = {
    {"IOR", QorController::kTypeDouble, 1.0, 0.0, 10.0, 2492, 2711, kCurveBlack},
    {"Compute Ambient", QorController::kTypeBool, 1.0, 0.0, 1.0, 1720, kNoControl, kCurveBlack},
    {"Glow Color.Red", QorController::kTypeFloat, 1.0, 0.0, 1.0, kNoControl, kNoControl, kCurveRed},
    {"Glow Color.Green", QorController::kTypeFloat, 1.0, 0.0, 1.0, kNoControl, kNoControl, kCurveGreen},
    {"Glow Color.Blue", QorController::kTypeFloat, 1.0, 0.0, 1.0, kNoControl, kNoControl, kCurveBlue},
    {"Glow Intensity", QorController::kTypeDouble, 0.0, 0.0, 10000.0, 1614, 1611, kCurveBlack},
    {"Subsurface Enabled", QorController::kTypeBool, 0.0, 0.0, 1.0, 1722, kNoControl, kCurveBlack},
    {"Subsurface Translucency", QorController::kTypeDouble, 1.0, 0.0, 1000.0, 1851, 2712, kCurveBlack},
    {"Subsurface Anisotropy", QorController::kTypeDouble, 0.8, -1.0, 1.0, 1852, 2713, kCurveBlack},
    {"Subsurface Max Error", QorController::kTypeDouble, 0.5, 0.0, 10.0, 2634, 2714, kCurveBlack},
    {"Subsurface Reflectance Color.Red", QorController::kTypeFloat, 0.7, 0.0, 1.0, kNoControl, kNoControl, kCurveRed},
    {"Subsurface Reflectance Color.Green", QorController::kTypeFloat, 0.7, 0.0, 1.0, kNoControl, kNoControl,
     kCurveGreen},
    {"Subsurface Reflectance Color.Blue", QorController::kTypeFloat, 0.7, 0.0, 1.0, kNoControl, kNoControl, kCurveBlue},
};

// The picture shown when no display texture is chosen: a grey checkerboard of 8-pixel squares.
QorPicture PlaceholderPicture() {
    QorPicture picture;
    picture.Allocate(kPlaceholderSide, kPlaceholderSide);
    // Whole division gives the square a pixel lies in. Pixel (10, 3) is in square (1, 0), whose
    // sum 1 is odd, so it is dark; (10, 9) is in (1, 1) and is light.
    for (int32_t y = 0; y < kPlaceholderSide; ++y)
        for (int32_t x = 0; x < kPlaceholderSide; ++x)
            picture.pixels[static_cast<size_t>(y * kPlaceholderSide + x)] =
                ((x / 8 + y / 8) % 2 == 0) ? 0xFFC0C0C0u : 0xFF606060u;
    return picture;
}

// The placeholder's colour at (u, v) of a preview.
uint32_t PlaceholderPixel(const QorTextureBitmap& placeholder, double u, double v) {
    QorColor color = placeholder.EvaluateFiltered(u, v, 4, 0.01, 9, true, true);
    color.Clamp();
    return color.ToARGB();
}

// The placeholder's preview of a size, made once a size: every material without a display
// texture shows the same picture, which cost each a filtered evaluation of every pixel (nearly
// all the time an imported material took). Larger sizes than the previews use are not kept.
constexpr int32_t kLargestKeptPlaceholder = 512;
// The reference stays valid after the lock is gone, because a std::map doesn't move its entries
// when others are added and a filled picture isn't changed again. A size of 0 or less gives an
// empty list.
const std::vector<uint32_t>& PlaceholderPreview(int32_t n) {
    static std::mutex mutex;
    static std::map<int32_t, std::vector<uint32_t>> made;
    // Held while the picture is built too, so a second thread asking for the same size waits and
    // then finds it ready.
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<uint32_t>& pixels = made[n];
    if (pixels.empty() && n > 0) {
        QorTextureBitmap placeholder(nullptr);
        placeholder.SetPicture(PlaceholderPicture());
        pixels.resize(static_cast<size_t>(n) * static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j)
                pixels[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j)] =
                    PlaceholderPixel(placeholder, static_cast<double>(j) / n, static_cast<double>(i) / n);
    }
    return pixels;
}

// Both ends of the range are included. Inputs of other types don't reach the snapshots.
bool IsBankType(int32_t type) {
    return type >= QOR_SHADER_TYPE_BOOL && type <= QOR_SHADER_TYPE_LAST;
}

// Shared by CopyFrom and Load. The preview picture, the display object and the computed subsurface
// coefficients are not part of it.
void CopyScalars(QorMaterialData& to, const QorMaterialData& from) {
    to.ior = from.ior;
    to.computeAmbient = from.computeAmbient;
    to.glowColor = from.glowColor;
    to.glowIntensity = from.glowIntensity;
    to.mediaDistance = from.mediaDistance;
    to.mediaRange = from.mediaRange;
    to.mediaMaxAntialiasing = from.mediaMaxAntialiasing;
    to.mediaAntialiasingThreshold = from.mediaAntialiasingThreshold;
    to.mediaJitter = from.mediaJitter;
    to.mediaDensity = from.mediaDensity;
    to.subsurfaceEnabled = from.subsurfaceEnabled;
    to.subsurfaceTranslucency = from.subsurfaceTranslucency;
    to.subsurfaceAnisotropy = from.subsurfaceAnisotropy;
    to.subsurfaceMaxError = from.subsurfaceMaxError;
    to.subsurfaceReflectance = from.subsurfaceReflectance;
    // An undone display change must reach the views' cache as the change itself did.
    to.SetDisplay(from.GetDisplay());
}

// Must read in exactly the order in which WriteScalars writes. It fills the display fields
// directly, so it is meant for a temporary object, from which CopyScalars then passes them on
// through SetDisplay.
int ReadScalars(const QorLoadBuffer& chunk, int next, QorMaterialData& into) {
    next = QorChunk::ReadDouble(chunk, next, into.ior);
    next = QorChunk::ReadUInt8(chunk, next, into.computeAmbient);
    next = QorChunk::ReadColor(chunk, next, into.glowColor);
    next = QorChunk::ReadDouble(chunk, next, into.glowIntensity);
    next = QorChunk::ReadDouble(chunk, next, into.mediaDistance);
    next = QorChunk::ReadDouble(chunk, next, into.mediaRange);
    next = QorChunk::ReadInt32(chunk, next, into.mediaMaxAntialiasing);
    next = QorChunk::ReadDouble(chunk, next, into.mediaAntialiasingThreshold);
    next = QorChunk::ReadDouble(chunk, next, into.mediaJitter);
    next = QorChunk::ReadDouble(chunk, next, into.mediaDensity);
    next = QorChunk::ReadUInt8(chunk, next, into.subsurfaceEnabled);
    next = QorChunk::ReadDouble(chunk, next, into.subsurfaceTranslucency);
    next = QorChunk::ReadDouble(chunk, next, into.subsurfaceAnisotropy);
    next = QorChunk::ReadDouble(chunk, next, into.subsurfaceMaxError);
    next = QorChunk::ReadColor(chunk, next, into.subsurfaceReflectance);
    next = QorChunk::ReadInt32(chunk, next, into.displayType);
    next = QorChunk::ReadColor(chunk, next, into.displayColor);
    next = QorChunk::ReadInt32(chunk, next, into.displayTextureId);
    return QorChunk::ReadInt32(chunk, next, into.displayResolution);
}

} // namespace

QorMaterialData::QorMaterialData() {
    // An id of -1 stands for a slot without a shader.
    shaderIds_.fill(-1);
    for (const char* line : kDefaultPovText)
        povText_.emplace_back(line);
    CreateTracks();
}

QorMaterialData::~QorMaterialData() {
    // Loaded once, so the test and the call use the same function even if the hook is replaced in
    // between. A negative id means there is no display object to release.
    const QorDisplayObjectRelease release = displayRelease.load();
    if (release != nullptr && displayObjectId >= 0)
        release(displayObjectId);
}

void QorMaterialData::SetDisplayObjectRelease(QorDisplayObjectRelease release) {
    displayRelease.store(release);
}

// Builds the tracks from the table and then connects them; without the second step they would have
// names and ranges but no fields to drive.
void QorMaterialData::CreateTracks() {
    QorAnimatable& table = GetParameterTable();
    for (const TrackRow& row : kTracks)
        table.Add(new QorController(row.name, row.valueType, row.edit, row.spinner, nullptr, row.curve.r, row.curve.g,
                                    row.curve.b, row.curve.a, row.minimum, row.maximum, row.defaultValue));
    BindTracks();
}

// Ties each track to a field by the track's name. The pointers lead into this object, so they have
// to be set again whenever the base class has copied or loaded the track table. Row 5, Glow
// Intensity, goes with fields[5], the address of glowIntensity.
void QorMaterialData::BindTracks() {
    QorAnimatable& table = GetParameterTable();
    const QorControllerVariable fields[kTrackCount] = {
        &ior,
        &computeAmbient,
        &glowColor.r,
        &glowColor.g,
        &glowColor.b,
        &glowIntensity,
        &subsurfaceEnabled,
        &subsurfaceTranslucency,
        &subsurfaceAnisotropy,
        &subsurfaceMaxError,
        &subsurfaceReflectance.r,
        &subsurfaceReflectance.g,
        &subsurfaceReflectance.b,
    };
    for (int32_t i = 0; i < kTrackCount; ++i)
        table.BindVariable(kTracks[i].name, fields[i]);
}

int32_t QorMaterialData::GetShaderId(int32_t slot) const {
    // A slot out of range gives the same answer as an empty one.
    return IsSlot(slot) ? shaderIds_[static_cast<size_t>(slot)] : -1;
}

// Changes the id only. The slot keeps the values of the former shader until UpdateInputs matches
// them to the new one.
void QorMaterialData::SetShaderId(int32_t slot, int32_t id) {
    if (IsSlot(slot))
        shaderIds_[static_cast<size_t>(slot)] = id;
}

// Zero for a slot out of range, so a loop over its inputs simply doesn't run.
int32_t QorMaterialData::GetInputCount(int32_t slot) const {
    return IsSlot(slot) ? static_cast<int32_t>(values_[static_cast<size_t>(slot)].size()) : 0;
}

// The slot keeps ownership. The pointer allows changes although the method is const, and a caller
// that makes them must call RefreshValues for the snapshot to follow.
QorShaderInput* QorMaterialData::GetInput(int32_t slot, int32_t index) const {
    if (!IsSlot(slot) || index < 0 || index >= GetInputCount(slot))
        return nullptr;
    return values_[static_cast<size_t>(slot)][static_cast<size_t>(index)].get();
}

void QorMaterialData::AddInput(int32_t slot, QorShaderInput* value) {
    // Ownership is taken before the checks, so a value offered to a wrong slot is deleted rather
    // than leaked. The caller must not use the pointer after such a call.
    std::unique_ptr<QorShaderInput> owned(value);
    if (!IsSlot(slot) || value == nullptr)
        return;
    values_[static_cast<size_t>(slot)].push_back(std::move(owned));
    RefreshValues(slot);
}

void QorMaterialData::RemoveInput(int32_t slot, const QorShaderInput* value) {
    if (!IsSlot(slot))
        return;
    Values& values = values_[static_cast<size_t>(slot)];
    // Compares addresses, not contents, and deletes the value it finds, after which the caller's
    // pointer is invalid. A pointer the slot doesn't hold removes nothing.
    std::erase_if(values, [value](const std::unique_ptr<QorShaderInput>& held) { return held.get() == value; });
    RefreshValues(slot);
}

void QorMaterialData::RemoveInputAt(int32_t slot, int32_t index) {
    if (!IsSlot(slot) || index < 0 || index >= GetInputCount(slot))
        return;
    Values& values = values_[static_cast<size_t>(slot)];
    values.erase(values.begin() + index);
    RefreshValues(slot);
}

void QorMaterialData::ClearInputs(int32_t slot) {
    if (!IsSlot(slot))
        return;
    values_[static_cast<size_t>(slot)].clear();
    RefreshValues(slot);
}

// Brings a slot into line with the inputs its shader declares. Values matching by type and name
// keep their contents, the others go, and missing ones are added with the shader's defaults. A
// slot holding tint, with a shader declaring gloss and tint, ends as tint, gloss: new values go to
// the end, not to the declared place.
void QorMaterialData::UpdateInputs(int32_t slot, const QorResourceManager* resources) {
    if (!IsSlot(slot))
        return;
    QorResource* found = resources != nullptr ? resources->Find(shaderIds_[static_cast<size_t>(slot)], false) : nullptr;
    const auto* shader =
        found != nullptr && found->GetKind() == QorResource::kShader ? dynamic_cast<const QorShader*>(found) : nullptr;
    Values& values = values_[static_cast<size_t>(slot)];
    // With no manager, no such resource, or one that isn't a shader, nothing is declared, so the
    // slot is emptied.
    if (shader == nullptr) {
        values.clear();
        RefreshValues(slot);
        return;
    }
    const QorShaderData& declared = *shader->GetData();
    auto findDeclared = [&declared](const QorShaderInput& value) -> const QorShaderInput* {
        for (int32_t i = 0; i < declared.GetInputCount(); ++i) {
            const QorShaderInput* input = declared.GetInput(i);
            if (input->type == value.type && input->name == value.name)
                return input;
        }
        return nullptr;
    };
    // Done before the additions. An input whose type changed under the same name is dropped here
    // and comes back below with its default.
    std::erase_if(values,
                  [&](const std::unique_ptr<QorShaderInput>& value) { return findDeclared(*value) == nullptr; });
    for (int32_t i = 0; i < declared.GetInputCount(); ++i) {
        const QorShaderInput* input = declared.GetInput(i);
        bool held = false;
        for (const auto& value : values)
            if (value->type == input->type && value->name == input->name) {
                // The shader may have moved the input to another register, so this is the one
                // thing a kept value takes from it. Its value stays the material's own.
                value->registerIndex = input->registerIndex;
                held = true;
            }
        if (held)
            continue;
        auto value = std::make_unique<QorShaderInput>();
        value->CopyValuesFrom(*input);
        // Tracks are made after the values are copied in, and start without keys from the shader.
        value->CreateTracks();
        values.push_back(std::move(value));
    }
    RefreshValues(slot);
}

// Makes a full copy of a slot, including the keys that CopyFrom of this class leaves out. The copy
// shares nothing with the slot, so it outlives later changes there. A slot out of range gives a
// default KeptSlot.
QorMaterialData::KeptSlot QorMaterialData::KeepSlot(int32_t slot) const {
    KeptSlot kept;
    if (!IsSlot(slot))
        return kept;
    kept.shaderId = shaderIds_[static_cast<size_t>(slot)];
    const Values& values = values_[static_cast<size_t>(slot)];
    kept.values.reserve(values.size());
    for (const auto& source : values) {
        auto value = std::make_unique<QorShaderInput>();
        value->CopyValuesFrom(*source);
        // Clones of the tracks, keys and all, then driving this value's fields.
        static_cast<QorAnimatable&>(*value).CopyFrom(*source);
        // The copied tracks must drive the fields of the copy; this connects them to it.
        value->BindTrackValues();
        kept.values.push_back(std::move(value));
    }
    return kept;
}

void QorMaterialData::PutBackSlot(int32_t slot, KeptSlot& kept) {
    if (!IsSlot(slot))
        return;
    shaderIds_[static_cast<size_t>(slot)] = kept.shaderId;
    // An exchange, so kept is left with the values the slot held until now. The shader id above is
    // only copied, so kept doesn't describe the former state as a whole.
    values_[static_cast<size_t>(slot)].swap(kept.values);
    RefreshValues(slot);
}

// The next refresh of the slot clears and refills this list, so references to its elements must
// not be held across changes. A slot out of range gives a shared empty list.
const std::vector<QorMaterialValue>& QorMaterialData::GetValues(int32_t slot) const {
    static const std::vector<QorMaterialValue> none;
    return IsSlot(slot) ? snapshots_[static_cast<size_t>(slot)] : none;
}

void QorMaterialData::RefreshValues() {
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        RefreshValues(slot);
}

// Expects a valid slot, which the callers check. The list is rebuilt from nothing each time, so no
// outdated entry can remain.
void QorMaterialData::RefreshValues(int32_t slot) {
    std::vector<QorMaterialValue>& snapshot = snapshots_[static_cast<size_t>(slot)];
    snapshot.clear();
    for (const auto& input : values_[static_cast<size_t>(slot)]) {
        // Inputs without a bank type or a register are left out, so places here may differ from
        // those of GetInput. If the second of three inputs has register -1, the third is entry 1.
        if (!IsBankType(input->type) || input->registerIndex < 0)
            continue;
        QorMaterialValue value;
        value.type = input->type;
        value.registerIndex = input->registerIndex;
        value.boolValue = input->boolValue;
        value.intValue = input->intValue;
        value.floatValue = input->floatValue;
        value.color = input->color;
        value.vector = input->vector;
        value.textureId = input->textureId;
        snapshot.push_back(value);
    }
}

QorString QorMaterialData::GetPovTextLine(int32_t index) const {
    return index >= 0 && index < GetPovTextLineCount() ? povText_[static_cast<size_t>(index)] : QorString();
}

int32_t QorMaterialData::GetPreviewSize() const {
    // The leading colons select the free function; without them the name would find this method
    // itself, which takes no argument.
    return ::GetPreviewSize(displayResolution);
}

// Builds the picture for the chosen display texture, or the placeholder when the id leads to no
// texture. The work can be cancelled between rows, and what was finished is still stored.
void QorMaterialData::BuildPreviewImage(const QorResourceManager* resources) {
    QorResource* found = resources != nullptr ? resources->Find(displayTextureId, false) : nullptr;
    const auto* texture = found != nullptr && found->GetKind() == QorResource::kTexture
                              ? dynamic_cast<const QorTexture*>(found)
                              : nullptr;
    std::vector<uint32_t> pixels;
    const int32_t n = GetPreviewSize();
    // A cancel request left from earlier work would otherwise stop the build after its first row.
    QorCancel::Clear();
    const int32_t rows =
        BuildPreviewPixels(texture, n, pixels, [](int32_t) { return !QorCancel::IsCancelRequested(); });
    // Fewer rows than asked for means it was cancelled. A cancel noticed after the last row of the
    // picture counts as finished and gives no message.
    if (rows < n)
        if (QorMessageManager* bus = QorMessageManager::Global())
            bus->PostStatusText("Operation canceled.", 2);
    SetDisplayImage(std::move(pixels), n);
}

// Returns the number of rows built, counting the one after which rowDone said stop. It changes no
// member, so the caller decides what becomes of the pixels.
int32_t QorMaterialData::BuildPreviewPixels(const QorTexture* texture, int32_t size, std::vector<uint32_t>& pixels,
                                            const std::function<bool(int32_t)>& rowDone) {
    const int32_t n = std::max(size, 0);
    // Without a texture, sizes up to 512 are copied from the kept picture. Larger ones are
    // evaluated below with a placeholder made for this call.
    const std::vector<uint32_t>* kept =
        texture == nullptr && n <= kLargestKeptPlaceholder ? &PlaceholderPreview(n) : nullptr;
    std::unique_ptr<QorTextureBitmap> placeholder;
    if (texture == nullptr && kept == nullptr) {
        placeholder = std::make_unique<QorTextureBitmap>(nullptr);
        placeholder->SetPicture(PlaceholderPicture());
    }
    // Cleared first: rows a cancel leaves unbuilt are black, never stale memory.
    pixels.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0u);
    for (int32_t i = 0; i < n; ++i) {
        const size_t row = static_cast<size_t>(i) * static_cast<size_t>(n);
        if (kept != nullptr) {
            // Copied row by row rather than at once, so that rowDone is called for each row on
            // this path too.
            std::copy_n(kept->begin() + static_cast<std::ptrdiff_t>(row), n,
                        pixels.begin() + static_cast<std::ptrdiff_t>(row));
        } else {
            // Coordinates are taken at the start of each pixel and stay below 1: at a size of 4
            // they are 0, 0.25, 0.5 and 0.75.
            const double v = static_cast<double>(i) / n;
            for (int32_t j = 0; j < n; ++j) {
                const double u = static_cast<double>(j) / n;
                if (texture != nullptr) {
                    QorColor color = texture->Evaluate(u, v);
                    color.Clamp();
                    pixels[row + static_cast<size_t>(j)] = color.ToARGB();
                } else {
                    pixels[row + static_cast<size_t>(j)] = PlaceholderPixel(*placeholder, u, v);
                }
            }
        }
        // An empty callback means the build can't be stopped. If row 2 is refused, rows 0 to 2 are
        // done and the result is 3.
        if (rowDone && !rowDone(i))
            return i + 1;
    }
    return n;
}

void QorMaterialData::SetDisplayImage(std::vector<uint32_t> pixels, int32_t size) {
    // The pixel count must fit the square: size 4 needs 16 pixels, and with 15 the image is
    // emptied. The product is taken in size_t to avoid overflowing 32 bits.
    if (size < 0 || pixels.size() != static_cast<size_t>(size) * static_cast<size_t>(size)) {
        pixels.clear();
        size = 0;
    }
    displayImage_ = std::move(pixels);
    displayImageSize_ = size;
    // Set even when the image was emptied, because the views must drop the old one.
    displayImageChanged = 1;
}

QorMaterialDisplay QorMaterialData::GetDisplay() const {
    return {displayType, displayColor, displayTextureId, displayResolution};
}

void QorMaterialData::SetDisplay(const QorMaterialDisplay& display) {
    displayType = display.type;
    displayColor = display.color;
    displayTextureId = display.textureId;
    displayResolution = display.resolution;
    // Set for every call, including one with equal settings. The stored picture itself stays until
    // it is built again.
    displayImageChanged = 1;
}

// The tracks of the block and of each input write into the fields for the given time. The refresh
// must come last, or the snapshots would keep the values of the time before.
void QorMaterialData::ApplyAtTime(double time) {
    QorResourceParameters::ApplyAtTime(time);
    for (const Values& values : values_)
        for (const auto& value : values)
            value->ApplyAtTime(time);
    RefreshValues();
}

void QorMaterialData::SetKeysAtCurrentTime() {
    QorResourceParameters::SetKeysAtCurrentTime();
    for (const Values& values : values_)
        for (const auto& value : values)
            value->SetKeysAtCurrentTime();
}

void QorMaterialData::CopyFrom(const QorResourceParameters& other) {
    // Copying an object onto itself would clear each slot's values before reading them.
    if (&other == this)
        return;
    QorResourceParameters::CopyFrom(other);
    // The base class has just copied the track table, so its tracks have to be tied to this
    // object's fields. This comes before the class test, since the copy happens for a block of
    // another class as well.
    BindTracks();
    const auto* data = dynamic_cast<const QorMaterialData*>(&other);
    if (data == nullptr)
        return;
    shaderIds_ = data->shaderIds_;
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        Values& values = values_[static_cast<size_t>(slot)];
        values.clear();
        for (const auto& source : data->values_[static_cast<size_t>(slot)]) {
            auto value = std::make_unique<QorShaderInput>();
            value->CopyValuesFrom(*source);
            // The value gets new tracks with no keys. KeepSlot is the copy to use where the keys
            // matter.
            value->CreateTracks();
            values.push_back(std::move(value));
        }
    }
    // After the base copy, so the source's fields have the last word.
    CopyScalars(*this, *data);
    povText_ = data->povText_;
    RefreshValues();
}

// Follows CopyFrom, so the keys of the input values aren't in the copy. The caller owns it.
QorResourceParameters* QorMaterialData::Clone() const {
    auto* copy = new QorMaterialData();
    copy->CopyFrom(*this);
    return copy;
}

// Must count exactly what Save writes, as the header stores this number and Load uses it to find
// the chunk's end. The 8 bytes are the header; each slot adds 4 for its shader id here and 4 for
// its value count below.
int32_t QorMaterialData::GetSaveSize(int flags) const {
    int32_t size = 8 + QorResourceParameters::GetSaveSize(flags) + 4 * kSlotCount;
    for (const Values& values : values_) {
        size += 4;
        for (const auto& value : values)
            size += value->GetSaveSize(flags);
    }
    size += kScalarsSize + 4;
    // The same condition as in Save, since the picture is written only if it fits the current
    // resolution. A side of 96 would add 96 * 96 * 4 = 36864 bytes.
    if (displayImageSize_ > 0 && displayImageSize_ == GetPreviewSize())
        size += static_cast<int32_t>(displayImage_.size()) * 4;
    size += 4;
    for (const QorString& line : povText_)
        size += line.GetSaveSize(flags);
    return size;
}

// The order is fixed by ReadScalars and by files already saved; the bytes written add up to
// kScalarsSize.
int QorMaterialData::WriteScalars(uint8_t* buffer, int offset) const {
    offset = QorChunk::WriteDouble(buffer, offset, ior);
    offset = QorChunk::WriteUInt8(buffer, offset, computeAmbient);
    offset = QorChunk::WriteColor(buffer, offset, glowColor);
    offset = QorChunk::WriteDouble(buffer, offset, glowIntensity);
    offset = QorChunk::WriteDouble(buffer, offset, mediaDistance);
    offset = QorChunk::WriteDouble(buffer, offset, mediaRange);
    offset = QorChunk::WriteInt32(buffer, offset, mediaMaxAntialiasing);
    offset = QorChunk::WriteDouble(buffer, offset, mediaAntialiasingThreshold);
    offset = QorChunk::WriteDouble(buffer, offset, mediaJitter);
    offset = QorChunk::WriteDouble(buffer, offset, mediaDensity);
    offset = QorChunk::WriteUInt8(buffer, offset, subsurfaceEnabled);
    offset = QorChunk::WriteDouble(buffer, offset, subsurfaceTranslucency);
    offset = QorChunk::WriteDouble(buffer, offset, subsurfaceAnisotropy);
    offset = QorChunk::WriteDouble(buffer, offset, subsurfaceMaxError);
    offset = QorChunk::WriteColor(buffer, offset, subsurfaceReflectance);
    offset = QorChunk::WriteInt32(buffer, offset, displayType);
    offset = QorChunk::WriteColor(buffer, offset, displayColor);
    offset = QorChunk::WriteInt32(buffer, offset, displayTextureId);
    return QorChunk::WriteInt32(buffer, offset, displayResolution);
}

int QorMaterialData::Save(uint8_t* buffer, int offset) const {
    // Qualified, so that the length covers this class's chunk even when a derived class adds to
    // GetSaveSize.
    offset = QorChunk::WriteHeader(buffer, offset, QOR_CHUNK_MATERIAL_DATA, QorMaterialData::GetSaveSize(0));
    offset = QorResourceParameters::Save(buffer, offset);
    for (int32_t id : shaderIds_)
        offset = QorChunk::WriteInt32(buffer, offset, id);
    for (const Values& values : values_) {
        offset = QorChunk::WriteInt32(buffer, offset, static_cast<int32_t>(values.size()));
        for (const auto& value : values)
            offset = value->Save(buffer, offset);
    }
    offset = WriteScalars(buffer, offset);
    // An image built at another code than the current one is not written: it is rebuilt on request.
    const bool withImage = displayImageSize_ > 0 && displayImageSize_ == GetPreviewSize();
    offset = QorChunk::WriteInt32(buffer, offset, withImage ? 1 : 0);
    if (withImage)
        for (uint32_t pixel : displayImage_)
            offset = QorChunk::WriteUInt32(buffer, offset, pixel);
    offset = QorChunk::WriteInt32(buffer, offset, static_cast<int32_t>(povText_.size()));
    for (const QorString& line : povText_)
        offset = line.Save(buffer, offset);
    return offset;
}

// Reads everything into locals and takes it over only once all of it has been read. The base chunk
// comes first in the data but is loaded last, because loading it changes this object.
int QorMaterialData::Load(const QorLoadBuffer& buffer, int offset) {
    QorChunkHeader header;
    const int start = QorChunk::ReadHeader(buffer, offset, header);
    if (start < 0)
        return QOR_LOAD_FAILED;
    if (!header.Is(QOR_CHUNK_MATERIAL_DATA))
        return header.end;
    const QorLoadBuffer chunk = buffer.Limit(header.end);

    QorChunkHeader base;
    // Only its header is read now, to learn where the base chunk ends and the shader ids begin.
    if (QorChunk::ReadHeader(chunk, start, base) < 0)
        return QOR_LOAD_FAILED;
    int next = base.end;
    std::array<int32_t, kSlotCount> ids{};
    for (int32_t& id : ids)
        next = QorChunk::ReadInt32(chunk, next, id);
    std::array<Values, kSlotCount> values;
    for (Values& slot : values) {
        int32_t count = 0;
        next = QorChunk::ReadCount(chunk, next, count, kMinMaterialValueSize);
        for (int32_t i = 0; i < count && next >= 0; ++i) {
            auto value = std::make_unique<QorShaderInput>();
            next = value->Load(chunk, next);
            slot.push_back(std::move(value));
        }
    }
    // A temporary block receives the scalar fields, so a chunk that ends too early leaves the
    // fields of this one alone.
    QorMaterialData read;
    if (next >= 0)
        next = ReadScalars(chunk, next, read);
    int32_t imageFlag = 0;
    next = QorChunk::ReadInt32(chunk, next, imageFlag);
    std::vector<uint32_t> image;
    const int32_t n = ::GetPreviewSize(read.displayResolution);
    if (next >= 0 && imageFlag == 1 && n > 0) {
        // The bytes must be there before memory for the picture is set aside. The product is
        // formed in 64 bits, so a large side doesn't overflow it.
        if (!chunk.Has(next, static_cast<int64_t>(n) * n * 4))
            return QOR_LOAD_FAILED;
        image.resize(static_cast<size_t>(n) * static_cast<size_t>(n));
        for (uint32_t& pixel : image)
            next = QorChunk::ReadUInt32(chunk, next, pixel);
    }
    int32_t lineCount = 0;
    next = QorChunk::ReadCount(chunk, next, lineCount, 4);
    std::vector<QorString> lines;
    for (int32_t i = 0; i < lineCount && next >= 0; ++i) {
        QorString line;
        next = line.Load(chunk, next);
        lines.push_back(line);
    }
    // The order of the two tests matters: if the rest could not be read, the base load isn't
    // started.
    if (next < 0 || QorResourceParameters::Load(chunk, start) < 0) {
        // The base load may have replaced tracks before it failed, so they are connected again on
        // this path as well.
        BindTracks();
        return QOR_LOAD_FAILED;
    }
    BindTracks();
    shaderIds_ = ids;
    values_ = std::move(values);
    // Goes through SetDisplay and so marks the picture as changed; the picture read from the chunk
    // is then put in place below.
    CopyScalars(*this, read);
    displayImage_ = std::move(image);
    // A chunk without a picture sets the size to 0, so a former size is not left beside an empty
    // image.
    displayImageSize_ = displayImage_.empty() ? 0 : n;
    povText_ = std::move(lines);
    RefreshValues();
    return header.end;
}

// --- Subsurface coefficients ---

QorSubsurfaceCoefficients QorMaterialData::MakeSubsurfaceCoefficients() const {
    // Computes from the current fields and stores nothing, so it can be used on a const block.
    return QorSubsurfaceCoefficients::Compute(ior, subsurfaceTranslucency, subsurfaceReflectance, subsurfaceAnisotropy);
}

void QorMaterialData::ComputeSubsurfaceCoefficients() {
    // The two methods below use this stored result. After a change of the IOR or of a subsurface
    // field it has to be computed again, or they go on using the old coefficients.
    subsurfaceCoefficients = MakeSubsurfaceCoefficients();
}

QorColor QorMaterialData::EvaluateSubsurfaceProfile(const QorColor& colour, double k, double r) const {
    return subsurfaceCoefficients.EvaluateProfile(colour, k, r);
}

int32_t QorMaterialData::GetSubsurfacePointCount(double area) const {
    return subsurfaceCoefficients.GetPointCount(area);
}
