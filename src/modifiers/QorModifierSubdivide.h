#pragma once

#include "scene/QorModifier.h"

#include <cstdint>

class QorDrawSink;

// "Subdivide (Smooth)": smooths the polygonal surfaces of its input by running the mesh subdivider
// a number of times, and can draw the unsubdivided input as a cage while it is edited. Other
// surface kinds pass through as copies.
//
// Chunk 0x620A: header | modifier chunk | iterations i32 | weight f64 | use faces edges,
// freeze contour, recompute normals, display input u8.
class QorModifierSubdivide : public QorModifier {
public:
    static constexpr int32_t kClassId = 0x20A;
    static constexpr uint16_t kClassChunkTag = 0x620A;
    // Fields after the modifier chunk, header included.
    static constexpr int32_t kFieldsSize = 24;
    // Cage points sit this far out along their normals, above the smoothed surface.
    static constexpr double kCageLift = 1e-7;
    static constexpr int32_t kCageLineWidth = 1;

    QorModifierSubdivide(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorModifierSubdivide"; }

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;

    // iterations, weight, usefaces, freezecontour, recomputenormals, displayinput; no range check.
    int SetParameterFromScript(QorScriptContext& context) override;

    // Iterations below 1 give a copy; either way the triangle normals and the volume are rebuilt.
    QorSurface* ModifySurfacePolygonal(const QorSurfacePolygonal& surface) override;

    bool DrawInputPolygonal(CQorEditView* view, QorSurfacePolygonal* surface) override;
    // The cage: every face edge of the input in cyan, lifted along the normals, placed by the
    // node's world matrix when the stack shows the end result. False when display input is off
    // or the surface has no vertex.
    bool DrawInputTo(QorDrawSink& sink, const QorSurfacePolygonal& surface) const;

    int32_t GetIterations() const { return iterations_; }
    void SetIterations(int32_t iterations) { iterations_ = iterations; }
    double GetWeight() const { return weight_; }
    void SetWeight(double weight) { weight_ = weight; }
    bool IsUsingFacesEdges() const { return useFacesEdges_ != 0; }
    void SetUseFacesEdges(bool on) { useFacesEdges_ = on ? 1 : 0; }
    bool IsFreezingContour() const { return freezeContour_ != 0; }
    void SetFreezeContour(bool on) { freezeContour_ = on ? 1 : 0; }
    bool IsRecomputingNormals() const { return recomputeNormals_ != 0; }
    void SetRecomputeNormals(bool on) { recomputeNormals_ = on ? 1 : 0; }
    bool IsDisplayingInput() const { return displayInput_ != 0; }
    void SetDisplayInput(bool on) { displayInput_ = on ? 1 : 0; }

protected:
    void BindParameters() override;

private:
    int32_t iterations_ = 1;
    double weight_ = 0.5;
    uint8_t useFacesEdges_ = 0;
    uint8_t freezeContour_ = 0;
    uint8_t recomputeNormals_ = 1;
    uint8_t displayInput_ = 0;
};
