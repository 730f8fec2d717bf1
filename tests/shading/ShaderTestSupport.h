#pragma once

// The small assembler the shading tests write code with, and a scene of one shader and one
// material filed in a resource manager, ready to run sections on a machine.

#include "core/QorResourceManager.h"
#include "shading/QorMaterial.h"
#include "shading/QorShader.h"
#include "shading/QorShaderCode.h"
#include "shading/QorShaderFunctionTable.h"
#include "shading/QorShaderType.h"
#include "shading/QorShaderVM.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace shader_test {

constexpr int32_t B = QOR_SHADER_TYPE_BOOL;
constexpr int32_t N = QOR_SHADER_TYPE_INT;
constexpr int32_t F = QOR_SHADER_TYPE_FLOAT;
constexpr int32_t C = QOR_SHADER_TYPE_COLOR;
constexpr int32_t V = QOR_SHADER_TYPE_VECTOR;
constexpr int32_t T = QOR_SHADER_TYPE_TEXTURE;

// Writes code words as the code generator lays them out.
class Assembler {
public:
    Assembler& Word(int32_t w) {
        Put(&w, 4);
        return *this;
    }
    // Any instruction made of its opcode and register words.
    Assembler& Op(int32_t opcode, std::initializer_list<int32_t> registers) {
        Word(opcode);
        for (int32_t r : registers)
            Word(r);
        return *this;
    }
    Assembler& LoadB(int32_t r, int32_t word) { return Op(QOR_OP_LOAD, {QorShaderTypeWord(B), r, word}); }
    Assembler& LoadN(int32_t r, int32_t value) { return Op(QOR_OP_LOAD, {QorShaderTypeWord(N), r, value}); }
    Assembler& LoadF(int32_t r, double value) {
        Op(QOR_OP_LOAD, {QorShaderTypeWord(F), r});
        Put(&value, 8);
        return *this;
    }
    Assembler& LoadC(int32_t r, float red, float green, float blue, float alpha) {
        Op(QOR_OP_LOAD, {QorShaderTypeWord(C), r});
        const float c[4] = {red, green, blue, alpha};
        Put(c, 16);
        return *this;
    }
    Assembler& LoadV(int32_t r, double x, double y, double z, double w) {
        Op(QOR_OP_LOAD, {QorShaderTypeWord(V), r});
        const double v[4] = {x, y, z, w};
        Put(v, 32);
        return *this;
    }
    Assembler& Move(int32_t type, int32_t d, int32_t a) { return Op(QOR_OP_MOVE, {QorShaderTypeWord(type), d, a}); }
    Assembler& Cmp(int32_t r, int32_t offset) { return Op(QOR_OP_CMP, {r, offset}); }
    Assembler& Jmp(int32_t offset) { return Op(QOR_OP_JMP, {offset}); }
    // The return of a register of the type.
    Assembler& Ret(int32_t type, int32_t r) { return Op(QOR_OP_RETB + type - 1, {r}); }
    Assembler& Nop() { return Word(QOR_OP_NOP); }
    Assembler& End() { return Word(QOR_OP_END); }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    int32_t Size() const { return static_cast<int32_t>(bytes_.size()); }

private:
    void Put(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + n);
    }

    std::vector<uint8_t> bytes_;
};

// One shader in slot 1 (surface) of one material, both filed in a manager of their own.
struct ShadedScene {
    QorResourceManager resources{nullptr};
    QorShader* shader = nullptr;
    QorMaterial* material = nullptr;
    std::unique_ptr<QorShaderVM> vm = std::make_unique<QorShaderVM>();
    QorShadeInputs inputs;
    QorColor glow{9.0f, 9.0f, 9.0f, 9.0f};

    ShadedScene() {
        shader = new QorShader();
        resources.Add(shader);
        material = new QorMaterial();
        resources.Add(material);
        for (int32_t slot = 0; slot < 3; ++slot)
            material->GetData()->SetShaderId(slot, shader->GetId());
        shader->GetData()->SetInputsChanged(false);
    }

    // The code into the section's slot of the shader; the checker must take it.
    void Install(int32_t section, const Assembler& code) {
        ASSERT_TRUE(shader->SetCode(section, code.Bytes().data(), code.Size(), true));
    }

    QorColor Run(int32_t section = 1, QorShaderRay* ray = nullptr) {
        return vm->Execute(material, section, inputs, ray, glow);
    }
};

inline void ExpectColor(const QorColor& c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

} // namespace shader_test
