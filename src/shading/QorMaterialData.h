#pragma once

#include "core/QorColor.h"
#include "core/QorResourceParameters.h"
#include "core/QorString.h"
#include "core/QorVector.h"
#include "shading/QorShaderInput.h"
#include "shading/QorSubsurfaceCoefficients.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QorResourceManager;
class QorTexture;

// One material value as the machine loads it: a plain copy of the value of a material input,
// kept per slot so that render workers read an array rather than walk a locked list.
struct QorMaterialValue {
    int32_t type = 0;
    int32_t registerIndex = -1;
    uint8_t boolValue = 0;
    int32_t intValue = 0;
    double floatValue = 0.0;
    QorColor color;
    QorVector vector;
    int32_t textureId = -1;
};

// How the views show a material: its colour, or its display image made from a texture at a
// resolution code.
struct QorMaterialDisplay {
    int32_t type = 0;
    QorColor color;
    int32_t textureId = -1;
    int32_t resolution = 2;
};

// Releases a render object of the drawing system by its id; installed by the interface.
using QorDisplayObjectRelease = void (*)(int32_t id);

// The parameter block of a material: eight shader slots (0 displacement, 1 surface, 2 media,
// 3 global illumination; 4..7 are only stored) with the material's value for each declared input
// of the slot's shader, the fixed shading parameters with their 13 tracks, the POV-Ray text and
// the display settings with the display image.
//
// Chunk 0x1430: header | base block 0x1400 | 8 shader ids i32 | per slot: count i32 and that many
// chunks 0x5110 | at B: the scalars (IOR f64 ... display resolution code i32, 146 bytes) | image
// flag i32 | N x N x 4 image bytes when the flag is 1 | POV line count i32 and the lines.
class QorMaterialData : public QorResourceParameters {
public:
    static constexpr int32_t kSlotCount = 8;
    static constexpr int32_t kTrackCount = 13;

    // The defaults, the 13 tracks, the three POV-Ray lines; no display image.
    QorMaterialData();
    // Releases the display object through the installed release.
    ~QorMaterialData() override;

    int32_t GetShaderId(int32_t slot) const;
    // Stores the id; the values follow on UpdateInputs.
    void SetShaderId(int32_t slot, int32_t id);

    // Slot s values. An index outside the ranges changes nothing and reads null or 0.
    int32_t GetInputCount(int32_t slot) const;
    QorShaderInput* GetInput(int32_t slot, int32_t index) const;
    void AddInput(int32_t slot, QorShaderInput* value);
    void RemoveInput(int32_t slot, const QorShaderInput* value);
    void RemoveInputAt(int32_t slot, int32_t index);
    void ClearInputs(int32_t slot);
    // Brings the slot in step with its shader, looked up in the resources: no shader (or a
    // resource of another kind) empties it; values keep their place only when a declared input
    // has the same type and name, and then take its register; missing ones are appended with the
    // declared defaults and fresh tracks.
    void UpdateInputs(int32_t slot, const QorResourceManager* resources);

    // A slot's shader id and values with their tracks and keys, copied whole: what a rebinding of
    // the slot (SetShaderId and UpdateInputs) replaces, for a refused word to put back.
    struct KeptSlot {
        int32_t shaderId = -1;
        std::vector<std::unique_ptr<QorShaderInput>> values;
    };
    KeptSlot KeepSlot(int32_t slot) const;
    // Takes the kept values over in place of the slot's own.
    void PutBackSlot(int32_t slot, KeptSlot& kept);

    // The values the machine loads for a slot, in list order, those of no type bank left out.
    // Rebuilt by every change made through this block; whoever changes a value in place calls
    // RefreshValues.
    const std::vector<QorMaterialValue>& GetValues(int32_t slot) const;
    void RefreshValues();

    int32_t GetPovTextLineCount() const { return static_cast<int32_t>(povText_.size()); }
    QorString GetPovTextLine(int32_t index) const;
    void AddPovTextLine(const QorString& line) { povText_.push_back(line); }
    void ClearPovText() { povText_.clear(); }

    // N of the display image for the current resolution code (0 outside 0..4).
    int32_t GetPreviewSize() const;
    // Rebuilds the display image at the current code from the display texture (looked up in the
    // resources, kind 4 only) or the placeholder picture; Escape cancels between rows. The
    // changed flag is set either way.
    void BuildPreviewImage(const QorResourceManager* resources);
    // The image: N x N pixels 0xAARRGGBB row by row; empty when there is none. Its N is the one it
    // was built or loaded with, whatever the code has become since.
    const std::vector<uint32_t>& GetDisplayImage() const { return displayImage_; }
    // The display pixels of a texture (null: the placeholder picture) at size x size into a buffer
    // of the caller's, cleared to black first; rowDone after each row returns false to stop there.
    // Returns the rows built. Touches no material, so a worker thread may run it.
    static int32_t BuildPreviewPixels(const QorTexture* texture, int32_t size, std::vector<uint32_t>& pixels,
                                      const std::function<bool(int32_t)>& rowDone);
    // Hands built pixels to the material (a size that does not match the pixels gives none) and
    // sets the changed flag.
    void SetDisplayImage(std::vector<uint32_t> pixels, int32_t size);
    int32_t GetDisplayImageSize() const { return displayImageSize_; }
    QorMaterialDisplay GetDisplay() const;
    // The views' material cache rebuilds only on the changed flag: every change of the display
    // settings goes through here and sets it. The image itself follows on BuildPreviewImage.
    void SetDisplay(const QorMaterialDisplay& display);

    // The parameter table's tracks, then those of every value of every slot.
    void ApplyAtTime(double time) override;
    void SetKeysAtCurrentTime() override;
    void CopyFrom(const QorResourceParameters& other) override;
    QorResourceParameters* Clone() const override;
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // A chunk of another tag or version is skipped by its length. Damage (a count, a record or an
    // image beyond the chunk) fails and leaves the block as it was.
    int Load(const QorLoadBuffer& buffer, int offset) override;

    static void SetDisplayObjectRelease(QorDisplayObjectRelease release);

    // The subsurface coefficients of the current parameters into subsurfaceCoefficients; for the
    // main thread (the editor). A render computes its own table and leaves the material alone.
    void ComputeSubsurfaceCoefficients();
    // Both read subsurfaceCoefficients as the last computation left them.
    QorColor EvaluateSubsurfaceProfile(const QorColor& colour, double k, double r) const;
    int32_t GetSubsurfacePointCount(double area) const;
    // The coefficients of the current parameters, computed without storing them.
    QorSubsurfaceCoefficients MakeSubsurfaceCoefficients() const;

    double ior = 1.0;
    uint8_t computeAmbient = 1;
    QorColor glowColor{1.0f, 1.0f, 1.0f, 1.0f};
    double glowIntensity = 0.0;
    double mediaDistance = 1.0;
    double mediaRange = 100.0;
    int32_t mediaMaxAntialiasing = 4;
    double mediaAntialiasingThreshold = 0.1;
    double mediaJitter = 0.1;
    double mediaDensity = 1.0;
    uint8_t subsurfaceEnabled = 0;
    double subsurfaceTranslucency = 1.0;
    double subsurfaceAnisotropy = 0.8;
    double subsurfaceMaxError = 0.5;
    QorColor subsurfaceReflectance{0.7f, 0.7f, 0.7f, 1.0f};
    // Derived; never saved or copied.
    QorSubsurfaceCoefficients subsurfaceCoefficients;
    int32_t displayObjectId = -1;
    uint8_t displayImageChanged = 1;
    int32_t displayType = 0;
    QorColor displayColor{0.5f, 0.5f, 0.5f, 1.0f};
    int32_t displayTextureId = -1;
    int32_t displayResolution = 2;

private:
    using Values = std::vector<std::unique_ptr<QorShaderInput>>;

    bool IsSlot(int32_t slot) const { return slot >= 0 && slot < kSlotCount; }
    void CreateTracks();
    void BindTracks();
    void RefreshValues(int32_t slot);
    // The scalars from IOR to the display resolution code, as stored.
    int WriteScalars(uint8_t* buffer, int offset) const;

    std::array<int32_t, kSlotCount> shaderIds_;
    std::array<Values, kSlotCount> values_;
    std::array<std::vector<QorMaterialValue>, kSlotCount> snapshots_;
    std::vector<QorString> povText_;
    std::vector<uint32_t> displayImage_;
    int32_t displayImageSize_ = 0;
};
