#pragma once

#include "command/QorScriptDispatch.h"
#include "core/QorAnimatable.h"
#include "core/QorChunk.h"
#include "core/QorColor.h"
#include "core/QorString.h"

#include <cstdint>

class QorResourceManager;
class QorScriptContext;

// The scene's environment: fog, ground fog, the participating medium and the background, most of
// it animatable through twelve tracks. One record is owned by the engine for the whole run, reset
// with every new scene and saved with it. Its command keywords ("background", "fogcolor", ...)
// set it from scripts as the object of the class word "enviorment"; its messages are sent under
// "QorStructEnviorment".
//
// Chunk 0x8800: header | track table 0x9000 | fog half distance, translucency, filter f64 | fog
// colour 4 × f32 | fog ground axis i32 | fog axis fade threshold, ratio f64 | media material id i32
// | media IOR f64 | background colour 4 × f32 | background texture id i32.
class QorStructEnviorment : public QorAnimatable, public QorScriptClassObject {
public:
    // The bytes that follow the track table in the chunk.
    static constexpr int32_t kFieldsSize = 92;
    static constexpr const char* kSenderName = "QorStructEnviorment";

    enum Keyword : int32_t {
        kKeywordNone = 0,
        kKeywordBackground,
        kKeywordTexture,
        kKeywordBackgroundKey,
        kKeywordMedia,
        kKeywordIor,
        kKeywordAtmosphereKey,
        kKeywordFogHalf,
        kKeywordFogTranslucency,
        kKeywordFogFilter,
        kKeywordFogColor,
        kKeywordFogGroundAxis,
        kKeywordFogGroundThreshold,
        kKeywordFogGroundFade,
        kKeywordFogKey,
    };

    // Reset, then the twelve tracks.
    QorStructEnviorment();
    ~QorStructEnviorment() override;

    // Every key removed (the tracks stay), every field to its reset value.
    void Reset();

    // The keyword's id after lowering the word; 0 when it is not one.
    static int32_t GetKeywordId(const QorString& word);
    // Reads the keyword and its argument through the context and, unless it is in test mode,
    // applies it and sends QOR_MESSAGE_ANIMATION_UPDATE (255, 0). 1 when done, 0 when the word is not the
    // environment's, -1 after an error whose text it left in the context (nothing changed then). Texture and material
    // names are looked up in the resource manager given with SetResources.
    int SetByKeyword(QorScriptContext& context);
    int ScriptCommand(QorScriptContext& context) override { return SetByKeyword(context); }
    // Not owned; null finds no resource.
    void SetResources(const QorResourceManager* resources) { resources_ = resources; }
    const QorResourceManager* GetResources() const { return resources_; }

    void SetFogColor(float r, float g, float b, float a) { fogColor_ = QorColor(r, g, b, a); }
    void SetBackgroundColor(float r, float g, float b, float a) { backgroundColor_ = QorColor(r, g, b, a); }
    const QorColor& GetFogColor() const { return fogColor_; }
    const QorColor& GetBackgroundColor() const { return backgroundColor_; }
    double GetFogHalfDistance() const { return fogHalfDistance_; }
    void SetFogHalfDistance(double value) { fogHalfDistance_ = value; }
    double GetFogTranslucency() const { return fogTranslucency_; }
    void SetFogTranslucency(double value) { fogTranslucency_ = value; }
    double GetFogFilter() const { return fogFilter_; }
    void SetFogFilter(double value) { fogFilter_ = value; }
    // 0 x, 1 y, 2 z.
    int32_t GetFogGroundAxis() const { return fogGroundAxis_; }
    void SetFogGroundAxis(int32_t axis) { fogGroundAxis_ = axis; }
    double GetFogAxisFadeThreshold() const { return fogAxisFadeThreshold_; }
    void SetFogAxisFadeThreshold(double value) { fogAxisFadeThreshold_ = value; }
    double GetFogAxisFadeRatio() const { return fogAxisFadeRatio_; }
    void SetFogAxisFadeRatio(double value) { fogAxisFadeRatio_ = value; }
    // A material resource id, -1 for none.
    int32_t GetMediaMaterialId() const { return mediaMaterialId_; }
    void SetMediaMaterialId(int32_t id) { mediaMaterialId_ = id; }
    double GetMediaIor() const { return mediaIor_; }
    void SetMediaIor(double value) { mediaIor_ = value; }
    // A texture resource id, -1 for none.
    int32_t GetBackgroundTextureId() const { return backgroundTextureId_; }
    void SetBackgroundTextureId(int32_t id) { backgroundTextureId_ = id; }

    // The record's own chunk, also when reached through the table base; the table's chunk alone is
    // QorAnimatable's, called qualified.
    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // Another tag or version is skipped by its length and the record kept. A damaged chunk (cut
    // short, a damaged track table, a value that is not a finite number) fails with
    // QOR_LOAD_FAILED and changes nothing. The loaded tracks are bound to the fields again by
    // name, in table order.
    int Load(const QorLoadBuffer& buffer, int offset) override;

private:
    void BindTracks();
    void KeyTracks(int first, int count);
    void SendUpdate() const;
    int SetResourceId(QorScriptContext& context, int32_t kind, int32_t& target);

    double fogHalfDistance_ = 10.0;
    double fogTranslucency_ = 0.0;
    double fogFilter_ = 0.0;
    QorColor fogColor_{0.5f, 0.5f, 0.5f, 1.0f};
    int32_t fogGroundAxis_ = 1;
    double fogAxisFadeThreshold_ = 0.0;
    double fogAxisFadeRatio_ = 0.0;
    int32_t mediaMaterialId_ = -1;
    double mediaIor_ = 1.0;
    QorColor backgroundColor_{0.0f, 0.0f, 0.5f, 1.0f};
    int32_t backgroundTextureId_ = -1;
    const QorResourceManager* resources_ = nullptr;
};
