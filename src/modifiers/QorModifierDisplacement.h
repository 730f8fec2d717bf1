#pragma once

#include "core/QorVector.h"
#include "scene/QorModifier.h"
#include "textures/QorTexture.h"

#include <cstdint>

class QorResourceManager;

// "Displacement": moves every vertex of a polygonal surface along its normal by the brightness of
// a texture read at the vertex's texture coordinates, a height map applied as geometry. The
// texture is kept by resource id and looked up at every evaluation; a missing one displaces
// nothing. Other surface kinds pass through as copies.
//
// The raw coordinates always come from channel 0; the channel only picks the mapping record of
// the surface that transforms them. A channel outside 0 to 3 has no record: the raw coordinates
// are read as they are.
//
// Chunk 0x620D: header | modifier chunk | texture id i32 | channel i32 | strength, center,
// minimum threshold, maximum threshold f64.
class QorModifierDisplacement : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x20D;
    static constexpr uint16_t kClassChunkTag = 0x620D;
    // Fields after the modifier chunk, header included.
    static constexpr int32_t kFieldsSize = 48;

    QorModifierDisplacement(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorModifierDisplacement"; }

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;

    // texture name, channel, strength, center, min, max. The texture is looked up by name in the
    // resource manager of the stack (in test mode too); numbers are not clamped.
    int SetParameterFromScript(QorScriptContext& context) override;

    // Positions moved, seams closed again, normals and volume rebuilt (also without a texture).
    QorSurface* ModifySurfacePolygonal(const QorSurfacePolygonal& surface) override;

    // The largest of red, green and blue at (u, v, w), limited to the thresholds (minimum first),
    // less the center, times the strength, along the normal. w is kept.
    QorVector DisplacePoint(const QorTexture& texture, const QorVector& position, const QorVector& normal, double u,
                            double v, double w) const;
    // The same from a reading held for a whole pass.
    QorVector DisplacePoint(const QorTexture::Reading& texture, const QorVector& position, const QorVector& normal,
                            double u, double v, double w) const;

    int32_t GetTextureId() const { return textureId_; }
    void SetTextureId(int32_t id) { textureId_ = id; }
    int32_t GetChannel() const { return channel_; }
    void SetChannel(int32_t channel) { channel_ = channel; }
    double GetStrength() const { return strength_; }
    void SetStrength(double strength) { strength_ = strength; }
    double GetCenter() const { return center_; }
    void SetCenter(double center) { center_ = center; }
    double GetMinimumThreshold() const { return minimumThreshold_; }
    void SetMinimumThreshold(double threshold) { minimumThreshold_ = threshold; }
    double GetMaximumThreshold() const { return maximumThreshold_; }
    void SetMaximumThreshold(double threshold) { maximumThreshold_ = threshold; }

protected:
    void BindParameters() override;

private:
    // The stack's resource manager, else the one the render builds use.
    QorResourceManager* GetResources() const;

    int32_t textureId_ = -1;
    int32_t channel_ = 0;
    double strength_ = 0.1;
    double center_ = 0.5;
    double minimumThreshold_ = 0.0;
    double maximumThreshold_ = 1.0;
};
