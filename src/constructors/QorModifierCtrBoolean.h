#pragma once

#include "constructors/QorModifierCtrSourced.h"

#include <cstdint>

class QorObject;

// "Boolean Constructor": builds a polygonal object from two Object nodes (operand A and B, two
// source records) by union, intersection, difference or one operand's part inside or outside the
// other, as one or two "Boolean Surface" surfaces. Without both operands, or when an operand shows
// no Object, the result is the empty Object and nothing is reported.
//
// Chunk 0x61E2: header | modifier chunk 0x6000 | operand A and B records (40 each) | surface-info
// id 1, id 2, operation, join mode i32 | optimize u8 | optimize threshold f64.
class QorModifierCtrBoolean : public QorModifierCtrSourced {
public:
    static constexpr int32_t kClassId = 0x1E2;
    static constexpr const char* kDisplayName = "Boolean Constructor";
    static constexpr const char* kClassName = "QorModifierCtrBoolean";
    static constexpr const char* kRecordName = "Boolean Surface";
    static constexpr int kOperandA = kFirst;
    static constexpr int kOperandB = kSecond;
    // Seams closer than this are welded by the join modes 2 and 3.

    QorModifierCtrBoolean(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    // The Object the operation and join mode make of the two operands (world space), for the
    // node's surface records; the operands' meshes are cut and classified with rays seeded by the
    // seed. Empty without either operand.
    void BuildResult(QorObject& object, const QorObject* a, const QorMatrix& matrixA, const QorObject* b,
                     const QorMatrix& matrixB, uint32_t seed) const;

    int32_t recordId1 = -1;
    int32_t recordId2 = -1;
    // 0 to 7, the codes of QorBooleanOperation.
    int32_t operation = 1;
    // 0 "Leave Seperated", 1 "Join (Vertices Seperated)", 2 "Join (Weld Vertices)",
    // 3 "Join (Combine Vertices)".
    int32_t joinMode = 0;
    uint8_t optimize = 1;
    // In thousandths.
    double optimizeThreshold = 0.01;

protected:
    void BindParameters() override;
};
