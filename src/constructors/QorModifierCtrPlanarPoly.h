#pragma once

#include "constructors/QorModifierCtrSourced.h"

#include <cstdint>

// Fills the closed curves of its source Curves node with one flat polygonal surface (its record
// is named "Lathe Body", as the polygonal lathe's): outlines and holes together, triangulated by
// the polygon tessellator or, on request, on the segment tessellator's grid.
//
// Chunk 0x6111: header | modifier chunk 0x6000 | source record (40) | flip normals, segment
// tessellator, optimize surface u8 | span segments, record id i32. The triangle count is not
// stored.
class QorModifierCtrPlanarPoly : public QorModifierCtrSourced {
public:
    static constexpr int32_t kClassId = 0x111;
    static constexpr const char* kDisplayName = "Polygonal Planar Constructor";
    static constexpr const char* kClassName = "QorModifierCtrPlanarPoly";

    QorModifierCtrPlanarPoly(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    // The triangles of the last build.
    int32_t GetTriangleCount() const { return triangleCount; }

    int32_t triangleCount = 0;
    uint8_t flipNormals = 0;
    uint8_t segmentTessellator = 0;
    uint8_t optimizeSurface = 1;
    int32_t spanSegments = 16;
    int32_t recordId = -1;

protected:
    void BindParameters() override;
};
