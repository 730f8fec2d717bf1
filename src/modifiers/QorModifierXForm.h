#pragma once

#include "core/QorMatrix.h"
#include "core/QorVector.h"
#include "scene/QorModifier.h"

#include <cstdint>

class QorDrawSink;

// Moves, turns and scales the whole result of the stage below, surfaces of every kind and curves,
// through their own transform operations; the node's placement is left alone. The matrix is
// pre-matrix × T × Rx × Ry × Rz × S; the pivot only places the gizmo.
//
// Chunk 0x6200: header | modifier chunk | 16 reserved | translate, rotate, scale, pivot (4 f64
// each) | visible u8 | 7 reserved | local, inverse local, rotation, inverse rotation, pre-matrix
// (16 f64 row by row each).
class QorModifierXForm : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x200;
    static constexpr uint16_t kClassChunkTag = 0x6200;
    // Fields after the modifier chunk, header included.
    static constexpr int32_t kFieldsSize = 800;

    QorModifierXForm(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorModifierXForm"; }

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;

    // translation, rotation, scale: three floats each.
    int SetParameterFromScript(QorScriptContext& context) override;

    QorObject* ModifyObject(const QorObject& object) override;
    QorResource* ModifyCurves(const QorResource& curves) override;

    bool DrawGizmo(CQorEditView* view) override;
    // The view's transform gizmo at the pivot, placed by the node's world matrix when the stack
    // shows the end result.
    bool DrawGizmoTo(QorDrawSink& sink) const;

    const QorVector& GetTranslate() const { return translate_; }
    void SetTranslate(const QorVector& v) { translate_ = v; }
    const QorVector& GetRotate() const { return rotate_; }
    void SetRotate(const QorVector& v) { rotate_ = v; }
    const QorVector& GetScale() const { return scale_; }
    void SetScale(const QorVector& v) { scale_ = v; }
    const QorVector& GetPivot() const { return pivot_; }
    void SetPivot(const QorVector& v) { pivot_ = v; }
    const QorMatrix& GetPreMatrix() const { return preMatrix_; }
    void SetPreMatrix(const QorMatrix& matrix) { preMatrix_ = matrix; }

    // pre-matrix × local matrix of the current parameters.
    QorMatrix GetMatrix() const;

protected:
    void BindParameters() override;

private:
    QorVector translate_{0.0, 0.0, 0.0, 0.0};
    QorVector rotate_{0.0, 0.0, 0.0, 0.0};
    QorVector scale_{1.0, 1.0, 1.0, 0.0};
    QorVector pivot_{0.0, 0.0, 0.0, 1.0};
    uint8_t visible_ = 1;
    QorMatrix preMatrix_ = MatrixIdentity();
};
