/*
 * Combines the objects shown by two source nodes into a new polygonal object. Modify resolves both
 * sources, derives a seed from the node id and the evaluation time, and passes objects, matrices
 * and seed to BuildResult. That method has QorBooleanOperation cut each operand's mesh against the
 * other and lets QorBooleanSurfaces assemble the surfaces by operation and join mode. The result
 * object is made before the operands are looked at and finished on each path, so a missing operand
 * gives an empty object, not a missing one.
 */
#include "constructors/QorModifierCtrBoolean.h"

#include "constructors/QorBooleanSurfaces.h"
#include "constructors/QorConstructorFields.h"
#include "constructors/QorConstructorParameters.h"
#include "geometry/QorBooleanOperation.h"
#include "scene/QorModifierContext.h"
#include "scene/QorModifierRegistry.h"
#include "scene/QorModifierStack.h"
#include "scene/QorObject.h"
#include "scene/QorSurface.h"
#include "scene/QorSurfacePolygonal.h"
#include "scene/QorWorld.h"
#include "scene/QorWorldNode.h"

#include <array>
#include <cmath>
#include <memory>

namespace {

constexpr int kBooleanParameterCount = 2;
// The threshold is entered in thousandths: the limits 0.0001 and 10000 stand for lengths of
// 0.0000001 and 10. Operation and join mode have no row and therefore cannot be animated.
constexpr QorConstructorParameter kBooleanParameters[kBooleanParameterCount] = {
    {"Optimize", nullptr, QorController::kTypeBool, 2000, 0, 0.0, 1.0, 1.0},
    {"Optimize Threshold", nullptr, QorController::kTypeDouble, 2996, 3001, 0.0001, 10000.0, 0.01},
};

std::array<QorControllerVariable, kBooleanParameterCount> BooleanMembers(QorModifierCtrBoolean& m) {
    return {&m.optimize, &m.optimizeThreshold};
}

// Chunk order: four i32, one u8 and one f64, 25 bytes together. Operation and join mode are
// included here, so they are copied and saved with the rest.
std::array<QorControllerVariable, 6> BooleanFields(const QorModifierCtrBoolean& constant) {
    auto& m = const_cast<QorModifierCtrBoolean&>(constant);
    return {&m.recordId1, &m.recordId2, &m.operation, &m.joinMode, &m.optimize, &m.optimizeThreshold};
}

} // namespace

QorModifierCtrBoolean::QorModifierCtrBoolean(QorModifierStack* owner, const QorModifierDescriptor* descriptor,
                                             int32_t creationFlag)
    : QorModifierCtrSourced(owner, descriptor, creationFlag, kClassName, kClassId, 2,
                            {QorSourcePickModes::kBooleanFirst, QorSourcePickModes::kBooleanSecond}) {
    SetName(kDisplayName);
    // Operands are Object nodes, unlike the curve sources of the birail constructors.
    SetSourceKind(QorWorldNode::kKindObject);
    if (creationFlag == 0) {
        // Both records are made at once, under the same name, because the join mode may later ask
        // for one surface or two and BuildResult needs both ids at hand.
        QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
        recordId1 = QorConstructorParameters::CreateRecord(records, QorSurface::kPolygonal, kRecordName);
        recordId2 = QorConstructorParameters::CreateRecord(records, QorSurface::kPolygonal, kRecordName);
    }
    QorConstructorParameters::AddTracks(GetAnimatable(), kBooleanParameters, BooleanMembers(*this).data(),
                                        kBooleanParameterCount);
}

QorModifier* QorModifierCtrBoolean::Create(QorModifierStack* owner, int32_t creationFlag) {
    return new QorModifierCtrBoolean(owner, QorModifierStack::GetRegistry().FindByClassId(kClassId), creationFlag);
}

void QorModifierCtrBoolean::BindParameters() {
    QorConstructorParameters::BindTracks(GetAnimatable(), kBooleanParameters, BooleanMembers(*this).data(),
                                         kBooleanParameterCount);
}

void QorModifierCtrBoolean::CopyFrom(const QorModifier& other) {
    if (&other == this)
        return;
    QorModifierCtrSourced::CopyFrom(other);
    if (const auto* source = dynamic_cast<const QorModifierCtrBoolean*>(&other))
        QorConstructorFields::Copy(BooleanFields(*this), BooleanFields(*source));
}

QorModifier* QorModifierCtrBoolean::Clone(QorModifierStack* owner, int32_t creationFlag) const {
    auto* copy = new QorModifierCtrBoolean(owner, GetDescriptor(), creationFlag);
    copy->CopyFrom(*this);
    return copy;
}

// Does not touch the modifier's own state; the outcome follows from the arguments and the current
// settings. On a missing operand or cut mesh it returns with the object as it was given.
void QorModifierCtrBoolean::BuildResult(QorObject& object, const QorObject* a, const QorMatrix& matrixA,
                                        const QorObject* b, const QorMatrix& matrixB, uint32_t seed) const {
    if (a == nullptr || b == nullptr)
        return;
    QorBooleanOperation boolean;
    boolean.SetSeed(seed);
    boolean.SetOperandA(QorBooleanSurfaces::CreateMesh(a, matrixA));
    boolean.SetOperandB(QorBooleanSurfaces::CreateMesh(b, matrixB));
    // The cut meshes are fetched after both operands are set, since each cut depends on the other
    // mesh.
    QorBooleanMesh* cutA = boolean.GetCutA();
    QorBooleanMesh* cutB = boolean.GetCutB();
    if (cutA == nullptr || cutB == nullptr)
        return;
    QorSurfaceInfoList* records = QorConstructorParameters::GetNodeRecords(*this);
    // A threshold read from a file is not trusted: one that is not a finite size welds nothing.
    const double threshold =
        std::isfinite(optimizeThreshold) && optimizeThreshold > 0.0 ? optimizeThreshold * 0.001 : 0.0;
    QorBooleanSurfaces::AddResult(object, *cutA, *cutB, {operation, joinMode, optimize != 0, threshold}, records,
                                  recordId1, recordId2);
}

void QorModifierCtrBoolean::Modify(QorModifierContext& context) {
    QorConstructorParameters::LogModify(kClassName);
    QorObject* object = QorConstructorParameters::CreateObject(context);
    const QorWorldNode* node = GetNode();
    if (node != nullptr) {
        // Dereferenced without a test: the constructor asked the base for two sources, so both
        // records exist even when no node has been picked.
        const QorCurveSource& a = *GetSource(kOperandA);
        const QorCurveSource& b = *GetSource(kOperandB);
        // The jitter of the classification's rays follows the node and the time being evaluated,
        // never what was drawn before.
        const double time = node->GetWorld() != nullptr ? node->GetWorld()->GetEvaluationTime() : 0.0;
        const uint32_t seed = QorBooleanOperation::MakeSeed(node->GetId(), time);
        // Tests that both nodes can be found. A node that is found may still show no object, which
        // BuildResult catches by its own null test.
        if (a.GetSourceNode(*node) != nullptr && b.GetSourceNode(*node) != nullptr)
            BuildResult(*object, a.GetSourceObject(*node), a.GetSourceMatrix(*node), b.GetSourceObject(*node),
                        b.GetSourceMatrix(*node), seed);
    }
    QorConstructorParameters::FinishObject(context, object, 0);
}

int32_t QorModifierCtrBoolean::GetSaveSize(int flags) const {
    return GetChunkSize(BooleanFields(*this));
}

int QorModifierCtrBoolean::Save(uint8_t* buffer, int offset) const {
    return SaveChunk(buffer, offset, BooleanFields(*this));
}

int QorModifierCtrBoolean::Load(const QorLoadBuffer& buffer, int offset) {
    return LoadChunk(buffer, offset, BooleanFields(*this));
}
