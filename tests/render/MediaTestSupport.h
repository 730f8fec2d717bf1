#pragma once

// Media materials for the participating-media tests: a shader compiled from source lines and a
// material whose media slot holds it, filed in the engine's resources.

#include "core/QorResourceManager.h"
#include "shading/QorMaterial.h"
#include "shading/QorMaterialData.h"
#include "shading/QorShader.h"
#include "shading/QorShaderData.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace media_test {

struct MediaMaterial {
    QorShader* shader = nullptr;
    QorMaterial* material = nullptr;

    int32_t Id() const { return material->GetId(); }
    QorMaterialData& Data() const { return *material->GetData(); }
};

// The lines compile (through the engine's compiler) into a shader in the material's media slot.
inline MediaMaterial MakeMedia(QorResourceManager& resources, std::initializer_list<std::string> lines) {
    MediaMaterial m;
    m.shader = new QorShader();
    resources.Add(m.shader);
    for (const std::string& line : lines)
        m.shader->GetData()->AddSourceLine(QorString(line.c_str()));
    EXPECT_EQ(m.shader->Compile(), 1);
    m.material = new QorMaterial();
    resources.Add(m.material);
    m.material->GetData()->SetShaderId(2, m.shader->GetId());
    return m;
}

// The number as source text.
inline std::string Num(double value) {
    return std::to_string(value);
}

} // namespace media_test
