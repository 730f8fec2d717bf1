/*
 * Runs one section of a compiled shader for a material and gives back a colour and a glow. Execute
 * picks the shader from the material's slots, fills the typed register banks from the shading
 * inputs and the material's values, lets Run interpret the code, and copies the output registers
 * back to the inputs. Run walks the code as a stream of 4-byte words and passes opcodes it does
 * not handle itself to RunBuiltIn. Each colour register has a glow register beside it that goes
 * through the same arithmetic. Registers and the current code live in the object, so one instance
 * serves one execution at a time.
 */
#include "shading/QorShaderVM.h"

#include "core/QorResourceManager.h"
#include "shading/QorMaterial.h"
#include "shading/QorShader.h"
#include "shading/QorShaderCode.h"
#include "shading/QorShaderFunctionTable.h"
#include "shading/QorShaderInput.h"
#include "textures/QorTexture.h"

#include <climits>
#include <cmath>

namespace {

// Signed overflow is undefined in C++, so the sum is made in unsigned: 2147483647 + 1 gives
// -2147483648. WrapSub and WrapMul work the same way.
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Colour operators act on red, green and blue in single precision and keep the first alpha.
template <typename Op> inline QorColor ColorOp(const QorColor& a, const QorColor& b, Op op) {
    return QorColor(op(a.r, b.r), op(a.g, b.g), op(a.b, b.b), a.a);
}
inline QorColor ColorScale(const QorColor& a, float s) {
    return QorColor(a.r * s, a.g * s, a.b * s, a.a);
}
// No test for zero: floating-point division then gives infinities or NaN rather than a fault.
inline QorColor ColorDivide(const QorColor& a, float s) {
    return QorColor(a.r / s, a.g / s, a.b / s, a.a);
}
// The vector counterpart, in double precision; the fourth component comes from the first operand
// unchanged.
template <typename Op> inline QorVector VectorOp(const QorVector& a, const QorVector& b, Op op) {
    return QorVector(op(a.x, b.x), op(a.y, b.y), op(a.z, b.z), a.w);
}

const QorColor kNone(0.0f, 0.0f, 0.0f, 0.0f);
// Colours from the material or from literals in the code start with this glow, while input colours
// start with kNone. The two differ only in alpha.
const QorColor kLoadGlow(0.0f, 0.0f, 0.0f, 1.0f);

} // namespace

namespace QorShaderMath {

// Dividing by zero gives 0 instead of trapping. The divisor -1 is a case of its own because
// -2147483648 / -1 does not fit; the wrapping subtraction gives -2147483648 again. Otherwise the
// quotient is cut toward zero, so -7 / 2 is -3.
int32_t DivideInt(int32_t a, int32_t b) {
    if (b == 0)
        return 0;
    if (b == -1)
        return WrapSub(0, a);
    return a / b;
}

// A divisor of -1 always leaves 0, and answering that directly avoids the overflow of -2147483648
// % -1. The sign follows the dividend: -7 % 3 is -1.
int32_t RemainderInt(int32_t a, int32_t b) {
    if (b == 0 || b == -1)
        return 0;
    return a % b;
}

// Cuts to a 64-bit integer and keeps the low 32 bits, so -1.9 gives -1 and 4294967298.0 gives 2.
// Values beyond 64 bits are clamped first, because converting them directly is undefined: plus
// infinity ends as -1, minus infinity as 0.
int32_t FloatToInt(double a) {
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    int64_t wide = 0;
    if (std::isnan(a))
        wide = 0;
    else if (a >= kLimit)
        wide = INT64_MAX;
    else if (a <= -kLimit)
        wide = INT64_MIN;
    else
        wide = static_cast<int64_t>(a);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

} // namespace QorShaderMath

QorShaderVM::QorShaderVM() = default;

QorShaderVM::~QorShaderVM() = default;

// Chooses which of the material's shader slots serves a section. The GI sections prefer slot 3; if
// it is empty (-1), photon and radiance use the surface shader in slot 1, media and emitter the
// one in slot 2.
int32_t QorShaderVM::SlotForSection(const QorMaterial& material, int32_t section) {
    switch (section) {
    case QOR_SHADER_SECTION_DISPLACEMENT:
        return 0;
    case QOR_SHADER_SECTION_SURFACE_AMBIENT:
    case QOR_SHADER_SECTION_SURFACE_LIGHT:
        return 1;
    case QOR_SHADER_SECTION_MEDIA_AMBIENT:
    case QOR_SHADER_SECTION_MEDIA_LIGHT:
        return 2;
    case QOR_SHADER_SECTION_GI_PHOTON:
    case QOR_SHADER_SECTION_GI_RADIANCE:
        return material.GetData()->GetShaderId(3) != -1 ? 3 : 1;
    case QOR_SHADER_SECTION_GI_MEDIA:
    case QOR_SHADER_SECTION_GI_EMITTER:
        return material.GetData()->GetShaderId(3) != -1 ? 3 : 2;
    default:
        return -1;
    }
}

// The early returns below leave glowOut and inputs untouched, so a caller that reads the glow has
// to give it a value beforehand. Only a finished Run writes them.
QorColor QorShaderVM::Execute(const QorMaterial* material, int32_t section, QorShadeInputs& inputs, QorShaderRay* ray,
                              QorColor& glowOut) {
    if (material == nullptr || section < 0 || section >= QOR_SHADER_SECTION_COUNT)
        return kNone;
    const QorMaterialData& data = *material->GetData();
    const int32_t slot = SlotForSection(*material, section);
    const QorResourceManager* resources = material->GetManager();
    const QorResource* found = resources != nullptr ? resources->Find(data.GetShaderId(slot), false) : nullptr;
    // The slot holds just an id, which may lead to nothing or to a resource of another kind; both
    // end as no shader.
    const auto* shader =
        found != nullptr && found->GetKind() == QorResource::kShader ? dynamic_cast<const QorShader*>(found) : nullptr;
    if (shader == nullptr)
        return kNone;
    // While the shader's inputs are marked as changed its code is not run, and opaque red is
    // returned in place of a result.
    if (shader->GetData()->IsInputsChanged())
        return QorColor(1.0f, 0.0f, 0.0f, 1.0f);
    const uint8_t* code = shader->GetCode(section);
    const int32_t length = shader->GetCodeLength(section);
    // Run reads the first opcode before it tests any bounds, so there must be at least one whole
    // word.
    if (code == nullptr || length < 4)
        return kNone;

    // Bool registers are brought to 0 or 1 here, because the conditional jump compares with 1 and
    // the logic opcodes work on bits.
    bools_[0] = inputs.outPhotonCaustics != 0 ? 1 : 0;
    bools_[1] = inputs.outPhotonStore != 0 ? 1 : 0;
    ints_[0] = inputs.level;
    // An input's index is also its register number, in this loop and the two below. Reordering the
    // inputs would shift the registers that compiled code refers to.
    for (int32_t i = 0; i < QorShadeInputs::kFloatCount; ++i)
        floats_[static_cast<size_t>(i)] = inputs.floats[static_cast<size_t>(i)];
    for (int32_t i = 0; i < QorShadeInputs::kVectorCount; ++i)
        vectors_[static_cast<size_t>(i)] = inputs.vectors[static_cast<size_t>(i)];
    for (int32_t i = 0; i < QorShadeInputs::kColorCount; ++i) {
        colors_[static_cast<size_t>(i)] = inputs.colors[static_cast<size_t>(i)];
        glows_[static_cast<size_t>(i)] = kNone;
    }
    // Runs after the inputs are loaded, so a material value wins if it names the same register.
    // Registers set by neither loop keep what an earlier run left.
    for (const QorMaterialValue& value : data.GetValues(slot)) {
        // The snapshot holds checked registers already; this one compare keeps any slip in bounds.
        if (!QorShaderIsValueRegister(value.registerIndex) || value.registerIndex < 0)
            continue;
        const auto r = static_cast<size_t>(value.registerIndex);
        switch (value.type) {
        case QOR_SHADER_TYPE_BOOL:
            bools_[r] = value.boolValue != 0 ? 1 : 0;
            break;
        case QOR_SHADER_TYPE_INT:
            ints_[r] = value.intValue;
            break;
        case QOR_SHADER_TYPE_FLOAT:
            floats_[r] = value.floatValue;
            break;
        case QOR_SHADER_TYPE_COLOR:
            colors_[r] = value.color;
            glows_[r] = kLoadGlow;
            break;
        case QOR_SHADER_TYPE_VECTOR:
            vectors_[r] = value.vector;
            break;
        case QOR_SHADER_TYPE_TEXTURE:
            textures_[r] = value.textureId;
            break;
        default:
            break;
        }
    }

    // These members are the context for Run, ResolveTexture and the built-in functions; code,
    // inputs and ray are cleared afterwards so that no pointer outlives the call.
    code_ = code;
    length_ = length;
    inputs_ = &inputs;
    ray_ = ray;
    resources_ = resources;
    // The texture cache must not carry over, as the resource behind an id can change between runs.
    // The pair -1 and null also answers the id -1 without a lookup.
    cachedTextureId_ = -1;
    cachedTexture_ = nullptr;
    QorColor result = kNone;
    QorColor glow = kNone;
    Run(result, glow);
    code_ = nullptr;
    inputs_ = nullptr;
    ray_ = nullptr;

    // Just these registers travel back. Whatever else the shader writes, to the level or to other
    // inputs for instance, is dropped with the run.
    inputs.outPhotonCaustics = bools_[0] != 0 ? 1 : 0;
    inputs.outPhotonStore = bools_[1] != 0 ? 1 : 0;
    inputs.floats[QorShadeInputs::kWeight] = floats_[QorShadeInputs::kWeight];
    inputs.floats[QorShadeInputs::kOutPhotonDistance] = floats_[QorShadeInputs::kOutPhotonDistance];
    inputs.vectors[QorShadeInputs::kOutPhotonDir] = vectors_[QorShadeInputs::kOutPhotonDir];
    inputs.colors[QorShadeInputs::kOutPhotonStore] = colors_[QorShadeInputs::kOutPhotonStore];
    inputs.colors[QorShadeInputs::kOutPhotonContinue] = colors_[QorShadeInputs::kOutPhotonContinue];
    glowOut = glow;
    return result;
}

int32_t QorShaderVM::Word(int32_t at) const {
    return QorShaderStream::Word(code_, at);
}

// Remembers the last id only, which suits code that samples one texture repeatedly; two textures
// in turn are looked up each time. A miss is remembered as well, as null.
const QorTexture* QorShaderVM::ResolveTexture(int32_t id) {
    if (id == cachedTextureId_)
        return cachedTexture_;
    const QorResource* found = resources_ != nullptr ? resources_->Find(id, false) : nullptr;
    cachedTextureId_ = id;
    cachedTexture_ = found != nullptr && found->GetKind() == QorResource::kTexture
                         ? dynamic_cast<const QorTexture*>(found)
                         : nullptr;
    return cachedTexture_;
}

// Leaves through a return opcode, the end opcode, or the bounds test at the bottom. In the last
// two cases result and glow keep the kNone that Execute put in. Register numbers are used as they
// stand in the code, without a range test.
void QorShaderVM::Run(QorColor& result, QorColor& glow) {
    int32_t pc = 0;
    // Reads word i of the current instruction, word 0 being the opcode. It depends on pc, so
    // operands have to be read before pc moves on.
    auto w = [this, &pc](int32_t i) { return QorShaderStream::Word(code_, pc + 4 * i); };
    auto r = [&w](int32_t i) { return static_cast<size_t>(w(i)); };
    for (;;) {
        const int32_t opcode = w(0);
        switch (opcode) {
        case QOR_OP_NOP:
            pc += 4;
            break;
        case QOR_OP_CMP: {
            // The offset counts from the end of this 12-byte instruction. At 40 with offset 16, a
            // register holding 1 leads to 68; otherwise the run goes on at 52.
            const bool jump = bools_[r(1)] == 1;
            const int32_t offset = w(2);
            pc += 12;
            if (jump)
                pc += offset;
            break;
        }
        case QOR_OP_JMP:
            // Also relative to the end of the instruction, here 8 bytes. Loops use a negative
            // offset: at 100, an offset of -24 leads to 84.
            pc += 8 + w(1);
            break;
        // A bool, like an integer or a float below, comes back as a grey with alpha 1. The glow
        // stays kNone.
        case QOR_OP_RETB: {
            const float a = bools_[r(1)];
            result = QorColor(a, a, a, 1.0f);
            return;
        }
        case QOR_OP_RETN: {
            const auto a = static_cast<float>(ints_[r(1)]);
            result = QorColor(a, a, a, 1.0f);
            return;
        }
        case QOR_OP_RETF: {
            const auto a = static_cast<float>(floats_[r(1)]);
            result = QorColor(a, a, a, 1.0f);
            return;
        }
        // The only return that hands over a glow, because only colour registers have one.
        case QOR_OP_RETC:
            result = colors_[r(1)];
            glow = glows_[r(1)];
            return;
        case QOR_OP_RETV: {
            const QorVector& v = vectors_[r(1)];
            result = QorColor(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z), 1.0f);
            return;
        }
        case QOR_OP_END:
            return;
        case QOR_OP_LOAD: {
            // A 12-byte head of opcode, type and target is followed by the literal itself, whose
            // size depends on the type. The target is read before pc moves. A float load thus
            // takes 12 + 8 = 20 bytes.
            const int32_t type = QorShaderTypeFromWord(w(1));
            const size_t d = r(2);
            const int32_t at = pc + 12;
            pc = at;
            switch (type) {
            case QOR_SHADER_TYPE_BOOL:
                bools_[d] = Word(at) != 0 ? 1 : 0;
                pc += 4;
                break;
            case QOR_SHADER_TYPE_INT:
                ints_[d] = Word(at);
                pc += 4;
                break;
            case QOR_SHADER_TYPE_FLOAT:
                floats_[d] = QorShaderStream::Double(code_, at);
                pc += 8;
                break;
            case QOR_SHADER_TYPE_COLOR:
                colors_[d] = QorShaderStream::Color(code_, at);
                glows_[d] = kLoadGlow;
                pc += 16;
                break;
            case QOR_SHADER_TYPE_VECTOR:
                vectors_[d] = QorShaderStream::Vector(code_, at);
                pc += 32;
                break;
            // A type without a literal form, such as a texture, moves past the head only.
            default:
                break;
            }
            break;
        }
        // The type comes first, then target and source, unlike the arithmetic opcodes, which have
        // the target first.
        case QOR_OP_MOVE: {
            const size_t d = r(2);
            const size_t a = r(3);
            switch (QorShaderTypeFromWord(w(1))) {
            case QOR_SHADER_TYPE_BOOL:
                bools_[d] = bools_[a];
                break;
            case QOR_SHADER_TYPE_INT:
                ints_[d] = ints_[a];
                break;
            case QOR_SHADER_TYPE_FLOAT:
                floats_[d] = floats_[a];
                break;
            case QOR_SHADER_TYPE_COLOR:
                colors_[d] = colors_[a];
                // Without this the target would keep the glow of its former colour.
                glows_[d] = glows_[a];
                break;
            case QOR_SHADER_TYPE_VECTOR:
                vectors_[d] = vectors_[a];
                break;
            case QOR_SHADER_TYPE_TEXTURE:
                textures_[d] = textures_[a];
                break;
            default:
                break;
            }
            pc += 16;
            break;
        }

// The words are target, first and second operand. Both operands are copied before the target is
// written, so it may be one of them. Four words make the 16 bytes.
#define QOR_INT_OP(code, expr)                                                                                         \
    case code: {                                                                                                       \
        const int32_t a = ints_[r(2)];                                                                                 \
        const int32_t b = ints_[r(3)];                                                                                 \
        ints_[r(1)] = (expr);                                                                                          \
        pc += 16;                                                                                                      \
        break;                                                                                                         \
    }
#define QOR_FLOAT_OP(code, expr)                                                                                       \
    case code: {                                                                                                       \
        const double a = floats_[r(2)];                                                                                \
        const double b = floats_[r(3)];                                                                                \
        floats_[r(1)] = (expr);                                                                                        \
        pc += 16;                                                                                                      \
        break;                                                                                                         \
    }
// The glow goes through the same operator as the colour. Each result is complete before it is
// stored, and colour and glow are separate banks, so the target may also be an operand.
#define QOR_COLOR_OP(code, op)                                                                                         \
    case code: {                                                                                                       \
        const size_t a = r(2);                                                                                         \
        const size_t b = r(3);                                                                                         \
        const size_t d = r(1);                                                                                         \
        const auto f = [](float x, float y) { return x op y; };                                                        \
        const QorColor value = ColorOp(colors_[a], colors_[b], f);                                                     \
        glows_[d] = ColorOp(glows_[a], glows_[b], f);                                                                  \
        colors_[d] = value;                                                                                            \
        pc += 16;                                                                                                      \
        break;                                                                                                         \
    }
#define QOR_VECTOR_OP(code, op)                                                                                        \
    case code: {                                                                                                       \
        vectors_[r(1)] = VectorOp(vectors_[r(2)], vectors_[r(3)], [](double x, double y) { return x op y; });          \
        pc += 16;                                                                                                      \
        break;                                                                                                         \
    }
// One form for both number types; bank names the register array. With a NaN these comparisons come
// out as 0, which is why not-equal for floats is written out separately below.
#define QOR_COMPARE(code, bank, op)                                                                                    \
    case code:                                                                                                         \
        bools_[r(1)] = (bank[r(2)] op bank[r(3)]) ? 1 : 0;                                                             \
        pc += 16;                                                                                                      \
        break;

            // Integer arithmetic goes through the wrapping and dividing helpers, so no operand
            // values can trap or overflow. Float division is left to the hardware: 1 / 0 is
            // infinity.
            QOR_INT_OP(QOR_OP_ADDN, WrapAdd(a, b))
            QOR_INT_OP(QOR_OP_SUBN, WrapSub(a, b))
            QOR_INT_OP(QOR_OP_MULN, WrapMul(a, b))
            QOR_INT_OP(QOR_OP_DIVN, QorShaderMath::DivideInt(a, b))
            QOR_INT_OP(QOR_OP_REMN, QorShaderMath::RemainderInt(a, b))
            QOR_INT_OP(QOR_OP_MINN, a < b ? a : b)
            QOR_INT_OP(QOR_OP_MAXN, a > b ? a : b)
            QOR_FLOAT_OP(QOR_OP_ADDF, a + b)
            QOR_FLOAT_OP(QOR_OP_SUBF, a - b)
            QOR_FLOAT_OP(QOR_OP_MULF, a * b)
            QOR_FLOAT_OP(QOR_OP_DIVF, a / b)
            QOR_COLOR_OP(QOR_OP_ADDC, +)
            QOR_COLOR_OP(QOR_OP_SUBC, -)
            QOR_COLOR_OP(QOR_OP_MULC, *)
            QOR_COLOR_OP(QOR_OP_DIVC, /)
            QOR_VECTOR_OP(QOR_OP_ADDV, +)
            QOR_VECTOR_OP(QOR_OP_SUBV, -)
            QOR_VECTOR_OP(QOR_OP_MULV, *)
            QOR_VECTOR_OP(QOR_OP_DIVV, /)
            QOR_COMPARE(QOR_OP_EQLN, ints_, ==)
            QOR_COMPARE(QOR_OP_NEQLN, ints_, !=)
            QOR_COMPARE(QOR_OP_GRTN, ints_, >)
            QOR_COMPARE(QOR_OP_LSN, ints_, <)
            QOR_COMPARE(QOR_OP_GRTEN, ints_, >=)
            QOR_COMPARE(QOR_OP_LSEN, ints_, <=)
            QOR_COMPARE(QOR_OP_EQLF, floats_, ==)
            QOR_COMPARE(QOR_OP_GRTF, floats_, >)
            QOR_COMPARE(QOR_OP_LSF, floats_, <)
            QOR_COMPARE(QOR_OP_GRTEF, floats_, >=)
            QOR_COMPARE(QOR_OP_LSEF, floats_, <=)
#undef QOR_INT_OP
#undef QOR_FLOAT_OP
#undef QOR_COLOR_OP
#undef QOR_VECTOR_OP
#undef QOR_COMPARE

        case QOR_OP_NEQLF:
            // Ordered comparisons give 0 with a NaN; not-equal is their negation and gives 1.
            bools_[r(1)] = !(floats_[r(2)] == floats_[r(3)]) ? 1 : 0;
            pc += 16;
            break;
        case QOR_OP_MULCF:
        case QOR_OP_DIVCF: {
            const size_t d = r(1);
            const size_t a = r(2);
            // The factor is narrowed to single precision once and then applied to colour and glow
            // alike; alpha is left out in both.
            const auto s = static_cast<float>(floats_[r(3)]);
            const bool multiply = opcode == QOR_OP_MULCF;
            const QorColor value = multiply ? ColorScale(colors_[a], s) : ColorDivide(colors_[a], s);
            glows_[d] = multiply ? ColorScale(glows_[a], s) : ColorDivide(glows_[a], s);
            colors_[d] = value;
            pc += 16;
            break;
        }
        case QOR_OP_MULVF:
        case QOR_OP_DIVVF: {
            // This is a reference into the bank, and the target may be the same register. That
            // works because the new vector is built completely before it is assigned.
            const QorVector& a = vectors_[r(2)];
            const double s = floats_[r(3)];
            vectors_[r(1)] = opcode == QOR_OP_MULVF ? QorVector(a.x * s, a.y * s, a.z * s, a.w)
                                                    : QorVector(a.x / s, a.y / s, a.z / s, a.w);
            pc += 16;
            break;
        }
        case QOR_OP_NOT:
            bools_[r(1)] = bools_[r(2)] == 0 ? 1 : 0;
            // One operand instead of two, hence 12 bytes; the absolute value and the float
            // conversion below are the same size.
            pc += 12;
            break;
        case QOR_OP_AND:
            // The bit operators serve as logic because the loads and comparisons here store only 0
            // or 1.
            bools_[r(1)] = bools_[r(2)] & bools_[r(3)];
            pc += 16;
            break;
        case QOR_OP_OR:
            bools_[r(1)] = bools_[r(2)] | bools_[r(3)];
            pc += 16;
            break;
        case QOR_OP_XOR:
            bools_[r(1)] = bools_[r(2)] ^ bools_[r(3)];
            pc += 16;
            break;
        case QOR_OP_NAND:
            // Comparing with 0 keeps the result at 0 or 1; a bitwise complement of 0 would store
            // all bits set.
            bools_[r(1)] = (bools_[r(2)] & bools_[r(3)]) == 0 ? 1 : 0;
            pc += 16;
            break;
        case QOR_OP_NOR:
            bools_[r(1)] = (bools_[r(2)] | bools_[r(3)]) == 0 ? 1 : 0;
            pc += 16;
            break;
        case QOR_OP_ABSN: {
            const int32_t a = ints_[r(2)];
            // The smallest integer has no positive counterpart, so it is passed through and stays
            // negative.
            ints_[r(1)] = a == INT32_MIN ? a : (a < 0 ? -a : a);
            pc += 12;
            break;
        }
        case QOR_OP_FLOATN:
            ints_[r(1)] = QorShaderMath::FloatToInt(floats_[r(2)]);
            pc += 12;
            break;
        default: {
            // Checked code holds only known opcodes; an unknown word is skipped as the format says.
            const int32_t size = QorShaderBuiltInSize(opcode);
            // Size 0 means the word is no built-in either; one word is skipped and the next is
            // tried as an opcode.
            if (size == 0) {
                pc += 4;
                break;
            }
            // The arguments start after the opcode word. The size counts from the opcode, so it is
            // added to the unchanged pc, and the function itself cannot move pc.
            RunBuiltIn(opcode, pc + 4);
            pc += size;
            break;
        }
        }
        // Covers running off the end as well as jumps in both directions: the next opcode needs
        // four bytes inside the code. With a length of 40, the last position allowed is 36.
        if (pc < 0 || pc > length_ - 4)
            return;
    }
}
