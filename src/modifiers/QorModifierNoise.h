#pragma once

#include "core/QorVector.h"
#include "scene/QorModifier.h"

#include <cstdint>

// "Noise": roughens a surface by moving every vertex (polygonal) or control point (NURBS) by a
// value of a fixed integer-hash sequence indexed by the order of the points. The sequence starts
// again for every surface, so a result never changes unless a parameter does. Normal mode moves
// each point along its normal by one value; uniform mode on each axis by three.
//
// Chunk 0x620C: header | modifier chunk | type i32 | strength, center, minimum threshold,
// maximum threshold f64. The random index is working data.
class QorModifierNoise : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x20C;
    static constexpr uint16_t kClassChunkTag = 0x620C;
    // Fields after the modifier chunk, header included.
    static constexpr int32_t kFieldsSize = 44;
    static constexpr int32_t kTypeNormal = 0;
    static constexpr int32_t kTypeUniform = 1;

    QorModifierNoise(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorModifierNoise"; }

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;

    // type normal|uniform, strength, center, min, max; values are not clamped.
    int SetParameterFromScript(QorScriptContext& context) override;

    // Positions moved, seams closed again, normals and volume rebuilt.
    QorSurface* ModifySurfacePolygonal(const QorSurfacePolygonal& surface) override;
    // Control points moved with a zero normal (so normal mode leaves them where they are while the
    // sequence still advances), patches rebuilt at the node's display steps.
    QorSurface* ModifySurfaceNURBS(const QorSurfaceNURBS& surface) override;

    // The sequence's value at the random index, limited to the thresholds (minimum first); the
    // index advances by one.
    double NextRandom();
    // The value of the sequence at an index before any limit: in (-1, 1].
    static double RawRandom(int32_t index);
    // Draws one value (normal mode) or three (uniform mode); another type draws none and keeps
    // the point. w is kept.
    QorVector DisplacePoint(const QorVector& point, const QorVector& normal);

    int32_t GetType() const { return type_; }
    void SetType(int32_t type) { type_ = type; }
    double GetStrength() const { return strength_; }
    void SetStrength(double strength) { strength_ = strength; }
    double GetCenter() const { return center_; }
    void SetCenter(double center) { center_ = center; }
    double GetMinimumThreshold() const { return minimumThreshold_; }
    void SetMinimumThreshold(double threshold) { minimumThreshold_ = threshold; }
    double GetMaximumThreshold() const { return maximumThreshold_; }
    void SetMaximumThreshold(double threshold) { maximumThreshold_ = threshold; }
    int32_t GetRandomIndex() const { return randomIndex_; }
    void SetRandomIndex(int32_t index) { randomIndex_ = index; }

protected:
    void BindParameters() override;

private:
    int32_t type_ = kTypeNormal;
    double strength_ = 0.1;
    double center_ = 0.5;
    double minimumThreshold_ = 0.0;
    double maximumThreshold_ = 1.0;
    int32_t randomIndex_ = 0;
};
