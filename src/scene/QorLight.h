#pragma once

#include "core/QorChunk.h"
#include "core/QorColor.h"
#include "core/QorMatrix.h"
#include "core/QorResource.h"
#include "core/QorVector.h"
#include "core/QorBoundingBox.h"
#include "scene/QorLightFX.h"

#include <cstdint>
#include <functional>

class QorWorldLookup;
class QorWorldNode;

// A light's parameters: the resource (kind 2, "Light") that a light node's constructor owns. Type,
// colour, intensity and range, fall-off, spot cone, projection, sampling of area and object
// lights, its part in global illumination and sky lighting, and its embedded light effects. Like
// a camera it takes its position and aim from its node (QorNodeAim): the position is the node's
// world position, the aim point the world position of the node's first child.
//
// Chunk 0x3100: header | resource chunk 0x1110 (with the tracks) | type i32 | colour 4 × f32 |
// max range f64 | enabled, allow overexposure, shadows u8 | decay i32 | intensity, fade distance
// f64 | fade distance model u8 | light effects 0x5500 | cone, penumbra f64 | projected texture i32
// | projection aspect ratio, projection roll, size f64 | minimum, maximum samples i32 | jittered
// samples u8 | emitting object i32 | object jitter f64 | vertex colours, GI global, GI caustics
// u8 | GI global samples, GI caustics samples, sky samples, sky up, sky model i32 | sky caustics
// u8 | two spare points 4 × f64. Packed without gaps: the resource chunk's length n, the effects'
// length L, and n + L + 213 bytes in all. The projection up vector is not saved.
class QorLight : public QorResource {
public:
    enum Type : int32_t {
        kTypeAmbient = 0,
        kTypeDirectional = 1,
        kTypePoint = 2,
        kTypeSpot = 3,
        kTypeObject = 4,
        kTypeSky = 5
    };
    enum Decay : int32_t { kDecayNone = 0, kDecayLinear = 1, kDecayQuadratic = 2, kDecayCubic = 3 };
    enum SkyUp : int32_t {
        kSkyXPlus = 0,
        kSkyYPlus = 1,
        kSkyZPlus = 2,
        kSkyXMinus = 3,
        kSkyYMinus = 4,
        kSkyZMinus = 5
    };
    enum SkyModel : int32_t { kSkyUniform = 0, kSkyClear = 1, kSkyPartlyCloudy = 2, kSkyCloudy = 3, kSkySphere = 4 };

    static constexpr int32_t kTrackCount = 21;
    // The bytes between the resource chunk and the light effects, and after the light effects.
    static constexpr int32_t kFieldsBeforeEffectsSize = 52;
    static constexpr int32_t kFieldsAfterEffectsSize = 153;
    // The outline of a spot light's box.
    static constexpr int kOutlinePoints = 32;
    static constexpr const char* kResourceName = "Light";

    // Kind 2, the name "Light", a base parameter block, light effects of their own defaults, the
    // initial values (a white point light) and the 21 tracks.
    QorLight(QorWorldLookup* world, int32_t ownerNodeId);
    ~QorLight() override;

    // (0, 1, 0, 0).
    static QorVector GetDefaultUpVector();
    // What the resource manager makes for a scene being read: owner -1.
    static QorResource* Create(QorWorldLookup* world);
    // Files Create as the manager's factory of kind 2.
    static bool RegisterKind();

    using QorResource::Clone;
    using QorResource::CopyFrom;

    // How to put back every setting the script words set (the tracks stay): taken before a word
    // sets one, run when its line is refused.
    std::function<void()> SettingsPutBack() {
        return [this, kept = fields_] { fields_ = kept; };
    }
    // The view from the node toward its target (QorNodeAim) with the projection up vector and
    // roll. A null node looks from the origin along +Z.
    QorMatrix GetViewMatrix(const QorWorldNode* node) const;
    QorColor GetColor() const { return fields_.color; }

    // The resource's copy, then, from another light, every field but the projection up vector,
    // the light effects included. The tracks drive this light's fields afterwards.
    void CopyFrom(const QorResource& other) override;
    // A new light of this world for the owner, then CopyFrom.
    QorResource* Clone(int32_t ownerNodeId) const override;
    // The resource's tracks and parameter block, and the light effects' tracks.
    bool HasKeyAt(double time) const override;
    void ApplyAtTime(double time) override;
    // The eye for every type; the target for directional, spot and sky lights; for a spot light
    // also a marker and a 32-point outline of radius d·tan(penumbra / 2) around the target, turned
    // by the projection roll. Found in world space and taken into the owner node's space, so the
    // matrix maps that space, as the node's subtree box hands it (M × the node's world matrix).
    // Invalid when the owner node is not in the world.
    QorBoundingBox GetBoundingBox(const QorMatrix& matrix) const override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // Another tag or version is skipped by its length and the light left as it was. A damaged
    // chunk (cut short, a damaged resource or effects chunk, a value that is not a finite number)
    // fails with QOR_LOAD_FAILED and changes nothing. The loaded tracks drive the fields again, by
    // name; the effects bind their own.
    int Load(const QorLoadBuffer& buffer, int offset) override;

    int32_t GetType() const { return fields_.type; }
    void SetType(int32_t type) { fields_.type = type; }
    void SetColor(const QorColor& color) { fields_.color = color; }
    double GetMaxRange() const { return fields_.maxRange; }
    void SetMaxRange(double range) { fields_.maxRange = range; }
    bool IsEnabled() const { return fields_.enabled != 0; }
    void SetEnabled(bool on) { fields_.enabled = on ? 1 : 0; }
    bool GetAllowOverexposure() const { return fields_.allowOverexposure != 0; }
    void SetAllowOverexposure(bool on) { fields_.allowOverexposure = on ? 1 : 0; }
    bool GetShadows() const { return fields_.shadows != 0; }
    void SetShadows(bool on) { fields_.shadows = on ? 1 : 0; }
    int32_t GetDecay() const { return fields_.decay; }
    void SetDecay(int32_t decay) { fields_.decay = decay; }
    double GetIntensity() const { return fields_.intensity; }
    void SetIntensity(double intensity) { fields_.intensity = intensity; }
    double GetFadeDistance() const { return fields_.fadeDistance; }
    void SetFadeDistance(double distance) { fields_.fadeDistance = distance; }
    bool GetFadeDistanceModel() const { return fields_.fadeDistanceModel != 0; }
    void SetFadeDistanceModel(bool on) { fields_.fadeDistanceModel = on ? 1 : 0; }
    QorLightFX& GetEffects() { return effects_; }
    const QorLightFX& GetEffects() const { return effects_; }
    double GetConeAngle() const { return fields_.coneAngle; }
    void SetConeAngle(double degrees) { fields_.coneAngle = degrees; }
    double GetPenumbraAngle() const { return fields_.penumbraAngle; }
    void SetPenumbraAngle(double degrees) { fields_.penumbraAngle = degrees; }
    // A texture resource id, -1 for none.
    int32_t GetProjectedTextureId() const { return fields_.projectedTextureId; }
    void SetProjectedTextureId(int32_t id) { fields_.projectedTextureId = id; }
    double GetProjectionAspectRatio() const { return fields_.projectionAspectRatio; }
    void SetProjectionAspectRatio(double ratio) { fields_.projectionAspectRatio = ratio; }
    double GetProjectionRoll() const { return fields_.projectionRoll; }
    void SetProjectionRoll(double degrees) { fields_.projectionRoll = degrees; }
    const QorVector& GetProjectionUpVector() const { return projectionUp_; }
    void SetProjectionUpVector(const QorVector& up) { projectionUp_ = up; }
    double GetSize() const { return fields_.size; }
    void SetSize(double size) { fields_.size = size; }
    int32_t GetMinSamples() const { return fields_.minSamples; }
    void SetMinSamples(int32_t samples) { fields_.minSamples = samples; }
    int32_t GetMaxSamples() const { return fields_.maxSamples; }
    void SetMaxSamples(int32_t samples) { fields_.maxSamples = samples; }
    bool GetJitteredSamples() const { return fields_.jitteredSamples != 0; }
    void SetJitteredSamples(bool on) { fields_.jitteredSamples = on ? 1 : 0; }
    // The node id of an object light's emitter, -1 for none.
    int32_t GetEmittingObjectId() const { return fields_.emittingObjectId; }
    void SetEmittingObjectId(int32_t id) { fields_.emittingObjectId = id; }
    double GetObjectJitter() const { return fields_.objectJitter; }
    void SetObjectJitter(double jitter) { fields_.objectJitter = jitter; }
    bool GetVertexColors() const { return fields_.vertexColors != 0; }
    void SetVertexColors(bool on) { fields_.vertexColors = on ? 1 : 0; }
    bool GetGIGlobal() const { return fields_.giGlobal != 0; }
    void SetGIGlobal(bool on) { fields_.giGlobal = on ? 1 : 0; }
    bool GetGICaustics() const { return fields_.giCaustics != 0; }
    void SetGICaustics(bool on) { fields_.giCaustics = on ? 1 : 0; }
    int32_t GetGIGlobalSamples() const { return fields_.giGlobalSamples; }
    void SetGIGlobalSamples(int32_t samples) { fields_.giGlobalSamples = samples; }
    int32_t GetGICausticsSamples() const { return fields_.giCausticsSamples; }
    void SetGICausticsSamples(int32_t samples) { fields_.giCausticsSamples = samples; }
    int32_t GetSkySamples() const { return fields_.skySamples; }
    void SetSkySamples(int32_t samples) { fields_.skySamples = samples; }
    int32_t GetSkyUp() const { return fields_.skyUp; }
    void SetSkyUp(int32_t axis) { fields_.skyUp = axis; }
    int32_t GetSkyModel() const { return fields_.skyModel; }
    void SetSkyModel(int32_t model) { fields_.skyModel = model; }
    bool GetSkyCaustics() const { return fields_.skyCaustics != 0; }
    void SetSkyCaustics(bool on) { fields_.skyCaustics = on ? 1 : 0; }
    // Kept, copied and saved for the renderer; nothing here reads them.
    const QorVector& GetSparePoint(int index) const { return index == 0 ? fields_.spare0 : fields_.spare1; }
    void SetSparePoint(int index, const QorVector& point) { (index == 0 ? fields_.spare0 : fields_.spare1) = point; }

private:
    void BindTracks();

    // Every stored field in declaration order, copied and loaded as one; the effects and the
    // projection up vector are apart.
    struct Fields {
        int32_t type = kTypePoint;
        QorColor color{1.0f, 1.0f, 1.0f, 1.0f};
        double maxRange = 100.0;
        uint8_t enabled = 1;
        uint8_t allowOverexposure = 1;
        uint8_t shadows = 1;
        int32_t decay = kDecayQuadratic;
        double intensity = 1.0;
        double fadeDistance = 1.0;
        uint8_t fadeDistanceModel = 0;
        double coneAngle = 30.0;
        double penumbraAngle = 45.0;
        int32_t projectedTextureId = -1;
        double projectionAspectRatio = 1.0;
        double projectionRoll = 0.0;
        double size = 0.0;
        int32_t minSamples = 7;
        int32_t maxSamples = 32;
        int32_t jitteredSamples = 1;
        int32_t emittingObjectId = -1;
        double objectJitter = 0.1;
        uint8_t vertexColors = 0;
        uint8_t giGlobal = 1;
        uint8_t giCaustics = 1;
        int32_t giGlobalSamples = 100000;
        int32_t giCausticsSamples = 100000;
        int32_t skySamples = 64;
        int32_t skyUp = kSkyYPlus;
        int32_t skyModel = kSkyCloudy;
        uint8_t skyCaustics = 0;
        QorVector spare0{0.0, 0.0, 0.0, 1.0};
        QorVector spare1{0.0, 0.0, 0.0, 1.0};
    };

    Fields fields_;
    QorLightFX effects_;
    QorVector projectionUp_{0.0, 1.0, 0.0, 0.0};

    // The aim kept while the target lies on the eye; not part of the light's data. The main thread
    // waits while the render thread evaluates the scene, so the two never share it.
    mutable QorVector lastDirection_{0.0, 0.0, 1.0, 0.0};
};
