#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

class QorDrawSink;

// Reflects through one or two coordinate planes by negating one or two coordinates: axis 0 x,
// 1 y, 2 z, 3 x and y, 4 y and z, 5 z and x. Faces keep their vertex order, so a one-axis mirror
// turns a closed surface inside out while a two-axis mirror (a half turn) keeps it outward.
// Nothing is animatable; there is no weight and no bound.
//
// Chunk 0x6205: header | modifier chunk | axis i32.
class QorModifierMirror : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x205;
    static constexpr uint16_t kClassChunkTag = 0x6205;
    // Fields after the modifier chunk, header included.
    static constexpr int32_t kFieldsSize = 12;
    static constexpr int32_t kAxisCount = 6;
    static constexpr const char* kAxisExpected = "[x,y,z, xy, yz, zx] expected.";

    QorModifierMirror(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    // The axis is taken as stored; one outside 0..5 mirrors nothing.
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorModifierMirror"; }

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;

    // axis, followed by x, y, z, xy, yz or zx in any case.
    int SetParameterFromScript(QorScriptContext& context) override;

    QorVector DeformPoint(const QorVector& point) const override;
    QorSurface* ModifySurfacePolygonal(const QorSurfacePolygonal& surface) override;
    QorSurface* ModifySurfaceNURBS(const QorSurfaceNURBS& surface) override;

    bool DrawGizmo(CQorEditView* view) override;
    // The origin, then for each negated coordinate its line to the unit axis end and the end's
    // marker.
    bool DrawGizmoTo(QorDrawSink& sink) const;

    int32_t GetAxis() const { return axis_; }
    void SetAxis(int32_t axis) { axis_ = axis; }

private:
    int32_t axis_ = 1;
};
