#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// "Tessellate NURBS": turns every NURBS surface of its input into a polygonal surface sampled at
// the given subdivisions per span, so that mesh deformers can follow it. Other surface kinds pass
// through as copies.
//
// Flip Normals is kept, saved, scripted and animatable, but the tessellation does not read it:
// the meshes face the way the patches do.
//
// Chunk 0x620B: header | modifier chunk | subdivisions U, V i32 | flip normals u8.
class QorModifierTessellateNURBS : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x20B;
    static constexpr uint16_t kClassChunkTag = 0x620B;
    // Fields after the modifier chunk, header included.
    static constexpr int32_t kFieldsSize = 17;

    QorModifierTessellateNURBS(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorModifierTessellateNURBS"; }

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;

    // subdivisionsu, subdivisionsv (any integer), flipnormals.
    int SetParameterFromScript(QorScriptContext& context) override;

    // The surface's mesh (QorSurfaceNURBS::ToPolygonal) under the NURBS surface's record id.
    // Counts below 1 build as 1; the stored values stay as set.
    QorSurface* ModifySurfaceNURBS(const QorSurfaceNURBS& surface) override;

    int32_t GetSubdivisionsU() const { return subdivisionsU_; }
    void SetSubdivisionsU(int32_t count) { subdivisionsU_ = count; }
    int32_t GetSubdivisionsV() const { return subdivisionsV_; }
    void SetSubdivisionsV(int32_t count) { subdivisionsV_ = count; }
    bool IsFlippingNormals() const { return flipNormals_ != 0; }
    void SetFlipNormals(bool on) { flipNormals_ = on ? 1 : 0; }

protected:
    void BindParameters() override;

private:
    int32_t subdivisionsU_ = 2;
    int32_t subdivisionsV_ = 2;
    uint8_t flipNormals_ = 0;
};
