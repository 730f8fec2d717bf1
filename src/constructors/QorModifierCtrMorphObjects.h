#pragma once

#include "constructors/QorModifierCtrSourceList.h"

#include <cstdint>
#include <vector>

// Blends the objects of its source Object nodes into the node's own Object: polygonal vertices
// (positions and normals) and NURBS control points (positions and weights), by the sources' morph
// keys (the records' carried values) around the morph value. The sources must share source 0's
// surface count, kinds and sizes; otherwise the build fails with a status text and an empty
// result. The node keeps one surface record per surface of source 0's object.
//
// Chunk 0x61E0: header | modifier chunk 0x6000 | source count | source records (40 each) | record
// id count i32 | record ids i32 | morph value f64 | smooth, use world coordinates u8.
class QorModifierCtrMorphObjects : public QorModifierCtrSourceList {
public:
    static constexpr int32_t kClassId = 0x1E0;
    static constexpr const char* kDisplayName = "Morph Object Constructor";
    static constexpr const char* kClassName = "QorModifierCtrMorphObjects";

    QorModifierCtrMorphObjects(QorModifierStack* owner, const QorModifierDescriptor* descriptor, int32_t creationFlag);
    static QorModifier* Create(QorModifierStack* owner, int32_t creationFlag);

    using QorModifier::CopyFrom;
    void CopyFrom(const QorModifier& other) override;
    QorModifier* Clone(QorModifierStack* owner, int32_t creationFlag) const override;
    void Modify(QorModifierContext& context) override;

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;

    // The first source added, unless quiet, remakes the node's surface records.
    QorCurveSource* AddSource(int32_t nodeId, bool quiet);
    // The last source removed drops the records.
    bool RemoveSource(int index) override;
    // Drops the records this constructor made, then makes one per surface of source 0's object
    // (its record's name, its kind).
    void RebuildSurfaceInfos();
    const std::vector<int32_t>& GetSurfaceInfoIds() const { return surfaceInfoIds_; }

    double morphValue = 0.0;
    uint8_t smooth = 0;
    uint8_t useWorldCoordinates = 0;

protected:
    void BindParameters() override;
    void OnSourceAdded(int index) override;
    int32_t GetMiddleSize() const override;
    int SaveMiddle(uint8_t* buffer, int offset) const override;
    int ReadMiddle(const QorLoadBuffer& buffer, int offset) override;
    void CommitMiddle() override;

private:
    std::vector<int32_t> surfaceInfoIds_;
    std::vector<int32_t> readIds_;
};
