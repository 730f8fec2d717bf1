#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

// "Tessellate": refines the polygonal surfaces of its input without changing their shape, each
// iteration splitting every triangle and every quad into four at the edge midpoints (the mesh
// subdivider with weight 0). Other surface kinds pass through as copies.
//
// Chunk 0x6208: header | modifier chunk | iterations i32.
class QorModifierTessellate : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x208;
    static constexpr uint16_t kClassChunkTag = 0x6208;
    // Fields after the modifier chunk, header included.
    static constexpr int32_t kFieldsSize = 12;

    QorModifierTessellate(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorModifierTessellate"; }

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;

    // iterations, any integer.
    int SetParameterFromScript(QorScriptContext& context) override;

    // Iterations below 1 give a copy. The triangle normals are rebuilt; the volume is kept, since
    // the shape does not change.
    QorSurface* ModifySurfacePolygonal(const QorSurfacePolygonal& surface) override;

    int32_t GetIterations() const { return iterations_; }
    void SetIterations(int32_t iterations) { iterations_ = iterations; }

private:
    int32_t iterations_ = 1;
};
