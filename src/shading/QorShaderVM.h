#pragma once

#include "core/QorColor.h"
#include "core/QorVector.h"
#include "shading/QorShadeInputs.h"
#include "shading/QorShaderSection.h"
#include "shading/QorShadingMachine.h"

#include <array>
#include <cstdint>

class QorMaterial;
class QorResourceManager;
class QorShaderRay;
class QorTexture;

// One state of the shader virtual machine: six register banks of 1024 (bool, int, float, colour
// with its glow colour, vector, texture id) and the code of the run in progress, borrowed from
// the shader. About 90 KB: a render context holds 32 on the heap, one per nesting level, and a
// run nested inside another (through a traced ray) takes the next one.
//
// The code it runs has passed the code checker (every code slot of a shader is checked when it
// is set), so the interpreter reads without bounds checks and every run ends. A run allocates
// nothing. Texture registers hold resource ids, resolved per run in the material's manager with
// a kind check, so a stale or foreign id samples as none.
class QorShaderVM : public QorShadingMachine {
public:
    // Every register cleared.
    QorShaderVM();
    ~QorShaderVM() override;

    // Runs the section (0..8) of the shader the material assigns to it, for one sample point:
    // loads the input block and the material's values, interprets, writes the outputs back into
    // the inputs and the glow colour of a colour return into glowOut (else (0, 0, 0, 0)), and
    // returns the result. Without a material, a section outside 0..8, a shader or code it returns
    // (0, 0, 0, 0) and writes nothing; a shader whose inputs changed since its compile returns
    // (1, 0, 0, 1) and writes nothing. The ray may be null (displacement).
    QorColor Execute(const QorMaterial* material, int32_t section, QorShadeInputs& inputs, QorShaderRay* ray,
                     QorColor& glowOut);

    // The slot of a material that serves the section (the GI slot only when it holds an id).
    static int32_t SlotForSection(const QorMaterial& material, int32_t section);

    // The registers, for the callers that read them and for tests.
    uint8_t& Bool(int32_t i) { return bools_[static_cast<size_t>(i)]; }
    int32_t& Int(int32_t i) { return ints_[static_cast<size_t>(i)]; }
    double& Float(int32_t i) { return floats_[static_cast<size_t>(i)]; }
    QorColor& Color(int32_t i) { return colors_[static_cast<size_t>(i)]; }
    QorColor& Glow(int32_t i) { return glows_[static_cast<size_t>(i)]; }
    QorVector& Vector(int32_t i) { return vectors_[static_cast<size_t>(i)]; }
    int32_t& Texture(int32_t i) { return textures_[static_cast<size_t>(i)]; }

private:
    // Interprets from offset 0 until END or a return; the result of a return in result and glow.
    void Run(QorColor& result, QorColor& glow);
    // One built-in instruction whose operands start at the offset (destination first).
    void RunBuiltIn(int32_t opcode, int32_t at);
    void RunTextureBuiltIn(int32_t opcode, int32_t at);
    void RunSurfaceBuiltIn(int32_t opcode, int32_t at);
    // The texture of an id in the run's manager, kind 4 only; null for none.
    const QorTexture* ResolveTexture(int32_t id);
    int32_t Word(int32_t at) const;

    // The run in progress.
    const uint8_t* code_ = nullptr;
    int32_t length_ = 0;
    int32_t pc_ = 0;
    const QorShadeInputs* inputs_ = nullptr;
    QorShaderRay* ray_ = nullptr;
    const QorResourceManager* resources_ = nullptr;
    int32_t cachedTextureId_ = -1;
    const QorTexture* cachedTexture_ = nullptr;

    std::array<uint8_t, QOR_SHADER_REGISTER_COUNT> bools_{};
    std::array<int32_t, QOR_SHADER_REGISTER_COUNT> ints_{};
    std::array<double, QOR_SHADER_REGISTER_COUNT> floats_{};
    std::array<QorColor, QOR_SHADER_REGISTER_COUNT> colors_{};
    std::array<QorColor, QOR_SHADER_REGISTER_COUNT> glows_{};
    std::array<QorVector, QOR_SHADER_REGISTER_COUNT> vectors_{};
    std::array<int32_t, QOR_SHADER_REGISTER_COUNT> textures_{};
};

// The numeric rules of the machine that C++ leaves undefined, as the machine defines them.
namespace QorShaderMath {
// Division and remainder by 0 give 0; INT_MIN / -1 gives INT_MIN (and its remainder 0).
int32_t DivideInt(int32_t a, int32_t b);
int32_t RemainderInt(int32_t a, int32_t b);
// Truncated toward zero through 64 bits, the low 32 bits kept; NaN gives 0, and beyond +/-2^63
// the 64-bit value saturates first.
int32_t FloatToInt(double a);
} // namespace QorShaderMath
