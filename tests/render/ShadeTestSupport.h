#pragma once

// Materials for the shading tests: a shader with hand-assembled sections and a material that uses
// it, filed in the engine's resources, and the few section programs the tests share.

#include "render/TraceTestSupport.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfaceInfo.h"
#include "shading/ShaderTestSupport.h"

namespace shade_test {

using shader_test::Assembler;
using shader_test::C;
using shader_test::F;
using shader_test::V;

struct SceneMaterial {
    QorShader* shader = nullptr;
    QorMaterial* material = nullptr;

    int32_t Id() const { return material->GetId(); }
    QorMaterialData& Data() const { return *material->GetData(); }
    // The code into the shader's section; the checker must take it.
    void Install(int32_t section, const Assembler& code) const {
        ASSERT_TRUE(shader->SetCode(section, code.Bytes().data(), code.Size(), true));
    }
};

inline SceneMaterial MakeMaterial(QorResourceManager& resources) {
    SceneMaterial m;
    m.shader = new QorShader();
    resources.Add(m.shader);
    m.material = new QorMaterial();
    resources.Add(m.material);
    m.material->GetData()->SetShaderId(1, m.shader->GetId());
    m.shader->GetData()->SetInputsChanged(false);
    return m;
}

// Every surface record of the node's object takes the material id.
inline void Assign(QorObject* object, int32_t materialId) {
    for (int i = 0; object != nullptr && i < object->GetSurfaceCount(); ++i) {
        if (QorSurfaceInfo* record = object->GetSurface(i)->GetSurfaceInfo())
            record->SetMaterialId(materialId);
    }
}

// Returns the constant colour.
inline Assembler Constant(float r, float g, float b) {
    return Assembler().LoadC(64, r, g, b, 1.0f).Ret(C, 64).End();
}
// Returns (fEta, fEta, fEta, 1).
inline Assembler EtaAsColour() {
    return Assembler().LoadC(64, 1, 1, 1, 1).Op(QOR_OP_MULCF, {65, 64, QorShadeInputs::kEta}).Ret(C, 65).End();
}
// Traces the ray refracted by fEta through the surface.
inline Assembler Refracting() {
    return Assembler()
        .LoadF(64, 1.0)
        .Op(QorShaderOpcode("vRefract"), {64, QorShadeInputs::kNormal, QorShadeInputs::kDir, QorShadeInputs::kEta})
        .Op(QorShaderOpcode("cTraceRay"), {64, 64, 64})
        .Ret(C, 64)
        .End();
}
// Traces the mirrored ray.
inline Assembler Mirroring() {
    return Assembler()
        .LoadF(64, 1.0)
        .Op(QorShaderOpcode("vReflect"), {64, QorShadeInputs::kNormal, QorShadeInputs::kDir})
        .Op(QorShaderOpcode("cTraceRay"), {64, 64, 64})
        .Ret(C, 64)
        .End();
}

} // namespace shade_test
