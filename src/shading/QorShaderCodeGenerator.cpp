// Code generation: one walk over the syntax tree, each node writing its own instructions. No
// register -1 ever reaches the code: a node that cannot get a register fails and writes nothing.

#include "shading/QorShaderCode.h"
#include "shading/QorShaderCompiler.h"

#include <cstring>

namespace {

// The opcode of an operator on (left, right) operand types; 0 when the machine has none.
int32_t OperatorOpcode(int32_t op, int32_t left, int32_t right) {
    // At most one of these six flags can be true, so the order of the tests below does not matter.
    // There is no flag for int with float, and scaling needs the float on the right: colour times
    // float gives MULCF, float times colour gives 0.
    const bool ints = left == QOR_SHADER_TYPE_INT && right == QOR_SHADER_TYPE_INT;
    const bool floats = left == QOR_SHADER_TYPE_FLOAT && right == QOR_SHADER_TYPE_FLOAT;
    const bool colors = left == QOR_SHADER_TYPE_COLOR && right == QOR_SHADER_TYPE_COLOR;
    const bool vectors = left == QOR_SHADER_TYPE_VECTOR && right == QOR_SHADER_TYPE_VECTOR;
    const bool colorScaled = left == QOR_SHADER_TYPE_COLOR && right == QOR_SHADER_TYPE_FLOAT;
    const bool vectorScaled = left == QOR_SHADER_TYPE_VECTOR && right == QOR_SHADER_TYPE_FLOAT;
    // Comparisons exist for two ints or two floats only; any other pair gives 0, which makes
    // GenerateOperator fail.
    auto compare = [&](int32_t n, int32_t f) { return ints ? n : floats ? f : 0; };
    switch (op) {
    case QorShaderOp::OperatorEqual:
        return compare(QOR_OP_EQLN, QOR_OP_EQLF);
    case QorShaderOp::OperatorNotEqual:
        return compare(QOR_OP_NEQLN, QOR_OP_NEQLF);
    case QorShaderOp::OperatorLess:
        return compare(QOR_OP_LSN, QOR_OP_LSF);
    case QorShaderOp::OperatorGreater:
        return compare(QOR_OP_GRTN, QOR_OP_GRTF);
    case QorShaderOp::OperatorLessEqual:
        return compare(QOR_OP_LSEN, QOR_OP_LSEF);
    case QorShaderOp::OperatorGreaterEqual:
        return compare(QOR_OP_GRTEN, QOR_OP_GRTEF);
    case QorShaderOp::OperatorNot:
        // NOT has a single operand, held on the right, so the left type is not looked at.
        return right == QOR_SHADER_TYPE_BOOL ? QOR_OP_NOT : 0;
    case QorShaderOp::OperatorAnd:
        return left == QOR_SHADER_TYPE_BOOL && right == QOR_SHADER_TYPE_BOOL ? QOR_OP_AND : 0;
    case QorShaderOp::OperatorOr:
        return left == QOR_SHADER_TYPE_BOOL && right == QOR_SHADER_TYPE_BOOL ? QOR_OP_OR : 0;
    case QorShaderOp::OperatorAdd:
        return ints ? QOR_OP_ADDN : floats ? QOR_OP_ADDF : colors ? QOR_OP_ADDC : vectors ? QOR_OP_ADDV : 0;
    case QorShaderOp::OperatorSub:
        return ints ? QOR_OP_SUBN : floats ? QOR_OP_SUBF : colors ? QOR_OP_SUBC : vectors ? QOR_OP_SUBV : 0;
    case QorShaderOp::OperatorMul:
        return ints           ? QOR_OP_MULN
               : floats       ? QOR_OP_MULF
               : colors       ? QOR_OP_MULC
               : colorScaled  ? QOR_OP_MULCF
               : vectors      ? QOR_OP_MULV
               : vectorScaled ? QOR_OP_MULVF
                              : 0;
    case QorShaderOp::OperatorDiv:
        return ints           ? QOR_OP_DIVN
               : floats       ? QOR_OP_DIVF
               : colors       ? QOR_OP_DIVC
               : colorScaled  ? QOR_OP_DIVCF
               : vectors      ? QOR_OP_DIVV
               : vectorScaled ? QOR_OP_DIVVF
                              : 0;
    default:
        return 0;
    }
}

bool IsMachineOperator(int32_t op) {
    // Rests on the order of the enumerators: an operator with an opcode of its own must lie
    // between these two, or GenerateOperator will never ask for that opcode.
    return op >= QorShaderOp::OperatorEqual && op <= QorShaderOp::OperatorDiv;
}

// Emits LOAD of the value into d; a texture loads nothing.
void EmitLoad(QorShaderCompiler& compiler, const QorShaderValue& value, int32_t d) {
    if (value.type == QOR_SHADER_TYPE_TEXTURE)
        return;
    // The order of opcode, type, register and value is what QorShaderInstructionSize and the
    // listing expect. A float makes 4 + 4 + 4 + 8 = 20 bytes.
    compiler.EmitInt(QOR_OP_LOAD);
    compiler.EmitInt(QorShaderTypeWord(value.type));
    compiler.EmitInt(d);
    switch (value.type) {
    case QOR_SHADER_TYPE_BOOL:
        // Any nonzero bool is stored as 1, so the code holds just the two values.
        compiler.EmitInt(value.boolValue != 0 ? 1 : 0);
        break;
    case QOR_SHADER_TYPE_INT:
        compiler.EmitInt(value.intValue);
        break;
    case QOR_SHADER_TYPE_FLOAT:
        compiler.EmitDouble(value.floatValue);
        break;
    case QOR_SHADER_TYPE_COLOR:
        compiler.EmitColor(value.color);
        break;
    case QOR_SHADER_TYPE_VECTOR:
        compiler.EmitVector(value.vector);
        break;
    default:
        break;
    }
}

// Frees an operand's temporary register (a variable's own register stays).
void Release(QorShaderCompiler& compiler, const QorShaderExpression* operand, int32_t type, int32_t r) {
    // A null operand stands for the zero that GenerateOperator loads for a sign; its register is
    // temporary and is freed too. A register of -1 was never allocated and is passed over.
    if (r >= 0 && (operand == nullptr || !operand->IsVariable()))
        compiler.FreeRegister(type, r);
}

} // namespace

void QorShaderCompiler::EmitInt(int32_t value) {
    // The unsigned copy makes the shifts well defined for negative values. The low byte goes
    // first, so 213 is written as the bytes 213, 0, 0, 0.
    const auto word = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                              static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    code_.insert(code_.end(), bytes, bytes + 4);
}

void QorShaderCompiler::EmitDouble(double value) {
    uint8_t bytes[8];
    // The bytes go out as they lie in memory, which is how QorShaderStream::Double reads them
    // back.
    std::memcpy(bytes, &value, 8);
    code_.insert(code_.end(), bytes, bytes + 8);
}

void QorShaderCompiler::EmitColor(const QorColor& color) {
    // The order of the parts must stay that of QorShaderStream::Color.
    const float c[4] = {color.r, color.g, color.b, color.a};
    uint8_t bytes[16];
    std::memcpy(bytes, c, 16);
    code_.insert(code_.end(), bytes, bytes + 16);
}

void QorShaderCompiler::EmitVector(const QorVector& vector) {
    // All four components are written, making up the 32 bytes that ImmediateSize counts for a
    // vector.
    const double v[4] = {vector.x, vector.y, vector.z, vector.w};
    uint8_t bytes[32];
    std::memcpy(bytes, v, 32);
    code_.insert(code_.end(), bytes, bytes + 32);
}

void QorShaderCompiler::PatchInt(int32_t position, int32_t value) {
    // Patching overwrites words that exist and never lengthens the code; a position outside it is
    // ignored.
    if (position < 0 || position + 4 > GetCodeLength())
        return;
    const auto word = static_cast<uint32_t>(value);
    for (int32_t i = 0; i < 4; ++i)
        code_[static_cast<size_t>(position + i)] = static_cast<uint8_t>(word >> (8 * i));
}

// END is written even when the tree is missing or fails, so an ended stream does not mean success;
// only the result tells.
bool QorShaderCompiler::GenerateCode() {
    code_.clear();
    scopeDepth_ = 0;
    const bool ok = tree_ != nullptr && tree_->GenerateCode(*this);
    EmitInt(QOR_OP_END);
    AddMessage(QOR_SHADER_MESSAGE_PROGRESS, -1, ok ? " * Code Generator: OK" : " * Code Generator: FAILED");
    return ok;
}

// Goes on after a failed statement and reports the failure at the end. The scope calls enclose all
// the statements, so variables first assigned in the block are dropped from the variable list when
// it is left.
bool QorShaderBlock::GenerateCode(QorShaderCompiler& compiler) {
    compiler.EnterScope();
    bool ok = true;
    for (const auto& statement : statements) {
        if (!statement->GenerateCode(compiler))
            ok = false;
        // For an if that stands directly in the block, this NOP is the instruction its end label
        // leads to.
        compiler.EmitInt(QOR_OP_NOP);
    }
    compiler.LeaveScope();
    return ok;
}

// The first assignment to an unknown name declares it, with the type of the value. The value is
// generated before the target is looked up, so an undeclared name cannot be read in its own first
// assignment.
bool QorShaderAssignment::GenerateCode(QorShaderCompiler& compiler) {
    if (!value || !value->GenerateCode(compiler) || value->GetRegister() < 0)
        return false;
    const int32_t a = value->GetRegister();
    QorShaderVariable* variable = compiler.FindVariable(target);
    int32_t destination = variable != nullptr ? variable->registerIndex : -1;
    if (variable == nullptr) {
        destination = compiler.AllocRegister(value->resultType);
        if (destination >= 0)
            compiler.AddVariable(
                QorShaderVariable(value->resultType, target, compiler.GetScopeDepth(), destination, false));
    }
    // There is no conversion: a known variable must already have the type of the value. One that
    // was left without a register fails here as well.
    bool ok = destination >= 0 && (variable == nullptr || variable->type == value->resultType);
    if (ok) {
        compiler.EmitInt(QOR_OP_MOVE);
        compiler.EmitInt(QorShaderTypeWord(value->resultType));
        compiler.EmitInt(destination);
        compiler.EmitInt(a);
    }
    // Runs after a type mismatch too, so the temporary is given back on both paths.
    Release(compiler, value.get(), value->resultType, a);
    return ok;
}

// Writes CMP, JMP to the else label, the then part, JMP to the end label, and the else part. The
// offset of 8 in the CMP steps over the two words of the first JMP, straight into the then part.
// The forward offsets are unknown at first and are written as 0 until both labels are reached.
bool QorShaderIf::GenerateCode(QorShaderCompiler& compiler) {
    bool ok = condition && condition->GenerateCode(compiler) && condition->GetRegister() >= 0;
    // After a failed condition, register 0 only fills the operand word so that the layout stays
    // whole; the method still returns false.
    const int32_t c = ok ? condition->GetRegister() : 0;
    compiler.EmitInt(QOR_OP_CMP);
    compiler.EmitInt(c);
    compiler.EmitInt(8);
    compiler.EmitInt(QOR_OP_JMP);
    const int32_t p1 = compiler.GetCodeLength();
    compiler.EmitInt(0);
    if (!thenPart || !thenPart->GenerateCode(compiler))
        ok = false;
    compiler.EmitInt(QOR_OP_JMP);
    const int32_t p2 = compiler.GetCodeLength();
    compiler.EmitInt(0);
    // Taken after the second JMP is complete, so the else path starts beyond the jump that ends
    // the then part.
    const int32_t elseLabel = compiler.GetCodeLength();
    if (elsePart && !elsePart->GenerateCode(compiler))
        ok = false;
    const int32_t endLabel = compiler.GetCodeLength();
    // Offsets count from the word after the offset, hence the minus 4. With p1 at 16 and a then
    // part of 20 bytes, the second JMP starts at 40, p2 is 44 and the else label 48, so p1 gets 48
    // - 16 - 4 = 28. Without an else part the end label is 48 too, and p2 gets 0.
    compiler.PatchInt(p1, elseLabel - p1 - 4);
    compiler.PatchInt(p2, endLabel - p2 - 4);
    // Freed only now, so neither part could be given the condition's register. After a failed
    // condition the register is -1 and nothing is freed.
    if (condition)
        Release(compiler, condition.get(), QOR_SHADER_TYPE_BOOL, condition->GetRegister());
    return ok;
}

bool QorShaderReturn::GenerateCode(QorShaderCompiler& compiler) {
    if (!expression || !expression->GenerateCode(compiler) || expression->GetRegister() < 0)
        return false;
    const int32_t r = expression->GetRegister();
    const int32_t type = expression->resultType;
    // Textures and void have no return opcode, so they fail here.
    const bool ok = type >= QOR_SHADER_TYPE_BOOL && type <= QOR_SHADER_TYPE_VECTOR;
    if (ok) {
        // The return opcodes follow the order of the types, so the distance from bool picks the
        // opcode: two past bool gives 3 + 2 = 5, RETF.
        compiler.EmitInt(QOR_OP_RETB + type - QOR_SHADER_TYPE_BOOL);
        compiler.EmitInt(r);
    }
    Release(compiler, expression.get(), type, r);
    return ok;
}

bool QorShaderExpression::GenerateCode(QorShaderCompiler& compiler) {
    // Callers read the register even after a failure in order to release it, so a value from an
    // earlier run must not survive.
    resultRegister = -1;
    switch (form) {
    case QOR_EXPRESSION_CONSTANT: {
        const QorShaderValue* value = GetConstant();
        if (value == nullptr)
            return false;
        // Each use of a constant takes a register of its own, which the consuming node gives back
        // through Release.
        const int32_t d = compiler.AllocRegister(value->type);
        if (d < 0)
            return false;
        EmitLoad(compiler, *value, d);
        resultRegister = d;
        return true;
    }
    case QOR_EXPRESSION_VARIABLE: {
        const QorShaderVariable* found = compiler.FindVariable(variable);
        if (found == nullptr || found->registerIndex < 0)
            return false;
        // Reading a variable writes no code: the node hands on the variable's own register, which
        // is why Release leaves it alone.
        resultRegister = found->registerIndex;
        return true;
    }
    case QOR_EXPRESSION_CALL:
        if (!call || !call->GenerateCode(compiler))
            return false;
        resultRegister = call->GetRegister();
        return resultRegister >= 0;
    default:
        return GenerateOperator(compiler);
    }
}

// Handles operators with two operands, signs and NOT. The operands come first, then the
// destination, then the operator's instruction. A minus on a float thus becomes a LOAD of 0.0 into
// b followed by SUBF d, b, t.
bool QorShaderExpression::GenerateOperator(QorShaderCompiler& compiler) {
    // Without a left operand the right one sets the type, so that the implied zero matches it.
    const int32_t c = left ? left->resultType : right ? right->resultType : QOR_SHADER_TYPE_VOID;
    bool ok = true;
    int32_t b = -1;
    if (left) {
        ok = left->GenerateCode(compiler) && left->GetRegister() >= 0;
        b = left->GetRegister();
    } else if (c == QOR_SHADER_TYPE_INT || c == QOR_SHADER_TYPE_FLOAT || c == QOR_SHADER_TYPE_COLOR ||
               c == QOR_SHADER_TYPE_VECTOR) {
        // A sign without a left operand: the operation runs on a zero of the operand's type.
        b = compiler.AllocRegister(c);
        if (b < 0) {
            ok = false;
        } else if (c == QOR_SHADER_TYPE_INT) {
            EmitLoad(compiler, QorShaderValue(0, QorString(), int32_t{0}), b);
        } else if (c == QOR_SHADER_TYPE_FLOAT) {
            EmitLoad(compiler, QorShaderValue(0, QorString(), 0.0), b);
        } else if (c == QOR_SHADER_TYPE_COLOR) {
            // The zero colour is loaded with a last component of 1, unlike the zero vector, which
            // is 0 throughout.
            EmitLoad(compiler, QorShaderValue(0, QorString(), 0.0f, 0.0f, 0.0f, 1.0f), b);
        } else {
            EmitLoad(compiler, QorShaderValue(0, QorString(), 0.0, 0.0, 0.0, 0.0), b);
        }
    } else if (c != QOR_SHADER_TYPE_BOOL) {
        // A bool may lack a left operand, as NOT does; a texture or an operand without a type may
        // not.
        ok = false;
    }
    int32_t t = -1;
    int32_t y = QOR_SHADER_TYPE_VOID;
    if (right) {
        if (!right->GenerateCode(compiler) || right->GetRegister() < 0)
            ok = false;
        t = right->GetRegister();
        y = right->resultType;
    }
    // Allocated while both operands still hold their registers, so the destination differs from
    // them. They are released right after, before any error return, so that no path keeps them.
    const int32_t d = compiler.AllocRegister(resultType);
    if (d < 0)
        ok = false;
    Release(compiler, left.get(), c, b);
    Release(compiler, right.get(), y, t);
    if (!ok) {
        if (d >= 0)
            compiler.FreeRegister(resultType, d);
        return false;
    }
    if (!IsMachineOperator(op)) {
        resultRegister = d;
        return true;
    }
    const int32_t opcode = OperatorOpcode(op, op == QorShaderOp::OperatorNot ? QOR_SHADER_TYPE_BOOL : c, y);
    // Every operator needs the right operand, and only NOT can do without the left one.
    if (opcode == 0 || t < 0 || (op != QorShaderOp::OperatorNot && b < 0)) {
        compiler.FreeRegister(resultType, d);
        return false;
    }
    compiler.EmitInt(opcode);
    compiler.EmitInt(d);
    // NOT is decoded with two registers and the others with three, so an extra word here would
    // shift everything after it.
    if (op != QorShaderOp::OperatorNot)
        compiler.EmitInt(b);
    compiler.EmitInt(t);
    resultRegister = d;
    return true;
}

bool QorShaderCall::GenerateCode(QorShaderCompiler& compiler) {
    resultRegister = -1;
    if (function == nullptr)
        return false;
    // The result register is taken before the arguments are generated, so it cannot be one of
    // their temporaries.
    const int32_t a = compiler.AllocRegister(function->GetReturnType());
    bool ok = a >= 0 && GetArgumentCount() == function->GetParameterCount();
    // Goes on after a failure so that every argument resets its register; the release loop below
    // would otherwise act on an old one.
    for (const auto& argument : arguments)
        if (!argument->GenerateCode(compiler) || argument->GetRegister() < 0)
            ok = false;
    if (ok) {
        // The function id serves as the opcode. The decoder expects the result and one register
        // for each declared parameter, which is why the argument count must match: three arguments
        // make 5 words, or 20 bytes.
        compiler.EmitInt(function->GetId());
        compiler.EmitInt(a);
        for (const auto& argument : arguments)
            compiler.EmitInt(argument->GetRegister());
    }
    for (const auto& argument : arguments)
        Release(compiler, argument.get(), argument->resultType, argument->GetRegister());
    if (!ok) {
        if (a >= 0)
            compiler.FreeRegister(function->GetReturnType(), a);
        return false;
    }
    resultRegister = a;
    return true;
}
