#pragma once

#include "scene/QorConstrain.h"
#include "scene/QorConstrainLink.h"

#include <cstdint>
#include <vector>

// One node that a Nodes Midpoint averages, with its weight.
struct QorConstrainSource {
    QorConstrainLink link;
    double weight = 1.0;
};

// Places the node at the weighted mean of its sources' world positions, on the axes whose
// translate filter is set. Sources whose node is gone are left out; when the remaining weights
// sum to almost nothing the node keeps its place. A node may be a source more than once.
//
// Chunk 0x4025: header | constraint chunk 0x4000 | count i32 | per source: link id i32, node id
// i32, weight f64 | selected source index i32 (the row the parameter page shows selected).
class QorConstrainNodeAverage : public QorConstrain {
public:
    static constexpr int32_t kTypeCode = 261;
    static constexpr uint16_t kClassChunkTag = 0x4025;
    static constexpr int32_t kSourceSize = 16;
    static constexpr int32_t kPickMode = 0x1103;
    // Below this sum of weights there is no mean to go to.
    static constexpr double kLeastWeight = 1e-7;

    QorConstrainNodeAverage(QorConstrainManager* owner, const QorConstrainDescriptor* descriptor);
    // Unlinks and removes every source.
    ~QorConstrainNodeAverage() override;
    static QorConstrain* Create(QorConstrainManager* owner);

    int32_t GetSaveSize(int flags) const override;
    int Save(uint8_t* buffer, int offset) const override;
    int Load(const QorLoadBuffer& buffer, int offset) override;
    QorString GetBaseName() const override { return "QorConstrainNodeAverage"; }

    using QorConstrain::CopyFrom;
    // The base data, then a copy of every source of the other appended, links as they are, and
    // its selected index.
    void CopyFrom(const QorConstrain& other) override;
    QorConstrain* Clone(QorConstrainManager* owner) const override;

    void Evaluate() override;
    bool UsesTranslateAxes() const override { return true; }
    void RemoveLinks() override;
    void DetachLinks() override;
    void RestoreLinks() override;
    // With the global pick request at 0x1103: the node under the press (not the owner nor one of
    // its descendants) becomes one more source, with one undo step and QOR_MESSAGE_CONSTRAIN_CHANGED.
    bool OnViewPick(QorNodePicker* view, int32_t value, int32_t x, int32_t y) override;

    // Links to the node and appends a source of weight 1 (a refused link leaves link id -1).
    void AddSource(int32_t nodeId);
    int32_t GetSourceCount() const { return static_cast<int32_t>(sources_.size()); }
    // Null out of range.
    QorConstrainSource* GetSource(int index);
    const QorConstrainSource* GetSource(int index) const;
    // The first source whose link leads to the node, unlinked and removed.
    void RemoveSource(int32_t nodeId);
    void RemoveSourceAt(int index);
    void RemoveAllSources();
    int32_t GetSelectedSource() const { return selectedSource_; }
    void SetSelectedSource(int32_t index) { selectedSource_ = index; }

private:
    std::vector<QorConstrainSource> sources_;
    int32_t selectedSource_ = -1;
};
